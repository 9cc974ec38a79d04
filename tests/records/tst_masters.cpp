// The rules of the master tables and staff accounts, and the caches the record windows read:
// who may log in on which day, register / overwrite / revive / delete of the code tables, the
// option items, display order as text.

#include "DataSandbox.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/User.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/CodeMaster.h"
#include "records/MasterCache.h"
#include "records/OptionItems.h"
#include "records/StaffMaster.h"

#include <QtTest>
#include <memory>

namespace {

// Checks the rules of the staff accounts, the three code tables and the twenty option items, and
// the MasterCache the record windows read, each against a fresh upgraded database made in init().
// Every question goes through the sandbox's ScriptedPrompter: a case queues Ok or Cancel in
// answers before the call and compares the texts shown, so removes and revivals happen only on Ok.
// Each write returns a MasterOutcome whose changed says whether the table moved and whose invalid
// names the field blamed on a missing input. Cache cases build the cache, change a table, then
// call refresh with TUpTable flags to see which lists are read again.
const QString kRevive = QStringLiteral("既に削除されたIDですが再登録してよろしいですか？");
// The exact delete question; the cases compare the prompter's texts against this and kRevive word
// for word.
const QString kDelete = QStringLiteral("削除してよろしいですか？");

// Maps a data-row name to one of the three code tables; any other name gives the option-choice
// table.
const CodeMasterKind& kindNamed(const QString& name)
{
    if (name == QLatin1String("types"))
        return CodeMasterKind::acceptTypes();
    if (name == QLatin1String("results"))
        return CodeMasterKind::acceptResults();
    return CodeMasterKind::optionChoices();
}

// Keeps the list order, so comparing two results also checks their sort.
QStringList ids(const QList<CodeRow>& rows)
{
    QStringList out;
    for (const CodeRow& r : rows)
        out << r.id;
    return out;
}

} // namespace

class TstMasters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so each starts with a new
    // database, logging of statements switched on and an empty prompter.
    void init()
    {
        m_box = std::make_unique<DataSandbox>();
        m_db = m_box->openUpgraded();
        // The password case reads the statement log, which it needs filled.
        detailedLogging = true;
        m_box->prompter().clear();
    }
    // The connection is dropped before the sandbox holding its files.
    void cleanup()
    {
        m_db.reset();
        m_box.reset();
    }

    // The day rule of an account is the same for the login, the staff cache and the search.
    void validityWindow_data()
    {
        QTest::addColumn<int>("fromDays"); // days from today; 99 = no date
        QTest::addColumn<int>("toDays");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("valid");
        // FROMDT counts from its own day, TODT ends the validity on its own day: an account ending
        // today is already invalid, one ending tomorrow is valid.
        QTest::newRow("no dates") << 99 << 99 << false << true;
        QTest::newRow("starts today") << 0 << 99 << false << true;
        QTest::newRow("starts tomorrow") << 1 << 99 << false << false;
        QTest::newRow("ends today") << 99 << 0 << false << false;
        QTest::newRow("ends tomorrow") << -5 << 1 << false << true;
        QTest::newRow("ended yesterday") << -5 << -1 << false << false;
        QTest::newRow("deleted") << 99 << 99 << true << false;
    }
    void validityWindow()
    {
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        QFETCH(bool, deleted);
        QFETCH(bool, valid);
        const QDate today = QDate::currentDate();
        StaffMaster::Account a;
        a.USERID = QStringLiteral("sato");
        a.USERNM = QStringLiteral("佐藤");
        a.PASSWD = QStringLiteral("pw");
        a.AUTH = StaffMaster::kAuthGeneral;
        a.FROMDT = fromDays == 99 ? QDate() : today.addDays(fromDays);
        a.TODT = toDays == 99 ? QDate() : today.addDays(toDays);
        // An account with the standard authority and a password is stored without a question.
        QVERIFY(StaffMaster::save(*m_db, a).changed);
        // remove asks first, so Ok is queued; DEL_DT is set on the local copy because validOn
        // reads only the struct it is given.
        if (deleted) {
            m_box->prompter().answers = {PromptAnswer::Ok};
            QVERIFY(StaffMaster::remove(*m_db, a.USERID).changed);
            a.DEL_DT = QDateTime::currentDateTime();
        }
        QCOMPARE(StaffMaster::validOn(a, today), valid);

        TUser user;
        // The login check must agree with validOn for every row.
        QCOMPARE(m_db->CheckUser(a.USERID, a.PASSWD, user), valid);
        MasterCache cache(*m_db);
        cache.buildAll();
        // Index 0 of the staff cache is the empty entry, so a found account has an index above 0.
        QCOMPARE(cache.staff().indexOf(a.USERID) > 0, valid);
        QStringList found;
        // An empty filter lists every account valid today.
        for (const StaffMaster::Account& s : StaffMaster::search(*m_db, {}, today))
            found << s.USERID;
        QCOMPARE(found.contains(a.USERID), valid);
        // The built-in administrator is always there.
        QVERIFY(found.contains(QStringLiteral("admin")));
    }

    // The administrator logs in with an empty password only; registered passwords compare with
    // case kept, and an empty or unknown login fails.
    void loginPassword_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("administrator, empty password") << "admin"
                                                       << "" << true;
        QTest::newRow("administrator, a password") << "admin"
                                                   << "admin" << false;
        QTest::newRow("as registered") << "suzuki"
                                       << "Ab'c9" << true;
        QTest::newRow("other case") << "suzuki"
                                    << "ab'c9" << false;
        QTest::newRow("empty") << "suzuki"
                               << "" << false;
        QTest::newRow("unknown id") << "nobody"
                                    << "" << false;
    }
    void loginPassword()
    {
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        StaffMaster::Account a;
        a.USERID = QStringLiteral("suzuki");
        a.USERNM = QStringLiteral("鈴木");
        a.PASSWD = QStringLiteral("Ab'c9");
        a.AUTH = StaffMaster::kAuthAdmin;
        QVERIFY(StaffMaster::save(*m_db, a).changed);
        TUser user;
        QCOMPARE(m_db->CheckUser(userId, password, user), ok);
        // The user record is filled only on success and left with an empty id otherwise.
        QCOMPARE(user.USERID, ok ? userId : QString());
        // Registering wrote the statement to the log, without the password.
        const QString log = DataSandbox::logText();
        QVERIFY(log.contains(QStringLiteral("insert into USER_M")));
        QVERIFY(!log.contains(QStringLiteral("Ab'c9")));
        // The password must not appear in the log as typed nor in its SQL-quoted form with the
        // apostrophe doubled.
        QVERIFY(!log.contains(QStringLiteral("Ab''c9")));
    }

    // The ID holds an apostrophe so each statement of the cycle is run with a quote in its key.
    void staffRegisterOverwriteRevive()
    {
        ScriptedPrompter& p = m_box->prompter();
        StaffMaster::Account a;
        a.USERID = QStringLiteral("O'Neil");
        a.USERNM = QStringLiteral("オニール");
        a.PASSWD = QStringLiteral("one");
        a.AUTH = StaffMaster::kAuthGeneral;
        a.LISTID = QStringLiteral("2");
        QVERIFY(StaffMaster::save(*m_db, a).changed);

        // A live ID is overwritten without a question.
        a.USERNM = QStringLiteral("オニール二世");
        a.PASSWD = QStringLiteral("two");
        a.AUTH = StaffMaster::kAuthAdmin;
        a.FROMDT = QDate(2020, 4, 1);
        a.TODT = QDate(2099, 3, 31);
        QVERIFY(StaffMaster::save(*m_db, a).changed);
        QVERIFY(p.shown.isEmpty());
        // list(false) holds live accounts only, list(true) the deleted ones too.
        QList<StaffMaster::Account> all = StaffMaster::list(*m_db, false);
        // A default Account with an empty USERID stands for "not in the list".
        auto find = [&](const QList<StaffMaster::Account>& list) {
            for (const StaffMaster::Account& s : list)
                if (s.USERID == a.USERID)
                    return s;
            return StaffMaster::Account{};
        };
        StaffMaster::Account stored = find(all);
        QCOMPARE(stored.USERNM, a.USERNM);
        QCOMPARE(stored.PASSWD, QStringLiteral("two"));
        QCOMPARE(stored.AUTH, StaffMaster::kAuthAdmin);
        QCOMPARE(stored.FROMDT, QDate(2020, 4, 1));
        QCOMPARE(stored.TODT, QDate(2099, 3, 31));

        // Delete asks; Cancel keeps the row.
        p.answers = {PromptAnswer::Cancel};
        QVERIFY(!StaffMaster::remove(*m_db, a.USERID).changed);
        // Exactly one question, the delete one, was asked; Cancel leaves the account live.
        QCOMPARE(p.texts(), QStringList{kDelete});
        p.answers = {PromptAnswer::Ok};
        QVERIFY(StaffMaster::remove(*m_db, a.USERID).changed);
        QCOMPARE(find(StaffMaster::list(*m_db, false)).USERID, QString());
        QVERIFY(find(StaffMaster::list(*m_db, true)).DEL_DT.isValid());

        // Re-registering a deleted ID asks; Cancel leaves it deleted, OK revives it.
        p.clear();
        p.answers = {PromptAnswer::Cancel};
        a.USERNM = QStringLiteral("復活");
        QVERIFY(!StaffMaster::save(*m_db, a).changed);
        QCOMPARE(p.texts(), QStringList{kRevive});
        // Cancel on the revival question leaves the row deleted and reports no change.
        QVERIFY(find(StaffMaster::list(*m_db, true)).DEL_DT.isValid());
        p.answers = {PromptAnswer::Ok};
        QVERIFY(StaffMaster::save(*m_db, a).changed);
        stored = find(StaffMaster::list(*m_db, false));
        QCOMPARE(stored.USERNM, QStringLiteral("復活"));
        QVERIFY(!stored.DEL_DT.isValid());
    }

    // A blank ID, a full-width blank name and authority 0 each count as missing; each row leaves
    // only one input missing.
    void staffRequiredInputs_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        QTest::newRow("no id") << " "
                               << "名" << 1 << "ユーザIDを入力してください。"
                               << int(MasterField::Id);
        QTest::newRow("no name") << "x"
                                 << "　" << 1 << "ユーザ名を入力してください。"
                                 << int(MasterField::Name);
        QTest::newRow("no authority")
            << "x"
            << "名" << 0 << "権限を選択してください。" << int(MasterField::Auth);
    }
    void staffRequiredInputs()
    {
        QFETCH(QString, userId);
        QFETCH(QString, name);
        QFETCH(int, auth);
        QFETCH(QString, message);
        QFETCH(int, field);
        StaffMaster::Account a;
        a.USERID = userId;
        a.USERNM = name;
        a.AUTH = auth;
        const MasterOutcome o = StaffMaster::save(*m_db, a);
        QVERIFY(!o.changed);
        QCOMPARE(int(o.invalid), field);
        // Exactly one message is shown, the one for the missing field.
        QCOMPARE(m_box->prompter().texts(), QStringList{message});
        // Only the built-in administrator exists, so nothing was written.
        QCOMPARE(StaffMaster::list(*m_db, true).size(), 1); // the administrator only
    }

    // Three accounts with display orders 2, 10 and 3 as text, one with an apostrophe in its name.
    void staffSearchByName()
    {
        for (const auto& [id, name, order] :
             {std::tuple{"a1", "山田花子", "2"}, std::tuple{"a2", "山本一郎", "10"},
              std::tuple{"a3", "O'Hara", "3"}}) {
            StaffMaster::Account a;
            a.USERID = QString::fromUtf8(id);
            a.USERNM = QString::fromUtf8(name);
            a.LISTID = QString::fromUtf8(order);
            a.AUTH = 1;
            QVERIFY(StaffMaster::save(*m_db, a).changed);
        }
        const auto names = [&](const QString& filter) {
            QStringList out;
            for (const StaffMaster::Account& a :
                 StaffMaster::search(*m_db, filter, QDate::currentDate()))
                out << a.USERID;
            return out;
        };
        // Display order as text: "10" before "2"; the administrator has no order (first).
        QCOMPARE(names(QStringLiteral("山")), (QStringList{"a2", "a1"}));
        QCOMPARE(names(QStringLiteral("O'H")), QStringList{"a3"});
        // A filter made of quotes and an always-true comparison finds no account, as no name
        // contains that text.
        QCOMPARE(names(QStringLiteral("x' or '1'='1")), QStringList());
    }

    // The same register / overwrite / revive / delete for the three code tables.
    void codeTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("reception types") << "types";
        QTest::newRow("reception results") << "results";
        QTest::newRow("option choices") << "choices";
    }
    // Runs the same register, overwrite, delete and revive cycle on each code table.
    void codeTable()
    {
        QFETCH(QString, kind);
        ScriptedPrompter& p = m_box->prompter();
        CodeMaster m(*m_db, kindNamed(kind));
        // The option-choice table needs an option number first: before setOption it is not ready
        // and a register fails with no question at all.
        if (m.kind().perOption) {
            QVERIFY(!m.ready());
            QVERIFY(!m.registerCode(QStringLiteral("X"), QStringLiteral("x"), {}).changed);
            QVERIFY(p.shown.isEmpty());
            m.setOption(3);
        }
        // A new database may already hold rows, so counts are compared against this starting list.
        const QStringList before = ids(m.list(false));

        QVERIFY(m.registerCode(QStringLiteral("A'1"), QStringLiteral("初回"), QStringLiteral("9"))
                    .changed);
        QVERIFY(
            m.registerCode(QStringLiteral("A'1"), QStringLiteral("上書き"), QStringLiteral("10"))
                .changed);
        // The second register under a live ID overwrites its name and order without asking.
        QVERIFY(p.shown.isEmpty()); // a live ID is replaced silently
        QList<CodeRow> rows = m.list(false);
        QCOMPARE(rows.size(), before.size() + 1);
        const CodeRow* row = nullptr;
        for (const CodeRow& r : rows)
            if (r.id == QLatin1String("A'1"))
                row = &r;
        QVERIFY(row);
        QCOMPARE(row->name, QStringLiteral("上書き"));
        QCOMPARE(row->order, QStringLiteral("10"));

        p.answers = {PromptAnswer::Ok};
        QVERIFY(m.deleteCode(QStringLiteral("A'1")).changed);
        QCOMPARE(p.texts(), QStringList{kDelete});
        // The deleted row leaves the live list but stays in list(true), one row above the start.
        QCOMPARE(ids(m.list(false)), before);
        rows = m.list(true);
        QCOMPARE(rows.size(), before.size() + 1);

        p.clear();
        p.answers = {PromptAnswer::Cancel};
        // Registering a deleted ID asks the revival question; Cancel keeps it deleted.
        QVERIFY(!m.registerCode(QStringLiteral("A'1"), QStringLiteral("復活"), {}).changed);
        QCOMPARE(p.texts(), QStringList{kRevive});
        QCOMPARE(ids(m.list(false)), before);
        p.answers = {PromptAnswer::Ok};
        QVERIFY(m.registerCode(QStringLiteral("A'1"), QStringLiteral("復活"), {}).changed);
        QVERIFY(ids(m.list(false)).contains(QStringLiteral("A'1")));

        // Deleting an ID that is not there changes nothing and says nothing more.
        p.clear();
        p.answers = {PromptAnswer::Ok};
        const QList<CodeRow> all = m.list(true);
        // The delete question is still asked for an unknown ID, but the row count stays the same.
        m.deleteCode(QStringLiteral("ZZ"));
        QCOMPARE(m.list(true).size(), all.size());
        QCOMPARE(p.texts(), QStringList{kDelete});
    }

    // Each table has its own message; blank text counts as missing for ID and name.
    void codeTableRequiredInputs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        QTest::newRow("type without id")
            << "types"
            << "  "
            << "名"
            << "対応区分IDを入力してください。" << int(MasterField::Id);
        QTest::newRow("type without name")
            << "types"
            << "01"
            << ""
            << "対応区分名を入力してください。" << int(MasterField::Name);
        QTest::newRow("result without id")
            << "results"
            << ""
            << "名"
            << "対応結果IDを入力してください。" << int(MasterField::Id);
        QTest::newRow("result without name")
            << "results"
            << "01"
            << " "
            << "対応結果名を入力してください。" << int(MasterField::Name);
        QTest::newRow("choice without id") << "choices"
                                           << ""
                                           << "名"
                                           << "IDを入力してください。" << int(MasterField::Id);
        QTest::newRow("choice without name")
            << "choices"
            << "01"
            << ""
            << "名称を入力してください。" << int(MasterField::Name);
    }
    void codeTableRequiredInputs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, field);
        CodeMaster m(*m_db, kindNamed(kind));
        // The option number is set for every kind so the option-choice table is ready like the
        // other two.
        m.setOption(1);
        const int before = static_cast<int>(m.list(true).size());
        const MasterOutcome o = m.registerCode(id, name, {});
        QVERIFY(!o.changed);
        QCOMPARE(int(o.invalid), field);
        QCOMPARE(m_box->prompter().texts(), QStringList{message});
        // A refused register writes no row, deleted rows included.
        QCOMPARE(m.list(true).size(), before);
    }

    // Display order compares as text, in the lists and in the caches.
    void displayOrderIsText()
    {
        CodeMaster m(*m_db, CodeMasterKind::acceptTypes());
        // The rows of a new database are removed so only the four written here are sorted.
        m_db->execute(QStringLiteral("delete from ACCEPT_TYPE"));
        for (const auto& [id, order] : {std::pair{"N9", "9"}, std::pair{"N10", "10"},
                                        std::pair{"N2", "2"}, std::pair{"NA", "A"}})
            QVERIFY(m.registerCode(QString::fromUtf8(id), QString::fromUtf8(id),
                                   QString::fromUtf8(order))
                        .changed);
        // As text "10" sorts before "2", "2" before "9", and the letter after the digits.
        const QStringList expected{"N10", "N2", "N9", "NA"};
        QCOMPARE(ids(m.list(false)), expected);
        MasterCache cache(*m_db);
        cache.buildAll();
        // The cache keeps the same order behind its empty entry.
        QCOMPARE(cache.actTypes().ids, QStringList{QString()} + expected);
    }

    void optionItems()
    {
        ScriptedPrompter& p = m_box->prompter();
        QList<OptionItems::Item> items = OptionItems::load(*m_db);
        // Twenty items come back whether defined or not; an undefined one shows a spare caption
        // with its two-digit number.
        QCOMPARE(items.size(), 20);
        QCOMPARE(items.at(6).caption(), QStringLiteral("(予備07)"));
        QCOMPARE(items.at(19).caption(), QStringLiteral("(予備20)"));

        // Item numbers start at 1, so item 7 sits at index 6.
        QVERIFY(OptionItems::save(*m_db, 7, QStringLiteral("業種"), QStringLiteral("m")).changed);
        QVERIFY(
            OptionItems::save(*m_db, 12, QStringLiteral("誕生日"), QStringLiteral("d")).changed);
        items = OptionItems::load(*m_db);
        QCOMPARE(items.at(6).caption(), QStringLiteral("業種"));
        QCOMPARE(items.at(6).kind, QStringLiteral("m"));
        QCOMPARE(OptionItems::kindName(items.at(11).kind), QStringLiteral("日付"));

        // Deleting makes it a spare number again; defining it anew revives the row without a
        // question (one row per number).
        p.answers = {PromptAnswer::Ok};
        // Deleting an item asks, so Ok is queued; the item shows its spare caption again.
        QVERIFY(OptionItems::remove(*m_db, 7).changed);
        QCOMPARE(OptionItems::load(*m_db).at(6).caption(), QStringLiteral("(予備07)"));
        p.clear();
        // Unlike the code tables, defining a deleted item again asks nothing and reuses its single
        // row.
        QVERIFY(OptionItems::save(*m_db, 7, QStringLiteral("地域"), QStringLiteral("s")).changed);
        QVERIFY(p.shown.isEmpty());
        QCOMPARE(
            m_db->query(QStringLiteral("select count(*) as N from OPTION_M where OPTION_ID = 7"))
                .toInt(0, QStringLiteral("N")),
            1);
        QCOMPARE(OptionItems::load(*m_db).at(6).name, QStringLiteral("地域"));

        // Name and kind are required.
        p.clear();
        // The name is checked before the kind; each failed save shows its own message, in the
        // order of the calls.
        QCOMPARE(int(OptionItems::save(*m_db, 1, {}, QStringLiteral("s")).invalid),
                 int(MasterField::Name));
        QCOMPARE(int(OptionItems::save(*m_db, 1, QStringLiteral("x"), {}).invalid),
                 int(MasterField::Kind));
        QCOMPARE(p.texts(), (QStringList{QStringLiteral("項目名を入力してください。"),
                                         QStringLiteral("入力値の種類を入力してください。")}));
        // Neither failed save defined item 1.
        QVERIFY(!OptionItems::load(*m_db).at(0).defined);
    }

    // The caches are read at once and again on the request's flags only.
    void cacheRefreshFollowsTheFlags_data()
    {
        // Flag 4 makes refresh read the reception types again; flags 5 and 3 leave them as built.
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("typesRead");
        QTest::newRow("types flag") << 4 << true;
        QTest::newRow("results flag") << 5 << false;
        QTest::newRow("staff flag") << 3 << false;
    }
    void cacheRefreshFollowsTheFlags()
    {
        QFETCH(int, flag);
        QFETCH(bool, typesRead);
        MasterCache cache(*m_db);
        cache.buildAll();
        QCOMPARE(cache.actTypes().names.size(), 3); // empty entry + the two of a new database
        // The new type is written after buildAll, so only a refresh that rereads the types can see
        // it.
        CodeMaster(*m_db, CodeMasterKind::acceptTypes())
            .registerCode(QStringLiteral("0003"), QStringLiteral("新規"), QStringLiteral("0003"));
        cache.refresh(TUpTable::of({flag}));
        // Behind the empty entry and the two rows of a new database the new code lands at index 3.
        QCOMPARE(cache.actTypes().indexOf(QStringLiteral("0003")) == 3, typesRead);
        QCOMPARE(cache.actTypes().names.size(), typesRead ? 4 : 3);
    }

    // Items 2 and 20 are choice items and 11 is text; item 2 gets three choices stored out of
    // order, one of them deleted.
    void optionCaches()
    {
        QVERIFY(OptionItems::save(*m_db, 2, QStringLiteral("業種"), QStringLiteral("m")).changed);
        QVERIFY(OptionItems::save(*m_db, 11, QStringLiteral("メモ"), QStringLiteral("s")).changed);
        QVERIFY(OptionItems::save(*m_db, 20, QStringLiteral("区分"), QStringLiteral("m")).changed);
        CodeMaster choices(*m_db, CodeMasterKind::optionChoices());
        choices.setOption(2);
        choices.registerCode(QStringLiteral("B"), QStringLiteral("小売"), QStringLiteral("2"));
        choices.registerCode(QStringLiteral("A"), QStringLiteral("製造"), QStringLiteral("1"));
        choices.registerCode(QStringLiteral("C"), QStringLiteral("廃止"), QStringLiteral("3"));
        m_box->prompter().answers = {PromptAnswer::Ok};
        choices.deleteCode(QStringLiteral("C"));

        MasterCache cache(*m_db);
        cache.buildAll();
        // Labels are split into two lists of ten, items 1-10 and 11-20, while kinds cover all
        // twenty.
        QCOMPARE(cache.optionLabels1().size(), 10);
        QCOMPARE(cache.optionLabels2().size(), 10);
        QCOMPARE(cache.optionKinds().size(), 20);
        QCOMPARE(cache.optionLabel(2), QStringLiteral("業種"));
        QCOMPARE(cache.optionLabel(1), QString());
        QCOMPARE(cache.optionLabels2().at(0), QStringLiteral("メモ"));
        QCOMPARE(cache.optionKind(20), QStringLiteral("m"));
        // Only choice items have a choice list; item 20 has no choices yet and gets the empty
        // entry alone.
        QVERIFY(cache.optionChoices(11) == nullptr);
        QVERIFY(cache.optionChoices(20) != nullptr);
        QCOMPARE(cache.optionChoices(20)->ids, QStringList{QString()});
        const CodeList* c = cache.optionChoices(2);
        QVERIFY(c);
        // Choices follow their display order, and the deleted C is left out.
        QCOMPARE(c->ids, (QStringList{QString(), "A", "B"}));
        QCOMPARE(c->names, (QStringList{QString(), "製造", "小売"}));
        QCOMPARE(c->idAt(0), QString());
        QCOMPARE(c->idAt(2), QStringLiteral("B"));
        // idAt returns an empty id for any index outside the list.
        QCOMPARE(c->idAt(-1), QString());
        QCOMPARE(c->idAt(9), QString());
        QCOMPARE(c->indexOf(QStringLiteral("C")), -1);

        // A deleted item loses its label, kind and choices at the next refresh of 6 and 7.
        m_box->prompter().answers = {PromptAnswer::Ok};
        QVERIFY(OptionItems::remove(*m_db, 2).changed);
        cache.refresh(TUpTable::of({6, 7}));
        QCOMPARE(cache.optionLabel(2), QString());
        QVERIFY(cache.optionChoices(2) == nullptr);
    }

private:
    // Created in init() for every case and reset in cleanup(), connection first.
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;
};

QTEST_GUILESS_MAIN(TstMasters)
#include "tst_masters.moc"
