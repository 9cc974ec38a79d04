// The search index: how texts and numbers are folded, what the searches find on databases of
// both kinds (UTF8 and Shift-JIS), and that the index follows the rows written on this
// workstation and on another one.

#include "DataSandbox.h"
#include "app/Config.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/AcceptRecord.h"
#include "records/SearchFold.h"
#include "records/SearchIndex.h"

#include <QtTest>
#include <memory>

// Each case chooses its own database kind through open and fills it with fill, so init only makes
// the sandbox and resets gConfig.
class TstSearchIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void folding_data();
    void folding();
    void customers_data();
    void customers();
    void phoneBook_data();
    void phoneBook();
    void acceptsFiltered_data();
    void acceptsFiltered();
    void staysCurrent_data();
    void staysCurrent();
    void incomingNumberForms_data();
    void incomingNumberForms();

private:
    void open(bool shiftJis);
    void fill();
    QStringList names(const QList<QStringList>& rows, int column) const;

    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;
};

void TstSearchIndex::init()
{
    m_box = std::make_unique<DataSandbox>();
    gConfig = Config();
}

void TstSearchIndex::cleanup()
{
    m_db.reset();
    m_box.reset();
}

// The UTF8 case opens the upgraded sandbox database. The Shift-JIS case builds the oldest layout
// and lets InitTables bring it up to date.
void TstSearchIndex::open(bool shiftJis)
{
    if (!shiftJis) {
        m_db = m_box->openUpgraded();
        return;
    }
    const QString why = m_box->makeDatabase(FreshDatabase::Layout::OldestShiftJis);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Any question InitTables raises during the upgrade is answered No by default, so no user is
    // needed.
    m_box->prompter().hasDefault = true;
    m_box->prompter().defaultAnswer = PromptAnswer::No;
    m_db = std::make_unique<TdmCmn>(m_box->file());
    QString failure;
    QVERIFY2(m_db->InitTables(&failure), qPrintable(failure));
    // The upgraded Shift-JIS database must still report character set NONE, which is what the
    // Shift-JIS rows of every case rely on.
    QCOMPARE(m_db->connection().characterSet(), QStringLiteral("NONE"));
    // Only the rows of the cases.
    for (const char* t : {"ACCEPT_T", "TELS", "CUSTOMER"})
        m_db->execute(QStringLiteral("delete from ") + QLatin1String(t));
}

// Customers, phone-book entries and reception records in the forms people keep them in.
void TstSearchIndex::fill()
{
    // CUST_TEL_NON is the number with its hyphens removed, so 06-1235-0001 is kept as 0612350001.
    // That is the form the phone-book entry below names as its representative. The lambda returns
    // InsertCustData's result, which the reception records use as the customer number.
    const auto customer = [this](const QString& tel, const QString& name, const QString& kana,
                                 const QString& address) {
        TCust c;
        c.CUST_TEL = tel;
        c.CUST_TEL_NON = QString(tel).remove(QLatin1Char('-'));
        c.CUST_NAME = name;
        c.CUST_KANA = kana;
        c.ADDRESS = address;
        c.SEX = -1;
        return m_db->InsertCustData(c);
    };
    // The address uses full-width digits and dashes, and the address search cases type them in
    // ASCII.
    const int osaka = customer(QStringLiteral("06-1235-0001"), QStringLiteral("大阪商店"),
                               QStringLiteral("オオサカショウテン"),
                               QStringLiteral("大阪府大阪市北区１－２－３"));
    // A full-width blank in the name and a half-width reading, both for the folding cases.
    customer(QStringLiteral("03-5555-0002"), QStringLiteral("前田　太郎"),
             QStringLiteral("ﾏｴﾀﾞ ﾀﾛｳ"), QStringLiteral("東京都港区2-3-4"));
    customer(QStringLiteral("045-111-0003"), QStringLiteral("ＡＢＣストアー"),
             QStringLiteral("えーびーしーすとあー"), QStringLiteral("横浜市"));
    // A mobile number whose representative is the Osaka customer's number without hyphens, so a
    // number search can reach that customer through this entry.
    m_db->InsertTels({QStringLiteral("09012345678"), QStringLiteral("0612350001"),
                      QStringLiteral("大阪商店（携帯）"), QStringLiteral("おおさかしょうてん")});
    m_db->InsertTels({QStringLiteral("0355550002"), QStringLiteral("0355550002"),
                      QStringLiteral("前田　太郎"), QStringLiteral("まえだ　たろう")});
    // Gives TYPE_ID "1" a name, so the list can show the type of the first record.
    m_db->execute(QStringLiteral(
        "insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values ('1', '問合せ', 1)"));
    TAccept a;
    a.CUST_NO = QString::number(osaka);
    a.ACT_DT = QDateTime(QDate(2026, 4, 1), QTime(10, 0));
    a.TYPE_ID = QStringLiteral("1");
    a.TITLE = QStringLiteral("見積もり");
    a.CONTENT = QStringLiteral("パソコンの見積もりをＦＡＸで送付");
    m_db->InsertAccept(a);
    // The same record object is reused for a second visit by the same customer. Its later date,
    // missing type and half-width title separate the two records in the period, type and text
    // filters.
    a.ACT_DT = QDateTime(QDate(2026, 5, 1), QTime(9, 30));
    a.TYPE_ID.clear();
    a.TITLE = QStringLiteral("ｸﾚｰﾑ");
    a.CONTENT = QStringLiteral("配達が遅れた");
    m_db->InsertAccept(a);
}

// Takes one column from each row. value() gives an empty string for a row that is too short rather
// than failing.
QStringList TstSearchIndex::names(const QList<QStringList>& rows, int column) const
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(column);
    return out;
}

// Number rows fold with SearchFold::number and the others with SearchFold::text. "found" means the
// folded typed text occurs inside the folded stored text.
void TstSearchIndex::folding_data()
{
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::newRow("hiragana finds katakana") << false << "オオサカ"
                                             << "おおさか" << true;
    QTest::newRow("katakana finds hiragana") << false << "まえだ"
                                             << "マエダ" << true;
    QTest::newRow("half-width finds full-width") << false << "オオサカ"
                                                 << "ｵｵｻｶ" << true;
    QTest::newRow("half-width voiced mark") << false << "マエダ"
                                            << "ﾏｴﾀﾞ" << true;
    QTest::newRow("half-width semi-voiced mark") << false << "パン"
                                                 << "ﾊﾟﾝ" << true;
    // The combining voiced mark written after た must fold together with it to match ダ.
    QTest::newRow("voiced mark apart from its letter") << false << "マエダ"
                                                       << "まえた\u3099" << true;
    QTest::newRow("voiced differs from unvoiced") << false << "マエダ"
                                                  << "まえた" << false;
    QTest::newRow("full-width letters and digits") << false << "ＡＢＣ１２３"
                                                   << "abc123" << true;
    QTest::newRow("half-width letters find full-width") << false << "abc"
                                                        << "ＡＢＣ" << true;
    QTest::newRow("upper and lower case") << false << "Tanaka Shoji"
                                          << "TANAKA" << true;
    QTest::newRow("long-vowel mark half-width") << false << "ストアー"
                                                << "ｽﾄｱｰ" << true;
    // A hyphen or a dash typed after a kana is taken as the long-vowel mark.
    QTest::newRow("long-vowel mark typed as a hyphen") << false << "ストアー"
                                                       << "すとあ-" << true;
    QTest::newRow("long-vowel mark typed as a dash") << false << "ストアー"
                                                     << "ストア―" << true;
    QTest::newRow("full-width space") << false << "前田　太郎"
                                      << "前田 太郎" << true;
    QTest::newRow("kanji as they are") << false << "大阪商店"
                                       << "阪商" << true;
    QTest::newRow("other kanji not found") << false << "大阪商店"
                                           << "京都" << false;
    QTest::newRow("number without hyphens") << true << "0612351234"
                                            << "06-1235" << true;
    QTest::newRow("number with full-width digits") << true << "0612351234"
                                                   << "０６１２３５" << true;
    QTest::newRow("number with brackets and blanks") << true << "0612351234"
                                                     << "06 (1235) 1234" << true;
    // The country code +81 turns into a leading 0: "+81 90-1234-5678" folds to 09012345678, which
    // matches.
    QTest::newRow("+81 as leading 0") << true << "09012345678"
                                      << "+81 90-1234-5678" << true;
    // The "(0)" after +81 is dropped rather than doubled, so the result is 0312345678 and not
    // 00312345678.
    QTest::newRow("+81 (0) as leading 0") << true << "0312345678"
                                          << "+81 (0)3-1234-5678" << true;
    QTest::newRow("stored with hyphens, typed without") << true << "03-1234-5678"
                                                        << "0312345678" << true;
    QTest::newRow("other digits not found") << true << "0612351234"
                                            << "0699" << false;
}

void TstSearchIndex::folding()
{
    QFETCH(bool, number);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    const auto fold = [number](const QString& s) {
        return number ? SearchFold::number(s) : SearchFold::text(s);
    };
    // contains() checks only the folding. Left and partial matching are covered by the index cases
    // below.
    QCOMPARE(fold(stored).contains(fold(typed)), found);
}

void TstSearchIndex::customers_data()
{
    QTest::addColumn<bool>("shiftJis");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QStringList>("found");
    // Every case runs on both database kinds. The prefix keeps the row names unique.
    for (const bool sjis : {false, true}) {
        const QByteArray db = sjis ? "Shift-JIS: " : "UTF8: ";
        QTest::newRow(db + "reading in hiragana")
            << sjis << int(SearchIndex::CustKana) << "おおさか" << false << QStringList{"大阪商店"};
        QTest::newRow(db + "reading in half-width kana")
            << sjis << int(SearchIndex::CustKana) << "ｵｵｻｶ" << false << QStringList{"大阪商店"};
        QTest::newRow(db + "half-width reading found by katakana")
            << sjis << int(SearchIndex::CustKana) << "マエダ" << false << QStringList{"前田　太郎"};
        // A left match on さか fails because the reading begins with おおさか.
        QTest::newRow(db + "left match does not find the middle")
            << sjis << int(SearchIndex::CustKana) << "さか" << false << QStringList{};
        QTest::newRow(db + "partial match finds the middle")
            << sjis << int(SearchIndex::CustKana) << "さか" << true << QStringList{"大阪商店"};
        QTest::newRow(db + "name in full-width letters by ASCII")
            << sjis << int(SearchIndex::CustName) << "abc" << false
            << QStringList{"ＡＢＣストアー"};
        QTest::newRow(db + "number with a hyphen")
            << sjis << int(SearchIndex::CustTel) << "06-1235" << false << QStringList{"大阪商店"};
        // 090-1234 matches no customer number. The customer is found because the phone-book entry
        // with that number names 0612350001 as its representative.
        QTest::newRow(db + "number through a phone-book child number")
            << sjis << int(SearchIndex::CustTel) << "090-1234" << false << QStringList{"大阪商店"};
        QTest::newRow(db + "address with full-width digits by ASCII")
            << sjis << int(SearchIndex::Address) << "1-2-3" << true << QStringList{"大阪商店"};
        // 区 occurs in two addresses. They come back in the order of the address column, and this
        // is the only case that compares addresses.
        QTest::newRow(db + "several rows in the column's order")
            << sjis << int(SearchIndex::Address) << "区" << true
            << QStringList{"大阪府大阪市北区１－２－３", "東京都港区2-3-4"};
        // Blanks alone find nothing, even with partial matching.
        QTest::newRow(db + "blank finds nothing")
            << sjis << int(SearchIndex::CustName) << "  " << true << QStringList{};
    }
}

void TstSearchIndex::customers()
{
    QFETCH(bool, shiftJis);
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(bool, partial);
    QFETCH(QStringList, found);
    open(shiftJis);
    fill();
    SearchIndex index(*m_db);
    index.load();
    const QList<QStringList> rows = index.customers(item, typed, partial);
    // The address case lists the address column, the others the name.
    const int column = item == SearchIndex::Address && found.size() > 1 ? 5 : 1;
    QCOMPARE(names(rows, column), found);
    for (const QStringList& r : rows)
        QCOMPARE(r.size(), 9);
}

void TstSearchIndex::phoneBook_data()
{
    QTest::addColumn<bool>("shiftJis");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    for (const bool sjis : {false, true}) {
        const QByteArray db = sjis ? "Shift-JIS: " : "UTF8: ";
        QTest::newRow(db + "reading in katakana")
            << sjis << int(SearchIndex::ReadName) << "マエダ" << QStringList{"0355550002"};
        QTest::newRow(db + "name in half-width parentheses")
            << sjis << int(SearchIndex::Caller) << "大阪商店(携帯)" << QStringList{"09012345678"};
        // "+8190" folds to 090, which is how a left match reaches 09012345678.
        QTest::newRow(db + "number in the international form")
            << sjis << int(SearchIndex::TelNo) << "+8190" << QStringList{"09012345678"};
        // Searches the representative number column, where 0612350001 is found by typing it with a
        // hyphen.
        QTest::newRow(db + "representative number with hyphens")
            << sjis << int(SearchIndex::TelCustTelNon) << "06-1235" << QStringList{"09012345678"};
    }
}

void TstSearchIndex::phoneBook()
{
    QFETCH(bool, shiftJis);
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    open(shiftJis);
    fill();
    SearchIndex index(*m_db);
    index.load();
    QCOMPARE(names(index.phoneBook(item, typed, false), 0), found);
}

void TstSearchIndex::acceptsFiltered_data()
{
    QTest::addColumn<bool>("shiftJis");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inTitle");
    QTest::addColumn<bool>("inContent");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("typeId");
    QTest::addColumn<QStringList>("titles");
    for (const bool sjis : {false, true}) {
        const QByteArray db = sjis ? "Shift-JIS: " : "UTF8: ";
        // With no text, type or date, every record is listed, newest first by ACT_DT.
        QTest::newRow(db + "no text: every record, newest first")
            << sjis << "" << true << true << QDate() << "" << QStringList{"ｸﾚｰﾑ", "見積もり"};
        QTest::newRow(db + "half-width letters in the content")
            << sjis << "fax" << true << true << QDate() << "" << QStringList{"見積もり"};
        QTest::newRow(db + "hiragana finds a half-width title")
            << sjis << "くれーむ" << true << true << QDate() << "" << QStringList{"ｸﾚｰﾑ"};
        // パソコン appears only in the content, so a title-only search finds nothing.
        QTest::newRow(db + "title only leaves the content out")
            << sjis << "パソコン" << true << false << QDate() << "" << QStringList{};
        // From 2026-04-15 only the record of May 1 remains.
        QTest::newRow(db + "period")
            << sjis << "" << true << true << QDate(2026, 4, 15) << "" << QStringList{"ｸﾚｰﾑ"};
        QTest::newRow(db + "type")
            << sjis << "" << true << true << QDate() << "1" << QStringList{"見積もり"};
    }
}

void TstSearchIndex::acceptsFiltered()
{
    QFETCH(bool, shiftJis);
    QFETCH(QString, text);
    QFETCH(bool, inTitle);
    QFETCH(bool, inContent);
    QFETCH(QDate, from);
    QFETCH(QString, typeId);
    QFETCH(QStringList, titles);
    open(shiftJis);
    fill();
    SearchIndex index(*m_db);
    index.load();
    AcceptRecord::SearchFilter f;
    f.text = text;
    f.inTitle = inTitle;
    f.inContent = inContent;
    // An invalid date leaves f.from as the filter sets it by default.
    if (from.isValid())
        f.from = from;
    f.typeId = typeId;
    QStringList got;
    for (const AcceptRecord::ListRow& r : index.accepts(f)) {
        got << r.title;
        // Every listed record belongs to the Osaka customer, so each row must carry that
        // customer's name and number. Only 見積もり has a type to show.
        QCOMPARE(r.custName, QStringLiteral("大阪商店"));
        QCOMPARE(r.custTelNon, QStringLiteral("0612350001"));
        if (r.title == QStringLiteral("見積もり"))
            QCOMPARE(r.type, QStringLiteral("問合せ"));
    }
    QCOMPARE(got, titles);
}

// A write on this connection must reach the index by itself. A write on another connection reaches
// it only through markStale.
void TstSearchIndex::staysCurrent_data()
{
    QTest::addColumn<bool>("otherWorkstation");
    QTest::addColumn<bool>("shiftJis");
    QTest::newRow("this workstation") << false << false;
    QTest::newRow("another workstation") << true << false;
    QTest::newRow("another workstation, Shift-JIS") << true << true;
}

void TstSearchIndex::staysCurrent()
{
    QFETCH(bool, otherWorkstation);
    QFETCH(bool, shiftJis);
    open(shiftJis);
    fill();
    SearchIndex index(*m_db);
    index.load();
    // A baseline: nothing named 山本 exists before the writes.
    QVERIFY(index.customers(SearchIndex::CustName, QStringLiteral("山本"), true).isEmpty());

    // The other workstation has a connection of its own to the same database.
    std::unique_ptr<TdmCmn> other;
    if (otherWorkstation)
        other = std::make_unique<TdmCmn>(m_box->file());
    // Every write below goes through this connection, which is either this workstation's own or
    // the other one's.
    TdmCmn& writer = other ? *other : *m_db;
    // What the change message does on this workstation (the local writes need nothing).
    const auto told = [&] {
        if (otherWorkstation)
            index.markStale();
    };

    // A new customer, phone-book entry and reception record.
    TCust c;
    c.CUST_TEL = QStringLiteral("0721110009");
    c.CUST_TEL_NON = c.CUST_TEL;
    c.CUST_NAME = QStringLiteral("山本工務店");
    c.CUST_KANA = QStringLiteral("ヤマモトコウムテン");
    c.SEX = -1;
    // The new customer number is needed for the reception record and for the later update and
    // delete.
    c.CUST_NO = writer.InsertCustData(c);
    writer.InsertTels({QStringLiteral("08011112222"), QString(), QStringLiteral("山本さん"),
                       QStringLiteral("やまもとさん")});
    TAccept a;
    a.CUST_NO = QString::number(c.CUST_NO);
    a.ACT_DT = QDateTime(QDate(2026, 6, 1), QTime(8, 0));
    a.TITLE = QStringLiteral("工事の日程");
    a.CONTENT = QStringLiteral("来週");
    // The record's number is needed later to delete it.
    const int actNo = writer.InsertAccept(a);
    told();
    QCOMPARE(names(index.customers(SearchIndex::CustKana, QStringLiteral("やまもと"), false), 1),
             QStringList{QStringLiteral("山本工務店")});
    QCOMPARE(names(index.phoneBook(SearchIndex::Caller, QStringLiteral("山本"), false), 0),
             QStringList{QStringLiteral("08011112222")});
    AcceptRecord::SearchFilter f;
    f.text = QStringLiteral("日程");
    QCOMPARE(index.accepts(f).size(), 1);

    // Changed: the old texts no longer find them, the new ones do.
    c.CUST_NAME = QStringLiteral("山本建設");
    writer.UpdateCustData(c);
    writer.UpdateTels({QStringLiteral("08011112222"), QString(), QStringLiteral("山本様"),
                       QStringLiteral("やまもとさま")});
    told();
    // The old name no longer matches after the update, even in a partial search.
    QCOMPARE(names(index.customers(SearchIndex::CustName, QStringLiteral("工務店"), true), 1),
             QStringList{});
    QCOMPARE(names(index.customers(SearchIndex::CustName, QStringLiteral("建設"), true), 1),
             QStringList{QStringLiteral("山本建設")});
    // Column 2 of a phone-book row holds the caller, which now shows the updated name.
    QCOMPARE(names(index.phoneBook(SearchIndex::Caller, QStringLiteral("山本"), false), 2),
             QStringList{QStringLiteral("山本様")});

    // Deleted: gone from the results.
    writer.DeleteRecords(QStringLiteral("ACCEPT_T"), QStringLiteral("ACT_NO"),
                         QString::number(actNo));
    // The TEL_NO key is passed through QuoteSql while the numeric keys are passed bare.
    writer.DeleteRecords(QStringLiteral("TELS"), QStringLiteral("TEL_NO"),
                         QuoteSql(QStringLiteral("08011112222")));
    writer.DeleteRecords(QStringLiteral("CUSTOMER"), QStringLiteral("CUST_NO"),
                         QString::number(c.CUST_NO));
    told();
    QVERIFY(index.customers(SearchIndex::CustName, QStringLiteral("山本"), true).isEmpty());
    QVERIFY(index.phoneBook(SearchIndex::Caller, QStringLiteral("山本"), false).isEmpty());
    QVERIFY(index.accepts(f).isEmpty());
    // The rows that were there all along are still found.
    QCOMPARE(index.customerCount(), 3);
    QCOMPARE(index.phoneBookCount(), 2);
    QCOMPARE(index.acceptCount(), 2);
}

void TstSearchIndex::incomingNumberForms_data()
{
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("found");
    QTest::newRow("as kept") << "09012345678"
                             << "09012345678";
    // The international form +819012345678 turns into 09012345678 before the lookup.
    QTest::newRow("international form") << "+819012345678"
                                        << "09012345678";
    QTest::newRow("with hyphens") << "090-1234-5678"
                                  << "09012345678";
    // With no match, GetTels reports false and TEL_NO stays empty.
    QTest::newRow("another number") << "+819099999999"
                                    << "";
}

void TstSearchIndex::incomingNumberForms()
{
    QFETCH(QString, reported);
    QFETCH(QString, found);
    open(false);
    fill();
    TTels t;
    QCOMPARE(m_db->GetTels(reported, t), !found.isEmpty());
    QCOMPARE(t.TEL_NO, found);
    // The call's own lookup, inside its transaction.
    CallWrite w(*m_db);
    TTels inCall;
    QCOMPARE(w.GetTels(reported, inCall), !found.isEmpty());
    QCOMPARE(inCall.TEL_NO, found);
}

QTEST_GUILESS_MAIN(TstSearchIndex)
#include "tst_searchindex.moc"
