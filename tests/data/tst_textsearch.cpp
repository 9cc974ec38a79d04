// Text searches ("contains", "starts with", with or without regard to case) give the same rows
// on a database of this program (UTF8) and on one kept in Shift-JIS (NONE), where the engine
// compares bytes: the second byte of a double-byte character never stands for an ASCII
// character, UPPER never turns one kana into another, and "%", "_", "!" and the quote in the
// typed text are plain characters.

#include "FreshDatabase.h"
#include "TestEnv.h"
#include "data/FbConnection.h"
#include "data/TextSearch.h"

#include <QtTest>
#include <memory>

namespace {

// The same credentials create and open both search databases.
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("blueotter");

// A null name or note is inserted as SQL NULL rather than an empty text. This is why row 16 is
// missing from the "nothing typed" case, which otherwise matches every row.
struct Row
{
    int id;
    QString name; // null: no value
    QString note;
};

// The rows are chosen so that byte-wise matching on the NONE database finds extra rows. For
// example, ア's second byte equals "A", so on that database a search for "A" also returns row 1,
// and the case list leaves row 1 out.
const QList<Row> kRows{
    {1, QStringLiteral("ア"), {}},     // 0x83 0x41
    {2, QStringLiteral("ッ"), {}},     // 0x83 0x62: UPPER on bytes makes it ィ
    {3, QStringLiteral("ィ"), {}},     // 0x83 0x42
    {4, QStringLiteral("ソ表能"), {}}, // every second byte 0x5C
    {5, QStringLiteral("ﾀﾞﾐｰ"), {}},   // half-width kana
    {6, QStringLiteral("100% 果汁"), {}},
    {7, QStringLiteral("A_B"), {}},
    {8, QStringLiteral("O'Brien"), {}},
    {9, QStringLiteral("abc"), {}},
    {10, QStringLiteral("ABC"), {}},
    {11, QStringLiteral("ａｂｃ"), {}},
    {12, QStringLiteral("ＡＢＣ"), {}},
    {13, QStringLiteral("C:\\data"), {}},
    {14, QStringLiteral("A!B"), {}},
    {15, QStringLiteral("～－①髙﨑"), {}},
    {16, QString(), {}},
    {17, QStringLiteral("AxB"), {}},
    {18, QStringLiteral("タミー"), {}},
    {19, QStringLiteral("安佳"), {}}, // second bytes 0xC0, the byte of ﾀ
    {20, QStringLiteral("メモ"), QStringLiteral("ソフト ア")},
};

// The IDs are sorted so that the comparison does not depend on row order, neither before nor after
// keepMatching removes rows.
QList<int> ids(const FbResult& r)
{
    QList<int> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.toInt(i, QStringLiteral("ID"));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// initTestCase builds both databases once, with the same rows, and every data row queries one of
// them. Nothing written here is changed by the tests.
class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRowsOnBothKinds_data();
    void sameRowsOnBothKinds();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FbConnection> m_utf8;
    std::unique_ptr<FbConnection> m_sjis;
};

void TestTextSearch::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    FreshDatabase::useProcessLockDir();
    // Creates a database with 8192-byte pages and the given default character set, then inserts
    // every row through parameters so that the connection's codec encodes the texts. A null
    // QString becomes a null QVariant and is stored as NULL.
    const auto make = [this](const QString& charset) {
        const QString path = m_env->root() + QStringLiteral("/search_%1.fdb").arg(charset);
        FbConnection::createDatabase(path, kUser, kPassword, 8192, charset);
        auto db = std::make_unique<FbConnection>();
        db->open(path, kUser, kPassword);
        db->execute(QStringLiteral(
            "create table TS (ID integer not null, NAME varchar(40), NOTE blob sub_type 1)"));
        for (const Row& r : kRows) {
            db->execute(QStringLiteral("insert into TS (ID, NAME, NOTE) values (?, ?, ?)"),
                        {r.id, r.name.isNull() ? QVariant() : QVariant(r.name),
                         r.note.isNull() ? QVariant() : QVariant(r.note)});
        }
        return db;
    };
    m_utf8 = make(QStringLiteral("UTF8"));
    m_sjis = make(QStringLiteral("NONE"));
    // The codec is chosen from the database's default character set: UTF8 gives Utf8 and NONE
    // gives Cp932.
    QCOMPARE(m_utf8->codec().kind(), FbTextCodec::Kind::Utf8);
    QCOMPARE(m_sjis->codec().kind(), FbTextCodec::Kind::Cp932);
}

void TestTextSearch::cleanupTestCase()
{
    m_utf8.reset();
    m_sjis.reset();
    m_env.reset();
}

void TestTextSearch::sameRowsOnBothKinds_data()
{
    QTest::addColumn<bool>("sjis");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("caseless");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>("expected");
    // On the Shift-JIS database the engine's own answer holds more rows than these: the case
    // checks that the rows it adds are taken out.
    QTest::addColumn<bool>("bytesFindMore");

    // The match kind is stored as an int because that is the column's type, and the test casts it
    // back to TextSearch::Match.
    const int has = static_cast<int>(TextSearch::Match::Contains);
    const int starts = static_cast<int>(TextSearch::Match::StartsWith);
    const QStringList name{QStringLiteral("NAME")};
    const QStringList both{QStringLiteral("NAME"), QStringLiteral("NOTE")};
    struct Case
    {
        const char* what;
        QString text;
        int match;
        bool caseless;
        QStringList columns;
        QList<int> expected;
        bool bytesFindMore;
    };
    // Each case has one expected list that holds for both databases. For example, "b" in any case
    // must leave out row 2, even though the kRows comment notes that UPPER on bytes turns ッ into
    // ィ. "A" in any case across both columns must also leave out row 20, whose blob holds ア.
    const QList<Case> cases{
        {"A is not the second byte of ア",
         QStringLiteral("A"),
         has,
         false,
         name,
         {7, 10, 14, 17},
         true},
        {"A in any case", QStringLiteral("A"), has, true, name, {7, 9, 10, 13, 14, 17}, true},
        {"b in any case, not ッ made upper",
         QStringLiteral("b"),
         has,
         true,
         name,
         {7, 8, 9, 10, 14, 17},
         true},
        {"ィ in any case is not ッ", QStringLiteral("ィ"), has, true, name, {3}, true},
        {"ィ", QStringLiteral("ィ"), has, false, name, {3}, false},
        {"ア at the start", QStringLiteral("ア"), starts, false, name, {1}, false},
        {"backslash is not the second byte of ソ",
         QStringLiteral("\\"),
         has,
         false,
         name,
         {13},
         true},
        {"kanji with a 0x5C second byte", QStringLiteral("表"), has, false, name, {4}, false},
        {"0x5C characters at the start", QStringLiteral("ソ表"), starts, false, name, {4}, false},
        {"能 is not at the start", QStringLiteral("能"), starts, false, name, {}, false},
        {"half-width kana", QStringLiteral("ﾀﾞ"), has, false, name, {5}, false},
        {"half-width kana is not the second byte of 安",
         QStringLiteral("ﾀ"),
         has,
         false,
         name,
         {5},
         true},
        {"half-width kana at the start, any case",
         QStringLiteral("ﾀ"),
         starts,
         true,
         name,
         {5},
         false},
        {"full-width katakana is not half-width",
         QStringLiteral("タ"),
         has,
         false,
         name,
         {18},
         false},
        {"percent sign", QStringLiteral("%"), has, false, name, {6}, false},
        {"percent sign at the start's end",
         QStringLiteral("100%"),
         starts,
         false,
         name,
         {6},
         false},
        {"percent sign in any case", QStringLiteral("0% 果"), has, true, name, {6}, false},
        {"underscore", QStringLiteral("_"), has, false, name, {7}, false},
        {"underscore is no wildcard", QStringLiteral("A_B"), has, true, name, {7}, false},
        {"escape character", QStringLiteral("!"), has, false, name, {14}, false},
        {"apostrophe", QStringLiteral("'"), has, false, name, {8}, false},
        {"apostrophe at the start, any case",
         QStringLiteral("o'b"),
         starts,
         true,
         name,
         {8},
         false},
        {"full-width lower case", QStringLiteral("ａ"), has, false, name, {11}, false},
        {"full-width in any case", QStringLiteral("ａ"), has, true, name, {11, 12}, true},
        {"full-width mixed case", QStringLiteral("Ｂｃ"), has, true, name, {11, 12}, true},
        {"full-width at the start, any case",
         QStringLiteral("ＡＢＣ"),
         starts,
         true,
         name,
         {11, 12},
         true},
        {"Latin in any case is not full-width",
         QStringLiteral("abc"),
         has,
         true,
         name,
         {9, 10},
         false},
        {"NEC and IBM extensions", QStringLiteral("①髙"), has, false, name, {15}, false},
        {"wave dash and minus at the start",
         QStringLiteral("～－"),
         starts,
         false,
         name,
         {15},
         false},
        {"a character Shift-JIS lacks", QStringLiteral("😀"), has, false, name, {}, false},
        {"a character Shift-JIS lacks, any case",
         QStringLiteral("😀"),
         starts,
         true,
         name,
         {},
         false},
        {"nothing typed",
         QString(),
         starts,
         false,
         name,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20},
         false},
        {"any of two columns, text blob", QStringLiteral("ア"), has, false, both, {1, 20}, false},
        {"any of two columns, second byte in the blob",
         QStringLiteral("A"),
         has,
         true,
         both,
         {7, 9, 10, 13, 14, 17},
         true},
        {"any of two columns, 0x5C in the blob",
         QStringLiteral("ソ"),
         has,
         false,
         both,
         {4, 20},
         false},
    };
    // Every case becomes two rows, UTF8 first, with the database kind in the row name.
    for (const Case& c : cases) {
        for (const bool sjis : {false, true}) {
            QTest::addRow("%s: %s", sjis ? "Shift-JIS" : "UTF8", c.what)
                << sjis << c.text << c.match << c.caseless << c.columns << c.expected
                << c.bytesFindMore;
        }
    }
}

void TestTextSearch::sameRowsOnBothKinds()
{
    QFETCH(bool, sjis);
    QFETCH(QString, text);
    QFETCH(int, match);
    QFETCH(bool, caseless);
    QFETCH(QStringList, columns);
    QFETCH(QList<int>, expected);
    QFETCH(bool, bytesFindMore);
    FbConnection& db = sjis ? *m_sjis : *m_utf8;
    const TextSearch search(text, static_cast<TextSearch::Match>(match),
                            caseless ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // The condition comes from TextSearch for this connection's codec and these columns. The
    // select returns NAME and NOTE as well as ID, because those are the columns that keepMatching
    // is given.
    const QString sql = QStringLiteral("select ID, NAME, NOTE from TS where ") +
                        search.condition(db.codec(), columns) + QStringLiteral(" order by ID");
    FbResult rows = db.select(sql);
    // On the Shift-JIS database, a case marked bytesFindMore must first get more rows than
    // expected. Otherwise the case would not exercise the row removal that keepMatching does.
    if (sjis && bytesFindMore)
        QVERIFY2(ids(rows).size() > expected.size(), qPrintable(sql));
    search.keepMatching(rows, db.codec(), columns);
    QCOMPARE(ids(rows), expected);
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
