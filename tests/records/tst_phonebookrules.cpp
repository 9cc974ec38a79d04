// The phone book's rules and the search window's statements, run on a fresh database.

#include "DataSandbox.h"
#include "app/Config.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/PhoneBook.h"
#include "records/SearchDefinition.h"

#include <QtTest>
#include <memory>

// Each slot gets a new sandbox database from init and loses it in cleanup, so rows written by one
// case never reach the next.
class TstPhoneBookRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void cleaned();
    void offer_data();
    void offer();
    void saveInsertsThenUpdates();
    void customerLookup();
    void search_data();
    void search();
    void initialStatements_data();
    void initialStatements();
    void linkedCustomerNamesQuoted();

private:
    QStringList run(const QString& sql, const QString& field);
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;
};

void TstPhoneBookRules::init()
{
    // The sandbox creates the connection, and cleanup releases the connection before the sandbox.
    m_box = std::make_unique<DataSandbox>();
    m_db = m_box->openUpgraded();
    // gConfig goes back to its defaults before every case, because customerExists and the search
    // definitions here read it and an earlier case could have changed it.
    gConfig = Config();
}

void TstPhoneBookRules::cleanup()
{
    m_db.reset();
    m_box.reset();
}

// Collects the text of one named column from every result row in result order. An empty result
// gives an empty list, which the cases join to "" to mean "nothing listed".
QStringList TstPhoneBookRules::run(const QString& sql, const QString& field)
{
    const FbResult r = m_db->query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, field);
    return out;
}

void TstPhoneBookRules::cleaned()
{
    // Both numbers lose their hyphens, but the blanks around the caller and reading are kept as
    // typed.
    const TTels t = PhoneBook::cleaned({"03-1234-5678", "03-1234-0000", "山田 ", " やまだ"});
    QCOMPARE(t.TEL_NO, QStringLiteral("0312345678"));
    QCOMPARE(t.CUST_TEL_NON, QStringLiteral("0312340000"));
    QCOMPARE(t.CALLER, QStringLiteral("山田 "));
    QCOMPARE(t.READ_NAME, QStringLiteral(" やまだ"));
    QVERIFY(PhoneBook::refusal(t).isEmpty());
    // A number of only "-" becomes empty after cleaning, so refusal asks for a phone number even
    // though a name was given.
    QCOMPARE(PhoneBook::refusal(PhoneBook::cleaned({"-", "", "名前", ""})),
             QStringLiteral("電話番号を入力してください。"));
}

// Only the first two rows offer a customer record: a number is present, it has no representative
// or is its own, the caller is not the unknown-caller name, and the customer database link is off.
void TstPhoneBookRules::offer_data()
{
    QTest::addColumn<QString>("telNo");
    QTest::addColumn<QString>("custTelNon");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<bool>("custDbLink");
    QTest::addColumn<bool>("offers");
    QTest::newRow("own number, no representative") << "0312345678"
                                                   << ""
                                                   << "山田" << false << true;
    QTest::newRow("representative is itself") << "0312345678"
                                              << "0312345678"
                                              << "山田" << false << true;
    QTest::newRow("child of another number") << "09011112222"
                                             << "0312345678"
                                             << "山田" << false << false;
    QTest::newRow("unknown caller's name") << "0312345678"
                                           << ""
                                           << "発信者不明" << false << false;
    QTest::newRow("customer database linked") << "0312345678"
                                              << ""
                                              << "山田" << true << false;
    QTest::newRow("no number") << ""
                               << ""
                               << "山田" << false << false;
}

void TstPhoneBookRules::offer()
{
    QFETCH(bool, custDbLink);
    QFETCH(QString, telNo);
    QFETCH(QString, custTelNon);
    QFETCH(QString, caller);
    QFETCH(bool, offers);
    // A local Config rather than gConfig, so custDbLink is the only setting that differs from the
    // defaults.
    Config c;
    c.custDbLink = custDbLink;
    // The reading is left empty because none of these cases depends on it.
    const TTels t{telNo, custTelNon, caller, {}};
    QCOMPARE(PhoneBook::mayOfferCustomer(t, c), offers);
}

void TstPhoneBookRules::saveInsertsThenUpdates()
{
    // The first save inserts a row whose caller contains an apostrophe.
    PhoneBook::save(*m_db, {"0312345678", "", "O'Brien", "おぶらいえん"});
    // The second save for the same TEL_NO must update that row rather than add a second one, so
    // one row with the second call's values is expected.
    PhoneBook::save(*m_db, {"0312345678", "0312345678", "山田", "やまだ"});
    const FbResult r = m_db->query(QStringLiteral("select * from TELS"));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.text(0, QStringLiteral("CALLER")), QStringLiteral("山田"));
    QCOMPARE(r.text(0, QStringLiteral("CUST_TEL_NON")), QStringLiteral("0312345678"));
    QCOMPARE(r.text(0, QStringLiteral("READ_NAME")), QStringLiteral("やまだ"));
}

void TstPhoneBookRules::customerLookup()
{
    // Checked on the empty table first, so a lookup that always answers yes would fail here.
    QVERIFY(!PhoneBook::customerExists(*m_db, gConfig, QStringLiteral("0312345678")));
    // customerFor builds the record from a phone-book entry: the caller becomes CUST_NAME and
    // TEL_NO becomes CUST_TEL.
    const TCust c = PhoneBook::customerFor({"0312345678", "", "山田商店", "やまだしょうてん"});
    m_db->InsertCustData(c);
    QVERIFY(PhoneBook::customerExists(*m_db, gConfig, QStringLiteral("0312345678")));
    TCust stored;
    QVERIFY(m_db->GetCustData(QStringLiteral("0312345678"), stored));
    QCOMPARE(stored.CUST_NAME, QStringLiteral("山田商店"));
    QCOMPARE(stored.CUST_TEL, QStringLiteral("0312345678"));
    // The stored defaults for what a phone-book entry cannot supply: SEX -1 and no birth date.
    QCOMPARE(stored.SEX, qint16(-1));
    QVERIFY(!stored.BIRTH_DT.isValid());
}

// Typed values are literal: quotes, "%" and "_" match themselves only.
void TstPhoneBookRules::search_data()
{
    // The item picks the searched column. These rows use 0 for TEL_NO, 2 for the caller and 3 for
    // the reading.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("found"); // TEL_NO values in order, joined by ","
    QTest::newRow("number, left match") << 0 << "0312" << false << "0312340001,0312340002";
    // "1234" occurs inside both 0312 numbers, but a left match compares only from the start.
    QTest::newRow("number, not from the middle") << 0 << "1234" << false << "";
    QTest::newRow("number, partial") << 0 << "340002" << true << "0312340002";
    // 山田商店 comes before 山田太郎 here, the reverse of their TEL_NO order, so the rows follow the
    // searched column.
    QTest::newRow("name, left match") << 2 << "山田" << false << "0312340002,0312340001";
    QTest::newRow("name, partial") << 2 << "商店" << true << "0312340002";
    // The decoy rows make these cases bite: if "%" or "_" acted as a wildcard, "100%" would also
    // match 1000円保証 and "A_B" would also match AxB商会.
    QTest::newRow("percent is literal") << 2 << "100%" << true << "0600000001";
    QTest::newRow("underscore is literal") << 2 << "A_B" << true << "0600000002";
    QTest::newRow("quote is literal") << 2 << "O'B" << false << "0600000003";
    // The escape character typed alone must still match only the row that contains it.
    QTest::newRow("escape character is literal") << 2 << "!" << true << "0600000004";
    QTest::newRow("reading, partial") << 3 << "だ" << true << "0312340001,0312340002";
    // The trailing blank is not trimmed, and no stored name has a blank after 山田.
    QTest::newRow("typed blanks are kept") << 2 << "山田 " << false << "";
    // A value of only blanks lists nothing, even with partial matching on.
    QTest::newRow("blank lists nothing") << 2 << "  " << true << "";
}

void TstPhoneBookRules::search()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(bool, partial);
    // Eight entries, one of which (0312340002) has 0312340001 as its representative. The last two
    // rows are decoys for the literal-match cases.
    const QList<TTels> rows = {
        {"0312340001", "0312340001", "山田太郎", "やまだ"},
        {"0312340002", "0312340001", "山田商店", "やまだしょうてん"},
        {"0600000001", "", "100%保証", ""},
        {"0600000002", "", "A_B商会", ""},
        {"0600000003", "", "O'Brien", ""},
        {"0600000004", "", "びっくり!", ""},
        {"0600000005", "", "1000円保証", ""},
        {"0600000006", "", "AxB商会", ""},
    };
    for (const TTels& t : rows)
        m_db->InsertTels(t);
    const SearchDefinition d = SearchDefinition::forMode(SearchDefinition::kPhoneBook, gConfig);
    QFETCH(QString, found);
    const QString sql = d.searchSql(item, typed, partial);
    QCOMPARE(run(sql, QStringLiteral("TEL_NO")).join(QLatin1Char(',')), found);
}

void TstPhoneBookRules::initialStatements_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("listed");
    // Mode 0 is the phone book, 1 the external links in INTERFACE, and 2 the customers. Only the
    // link list starts out full.
    QTest::newRow("phone book lists nothing") << 0 << "TEL_NO"
                                              << "";
    QTest::newRow("external links list all") << 1 << "IF_NAME"
                                             << "受付,顧客台帳";
    QTest::newRow("customers list nothing") << 2 << "CUST_TEL_NON"
                                            << "";
}

void TstPhoneBookRules::initialStatements()
{
    QFETCH(int, mode);
    QFETCH(QString, listed);
    // Each of the three tables gets one row, so an empty expected list means the statement holds
    // rows back rather than finding none.
    m_db->InsertTels({"0312340001", "", "山田", ""});
    m_db->InsertCustData(PhoneBook::customerFor({"0312340001", "", "山田", ""}));
    // The links are inserted with IF_NO 2 before IF_NO 1, so the expected order cannot simply be
    // the order of insertion.
    m_db->execute(QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) values "
                                 "(2, '顧客台帳', 'EXE')"));
    m_db->execute(QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) values "
                                 "(1, '受付', 'EXE')"));
    const SearchDefinition d = SearchDefinition::forMode(mode, gConfig);
    QFETCH(QString, field);
    QCOMPARE(run(d.initialSql(), field).join(QLatin1Char(',')), listed);
    // A search for a single blank must list exactly what the initial statement lists in every
    // mode.
    QCOMPARE(run(d.searchSql(0, QStringLiteral(" "), false), field).join(QLatin1Char(',')), listed);
}

void TstPhoneBookRules::linkedCustomerNamesQuoted()
{
    // The customer search of the program's own database shows at most 50 characters of the
    // remarks; the linked database quotes its names when a quote character is configured.
    TCust c = PhoneBook::customerFor({"0312340001", "", "山田", ""});
    // 80 characters of remarks, more than the 50 that the search shows.
    c.OTHERS = QString(80, QChar(u'備'));
    m_db->InsertCustData(c);
    const SearchDefinition own = SearchDefinition::forMode(SearchDefinition::kCustomers, gConfig);
    // Searching item 1 for a left match on 山 finds the single row, and its OTHERS comes back cut
    // to 50 characters.
    const QStringList others = run(own.searchSql(1, QStringLiteral("山"), false), "OTHERS");
    QCOMPARE(others, QStringList{QString(50, QChar(u'備'))});

    Config linked;
    // The table name contains a blank and the field name contains the quote character itself.
    linked.linkTableName = QStringLiteral("顧客 表");
    linked.linkCustTelFname = QStringLiteral("電話\"番号");
    linked.linkQuoteStr = QStringLiteral("\"");
    const SearchDefinition ext =
        SearchDefinition::forMode(SearchDefinition::kLinkedCustomers, linked);
    // Each name is wrapped in the configured quote, and the quote inside the field name is
    // doubled: 電話"番号 becomes "電話""番号".
    QCOMPARE(ext.initialSql(),
             QStringLiteral("select * from \"顧客 表\" order by \"電話\"\"番号\""));
    // The column list keeps the raw field name without quotes, because that is the name the result
    // columns are read by.
    QCOMPARE(ext.columns.at(0).field, QStringLiteral("電話\"番号"));
}

QTEST_GUILESS_MAIN(TstPhoneBookRules)
#include "tst_phonebookrules.moc"
