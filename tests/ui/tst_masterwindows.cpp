// The staff and master windows and the login, driven through their widgets (offscreen), with
// what they wrote read back from the database.
#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "app/Globals.h"
#include "calls/CallCenter.h"
#include "records/CodeMaster.h"
#include "records/MasterCache.h"
#include "records/StaffMaster.h"
#include "ui/common/CheckedDateEdit.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/main/TfrmMain.h"
#include "ui/records/CodeMasterPanel.h"
#include "ui/records/MasterGrid.h"
#include "ui/records/MasterMenu.h"
#include "ui/records/TfrmCodeMaster.h"
#include "ui/records/TfrmCustOption.h"
#include "ui/records/TfrmCustOptionEdit.h"
#include "ui/records/TfrmLogin.h"
#include "ui/records/TfrmSearchUser.h"
#include "ui/records/TfrmUser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

void pressEnter(QWidget* field)
{
    QTest::keyClick(field, Qt::Key_Return);
}

// Shows the window and makes it the active one (a virtual display has no window manager to
// do it).
bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

int rowOf(QTableWidget* grid, const QString& id)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (MasterGrid::cell(grid, r, 0) == id)
            return r;
    return -1;
}

void clickRow(QTableWidget* grid, int row)
{
    QVERIFY(row >= 0);
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QVariant dbValue(TdmCmn& db, const QString& sql, const QString& column)
{
    const FbResult r = db.query(sql);
    return r.isEmpty() ? QVariant(QStringLiteral("<no row>")) : r.value(0, column);
}

} // namespace

class TstMasterWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test, so every window below is laid out with the same font.
    void initTestCase() { RibbotaApplication::applyJapaneseFont(); }
    // Runs before each test and each data row: the global login user is reset to an empty TUser,
    // so a login in one test cannot leak into the next, and loginWindowAtStart can compare its
    // USERID with an empty string.
    void init() { gLoginUser = TUser(); }

    // One row per code table; the test body picks the CodeMasterKind from the table name.
    void codeMasterWindow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("reception types") << "ACCEPT_TYPE";
        QTest::newRow("reception results") << "ACCEPT_RESULT";
    }
    void codeMasterWindow()
    {
        QFETCH(QString, table);
        // Anything other than ACCEPT_TYPE is treated as the results table, which covers both rows
        // of the data.
        const bool types = table == QLatin1String("ACCEPT_TYPE");
        const CodeMasterKind& kind =
            types ? CodeMasterKind::acceptTypes() : CodeMasterKind::acceptResults();
        // Shared tail " from <table> where <id column> = 'K9'", used both with "select *" and with
        // "select DEL_DT"; K9 is the ID typed below.
        const QString where = QStringLiteral(" from %1 where %2 = 'K9'").arg(table, kind.idColumn);
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        // Clears messages left from setting up, so each texts() comparison below sees only what
        // the window itself showed.
        rig.prompter.clear();
        TfrmCodeMaster w(*rig.db, kind);
        QVERIFY(showActive(&w));
        CodeMasterPanel* p = w.panel;
        QCOMPARE(w.windowTitle(), kind.caption);
        QCOMPARE(p->grid->rowCount(), 2); // the two rows of a new database
        QVERIFY(p->edtId->hasFocus());

        // A missing name: the message, and the focus on the name.
        type(p->edtId, QStringLiteral("K9"));
        // With an ID but no name, Insert refuses: the single message is the kind's nameMissing
        // text, and focus moves to the name field.
        p->btnInsert->click();
        QCOMPARE(rig.prompter.texts(), QStringList{kind.nameMissing});
        QVERIFY(p->edtName->hasFocus());

        // Enter moves from the name to the order.
        type(p->edtName, QStringLiteral("電話で対応"));
        pressEnter(p->edtName);
        QVERIFY(p->edtOrder->hasFocus());
        // An order of 0 sorts ahead of the two rows a new database holds, which is why the
        // inserted row is expected at row 0.
        type(p->edtOrder, QStringLiteral("0"));
        shoot(&w,
              types ? QStringLiteral("code-master-types") : QStringLiteral("code-master-results"));
        // After the insert the name is read back from the table by its ID, the grid selects the
        // new row and the ID field is emptied for the next entry.
        p->btnInsert->click();
        QCOMPARE(dbValue(*rig.db, QStringLiteral("select *") + where, kind.nameColumn).toString(),
                 QStringLiteral("電話で対応"));
        int row = rowOf(p->grid, QStringLiteral("K9"));
        QCOMPARE(row, 0); // order "0" sorts first
        QCOMPARE(p->grid->currentRow(), row);
        QVERIFY(p->edtId->text().isEmpty());

        // Delete: the row leaves the list and is shown greyed with the deleted rows.
        clickRow(p->grid, row);
        QCOMPARE(p->edtName->text(), QStringLiteral("電話で対応"));
        // Delete asks for confirmation, answered by the queued Ok; it sets DEL_DT instead of
        // removing the row, which is why the row can be listed and revived below.
        rig.prompter.answers = {PromptAnswer::Ok};
        p->btnDelete->click();
        QVERIFY(dbValue(*rig.db, QStringLiteral("select DEL_DT") + where, QStringLiteral("DEL_DT"))
                    .toDateTime()
                    .isValid());
        QCOMPARE(rowOf(p->grid, QStringLiteral("K9")), -1);
        // Ticking the box lists deleted rows too: K9 comes back greyed, with a non-empty value in
        // column 3.
        p->chkDeleted->click();
        row = rowOf(p->grid, QStringLiteral("K9"));
        QVERIFY(row >= 0);
        QVERIFY(MasterGrid::isGreyed(p->grid, row));
        QVERIFY(!MasterGrid::cell(p->grid, row, 3).isEmpty());
        shoot(&w, QStringLiteral("code-master-deleted"));

        // Picked from there and registered again: the question, then it lives again.
        clickRow(p->grid, row);
        // Cleared first so that texts().value(0) is the re-registration question, not an earlier
        // message; the queued Ok accepts it and DEL_DT is null again.
        rig.prompter.clear();
        rig.prompter.answers = {PromptAnswer::Ok};
        p->btnInsert->click();
        QCOMPARE(rig.prompter.texts().value(0),
                 QStringLiteral("既に削除されたIDですが再登録してよろしいですか？"));
        QVERIFY(dbValue(*rig.db, QStringLiteral("select DEL_DT") + where, QStringLiteral("DEL_DT"))
                    .isNull());
        QVERIFY(!MasterGrid::isGreyed(p->grid, rowOf(p->grid, QStringLiteral("K9"))));
    }

    // One staff account is taken through insert, read-back, overwrite without a question, delete
    // and revival, each step checked in USER_M.
    void staffWindow()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        rig.prompter.clear();
        TfrmUser w(*rig.db);
        QVERIFY(showActive(&w));
        // A new database lists the admin account first, shown with the administrator authority,
        // and the password column is hidden.
        QCOMPARE(MasterGrid::cell(w.grid, 0, TfrmUser::ColId), QStringLiteral("admin"));
        QCOMPARE(MasterGrid::cell(w.grid, 0, TfrmUser::ColAuth), QStringLiteral("管理者"));
        QVERIFY(w.grid->isColumnHidden(TfrmUser::ColPassword));

        type(w.edtUserId, QStringLiteral("tanaka"));
        pressEnter(w.edtUserId);
        QVERIFY(w.edtUserName->hasFocus());
        type(w.edtUserName, QStringLiteral("田中一郎"));
        // The password field echoes in password mode, so the typed characters never appear in its
        // display text.
        type(w.edtPasswd, QStringLiteral("Ta9!"));
        QCOMPARE(w.edtPasswd->echoMode(), QLineEdit::Password);
        QVERIFY(!w.edtPasswd->displayText().contains(QStringLiteral("Ta9")));

        // No authority chosen yet.
        w.btnInsert->click();
        QCOMPARE(rig.prompter.texts(), QStringList{QStringLiteral("権限を選択してください。")});
        QVERIFY(w.cbxAuth->hasFocus());
        // Index 0 is stored as AUTH 1 and shown as 一般 when the row is clicked later: 0 → 1 → 一般.
        w.cbxAuth->setCurrentIndex(0);
        type(w.edtListId, QStringLiteral("12345"));
        QCOMPARE(w.edtListId->text(), QStringLiteral("1234")); // the column holds four
        // Each date field is enabled by its check box before its date is set; checked dates are
        // stored in FROMDT and TODT.
        w.dtpFrom->check->click();
        w.dtpFrom->edit->setDate(QDate(2024, 4, 1));
        w.dtpTo->check->click();
        w.dtpTo->edit->setDate(QDate(2099, 1, 1));
        shoot(&w, QStringLiteral("staff"));
        w.btnInsert->click();

        const QString where = QStringLiteral(" from USER_M where USERID = 'tanaka'");
        TdmCmn& db = *rig.db;
        QCOMPARE(dbValue(db, "select *" + where, "USERNM").toString(), QStringLiteral("田中一郎"));
        QCOMPARE(dbValue(db, "select *" + where, "PASSWD").toString(), QStringLiteral("Ta9!"));
        QCOMPARE(dbValue(db, "select *" + where, "AUTH").toInt(), 1);
        QCOMPARE(dbValue(db, "select *" + where, "LISTID").toString(), QStringLiteral("1234"));
        QCOMPARE(dbValue(db, "select *" + where, "FROMDT").toDateTime().date(), QDate(2024, 4, 1));
        QCOMPARE(dbValue(db, "select *" + where, "TODT").toDateTime().date(), QDate(2099, 1, 1));
        TUser user;
        // CheckUser with the same ID and password succeeds against the stored row.
        QVERIFY(db.CheckUser(QStringLiteral("tanaka"), QStringLiteral("Ta9!"), user));

        // A click brings the row back into the inputs, dates ticked.
        const int row = rowOf(w.grid, QStringLiteral("tanaka"));
        // The grid shows FROMDT as yyyy/MM/dd text.
        QCOMPARE(MasterGrid::cell(w.grid, row, TfrmUser::ColFrom), QStringLiteral("2024/04/01"));
        clickRow(w.grid, row);
        QCOMPARE(w.edtPasswd->text(), QStringLiteral("Ta9!"));
        QCOMPARE(w.cbxAuth->currentText(), QStringLiteral("一般"));
        QCOMPARE(w.dtpTo->date(), QDate(2099, 1, 1));
        // Untick the end date and register again: the live row is overwritten.
        w.dtpTo->check->click();
        rig.prompter.clear();
        w.btnInsert->click();
        QVERIFY(rig.prompter.shown.isEmpty());
        QVERIFY(dbValue(db, "select *" + where, "TODT").isNull());

        // Delete, shown greyed only with the deleted rows, revived from there.
        clickRow(w.grid, rowOf(w.grid, QStringLiteral("tanaka")));
        rig.prompter.answers = {PromptAnswer::Ok};
        w.btnDelete->click();
        QVERIFY(dbValue(db, "select *" + where, "DEL_DT").toDateTime().isValid());
        QCOMPARE(rowOf(w.grid, QStringLiteral("tanaka")), -1);
        w.chkDeleted->click();
        QVERIFY(MasterGrid::isGreyed(w.grid, rowOf(w.grid, QStringLiteral("tanaka"))));
        // Insert on a deleted row goes through the confirmation, answered by the queued Ok, and
        // clears DEL_DT.
        clickRow(w.grid, rowOf(w.grid, QStringLiteral("tanaka")));
        rig.prompter.answers = {PromptAnswer::Ok};
        w.btnInsert->click();
        QVERIFY(dbValue(db, "select *" + where, "DEL_DT").isNull());
    }

    // The staff display order takes the width of the office's own column: four characters
    // in a new database, more where an older one has a wider column; a longer paste is
    // refused with a message naming the field.
    void displayOrderFollowsTheColumn_data()
    {
        // Width 4 is what a new database has; 8 stands for a wider LISTID column.
        QTest::addColumn<int>("width");
        QTest::newRow("new database") << 4;
        QTest::newRow("wider column") << 8;
    }
    void displayOrderFollowsTheColumn()
    {
        QFETCH(int, width);
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        // Only the wider row alters the column, before the window is made, so the window sees the
        // altered width from the start.
        if (width != 4)
            rig.db->execute(
                QStringLiteral("alter table USER_M alter LISTID type varchar(%1)").arg(width));
        rig.prompter.clear();
        TfrmUser w(*rig.db);
        QVERIFY(showActive(&w));
        type(w.edtUserId, QStringLiteral("sato"));
        type(w.edtUserName, QStringLiteral("佐藤"));
        w.cbxAuth->setCurrentIndex(0);
        // The paste goes through the standard Paste key sequence, so the field's own paste
        // handling runs, not a plain setText.
        w.edtListId->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("000012"));
        QTest::keySequence(w.edtListId, QKeySequence::Paste);
        // The pasted text has six characters: with width 4 it is refused whole, leaving the field
        // empty and one message naming the field; with width 8 it fits and stays.
        const bool fits = width >= 6;
        QCOMPARE(rig.prompter.texts(),
                 fits ? QStringList{}
                      : QStringList{QStringLiteral("「表示順」に入力できるのは4文字までです。")});
        QCOMPARE(w.edtListId->text(), fits ? QStringLiteral("000012") : QString());
        // After a refusal a shorter value is typed so that Insert still stores a display order:
        // "12" fits in four.
        if (!fits)
            type(w.edtListId, QStringLiteral("12"));
        // LISTID holds the pasted text when it fitted, otherwise the typed "12".
        w.btnInsert->click();
        QCOMPARE(
            dbValue(*rig.db, "select * from USER_M where USERID = 'sato'", "LISTID").toString(),
            fits ? QStringLiteral("000012") : QStringLiteral("12"));
    }

    void optionWindow()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        rig.prompter.clear();
        TfrmCustOption w(*rig.db);
        QVERIFY(showActive(&w));
        // A new database gives 20 items with the first selected; a spare item shows a placeholder
        // such as (予備03) at index 2, and has no Delete and no choice grid.
        QCOMPARE(w.lstItems->count(), 20);
        QCOMPARE(w.lstItems->currentRow(), 0);
        QCOMPARE(w.lstItems->item(2)->text(), QStringLiteral("(予備03)"));
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(!w.choices->isVisible());

        // Define item 3 as a choice item through the editor.
        w.lstItems->setCurrentRow(2);
        // The callback is registered before Edit is clicked, because the editor opens from that
        // click as a modal window and the test can reach it only through the callback.
        whenModal([](QWidget* m) {
            auto* e = qobject_cast<TfrmCustOptionEdit*>(m);
            QVERIFY(e);
            // The first OK, with no name, gives the message checked after the editor closes; the
            // editor stays open for the second OK.
            e->btnOk->click(); // nothing typed yet
            type(e->edtName, QStringLiteral("業種"));
            e->cbxKind->setCurrentIndex(e->cbxKind->findText(QStringLiteral("マスタデータ")));
            shoot(e, QStringLiteral("option-item-editor"));
            e->btnOk->click();
        });
        w.btnEdit->click();
        QCOMPARE(rig.prompter.texts(), QStringList{QStringLiteral("項目名を入力してください。")});
        QCOMPARE(
            dbValue(*rig.db, "select * from OPTION_M where OPTION_ID = 3", "DESP_NAME").toString(),
            QStringLiteral("業種"));
        // FIELD_TYPE is compared after trimming, so padding in the stored value does not matter.
        QCOMPARE(dbValue(*rig.db, "select * from OPTION_M where OPTION_ID = 3", "FIELD_TYPE")
                     .toString()
                     .trimmed(),
                 QStringLiteral("m"));
        // After the editor closes, the selection stays on the same item, the list shows the new
        // name, the kind label follows, and the choice grid and Delete become available.
        QCOMPARE(w.lstItems->currentRow(), 2);
        QCOMPARE(w.lstItems->item(2)->text(), QStringLiteral("業種"));
        QCOMPARE(w.lblKind->text(), QStringLiteral("マスタデータ"));
        QVERIFY(w.choices->isVisible());
        QVERIFY(w.btnDelete->isEnabled());

        // Its choices.
        type(w.choices->edtId, QStringLiteral("R"));
        type(w.choices->edtName, QStringLiteral("小売"));
        w.choices->btnInsert->click();
        QCOMPARE(
            dbValue(*rig.db, "select * from OPTION_D_M where OPTION_ID = 3 and DID = 'R'", "DNAME")
                .toString(),
            QStringLiteral("小売"));
        QCOMPARE(MasterGrid::cell(w.choices->grid, 0, 1), QStringLiteral("小売"));
        shoot(&w, QStringLiteral("option-items"));

        // Another item has none of them; deleting item 3 makes it a spare one again.
        w.lstItems->setCurrentRow(3);
        QVERIFY(!w.choices->isVisible());
        w.lstItems->setCurrentRow(2);
        // The confirmed delete sets DEL_DT on OPTION_M; the list puts the placeholder back and
        // keeps the selection.
        rig.prompter.answers = {PromptAnswer::Ok};
        w.btnDelete->click();
        QCOMPARE(w.lstItems->item(2)->text(), QStringLiteral("(予備03)"));
        QCOMPARE(w.lstItems->currentRow(), 2);
        QVERIFY(dbValue(*rig.db, "select * from OPTION_M where OPTION_ID = 3", "DEL_DT")
                    .toDateTime()
                    .isValid());
    }

    // Admin with an empty password and kato with the exact password are accepted; the same
    // password in another case is refused, and so is a deleted account.
    void login_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("administrator, empty password") << "admin"
                                                       << "" << true;
        QTest::newRow("staff") << "kato"
                               << "Kt1" << true;
        QTest::newRow("other case") << "kato"
                                    << "kt1" << false;
        QTest::newRow("deleted account") << "old"
                                         << "x" << false;
    }
    void login()
    {
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        rig.prompter.clear();
        // Both accounts are inserted directly: kato is live, while old has DEL_DT set to the
        // current time.
        rig.db->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) values "
                                       "('kato', '加藤', 'Kt1', 1)"));
        rig.db->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, DEL_DT) "
                                       "values ('old', '退職者', 'x', 1, CURRENT_TIMESTAMP)"));
        TUser user;
        TfrmLogin w(*rig.db, user);
        QVERIFY(showActive(&w));
        // Before an ID is entered, the name field shows the no-match text, and the dialog has no
        // close button hint.
        QCOMPARE(w.edtUserName->text(), QStringLiteral("該当者なし"));
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        type(w.edtUserId, userId);
        pressEnter(w.edtUserId); // leaves the ID: its name is shown, deleted or not
        QVERIFY(w.edtPwd->hasFocus());
        // Every row, including the deleted account, gets a name other than the no-match text once
        // the ID is left.
        QVERIFY(w.edtUserName->text() != QStringLiteral("該当者なし"));
        type(w.edtPwd, password);
        // Each typed character shows as one asterisk, e.g. "Kt1" → "***", and an empty password
        // shows nothing.
        QVERIFY(!password.isEmpty() || w.edtPwd->displayText().isEmpty());
        QCOMPARE(w.edtPwd->displayText(), QString(password.size(), QLatin1Char('*')));
        shoot(&w, QStringLiteral("login"));
        // Enter in the password field moves focus to the Login button, and Return on that button
        // presses it.
        pressEnter(w.edtPwd);
        QVERIFY(w.btnLogin->hasFocus());
        QTest::keyClick(w.btnLogin, Qt::Key_Return);
        // Accepted means both an Accepted result and a hidden dialog; the user record is filled
        // only then.
        QCOMPARE(w.result() == QDialog::Accepted && !w.isVisible(), accepted);
        QCOMPARE(user.USERID, accepted ? userId : QString());
        // A refusal shows one message and keeps the dialog open, with focus back on the ID.
        if (!accepted) {
            QCOMPARE(rig.prompter.texts(),
                     QStringList{QStringLiteral(
                         "ユーザIDかパスワードが無効です。もしくは有効期限が過ぎています。")});
            QVERIFY(w.isVisible());
            QVERIFY(w.edtUserId->hasFocus());
        }
    }

    void loginWithTheStaffSearch()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        rig.prompter.clear();
        // ito is live, with display order '1'; gone has a TODT far in the past.
        rig.db->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, LISTID) "
                                       "values ('ito', '伊藤', 'i', 1, '1')"));
        rig.db->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, TODT) "
                                       "values ('gone', '伊藤元', 'g', 1, '2001/01/01')"));
        TUser user;
        TfrmLogin w(*rig.db, user);
        QVERIFY(showActive(&w));
        // The ID and password typed here are replaced or cleared once a staff member is picked
        // from the search.
        type(w.edtUserId, QStringLiteral("x"));
        type(w.edtPwd, QStringLiteral("typed"));
        whenModal([](QWidget* m) {
            auto* s = qobject_cast<TfrmSearchUser*>(m);
            QVERIFY(s);
            // Every account valid today, in display order; none selected.
            QCOMPARE(s->lstNames->count(), 2);
            QCOMPARE(s->lstNames->item(1)->text(), QStringLiteral("伊藤"));
            // Search stays disabled until a name is typed; "伊" matches the text of both 伊藤 and
            // 伊藤元, yet only one row is listed.
            QVERIFY(!s->btnSearch->isEnabled());
            type(s->edtName, QStringLiteral("伊"));
            QVERIFY(s->btnSearch->isEnabled());
            s->btnSearch->click();
            QCOMPARE(s->lstNames->count(), 1); // the expired account is not offered
            shoot(s, QStringLiteral("staff-search"));
            s->lstNames->setCurrentRow(0);
            s->btnOk->click();
        });
        // The pick fills the ID and name, empties the password typed before and puts focus on it.
        w.btnSearch->click();
        QCOMPARE(w.edtUserId->text(), QStringLiteral("ito"));
        QCOMPARE(w.edtUserName->text(), QStringLiteral("伊藤"));
        QVERIFY(w.edtPwd->text().isEmpty());
        QCOMPARE(w.focusWidget(), w.edtPwd);
    }

    // With the login required and no credentials, the main window's start waits for the
    // login window: closing it ends the start with the database closed.
    void loginWindowAtStart_data()
    {
        QTest::addColumn<bool>("logIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("closed") << false;
    }
    void loginWindowAtStart()
    {
        QFETCH(bool, logIn);
        // The rig's configuration sets LOGIN_AUTH=1, so a login is required at start.
        MainWindowRig rig(QStringLiteral("[BASIC]\nLOGIN_AUTH=1\n"));
        bool asked = false;
        // Registered before TfrmMain is built, because the login window opens modally during its
        // construction; asked proves that it did.
        whenModal([&](QWidget* m) {
            auto* w = qobject_cast<TfrmLogin*>(m);
            QVERIFY(w);
            asked = true;
            if (!logIn) {
                w->btnClose->click();
                return;
            }
            // admin with an empty password is accepted, as in the login rows.
            type(w->edtUserId, QStringLiteral("admin"));
            w->btnLogin->click();
        });
        TfrmMain main(*rig.center, {});
        QVERIFY(asked);
        // Closing the window aborts the start: the database is disconnected, no login user is set
        // and the master cache is never built.
        QCOMPARE(main.startupAborted(), !logIn);
        QCOMPARE(rig.db->connected(), logIn);
        QCOMPARE(gLoginUser.USERID, logIn ? QStringLiteral("admin") : QString());
        QCOMPARE(rig.center->masters().built(), logIn);
        // An aborted start asks the application to end, which makes every later event loop
        // end at once; one run of the application's loop clears that for the next test.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    // The menu opens the window; its close reloads the cache the windows read.
    void masterMenuRefreshesTheCache()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        rig.prompter.clear();
        TfrmMain main(*rig.center, {});
        MasterCache& cache = rig.center->masters();
        QVERIFY(cache.built());
        // T7 is not in the cache before the menu is used.
        QCOMPARE(cache.actTypes().indexOf(QStringLiteral("T7")), -1);
        // The master pop-up menu holds four actions.
        QCOMPARE(main.PopMaster->actions().size(), 4);
        // The window the menu opens is modal: the callback inserts T7, then closes it, and the
        // close reloads the cache.
        whenModal([](QWidget* m) {
            auto* w = qobject_cast<TfrmCodeMaster*>(m);
            QVERIFY(w);
            type(w->panel->edtId, QStringLiteral("T7"));
            type(w->panel->edtName, QStringLiteral("訪問"));
            w->panel->btnInsert->click();
            w->btnClose->click();
        });
        // trigger returns only after the window has closed, so the cache can be read at once and
        // names T7 訪問.
        main.masterMenu()->itemAcceptType->trigger();
        QCOMPARE(cache.actTypes().names.value(cache.actTypes().indexOf(QStringLiteral("T7"))),
                 QStringLiteral("訪問"));

        whenModal([](QWidget* m) {
            auto* w = qobject_cast<TfrmUser*>(m);
            QVERIFY(w);
            type(w->edtUserId, QStringLiteral("new1"));
            type(w->edtUserName, QStringLiteral("新人"));
            w->cbxAuth->setCurrentIndex(0);
            w->btnInsert->click();
            w->btnClose->click();
        });
        main.masterMenu()->itemUser->trigger();
        // The new staff member is in the cache, at a position greater than zero.
        QVERIFY(cache.staff().indexOf(QStringLiteral("new1")) > 0);
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(TstMasterWindows)
#include "tst_masterwindows.moc"
