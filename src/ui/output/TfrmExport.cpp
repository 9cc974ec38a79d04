/*
 * Builds the export dialog's four tabs through one lambda, fills in the saved paths and line-break
 * options from the registry, and on "出力" gathers the current tab's path, period and option into an
 * ExportChoice for DataExport::run. The run gets hooks that ask about overwriting and UTF-8
 * through the prompter and that drive the progress bar. While it runs, setRunning disables the
 * buttons and tabs, shows the stop button, and reject does nothing. A path chosen with "参照..." is
 * written back at once; the options are written when the dialog is destroyed.
 */
#include "ui/output/TfrmExport.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/RegistrySettings.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One caption shared by the three line-break checkboxes.
const QString kDelCrlfCaption = QStringLiteral("CSV（カンマ区切り）ファイルのメモの改行は削除する");

// The chooser's file types; the one of the path's extension comes first, so it is selected.
QString chooserFilter(const QString& path)
{
    // Each entry is "description|pattern", and the entries are joined with '|', so the chooser
    // gets description and pattern fields in turn.
    QStringList types = {QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt)|*.txt"),
                         QStringLiteral("CSV ﾌｧｲﾙ (*.csv)|*.csv"),
                         QStringLiteral("ｴｸｾﾙ ﾌｧｲﾙ (*.xlsx)|*.xlsx;*.xls")};
    // Upper-cased, so "out.Csv" and "out.CSV" pick the same type.
    const QString ext = QFileInfo(path).suffix().toUpper();
    int first = -1;
    if (ext == QLatin1String("TXT"))
        first = 0;
    else if (ext == QLatin1String("CSV"))
        first = 1;
    else if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
        first = 2;
    // 0 is already first, and -1 (no suffix or an unknown one) keeps the order; for "calls.xlsx"
    // first is 2, so the Excel entry moves to the front.
    if (first > 0)
        types.move(first, 0);
    return types.join(QLatin1Char('|'));
}

RegistrySettings readRegistry()
{
    // Each write in this file reads all the settings through here first and changes only its own
    // fields, so every other field is written back as it was read.
    return RegistryStore::read(RegistrySettings{}.width);
}

} // namespace

TfrmExport::TfrmExport(TdmCmn& db, const QDate& day, QWidget* parent) : QDialog(parent), m_db(db)
{
    HelpLink::attach(this, QStringLiteral("export.html"));
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("データ出力"));
    auto* v = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    v->addWidget(PageControl1);

    // One tab: the path row, the period where it has one, the option where it has one.
    const auto makeTab = [this](const QString& caption, QLineEdit*& edit, QPushButton*& ref,
                                QDateEdit** from, QDateEdit** to, QCheckBox** option) {
        // Made without a parent; addTab below gives it to PageControl1.
        auto* tab = new QWidget;
        auto* g = new QGridLayout(tab);
        int row = 0;
        if (from) {
            *from = new QDateEdit(tab);
            *to = new QDateEdit(tab);
            auto* period = new QHBoxLayout;
            for (QDateEdit* d : {*from, *to}) {
                d->setCalendarPopup(true);
                d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
            }
            period->addWidget(*from);
            period->addWidget(new QLabel(QStringLiteral("～"), tab));
            period->addWidget(*to);
            period->addStretch();
            g->addWidget(new QLabel(QStringLiteral("期間"), tab), row, 0);
            // The row counter moves on after the period, so the path row goes beneath it.
            g->addLayout(period, row++, 1, 1, 2);
        }
        edit = new QLineEdit(tab);
        ref = new QPushButton(QStringLiteral("参照..."), tab);
        ref->setAutoDefault(false);
        g->addWidget(new QLabel(QStringLiteral("出力先"), tab), row, 0);
        g->addWidget(edit, row, 1);
        g->addWidget(ref, row++, 2);
        if (option) {
            *option = new QCheckBox(kDelCrlfCaption, tab);
            g->addWidget(*option, row++, 1, 1, 2);
        }
        // The stretch on the row after the last keeps the controls at the top of the tab.
        g->setRowStretch(row, 1);
        g->setColumnStretch(1, 1);
        PageControl1->addTab(tab, caption);
        return tab;
    };
    // Tab order is calls, reception records, customers, phone book; currentKind compares the tab
    // widgets, so a hidden tab does not shift the kinds.
    tabTel = makeTab(QStringLiteral("電話履歴"), EdtPath, btnRefTel, &dtFromTel, &dtToTel,
                     &cbxDelCrlfTel);
    tabTai = makeTab(QStringLiteral("対応履歴"), EdtTaiPath, btnRefTai, &dtFromTai, &dtToTai,
                     &cbxDelCrlfTai);
    tabCust = makeTab(QStringLiteral("顧客リスト"), EdtCustPath, btnRefCust, nullptr, nullptr,
                      &cbxDelCrlfCust);
    tabTels =
        makeTab(QStringLiteral("電話帳リスト"), EdtTelsPath, btnRefTels, nullptr, nullptr, nullptr);
    // setTabVisible hides a tab but keeps its index; the call tab at index 0 is never hidden, and
    // showEvent selects it.
    PageControl1->setTabVisible(PageControl1->indexOf(tabTai), gConfig.useAccept);
    PageControl1->setTabVisible(PageControl1->indexOf(tabCust), !gConfig.custDbLink);
    // All four dates get the day, including those of a hidden tab.
    for (QDateEdit* d : {dtFromTel, dtToTel, dtFromTai, dtToTai})
        d->setDate(day);

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(true);
    btnStop = new QPushButton(QStringLiteral("中止(&S)"), this);
    btnStop->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("出力(&E)"), this);
    // btnOk is the only button set as default; the others have autoDefault turned off.
    btnOk->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    btnClose->setAutoDefault(false);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(btnStop);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnClose);
    v->addLayout(bottom);
    // The bar and the stop button are shown only during a run, by setRunning.
    ProgressBar1->hide();
    btnStop->hide();

    const RegistrySettings s = readRegistry();
    EdtPath->setText(s.expPath);
    EdtTaiPath->setText(s.expTaiPath);
    EdtCustPath->setText(s.expCustPath);
    EdtTelsPath->setText(s.expTelsPath);
    cbxDelCrlfTel->setChecked(s.exportDelCrlfTel);
    cbxDelCrlfTai->setChecked(s.exportDelCrlfTai);
    cbxDelCrlfCust->setChecked(s.exportDelCrlfCust);

    connect(btnOk, &QPushButton::clicked, this, &TfrmExport::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmExport::reject);
    // m_stop is read by the progress hook, which returns false once it is set.
    connect(btnStop, &QPushButton::clicked, this, [this] { m_stop = true; });
    const std::pair<QPushButton*, ExportKind> refs[] = {{btnRefTel, ExportKind::Calls},
                                                        {btnRefTai, ExportKind::Accepts},
                                                        {btnRefCust, ExportKind::Customers},
                                                        {btnRefTels, ExportKind::PhoneBook}};
    for (const auto& [button, kind] : refs)
        connect(button, &QPushButton::clicked, this, [this, k = kind] { btnRefClick(k); });
    EnterFocusFilter::install(this);
    resize(520, 230);
}

TfrmExport::~TfrmExport()
{
    // The line-break options are kept when the window goes.
    RegistrySettings s = readRegistry();
    s.exportDelCrlfTel = cbxDelCrlfTel->isChecked();
    s.exportDelCrlfTai = cbxDelCrlfTai->isChecked();
    s.exportDelCrlfCust = cbxDelCrlfCust->isChecked();
    RegistryStore::write(s);
}

void TfrmExport::BtnExportClick(TdmCmn& db, const QDate& day, QWidget* parent)
{
    writeLog(QStringLiteral("TfrmMain.BtnExportClick"));
    // On the stack, so the destructor, which saves the options, runs as soon as exec returns.
    TfrmExport window(db, day, parent);
    window.exec();
}

void TfrmExport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from minimized; only a
    // show by the program resets to the first tab.
    if (!event->spontaneous()) {
        PageControl1->setCurrentIndex(0);
        ProgressBar1->hide();
    }
}

void TfrmExport::reject()
{
    // Esc, "閉じる" and the title bar all reach reject, so none of them can close the dialog during a
    // run.
    if (!m_running)
        QDialog::reject();
}

ExportKind TfrmExport::currentKind() const
{
    const QWidget* tab = PageControl1->currentWidget();
    if (tab == tabTai)
        return ExportKind::Accepts;
    if (tab == tabCust)
        return ExportKind::Customers;
    if (tab == tabTels)
        return ExportKind::PhoneBook;
    // The call tab, and any widget not matched above, gives Calls.
    return ExportKind::Calls;
}

QLineEdit* TfrmExport::pathEdit(ExportKind kind) const
{
    switch (kind) {
    case ExportKind::Calls:
        return EdtPath;
    case ExportKind::Accepts:
        return EdtTaiPath;
    case ExportKind::Customers:
        return EdtCustPath;
    case ExportKind::PhoneBook:
        return EdtTelsPath;
    }
    // Reached only for a value outside the four cases.
    return EdtPath;
}

void TfrmExport::btnRefClick(ExportKind kind)
{
    QLineEdit* edit = pathEdit(kind);
    QString path = prompter().chooseSaveFile(QStringLiteral("出力先"), edit->text(),
                                             chooserFilter(edit->text()));
    if (path.isEmpty())
        return;
    // A path with no suffix gets ".txt"; "C:/out/calls" becomes "C:/out/calls.txt".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    edit->setText(path);
    RegistrySettings s = readRegistry();
    // The cast indexes this array, so ExportKind's underlying values must be 0 to 3 in this order:
    // Calls, Accepts, Customers, PhoneBook.
    QString* kept[] = {&s.expPath, &s.expTaiPath, &s.expCustPath, &s.expTelsPath};
    *kept[static_cast<int>(kind)] = path;
    RegistryStore::write(s);
}

void TfrmExport::setRunning(bool on)
{
    m_running = on;
    // Cleared on start and on end, so a stop pressed during one run does not cancel the next.
    m_stop = false;
    btnOk->setEnabled(!on);
    btnClose->setEnabled(!on);
    PageControl1->setEnabled(!on);
    ProgressBar1->setVisible(on);
    btnStop->setVisible(on);
    if (on) {
        // A range of 0 to 0 shows a busy bar until the first progress call sets the real range.
        ProgressBar1->setRange(0, 0);
        ProgressBar1->setValue(0);
    }
}

void TfrmExport::btnOkClick()
{
    // processEvents in the progress hook lets events through during a run; this keeps a second run
    // from starting inside the first.
    if (m_running)
        return;
    ExportChoice c;
    c.kind = currentKind();
    c.path = pathEdit(c.kind)->text();
    // Customers has no period and PhoneBook has neither period nor option, so those fields keep
    // ExportChoice's defaults.
    switch (c.kind) {
    case ExportKind::Calls:
        c.from = dtFromTel->date();
        c.to = dtToTel->date();
        c.delCrlf = cbxDelCrlfTel->isChecked();
        break;
    case ExportKind::Accepts:
        c.from = dtFromTai->date();
        c.to = dtToTai->date();
        c.delCrlf = cbxDelCrlfTai->isChecked();
        break;
    case ExportKind::Customers:
        c.delCrlf = cbxDelCrlfCust->isChecked();
        break;
    case ExportKind::PhoneBook:
        break;
    }

    ExportHooks hooks;
    // A true answer lets the export delete the existing file of the same name.
    hooks.replaceExisting = [] {
        return prompter().ask(
                   PromptIcon::Question,
                   QStringLiteral("同名のファイルが存在します。削除してよろしいですか？"),
                   PromptButtons::OkCancel) == PromptAnswer::Ok;
    };
    hooks.useUtf8 = [](qint64 values, const QList<UnrepresentableValue>& first) {
        return prompter().ask(PromptIcon::Warning, DataExport::utf8Question(values, first),
                              PromptButtons::OkCancel) == PromptAnswer::Ok;
    };
    hooks.progress = [this](qint64 done, qint64 total) {
        // The range is set again on each call, because the total is known only from the export.
        ProgressBar1->setRange(0, static_cast<int>(total));
        ProgressBar1->setValue(static_cast<int>(done));
        QCoreApplication::processEvents();
        // Returning false asks DataExport to stop once "中止" has been pressed.
        return !m_stop;
    };

    // The buttons come back also when the export throws (a database error reaches the
    // program's error handler).
    struct Running
    {
        TfrmExport* w;
        explicit Running(TfrmExport* window) : w(window) { w->setRunning(true); }
        ~Running() { w->setRunning(false); }
    };
    ExportOutcome o;
    {
        // The scope ends before any message is shown, so the buttons are enabled again when the
        // message box appears.
        Running running(this);
        o = DataExport(m_db).run(c, hooks);
    }
    switch (o.status) {
    case ExportOutcome::Status::Written:
        prompter().info(o.message);
        break;
    case ExportOutcome::Status::Refused:
        prompter().warn(o.message);
        // Only a refusal caused by the path puts focus on that tab's path edit.
        if (o.pathProblem)
            pathEdit(c.kind)->setFocus();
        break;
    case ExportOutcome::Status::Failed:
        prompter().error(o.message);
        break;
    // A stopped export shows no message.
    case ExportOutcome::Status::Cancelled:
        break;
    }
}
