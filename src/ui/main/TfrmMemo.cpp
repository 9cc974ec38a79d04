/*
 * A dialog for editing a call's memo: a text field with OK and Cancel buttons. setText fills the
 * field, text() returns its contents passed through MemoRules::joinedText, and accept keeps the
 * dialog open with a warning while MemoRules::fits rejects the text. An event filter tints the
 * field while it has focus.
 */
#include "ui/main/TfrmMemo.h"

#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/MemoRules.h"
#include "ui/common/HelpLink.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMemo::TfrmMemo(QWidget* parent) : QDialog(parent)
{
    HelpLink::attach(this, QStringLiteral("calls.html"));
    setObjectName(QStringLiteral("frmMemo"));
    setWindowTitle(QStringLiteral("発着信メモ"));
    auto* v = new QVBoxLayout(this);
    memMemo = new QPlainTextEdit(this);
    memMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Memos are written in Japanese: the input method is not asked for Latin input.
    memMemo->setInputMethodHints(Qt::ImhMultiLine);
    memMemo->installEventFilter(this);
    v->addWidget(memMemo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    v->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        writeLog(QStringLiteral("TfrmMemo.BtnOkClick"));
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        writeLog(QStringLiteral("TfrmMemo.BtnCancelClick"));
        reject();
    });
    resize(420, 260);
    // The starting 420×260 becomes the minimum, so the dialog can grow but not shrink below it.
    setMinimumSize(size());
}

QString TfrmMemo::text() const
{
    return MemoRules::joinedText(memMemo->toPlainText());
}

void TfrmMemo::setText(const QString& text)
{
    memMemo->setPlainText(text);
}

void TfrmMemo::accept()
{
    // A too-long memo leaves the dialog open with the text kept for shortening; Cancel goes
    // through reject, which skips this check.
    if (!MemoRules::fits(memMemo->toPlainText())) {
        prompter().warn(MemoRules::kTooLong);
        return;
    }
    QDialog::accept();
}

void TfrmMemo::showEvent(QShowEvent* event)
{
    writeLog(QStringLiteral("TfrmMemo.FormShow"));
    QDialog::showEvent(event);
    // Focus is set after the base handler, so typing starts in the memo.
    memMemo->setFocus();
}

bool TfrmMemo::eventFilter(QObject* watched, QEvent* event)
{
    // The focused field is painted light red.
    if (watched == memMemo) {
        if (event->type() == QEvent::FocusIn)
            memMemo->setStyleSheet(QStringLiteral("QPlainTextEdit{background:rgb(255,200,200);}"));
        else if (event->type() == QEvent::FocusOut)
            memMemo->setStyleSheet(QString());
    }
    // The filter only restyles and never consumes an event.
    return QDialog::eventFilter(watched, event);
}
