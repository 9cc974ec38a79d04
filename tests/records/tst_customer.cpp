// The customer record's rules without windows: validation, age, caption, map address, the
// option cells, the save with its duplicate refusal and phone-book follow-up, the delete, and
// the three lists of a customer page, on a fresh database.

#include "DataSandbox.h"
#include "data/FbResult.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/CustomerGrids.h"
#include "records/CustomerOptions.h"
#include "records/CustomerRecord.h"
#include "records/MasterCache.h"

#include <QtTest>
#include <memory>

namespace {

// Exercises the customer record's rules as plain calls on CustomerRecord, CustomerOptions,
// CustomerGrids and MasterCache, without windows, using Qt Test data tables. Cases that only
// format, parse or check values never touch a database. Cases that need one call db(), which
// builds a sandbox on first use, and cleanup() throws it away after every test function and data
// row, so each of them starts empty. The helpers in the anonymous namespace write the customer,
// phone-book, call-log and reception rows that the save, delete and list cases then read back
// through the record code.
TCust customer(const QString& tel, const QString& name)
{
    TCust c;
    // A CUST_NO of -1 marks a customer not yet stored: save must replace it with a positive number
    // on insert and leave it at -1 when it refuses a duplicate.
    c.CUST_NO = -1;
    c.CUST_TEL = tel;
    c.CUST_NAME = name;
    // The reading is derived from the name so the phone-book case can expect the name followed by
    // the same suffix in READ_NAME.
    c.CUST_KANA = name + QStringLiteral("かな");
    return c;
}

// Writes a phone-book entry as number, customer key, caller and reading, the order in which the
// cases read back TEL_NO, the key and CALLER; an empty key leaves the entry linked to no customer.
void addTels(TdmCmn& db, const QString& tel, const QString& key, const QString& caller)
{
    db.InsertTels({tel, key, caller, caller + QStringLiteral("よみ")});
}

// Returns the log number InsertLog hands out, so a reception can point at the call and the history
// grid order can be checked against it.
int addCall(TdmCmn& db, const QString& tel, const QDateTime& when)
{
    TLog log;
    log.DT_FROM = when;
    log.TEL_NO = tel;
    log.TEL_TYPE = QStringLiteral("着信");
    log.TEL_TERM = QStringLiteral("0:00:00");
    return db.InsertLog(log);
}

// A logNo of 0 or less leaves LOG_NO unset, giving a reception tied to the customer but to no
// call; CUST_NO is stored as text.
void addAccept(TdmCmn& db, int custNo, const QString& title, const QDateTime& when, int logNo = 0)
{
    TAccept a;
    a.ACT_DT = when;
    a.USERID = QStringLiteral("admin");
    a.TYPE_ID = QStringLiteral("1");
    a.TITLE = title;
    a.CONTENT = title + QStringLiteral("の内容");
    a.CUST_NO = QString::number(custNo);
    if (logNo > 0)
        a.LOG_NO = QString::number(logNo);
    db.InsertAccept(a);
}

// Reads row 0, column 0 of the result, which is meant for single-value queries such as select
// count(*).
int count(TdmCmn& db, const QString& sql)
{
    return db.query(sql).value(0, 0).toInt();
}

} // namespace

// Test object run by QTEST_GUILESS_MAIN; the private slots run in declaration order, with
// cleanup() between them.
class TstCustomer : public QObject
{
    Q_OBJECT

private:
    // Owns the sandbox that holds the database; it must outlive the connection in m_dbOpened.
    std::unique_ptr<DataSandbox> m_box;
    // Empty until a case calls db(); reset after every case by cleanup().
    std::unique_ptr<TdmCmn> m_dbOpened;

    // A fresh database for the cases that need one, made on first use.
    TdmCmn& db()
    {
        // Built lazily so the pure-function cases cost no database, and rebuilt after each
        // cleanup().
        if (!m_dbOpened) {
            m_box = std::make_unique<DataSandbox>();
            // With the tables the program adds at its start (reception records, option choices).
            m_dbOpened = m_box->openUpgraded();
        }
        return *m_dbOpened;
    }

private Q_SLOTS:
    // Qt Test calls this after every test function and after each data row, so rows of frameKey or
    // phoneBookFollowsTheName never see each other's phone-book entries.
    void cleanup()
    {
        // The connection is dropped before the sandbox that holds its files.
        m_dbOpened.reset();
        m_box.reset();
    }

    // Each row gives the field the check blames first and the exact message shown; Field::None
    // with an empty message means the record passes.
    void validate_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("complete") << "03-1111-2222"
                                  << "山田商店" << int(CustomerRecord::Field::None) << QString();
        QTest::newRow("no number")
            << ""
            << "山田商店" << int(CustomerRecord::Field::Tel) << "代表電話番号を入力してください。";
        // A number of blanks only counts as missing, so the check looks at the trimmed text.
        QTest::newRow("blank number")
            << "   "
            << "山田商店" << int(CustomerRecord::Field::Tel) << "代表電話番号を入力してください。";
        // With both number and name missing, the number is reported, so the number is checked
        // before the name.
        QTest::newRow("number first")
            << ""
            << "" << int(CustomerRecord::Field::Tel) << "代表電話番号を入力してください。";
        // A number without separators passes the number check; only the missing name is blamed.
        QTest::newRow("no name") << "0311112222"
                                 << "" << int(CustomerRecord::Field::Name)
                                 << "顧客名を入力してください。";
    }
    void validate()
    {
        QFETCH(QString, tel);
        QFETCH(QString, name);
        QFETCH(int, field);
        QFETCH(QString, message);
        // The name is irrelevant to the number rows and the number to the name row; customer()
        // fills the rest.
        const auto p = CustomerRecord::validate(customer(tel, name));
        QCOMPARE(int(p.field), field);
        QCOMPARE(p.message, message);
    }

    // Age is the count of full years reached on the given day: born 2000-03-15, on 2024-03-14 it
    // is 24 - 1 = 23 because the birthday is not yet reached, and 24 on the day itself.
    void age_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::newRow("day before birthday") << QDate(2000, 3, 15) << QDate(2024, 3, 14) << 23;
        QTest::newRow("on birthday") << QDate(2000, 3, 15) << QDate(2024, 3, 15) << 24;
        QTest::newRow("month before") << QDate(2000, 3, 15) << QDate(2024, 2, 28) << 23;
        QTest::newRow("month after") << QDate(2000, 3, 15) << QDate(2024, 4, 1) << 24;
        // A 29 February birth is not reached on 28 February of a common year: 2023 - 2004 = 19,
        // less one gives 18, and 19 from 1 March.
        QTest::newRow("29 Feb, common year") << QDate(2004, 2, 29) << QDate(2023, 2, 28) << 18;
        QTest::newRow("29 Feb, March") << QDate(2004, 2, 29) << QDate(2023, 3, 1) << 19;
        QTest::newRow("born today") << QDate(2024, 5, 5) << QDate(2024, 5, 5) << 0;
        // An invalid (null) birth date yields -1 rather than an age.
        QTest::newRow("no birthday") << QDate() << QDate(2024, 5, 5) << -1;
    }
    void age()
    {
        QFETCH(QDate, birth);
        QFETCH(QDate, today);
        QFETCH(int, age);
        QCOMPARE(CustomerRecord::ageOn(birth, today), age);
    }

    // The caption is the key without separators, padded with blanks to 15 characters, then B for a
    // shown record or E for one being edited; e.g. "03-1111-2222" becomes 10 digits, 5 blanks and
    // B.
    void caption_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("caption");
        QTest::newRow("shown") << "03-1111-2222" << false << "0311112222     B";
        QTest::newRow("editing") << "0311112222" << true << "0311112222     E";
        // An empty key shows the new-record text, padded to the same 15 characters before E.
        QTest::newRow("new") << "" << true << " 新 規           E";
        // The 15 digits left after dropping the separators fill the width, so no blank comes
        // before B.
        QTest::newRow("long key cut") << "0120-123-456-789-01" << false << "012012345678901B";
    }
    void caption()
    {
        QFETCH(QString, key);
        QFETCH(bool, editing);
        QFETCH(QString, caption);
        QCOMPARE(CustomerRecord::tabCaption(key, editing), caption);
    }

    // The query keeps ASCII letters, digits and -._*()!$'@, turns a blank into + and writes every
    // other byte of the UTF-8 text as % with lower-case hex.
    void mapAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("query");
        QTest::newRow("ascii kept") << "A-1.b_c*(x)!$'@"
                                    << "A-1.b_c*(x)!$'@";
        QTest::newRow("blank and symbols") << "1 2&3=4/5"
                                           << "1+2%263%3d4%2f5";
        QTest::newRow("japanese utf-8") << "東京都"
                                        << "%e6%9d%b1%e4%ba%ac%e9%83%bd";
        // The full-width blank is not turned into + but encoded like any other non-ASCII
        // character.
        QTest::newRow("full-width blank") << "港区　芝"
                                          << "%e6%b8%af%e5%8c%ba%e3%80%80%e8%8a%9d";
    }
    void mapAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, query);
        const QString url = CustomerRecord::mapSearchUrl(address);
        QVERIFY(url.startsWith(QStringLiteral("https://")));
        QVERIFY(url.contains(QStringLiteral("/maps?hl=ja&source=hp&q=") + query +
                             QStringLiteral("&lr=&um=1&ie=UTF-8&sa=N&tab=wl")));
        // Besides the fixed parameters around the query, the whole URL must parse in strict mode.
        QVERIFY(QUrl(url, QUrl::StrictMode).isValid());
    }

    // Columns: the option row's label and kind, the value stored for the customer, the text shown
    // in the cell, the choice id held by the cell, and what storedValue writes back.
    void optionCells_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("saved");
        QTest::newRow("text") << "趣味"
                              << "s"
                              << "釣り"
                              << "釣り"
                              << ""
                              << "釣り";
        QTest::newRow("date") << "契約日"
                              << "d"
                              << "2024/01/31"
                              << "2024/01/31"
                              << ""
                              << "2024/01/31";
        // For kind m the stored value is a choice id; it is shown as the name at the same index in
        // the choice lists and kept as the cell's id.
        QTest::newRow("choice") << "会員"
                                << "m"
                                << "02"
                                << "ゴールド"
                                << "02"
                                << "02";
        // An id that is not in the choice list shows nothing and is saved back as empty, so a
        // stale id is dropped on the next save.
        QTest::newRow("stale choice") << "会員"
                                      << "m"
                                      << "09"
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("empty choice id") << "会員"
                                         << "m"
                                         << ""
                                         << ""
                                         << ""
                                         << "";
        // A row without a label, blank or empty, shows nothing and saves empty whatever was stored
        // for it.
        QTest::newRow("no label") << ""
                                  << "s"
                                  << "残った値"
                                  << ""
                                  << ""
                                  << "";
        QTest::newRow("blank label") << "  "
                                     << "m"
                                     << "01"
                                     << ""
                                     << ""
                                     << "";
    }
    void optionCells()
    {
        QFETCH(QString, label);
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, id);
        QFETCH(QString, saved);
        // Index 0 of both lists is the empty entry, so an empty stored id maps to the blank
        // choice.
        const QStringList ids{QString(), QStringLiteral("01"), QStringLiteral("02")};
        const QStringList names{QString(), QStringLiteral("一般"), QStringLiteral("ゴールド")};
        const OptionCell cell = CustomerOptions::cellFor(label, kind, stored, ids, names);
        QCOMPARE(cell.shown, shown);
        QCOMPARE(cell.id, id);
        QCOMPARE(CustomerOptions::storedValue(kind, cell), saved);
    }

    // Kind d writes the date as yyyy/MM/dd, t writes HH:mm and e writes both; a part switched off
    // makes the whole text empty, even for e with the time on.
    void optionDateTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dateOn");
        QTest::addColumn<bool>("timeOn");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << "d" << true << false << "2024/03/05";
        QTest::newRow("date off") << "d" << false << false << "";
        QTest::newRow("time") << "t" << false << true << "07:09";
        QTest::newRow("time off") << "t" << false << false << "";
        QTest::newRow("both") << "e" << true << true << "2024/03/05 07:09";
        QTest::newRow("both, date off") << "e" << false << true << "";
    }
    void optionDateTexts()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dateOn);
        QFETCH(bool, timeOn);
        QFETCH(QString, text);
        // The seconds (41) are never written, so a time read back is 07:09.
        const QDateTime when(QDate(2024, 3, 5), QTime(7, 9, 41));
        QCOMPARE(CustomerOptions::dateTimeText(kind, when, dateOn, timeOn), text);
        // Round trip: a written text parses back, and only the parts the kind carries are
        // compared.
        if (!text.isEmpty()) {
            const auto back = CustomerOptions::parseDateTime(text);
            QVERIFY(back.has_value());
            if (kind != QLatin1String("t"))
                QCOMPARE(back->date(), when.date());
            if (kind != QLatin1String("d"))
                QCOMPARE(back->time(), QTime(7, 9));
        }
    }

    void unparsableOptionText()
    {
        // Empty text, a word, month 13 with day 40 and hour 25 with minute 99 must each fail to
        // parse.
        for (const char* t : {"", "明日", "2024/13/40", "25:99"})
            QVERIFY2(!CustomerOptions::parseDateTime(QString::fromUtf8(t)).has_value(), t);
    }

    // Ten option rows; the next row with a label after `from` is returned, wrapping to row 0 after
    // the last, or -1 when no row has a label.
    void enterMovesToLabelledRows_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        const QStringList some{"a", "", "c", "", "", "f", "", "", "", ""};
        const QStringList all{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        QTest::newRow("skips blank rows") << some << 0 << 2;
        // In `some` no labelled row follows row 5, so the search wraps and lands on row 0.
        QTest::newRow("last labelled wraps to top") << some << 5 << 0;
        QTest::newRow("last row to row 0") << all << 9 << 0;
        QTest::newRow("none labelled") << QStringList(10, QString()) << 3 << -1;
        // Only row 1 has a label, so starting from it the search wraps right round to row 1 again.
        QTest::newRow("top row blank")
            << QStringList{"", "b", "", "", "", "", "", "", "", ""} << 1 << 1;
    }
    void enterMovesToLabelledRows()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, from);
        QFETCH(int, to);
        QCOMPARE(CustomerOptions::nextLabelledRow(labels, from), to);
    }

    // Rows are written straight into OPTION_M and OPTION_D_M: item 1 with choices stored out of
    // order plus one deleted choice, item 2 deleted, item 20 of kind d.
    void listsFromTheDatabase()
    {
        db().execute(QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) "
                                    "values (1, '会員', 'm')"));
        db().execute(QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE, "
                                    "DEL_DT) values (2, '削除済み', 's', CURRENT_TIMESTAMP)"));
        db().execute(QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) "
                                    "values (20, '契約日', 'd')"));
        db().execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) "
                                    "values (1, '02', 'ゴールド', '2')"));
        db().execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) "
                                    "values (1, '01', '一般', '1')"));
        db().execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID, "
                                    "DEL_DT) values (1, '03', '廃止', '3', CURRENT_TIMESTAMP)"));
        MasterCache masters(db());
        masters.buildAll();
        // The lists are indexed by item number minus one: labels[0] is item 1 and kinds[19] is
        // item 20.
        const CustomerLists l = CustomerLists::fromMasters(masters);
        QCOMPARE(l.labels[0], QStringLiteral("会員"));
        QCOMPARE(l.kinds[0], QStringLiteral("m"));
        // The deleted item 2 gives an empty label.
        QCOMPARE(l.labels[1], QString());
        QCOMPARE(l.kinds[19], QStringLiteral("d"));
        // Choices follow LIST_ID behind the empty entry, and the deleted choice 03 is left out.
        QCOMPARE(l.choiceIds[0], (QStringList{"", "01", "02"}));
        QCOMPARE(l.choiceNames[0], (QStringList{"", "一般", "ゴールド"}));
        // An item that has no choices still gets a list holding the empty entry.
        QCOMPARE(l.choiceIds[19], QStringList{QString()});
        QVERIFY(l.staffIds.contains(QStringLiteral("admin")));
        // The staff list also starts with an empty entry and holds the built-in administrator.
        QCOMPARE(l.staffIds.first(), QString());
    }

    // frameKeyFor returns the customer key of the phone-book entry for the opened number; an entry
    // with no key gives empty, and a number with no entry is returned as it was.
    void frameKey_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("frameKey");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("related number of a customer") << "09011112222"
                                                      << "0311112222";
        QTest::newRow("entry linked to nobody") << "09033334444"
                                                << "";
        QTest::newRow("nobody's number") << "0299998888"
                                         << "0299998888";
    }
    void frameKey()
    {
        QFETCH(QString, opened);
        QFETCH(QString, frameKey);
        // Each data row gets a fresh database from cleanup(), so these entries are written once
        // per row.
        addTels(db(), QStringLiteral("09011112222"), QStringLiteral("0311112222"),
                QStringLiteral("山田携帯"));
        addTels(db(), QStringLiteral("09033334444"), QString(), QStringLiteral("誰か"));
        QCOMPARE(CustomerRecord::frameKeyFor(db(), opened), frameKey);
    }

    // The apostrophe in the name checks that the quote reaches the stored row unchanged.
    void saveNewAndUpdate()
    {
        TCust c = customer(QStringLiteral("03-1111-2222"), QStringLiteral("O'Brien商店"));
        c.FAX_NO = QStringLiteral("03-1111-3333");
        // An insert assigns CUST_NO and fills CUST_TEL_NON and FAX_NO_NON with the digits only;
        // GetCustData then finds the customer by that digit form.
        QCOMPARE(CustomerRecord::save(db(), c), CustomerRecord::SaveResult::Inserted);
        QVERIFY(c.CUST_NO > 0);
        QCOMPARE(c.CUST_TEL_NON, QStringLiteral("0311112222"));
        QCOMPARE(c.FAX_NO_NON, QStringLiteral("0311113333"));
        TCust back;
        QVERIFY(db().GetCustData(QStringLiteral("0311112222"), back));
        QCOMPARE(back.CUST_NO, c.CUST_NO);
        QCOMPARE(back.CUST_NAME, QStringLiteral("O'Brien商店"));

        c.CUST_NAME = QStringLiteral("変更後");
        // With a positive CUST_NO the same call updates the stored row instead of inserting.
        QCOMPARE(CustomerRecord::save(db(), c), CustomerRecord::SaveResult::Updated);
        QVERIFY(db().GetCustData(QStringLiteral("0311112222"), back));
        QCOMPARE(back.CUST_NAME, QStringLiteral("変更後"));
        // Saving again under its own number is no duplicate.
        QCOMPARE(CustomerRecord::save(db(), c), CustomerRecord::SaveResult::Updated);
    }

    // All three typed forms reduce to the same digits, so the duplicate test compares numbers
    // without separators.
    void duplicateRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("same text") << "0311112222";
        QTest::newRow("with separators") << "03-1111-2222";
        QTest::newRow("other separators") << "031-111-2222";
    }
    void duplicateRefused()
    {
        QFETCH(QString, typed);
        TCust first = customer(QStringLiteral("0311112222"), QStringLiteral("先の顧客"));
        QCOMPARE(CustomerRecord::save(db(), first), CustomerRecord::SaveResult::Inserted);
        TCust second = customer(typed, QStringLiteral("後の顧客"));
        // A refused insert leaves CUST_NO at -1 and adds no row, so the table still counts 1.
        QCOMPARE(CustomerRecord::save(db(), second), CustomerRecord::SaveResult::Duplicate);
        QCOMPARE(second.CUST_NO, -1);
        QCOMPARE(count(db(), QStringLiteral("select count(*) from CUSTOMER")), 1);

        // A stored customer cannot take another customer's number either.
        TCust other = customer(QStringLiteral("0355556666"), QStringLiteral("別の顧客"));
        QCOMPARE(CustomerRecord::save(db(), other), CustomerRecord::SaveResult::Inserted);
        // The stored customer is given the taken number; the refusal keeps its stored name and
        // number.
        other.CUST_TEL = typed;
        QCOMPARE(CustomerRecord::save(db(), other), CustomerRecord::SaveResult::Duplicate);
        TCust back;
        QVERIFY(db().GetCustData(QStringLiteral("0355556666"), back));
        QCOMPARE(back.CUST_NAME, QStringLiteral("別の顧客"));
    }

    // syncPhoneBook looks for an entry under the customer's digit-only number; one with a
    // different caller, here the unknown-caller text, is rewritten to the customer's name, reading
    // and key.
    void phoneBookFollowsTheName_data()
    {
        QTest::addColumn<QString>("entryNumber");
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<bool>("changed");
        QTest::newRow("unknown caller renamed") << "0311112222"
                                                << "発信者不明" << true;
        QTest::newRow("same name left alone") << "0311112222"
                                              << "山田商店" << false;
        // An entry stored with separators is not found under the digit form, so it is left as it
        // was and nothing changes.
        QTest::newRow("entry with separators is another number") << "03-1111-2222"
                                                                 << "発信者不明" << false;
        QTest::newRow("no entry") << ""
                                  << "" << false;
    }
    void phoneBookFollowsTheName()
    {
        QFETCH(QString, entryNumber);
        QFETCH(QString, entryName);
        QFETCH(bool, changed);
        // The entry is written before the customer is saved, so the sync meets it already in
        // place.
        if (!entryNumber.isEmpty())
            db().InsertTels({entryNumber, QString(), entryName, QStringLiteral("よみ")});
        TCust c = customer(QStringLiteral("03-1111-2222"), QStringLiteral("山田商店"));
        QCOMPARE(CustomerRecord::save(db(), c), CustomerRecord::SaveResult::Inserted);
        QCOMPARE(CustomerRecord::syncPhoneBook(db(), c), changed);
        TTels t;
        // The new caller, reading and key are checked only when a change was reported; otherwise
        // the entry, if any, must still carry the caller it was written with.
        if (db().GetTels(QStringLiteral("0311112222"), t) && changed) {
            QCOMPARE(t.CALLER, QStringLiteral("山田商店"));
            QCOMPARE(t.READ_NAME, QStringLiteral("山田商店かな"));
            QCOMPARE(t.CUST_TEL_NON, QStringLiteral("0311112222"));
        } else if (!entryNumber.isEmpty()) {
            QVERIFY(db().GetTels(entryNumber, t));
            QCOMPARE(t.CALLER, entryName);
        }
    }

    // remove deletes the customer and the receptions filed under its number; the other customer's
    // reception, the phone-book entry and the call log are kept.
    void deleteKeepsPhoneBookAndCalls()
    {
        TCust c = customer(QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        QCOMPARE(CustomerRecord::save(db(), c), CustomerRecord::SaveResult::Inserted);
        TCust other = customer(QStringLiteral("0344445555"), QStringLiteral("残る顧客"));
        QCOMPARE(CustomerRecord::save(db(), other), CustomerRecord::SaveResult::Inserted);
        addTels(db(), QStringLiteral("0311112222"), QStringLiteral("0311112222"),
                QStringLiteral("山田商店"));
        const int logNo = addCall(db(), QStringLiteral("0311112222"), QDateTime::currentDateTime());
        addAccept(db(), c.CUST_NO, QStringLiteral("問合せ"), QDateTime::currentDateTime(), logNo);
        addAccept(db(), other.CUST_NO, QStringLiteral("他の対応"), QDateTime::currentDateTime());

        CustomerRecord::remove(db(), c.CUST_NO);
        TCust back;
        QVERIFY(!db().GetCustData(QStringLiteral("0311112222"), back));
        QVERIFY(db().GetCustData(QStringLiteral("0344445555"), back));
        // The deleted customer's reception, even one tied to a call, is gone; the table keeps only
        // the other customer's.
        QCOMPARE(count(db(), QStringLiteral("select count(*) from ACCEPT_T where CUST_NO = ") +
                                 QString::number(c.CUST_NO)),
                 0);
        QCOMPARE(count(db(), QStringLiteral("select count(*) from ACCEPT_T")), 1);
        QCOMPARE(count(db(), QStringLiteral("select count(*) from TELS")), 1);
        QCOMPARE(count(db(), QStringLiteral("select count(*) from LOG")), 1);
    }

    // Builds one customer with two phone-book entries and an unrelated third, three calls an hour
    // apart, and two receptions (one tied to the oldest call) to check the three lists of the
    // customer page.
    void customerLists()
    {
        const QString key = QStringLiteral("0311112222");
        TCust c = customer(key, QStringLiteral("山田商店"));
        QCOMPARE(CustomerRecord::save(db(), c), CustomerRecord::SaveResult::Inserted);
        addTels(db(), QStringLiteral("09011112222"), key, QStringLiteral("山田携帯"));
        addTels(db(), key, key, QStringLiteral("山田商店"));
        addTels(db(), QStringLiteral("0299998888"), QStringLiteral("0299998888"),
                QStringLiteral("他人"));
        const QDateTime t0(QDate(2024, 5, 1), QTime(9, 0));
        const int older = addCall(db(), key, t0);
        const int newer = addCall(db(), QStringLiteral("09011112222"), t0.addSecs(3600));
        addCall(db(), QStringLiteral("0299998888"), t0.addSecs(7200));
        addAccept(db(), c.CUST_NO, QStringLiteral("古い"), t0, older);
        addAccept(db(), c.CUST_NO, QStringLiteral("新しい"), t0.addDays(1));

        // Only entries carrying the customer's key come back, and the key's own number is first
        // although the mobile entry was written before it.
        const QList<TTels> tels = CustomerGrids::loadTels(db(), key);
        QCOMPARE(tels.size(), 2);
        QCOMPARE(tels[0].TEL_NO, key);
        QCOMPARE(tels[1].CALLER, QStringLiteral("山田携帯"));

        // Calls from any number linked to the key come back newest first; the third caller's call
        // is left out either way.
        for (const bool withReception : {true, false}) {
            const CallLog::Grid calls = CustomerGrids::loadHistory(db(), key, withReception);
            QCOMPARE(calls.rowCount(), 2);
            QCOMPARE(calls.cell(0, CallLog::ColLogNo), QString::number(newer));
            QCOMPARE(calls.cell(1, CallLog::ColLogNo), QString::number(older));
            QCOMPARE(calls.cell(0, CallLog::ColCaller), QStringLiteral("山田携帯"));
            // The reception text appears only when receptions are asked for, and only on the call
            // it is tied to; the newer call has none.
            QCOMPARE(calls.cell(1, CallLog::ColAct).isEmpty(), !withReception);
            QCOMPARE(calls.cell(0, CallLog::ColAct), QString());
        }

        // Receptions come back newest first, the time as yyyy/MM/dd HH:mm:ss: 2024-05-01 09:00
        // plus one day gives the first row's time.
        const auto accepts = CustomerGrids::loadAccepts(db(), c.CUST_NO);
        QCOMPARE(accepts.size(), 2);
        QCOMPARE(accepts[0].title, QStringLiteral("新しい"));
        QCOMPARE(accepts[0].when, QStringLiteral("2024/05/02 09:00:00"));
        QCOMPARE(accepts[1].content, QStringLiteral("古いの内容"));
        // The staff column is filled from the USERID written by addAccept.
        QVERIFY(!accepts[1].staff.isEmpty());

        // Nothing is read for a customer without a key or number.
        QVERIFY(CustomerGrids::loadTels(db(), QString()).isEmpty());
        // With an empty key or a negative number each loader returns an empty list rather than
        // querying.
        QVERIFY(CustomerGrids::loadHistory(db(), QString(), true).isEmpty());
        QVERIFY(CustomerGrids::loadAccepts(db(), -1).isEmpty());
    }
};

// Runs the tests with a console application, so no windowing system is needed.
QTEST_GUILESS_MAIN(TstCustomer)
#include "tst_customer.moc"
