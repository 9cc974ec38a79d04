#include "ui/output/TfrmDelete.h"

#include "app/OpLog.h"
#include "output/HistoryDelete.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* monthBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    // Editable so a month can be typed; the items are zero-padded "01" to "12" so that today's
    // "MM" text selects one of them.
    box->setEditable(true);
    for (int m = 1; m <= 12; ++m)
        box->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    box->setFixedWidth(56);
    return box;
}

QLineEdit* yearEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedWidth(56);
    // Four characters, enough for a year such as 2024.
    edit->setMaxLength(4);
    return edit;
}

} // namespace

TfrmDelete::TfrmDelete(TdmCmn& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    HelpLink::attach(this, QStringLiteral("delete.html"));
    writeLog(QStringLiteral("TfrmDelete.FormCreate"));
    setWindowTitle(QStringLiteral("発着信履歴データ削除"));
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("削除期間"), this);
    auto* row = new QHBoxLayout(group);
    EdtFromYear = yearEdit(group);
    BoxFromMon = monthBox(group);
    EdtToYear = yearEdit(group);
    BoxToMon = monthBox(group);
    row->addWidget(EdtFromYear);
    row->addWidget(new QLabel(QStringLiteral("年"), group));
    row->addWidget(BoxFromMon);
    row->addWidget(new QLabel(QStringLiteral("月"), group));
    row->addWidget(new QLabel(QStringLiteral("～"), group));
    row->addWidget(EdtToYear);
    row->addWidget(new QLabel(QStringLiteral("年"), group));
    row->addWidget(BoxToMon);
    row->addWidget(new QLabel(QStringLiteral("月"), group));
    v->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("削除(&D)"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    // Neither button becomes the default when focused, so Enter alone does not start a deletion.
    btnOk->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);

    const QDate today = QDate::currentDate();
    const QString year = today.toString(QStringLiteral("yyyy"));
    const QString month = today.toString(QStringLiteral("MM"));
    EdtFromYear->setText(year);
    EdtToYear->setText(year);
    BoxFromMon->setCurrentText(month);
    BoxToMon->setCurrentText(month);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    EnterFocusFilter::install(this);
}

void TfrmDelete::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    writeLog(QStringLiteral("TfrmDelete.FormShow"));
    // Focus is set after the base showEvent, once the dialog is on screen.
    EdtFromYear->setFocus();
}

void TfrmDelete::btnOkClick()
{
    const HistoryDelete::Range range{EdtFromYear->text(), BoxFromMon->currentText(),
                                     EdtToYear->text(), BoxToMon->currentText()};
    // Progress only for a deletion that takes several steps.
    std::unique_ptr<QProgressDialog> progress;
    // HistoryDelete calls this with the rows done so far and the total to delete.
    const auto show = [&](qint64 done, qint64 total) {
        // A total of at most one chunk is a single step, so no progress dialog is ever made for
        // it.
        if (total <= HistoryDelete::kChunkRows)
            return;
        // Created on the first call that needs it, and kept for the rest of the run.
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(
                QStringLiteral("発着信履歴データを削除しています..."), QString(), 0, 1000, this);
            progress->setWindowTitle(windowTitle());
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
        }
        // The product is taken in qint64 before dividing, so large counts do not overflow; for
        // example 2500 of 10000 rows gives 250.
        progress->setValue(static_cast<int>(done * 1000 / total));
        // Repaints the progress but holds back clicks and keys until the deletion is over.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    HistoryDelete del(m_db);
    // The progress dialog is dropped before the signal, so it is already gone while the lists
    // reload.
    del.setOnDeleted([this, &progress] {
        progress.reset();
        Q_EMIT historyDeleted();
    });
    HistoryDelete::Field bad = HistoryDelete::Field::None;
    const HistoryDelete::Outcome outcome = del.run(range, show, &bad);
    // Only a refused range moves focus: ToYear goes to the end year, and every other field goes to
    // the start year.
    if (outcome == HistoryDelete::Outcome::Refused)
        (bad == HistoryDelete::Field::ToYear ? EdtToYear : EdtFromYear)->setFocus();
}

void TfrmDelete::btnCloseClick()
{
    writeLog(QStringLiteral("TfrmDelete.btnCloseClick"));
    close();
}
