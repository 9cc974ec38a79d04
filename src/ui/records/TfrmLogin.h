#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TdmCmn;
struct TUser;

// The login ("ログイン認証"): a user ID and its password, checked against the staff accounts
// valid today. OK only after a login that succeeded; the logged-in account is then in user.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    TfrmLogin(TdmCmn& db, TUser& user, QWidget* parent = nullptr);

    // The login at start-up without command-line credentials: the window, modally. True when
    // someone logged in. Nobody can answer an unattended run: the login counts as cancelled
    // and the refusal is shown through the prompt interface.
    static bool LoginCheck(TdmCmn& db, TUser& user, QWidget* parent = nullptr);

    void btnLoginClick();
    void btnSearchClick();
    // Shows the name of the typed ID (leaving the ID input).
    void edtUserIdExit();
    // The staff search opened by btnSearchClick, while it is open (tests pick in it).
    QDialog* searchWindow() const { return m_search; }

    QLabel* imgTitle = nullptr;
    QLineEdit* edtUserId = nullptr;
    QLineEdit* edtPwd = nullptr;
    QLineEdit* edtUserName = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnClose = nullptr;

private:
    TdmCmn& m_db;
    TUser& m_user;
    QDialog* m_search = nullptr;
};
