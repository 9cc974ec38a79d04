/*
 * Logs a staff member in. LoginCheck empties the account, shows this window modally and reports
 * whether it ended with accept. Leaving the ID input shows the name for that ID, and the search
 * button fills the ID and name from TfrmSearchUser. The login button lets TdmCmn::CheckUser check
 * the ID and password against the caller's user object. A refusal keeps the window open with the
 * ID focused, and the close button rejects.
 */
#include "ui/records/TfrmLogin.h"

#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/User.h"
#include "data/TdmCmn.h"
#include "records/StaffMaster.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/records/TfrmSearchUser.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The one message for every refusal, and also for a run where nobody can answer the window.
const QString kRefused =
    QStringLiteral("ユーザIDかパスワードが無効です。もしくは有効期限が過ぎています。");
const QString kNobody = QStringLiteral("該当者なし");

} // namespace

TfrmLogin::TfrmLogin(TdmCmn& db, TUser& user, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_db(db),
      m_user(user)
{
    HelpLink::attach(this, QStringLiteral("masters.html"));
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("ログイン認証"));
    auto* v = new QVBoxLayout(this);
    imgTitle = new QLabel(QStringLiteral("リボタ３"), this);
    imgTitle->setAlignment(Qt::AlignCenter);
    imgTitle->setFixedHeight(48);
    QFont big = imgTitle->font();
    big.setPixelSize(26);
    big.setBold(true);
    imgTitle->setFont(big);
    imgTitle->setStyleSheet(QStringLiteral("background:#2050a0; color:white;"));
    v->addWidget(imgTitle);

    auto* form = new QFormLayout;
    edtUserId = new QLineEdit(this);
    // IDs are at most eight characters long and are typed without the input method.
    edtUserId->setMaxLength(8);
    edtUserId->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtPwd = new QLineEdit(this);
    edtPwd->setMaxLength(StaffMaster::kPasswordLength);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edtUserName = new QLineEdit(kNobody, this);
    edtUserName->setReadOnly(true);
    // The name only shows the lookup result, so focus skips it when moving between the inputs.
    edtUserName->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("ユーザID"), edtUserId);
    form->addRow(QStringLiteral("パスワード"), edtPwd);
    form->addRow(QStringLiteral("ユーザ名"), edtUserName);
    v->addLayout(form);

    auto* row = new QHBoxLayout;
    btnLogin = new QPushButton(QStringLiteral("ログイン(&L)"), this);
    btnSearch = new QPushButton(QStringLiteral("ユーザ検索(&S)"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    row->addWidget(btnLogin);
    row->addWidget(btnSearch);
    row->addWidget(btnClose);
    v->addLayout(row);
    // Enter on a button presses it; Enter in an input moves on.
    for (QPushButton* b : {btnLogin, btnSearch, btnClose})
        b->setAutoDefault(true);

    connect(edtUserId, &QLineEdit::editingFinished, this, &TfrmLogin::edtUserIdExit);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmLogin::btnSearchClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    EnterFocusFilter::install(this);
    // The size is fixed to what the layout needs, at least 320 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    edtUserId->setFocus();
}

bool TfrmLogin::LoginCheck(TdmCmn& db, TUser& user, QWidget* parent)
{
    writeLog(QStringLiteral("TfrmMain.LoginCheck begin"));
    // The account is emptied first, so a cancelled or refused login leaves nothing from before in
    // user.
    user = TUser();
    if (!prompter().interactive()) {
        writeLog(QStringLiteral("TfrmMain.LoginCheck: nobody to log in (unattended run)"));
        prompter().warn(kRefused);
        return false;
    }
    TfrmLogin w(db, user, parent);
    return w.exec() == QDialog::Accepted;
}

void TfrmLogin::edtUserIdExit()
{
    edtUserName->setText(m_db.GetUserName(edtUserId->text()));
}

void TfrmLogin::btnLoginClick()
{
    writeLog(QStringLiteral("TfrmLogin.btnLoginClick UserId=") + edtUserId->text());
    // Each attempt starts from an empty account; m_user is the caller's object, so after accept
    // the caller reads the account that CheckUser accepted.
    m_user = TUser();
    if (m_db.CheckUser(edtUserId->text(), edtPwd->text(), m_user)) {
        writeLog(QStringLiteral("TfrmLogin.btnLoginClick OK"));
        accept();
        return;
    }
    prompter().warn(kRefused);
    edtUserId->setFocus();
}

void TfrmLogin::btnSearchClick()
{
    TfrmSearchUser w(m_db, this);
    m_search = &w;
    // m_search points at a dialog on this stack frame; the guard resets it on every return, so
    // searchWindow never hands out a pointer to a dialog that is gone.
    const auto forget = qScopeGuard([this] { m_search = nullptr; });
    if (w.exec() != QDialog::Accepted)
        return;
    const QString id = w.selectedUserId();
    if (id.isEmpty())
        return;
    edtUserId->setText(id);
    // The old password belonged to the previous ID, so it is cleared and the focus moves to it for
    // the new one.
    edtPwd->clear();
    edtUserName->setText(m_db.GetUserName(id));
    edtPwd->setFocus();
}
