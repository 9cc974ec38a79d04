// The data export without windows: the text file of each kind (header, quoting, line breaks,
// period), the customer blocks, CP932 and the UTF-8 fallback, the path checks, the replaced
// file, cancelling, the row limit and the workbook read back with openpyxl.

#include "DataSandbox.h"
#include "app/AnsiText.h"
#include "app/OpLog.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"
#include "output/DataExport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <memory>

// Lets ExportKind be used as a QTest data column.
Q_DECLARE_METATYPE(ExportKind)

namespace {

// Every text the export meets in one name: full-width tilde and minus, a circled digit, the
// IBM extension kanji and half-width kana.
const QString kRoundTrip = QStringLiteral("～－①髙﨑ﾀﾞﾐｰ");
// The same in CP932 bytes.
const QByteArray kRoundTripBytes("\x81\x60\x81\x7C\x87\x40\xFB\xFC\xFA\xB1\xC0\xDE\xD0\xB0");

// Every fixture time is in 2010; the default period of choice() is April of that year.
QDateTime at(int month, int day, int h, int m, int s)
{
    return QDateTime(QDate(2010, month, day), QTime(h, m, s));
}

// A file that cannot be opened reads as "<missing>", so a comparison prints a visible marker
// instead of matching an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Plants a file with the given bytes, such as "old", which the export must either keep or replace.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The cells of a workbook's first sheet as openpyxl reads them.
QJsonObject readWorkbook(const QString& path)
{
    // Runs read_xlsx.py, waiting up to 60 seconds, and parses the JSON it prints. On a timeout or
    // a non-zero exit the result holds only "error" with the script's stderr, which workbook()
    // compares with an empty string so the message shows in the failure.
    QProcess p;
    // Debian's python3 (python3-openpyxl), whatever else comes first on the path.
    p.start(QStringLiteral("/usr/bin/python3"),
            {TestEnv::sourceDir() + QStringLiteral("/tests/output/read_xlsx.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

class TstDataExport : public QObject
{
    Q_OBJECT

private:
    // The sandbox and the connection hold the fixture rows for every test function except
    // shiftJisDatabase, which makes its own.
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;
    // The folder under the sandbox root that receives every exported file.
    QString m_dir;

    // The raw connection, used to insert and delete fixture rows with plain SQL.
    FbConnection& db() { return m_db->connection(); }

    // Builds a fresh DataExport for each run; a default ExportHooks is passed when a test does not
    // need to answer any question.
    ExportOutcome exportTo(const ExportChoice& c, const ExportHooks& hooks = {})
    {
        DataExport e(*m_db);
        return e.run(c, hooks);
    }

    // Invalid dates fall back to April 2010. The fixed now of 2010-05-06 07:08:09 is what the
    // workbook titles show as their creation time.
    static ExportChoice choice(ExportKind kind, const QString& path, QDate from = {}, QDate to = {},
                               bool delCrlf = true)
    {
        ExportChoice c;
        c.kind = kind;
        c.path = path;
        c.from = from.isValid() ? from : QDate(2010, 4, 1);
        c.to = to.isValid() ? to : QDate(2010, 4, 30);
        c.delCrlf = delCrlf;
        c.now = QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9));
        return c;
    }

    // Replaces every customer with bare rows named 顧客n, so the block test can read back the names
    // in CUST_NO order.
    void setCustomers(const QList<int>& numbers)
    {
        db().execute(QStringLiteral("delete from CUSTOMER"));
        for (int n : numbers)
            db().execute(QStringLiteral("insert into CUSTOMER (CUST_NO, CUST_NAME, CUST_TEL) "
                                        "values (?, ?, ?)"),
                         {n, QStringLiteral("顧客%1").arg(n), QStringLiteral("03-0000-%1").arg(n)});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_box = std::make_unique<DataSandbox>();
        m_db = m_box->openUpgraded();
        m_dir = m_box->env().root() + QStringLiteral("/out");
        QDir().mkpath(m_dir);

        // Four calls at 23:59:59 on 31 March, at 00:00:00 on 1 April, at 23:59:59 on 30 April and
        // at 00:00:00 on 1 May; an April period must take exactly the two in the middle.
        const QString log = QStringLiteral(
            "insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, PORT_NO, DT_TO, TEL_MEMO) "
            "values (?, ?, ?, ?, ?, ?, ?)");
        // Just before, at and just after the edges of April.
        db().execute(log, {1, at(3, 31, 23, 59, 59), QStringLiteral("0311112222"),
                           QStringLiteral("着信"), 1234, QVariant(), QStringLiteral("三月")});
        // Its memo holds quotes, a comma and CR LF, to test the quoting and the removal of line
        // breaks; it is also the only call with an end time.
        db().execute(log,
                     {2, at(4, 1, 0, 0, 0), QStringLiteral("0311112222"), QStringLiteral("着信"),
                      1234, at(4, 1, 0, 1, 30), QStringLiteral("say \"hi\", then\r\nbye")});
        db().execute(log, {3, at(4, 30, 23, 59, 59), QStringLiteral("09000000000"),
                           QStringLiteral("発信"), 5678, QVariant(), QVariant()});
        db().execute(log, {4, at(5, 1, 0, 0, 0), QStringLiteral("0311112222"),
                           QStringLiteral("着信"), 1234, QVariant(), QStringLiteral("五月")});
        // The caller name of 0311112222 is kRoundTrip, which the call and reception rows show in
        // their customer-name column.
        db().execute(QStringLiteral("insert into TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME) "
                                    "values (?, ?, ?, ?)"),
                     {QStringLiteral("0311112222"), QStringLiteral("0311112222"), kRoundTrip,
                      QStringLiteral("たかさき")});
        // No customer key and no reading give empty quoted fields; the quotes in the name must
        // come out doubled.
        db().execute(
            QStringLiteral("insert into TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME) "
                           "values (?, ?, ?, ?)"),
            {QStringLiteral("0455556666"), QVariant(), QStringLiteral("\"引用\"商会"), QVariant()});

        // Customers with two option items: a choice from a list and one without a title.
        addFixtureCustomers();
        // Option 2 is a list item whose value '01' maps to 小売 through OPTION_D_M. Option 5 has no
        // title, so its header falls back to 項目05.
        db().execute(QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) "
                                    "values (2, '業種', 'm')"));
        db().execute(QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) "
                                    "values (5, '', 't')"));
        db().execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME) values "
                                    "(2, '01', '小売')"));

        // Reception records around the same edges.
        const QString acc = QStringLiteral(
            "insert into ACCEPT_T (ACT_NO, ACT_DT, USERID, TYPE_ID, RESULT_ID, TITLE, CONTENT, "
            "LOG_NO, CUST_NO) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Reception rows at the same edges as the calls. In the expected rows the codes come out
        // as names: USERID admin becomes 管理者, and RESULT_ID 0002 becomes 結果２(ﾀﾞﾐｰ).
        db().execute(acc,
                     {1, at(3, 31, 23, 59, 59), QStringLiteral("admin"), QStringLiteral("0001"),
                      QStringLiteral("0001"), QStringLiteral("前"), QStringLiteral("x"), 1, 7});
        db().execute(acc, {2, at(4, 1, 0, 0, 0), QStringLiteral("admin"), QStringLiteral("0001"),
                           QStringLiteral("0002"), QStringLiteral("件名"),
                           QStringLiteral("内容\r\n\"二\",行"), 2, 7});
        // A row with only a time and a title: every null column must come out as an empty quoted
        // field.
        db().execute(acc, {3, at(4, 30, 23, 59, 59), QVariant(), QVariant(), QVariant(),
                           QStringLiteral("後"), QVariant(), QVariant(), QVariant()});
        db().execute(acc, {4, at(5, 1, 0, 0, 0), QVariant(), QVariant(), QVariant(),
                           QStringLiteral("五月"), QVariant(), QVariant(), QVariant()});
    }

    // The text file of each kind, read back from CP932.
    void textFile_data()
    {
        QTest::addColumn<ExportKind>("kind");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("delCrlf");
        QTest::addColumn<QString>("expected");
        const QDate apr1(2010, 4, 1), apr30(2010, 4, 30);
        // The header is unquoted while every value is quoted, and each line ends with CR LF.
        const QString callsHead =
            QStringLiteral("発着信日時,電話番号,発着信区分,ポート,顧客名,通話終了日時,メモ\r\n");
        // Stops after the comma before the memo, because the memo differs between the two
        // line-break rows.
        const QString call2 = QStringLiteral("\"2010/04/01 00:00:00\",\"0311112222\",\"着信\","
                                             "\"1234\",\"%1\",\"2010/04/01 00:01:30\",")
                                  .arg(kRoundTrip);
        const QString call3 = QStringLiteral("\"2010/04/30 23:59:59\",\"09000000000\",\"発信\","
                                             "\"5678\",\"\",\"\",\"\"\r\n");
        QTest::newRow("calls, line breaks removed")
            << ExportKind::Calls << apr1 << apr30 << true
            << callsHead + call2 + QStringLiteral("\"say \"\"hi\"\", thenbye\"\r\n") + call3;
        QTest::newRow("calls, line breaks kept")
            << ExportKind::Calls << apr1 << apr30 << false
            << callsHead + call2 + QStringLiteral("\"say \"\"hi\"\", then\r\nbye\"\r\n") + call3;
        // A one-day period still takes the row at 23:59:59 of that day.
        QTest::newRow("calls, last second of a one-day period")
            << ExportKind::Calls << apr30 << apr30 << true << callsHead + call3;
        // With from after to no row matches, and the file holds the header alone.
        QTest::newRow("calls, from after to")
            << ExportKind::Calls << apr30 << apr1 << true << callsHead;

        const QString accHead =
            QStringLiteral("顧客名,代表番号,着信番号,日時,区分,結果,対応者,件名,内容\r\n");
        const QString acc2 = QStringLiteral("\"%1\",\"03-1111-2222\",\"0311112222\","
                                            "\"2010/04/01 00:00:00\",\"区分１(ﾀﾞﾐｰ)\","
                                            "\"結果２(ﾀﾞﾐｰ)\",\"管理者\",\"件名\",")
                                 .arg(kRoundTrip);
        const QString acc3 =
            QStringLiteral("\"\",\"\",\"\",\"2010/04/30 23:59:59\",\"\",\"\",\"\",\"後\",\"\"\r\n");
        QTest::newRow("reception, line breaks removed")
            << ExportKind::Accepts << apr1 << apr30 << true
            << accHead + acc2 + QStringLiteral("\"内容\"\"二\"\",行\"\r\n") + acc3;
        QTest::newRow("reception, line breaks kept")
            << ExportKind::Accepts << apr1 << apr30 << false
            << accHead + acc2 + QStringLiteral("\"内容\r\n\"\"二\"\",行\"\r\n") + acc3;

        const QString custHead = QStringLiteral(
            "顧客名,顧客カナ,生年月日,性別,代表番号,FAX番号,郵便番号,住所,地図URL,電子メール,"
            "ＨＰ,担当,備考,業種,項目05\r\n");
        // The deleted customer 8 never appears. The birth date is written with its time, SEX 2
        // comes out as 女, and the empty contact fields are empty quoted values.
        const QString cust = QStringLiteral("\"%1\",\"ﾀｶｻｷ\",\"1970/01/02 00:00:00\",\"女\","
                                            "\"03-1111-2222\",\"\",\"\",\"\",\"\",\"\",\"\","
                                            "\"管理者\",")
                                 .arg(kRoundTrip);
        QTest::newRow("customers, line breaks removed")
            << ExportKind::Customers << QDate() << QDate() << true
            << custHead + cust +
                   QStringLiteral("\"一行目二行目, \"\"引用\"\"\",\"小売\",\"自由\"\r\n");
        QTest::newRow("customers, line breaks kept")
            << ExportKind::Customers << QDate() << QDate() << false
            << custHead + cust +
                   QStringLiteral("\"一行目\r\n二行目, \"\"引用\"\"\",\"小売\",\"自由\"\r\n");
        // Phone-book rows come in TEL_NO order; the null customer key and reading become "".
        QTest::newRow("phone book")
            << ExportKind::PhoneBook << QDate() << QDate() << true
            << QStringLiteral("電話番号,代表電話番号,名前,音声読上名\r\n"
                              "\"0311112222\",\"0311112222\",\"%1\",\"たかさき\"\r\n"
                              "\"0455556666\",\"\",\"\"\"引用\"\"商会\",\"\"\r\n")
                   .arg(kRoundTrip);
    }

    // Any earlier file is removed first, so the bytes read back come from this run alone.
    void textFile()
    {
        QFETCH(ExportKind, kind);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, delCrlf);
        QFETCH(QString, expected);
        const QString path = m_dir + QStringLiteral("/text.csv");
        QFile::remove(path);
        const ExportOutcome o = exportTo(choice(kind, path, from, to, delCrlf));
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        // The success message is kDone, then CR LF, then the path that was written.
        QCOMPARE(o.message, DataExport::kDone + QStringLiteral("\r\n") + path);
        QCOMPARE(o.file, path);
        const QByteArray bytes = readFile(path);
        QCOMPARE(AnsiText::decodeStrict(bytes), expected);
        // Checks the raw bytes as well as the decoded text, so the characters must have been
        // written in their CP932 form.
        if (expected.contains(kRoundTrip))
            QVERIFY(bytes.contains(kRoundTripBytes));
        QVERIFY(!o.utf8);
    }

    // Any extension but .xls/.xlsx gives the same text.
    void sameTextForEveryExtension()
    {
        // The first file's bytes become the reference that the other two extensions must match.
        QByteArray first;
        for (const char* name : {"a.csv", "b.TXT", "c.dat"}) {
            const QString path = m_dir + QLatin1Char('/') + QLatin1String(name);
            QCOMPARE(exportTo(choice(ExportKind::Calls, path)).status,
                     ExportOutcome::Status::Written);
            if (first.isEmpty())
                first = readFile(path);
            QCOMPARE(readFile(path), first);
        }
    }

    // The customers are read in blocks of 10,000 numbers; none is lost or read twice at the
    // edge of a block.
    void customerBlocks_data()
    {
        // Blocks follow the highest CUST_NO. A highest of 10000 still gives one block with no
        // range. A highest of 10001 gives 0 to 9999 and then an open-ended block from 10000, so
        // the open-ended last block always catches the top number.
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QStringList>("conditions");
        QTest::newRow("highest 10000: one block")
            << QList<int>{1, 9999, 10000}
            << QStringList{QStringLiteral(" where c.DEL_DT is null order by c.CUST_NO")};
        QTest::newRow("highest 10001: two blocks")
            << QList<int>{1, 9999, 10000, 10001}
            << QStringList{QStringLiteral(" where c.DEL_DT is null and c.CUST_NO between 0 and "
                                          "9999 order by c.CUST_NO"),
                           QStringLiteral(" where c.DEL_DT is null and c.CUST_NO >= 10000 order "
                                          "by c.CUST_NO")};
        QTest::newRow("highest 30001: four blocks")
            << QList<int>{5, 10000, 20000, 29999, 30001}
            << QStringList{QStringLiteral(" where c.DEL_DT is null and c.CUST_NO between 0 and "
                                          "9999 order by c.CUST_NO"),
                           QStringLiteral(" where c.DEL_DT is null and c.CUST_NO between 10000 "
                                          "and 19999 order by c.CUST_NO"),
                           QStringLiteral(" where c.DEL_DT is null and c.CUST_NO between 20000 "
                                          "and 29999 order by c.CUST_NO"),
                           QStringLiteral(" where c.DEL_DT is null and c.CUST_NO >= 30000 order "
                                          "by c.CUST_NO")};
    }

    // customerBlocks is first checked as text against each row's conditions, then the real export
    // must give every number once, in order.
    void customerBlocks()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, conditions);
        QStringList expected;
        for (const QString& c : conditions)
            expected << QStringLiteral("HEAD") + c;
        QCOMPARE(DataExport::customerBlocks(QStringLiteral("HEAD"), numbers.last()), expected);

        setCustomers(numbers);
        const QString path = m_dir + QStringLiteral("/blocks.csv");
        const ExportOutcome o = exportTo(choice(ExportKind::Customers, path));
        // The fixture's customers back before anything can fail.
        db().execute(QStringLiteral("delete from CUSTOMER"));
        addFixtureCustomers();
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        QStringList names;
        const QStringList lines =
            AnsiText::decodeStrict(readFile(path)).split(QStringLiteral("\r\n"));
        for (int i = 1; i < lines.size() - 1; ++i)
            names << lines.at(i).section(QLatin1Char(','), 0, 0);
        QStringList want;
        for (int n : numbers)
            want << QStringLiteral("\"顧客%1\"").arg(n);
        QCOMPARE(names, want);
        QCOMPARE(o.rows, numbers.size());
    }

    // Values without a CP932 form: counted, the first ones named with their row and field, then
    // UTF-8 with a byte-order mark or nothing.
    void utf8Fallback_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("UTF-8 accepted") << true;
        QTest::newRow("declined") << false;
    }

    // The three added rows carry four values with no CP932 form: 𠮷野家, よしのや😀, 🍣 and 😀.
    void utf8Fallback()
    {
        QFETCH(bool, accept);
        const QString insert = QStringLiteral(
            "insert into TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME) values (?, ?, ?, ?)");
        db().execute(insert, {QStringLiteral("0600000001"), QVariant(), QStringLiteral("𠮷野家"),
                              QStringLiteral("よしのや😀")});
        db().execute(insert, {QStringLiteral("0600000002"), QVariant(), QStringLiteral("🍣"),
                              QStringLiteral("すし")});
        db().execute(insert, {QStringLiteral("0600000003"), QVariant(), QStringLiteral("😀"),
                              QStringLiteral("えがお")});
        const QString path = m_dir + QStringLiteral("/fallback.csv");
        // The phone book asks before replacing an existing file, so replaceExisting answers yes
        // and only the UTF-8 question decides the outcome.
        writeFile(path, "old");
        QList<qint64> asked;
        QList<UnrepresentableValue> named;
        ExportHooks hooks;
        hooks.replaceExisting = [] { return true; };
        hooks.useUtf8 = [&](qint64 n, const QList<UnrepresentableValue>& first) {
            asked << n;
            named = first;
            return accept;
        };
        const ExportOutcome o = exportTo(choice(ExportKind::PhoneBook, path), hooks);
        // The added rows are removed before any comparison can end the function, so later tests
        // see the fixture as it was.
        db().execute(QStringLiteral("delete from TELS where TEL_NO starting with '06'"));
        QCOMPARE(asked, QList<qint64>{4});
        QCOMPARE(o.unrepresentable, 4);
        // The phone book is ordered by number: the sample's 03 and 045 numbers come first.
        const QList<UnrepresentableValue> first = {
            {3, QStringLiteral("名前"), QStringLiteral("𠮷")},
            {3, QStringLiteral("音声読上名"), QStringLiteral("😀")},
            {4, QStringLiteral("名前"), QStringLiteral("🍣")}};
        QCOMPARE(named, first);
        QCOMPARE(o.firstUnrepresentable, first);
        QCOMPARE(DataExport::utf8Question(4, first),
                 QStringLiteral("Shift-JISで表せない文字を含む値が4件あります。\r\n"
                                "（データの3行目「名前」の「𠮷」、データの3行目「音声読上名」の"
                                "「😀」、データの4行目「名前」の「🍣」 ほか）\r\n"
                                "UTF-8（BOM付き）で出力してよろしいですか？\r\n"
                                "（キャンセルすると出力を中止します。）"));
        // When UTF-8 is declined the run is cancelled and the old file is left untouched.
        if (!accept) {
            QCOMPARE(o.status, ExportOutcome::Status::Cancelled);
            QCOMPARE(readFile(path), QByteArray("old"));
            return;
        }
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        QVERIFY(o.utf8);
        const QByteArray bytes = readFile(path);
        // The file opens with the UTF-8 byte-order mark, and the text after it starts with the
        // usual header.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        QVERIFY(text.startsWith(QStringLiteral("電話番号,代表電話番号,名前,音声読上名\r\n")));
        QVERIFY(text.contains(QStringLiteral("\"0600000001\",\"\",\"𠮷野家\",\"よしのや😀\"\r\n")));
        // Rows that CP932 could have held are written in UTF-8 too.
        QVERIFY(text.contains(QStringLiteral("\",\"%1\",\"たかさき\"\r\n").arg(kRoundTrip)));
    }

    // A path typed relative to the working folder is written there and named in full.
    void relativePath_data()
    {
        // The typed workbook path passes through sub and back up, and its .xls extension becomes
        // .xlsx.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("text") << "list.csv"
                              << "list.csv";
        QTest::newRow("workbook") << "sub/../list.xls"
                                  << "list.xlsx";
    }

    void relativePath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        const QString before = QDir::currentPath();
        // The working folder is changed only around the export and restored before any comparison
        // can return early; sub is created so the folder part of the typed path exists.
        QDir::setCurrent(m_dir);
        QDir(m_dir).mkpath(QStringLiteral("sub"));
        const ExportOutcome o = exportTo(choice(ExportKind::PhoneBook, typed));
        QDir::setCurrent(before);
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        const QString full = QDir(m_dir).absoluteFilePath(written);
        // The reported file must be the same file as the expected one, given as an absolute path
        // with no ".." left in it.
        QCOMPARE(QFileInfo(o.file).canonicalFilePath(), QFileInfo(full).canonicalFilePath());
        QVERIFY2(QFileInfo(o.file).isAbsolute() && !o.file.contains(QStringLiteral("..")),
                 qPrintable(o.file));
        QCOMPARE(o.message, DataExport::kDone + QStringLiteral("\r\n") + o.file);
    }

    // The JIS forms of characters CP932 has in their Microsoft form (what Linux input methods
    // and web pages give) are written with CP932's bytes, as Windows does: the file stays
    // Shift-JIS and nobody is asked. A UTF-8 file keeps them as they are.
    void windowsForms_data()
    {
        // The expected bytes are CP932's own codes for each character, written directly, without
        // any UTF-8 question.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("wave dash") << QStringLiteral("10〜12時")
                                   << QByteArray("10\x81\x60"
                                                 "12\x8E\x9E");
        QTest::newRow("minus sign") << QStringLiteral("−5")
                                    << QByteArray("\x81\x7C"
                                                  "5");
        QTest::newRow("double vertical line") << QStringLiteral("‖") << QByteArray("\x81\x61");
        QTest::newRow("cent, pound, not")
            << QStringLiteral("¢£¬") << QByteArray("\x81\x91\x81\x92\x81\xCA");
        QTest::newRow("em dash") << QStringLiteral("A—B")
                                 << QByteArray("A\x81\x5C"
                                               "B");
        QTest::newRow("broken bar, overline")
            << QStringLiteral("¦‾") << QByteArray("\xFA\x55\x81\x50");
    }

    void windowsForms()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // Only CALLER is set, so the customer key comes out as "" before the name in the line
        // checked below.
        db().execute(QStringLiteral("insert into TELS (TEL_NO, CALLER) values ('0700000001', ?)"),
                     {name});
        const QString path = m_dir + QStringLiteral("/forms.csv");
        QFile::remove(path);
        int asked = 0;
        ExportHooks hooks;
        // Counts the questions; none may be asked in either run.
        hooks.useUtf8 = [&](qint64, const QList<UnrepresentableValue>&) {
            ++asked;
            return true;
        };
        ExportOutcome o = exportTo(choice(ExportKind::PhoneBook, path), hooks);
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        QCOMPARE(asked, 0);
        QVERIFY(!o.utf8);
        QVERIFY2(readFile(path).contains("\"0700000001\",\"\",\"" + bytes + "\""),
                 readFile(path).toHex(' ').constData());

        // Asking for UTF-8 directly writes the characters as they were given, still without the
        // question.
        ExportChoice utf8 = choice(ExportKind::PhoneBook, path);
        utf8.utf8 = true;
        o = exportTo(utf8, hooks);
        // The row is deleted before the comparisons, so a failure cannot leave it behind for later
        // tests.
        db().execute(QStringLiteral("delete from TELS where TEL_NO = '0700000001'"));
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        QVERIFY(o.utf8);
        QCOMPARE(asked, 0);
        QVERIFY(
            QString::fromUtf8(readFile(path)).contains(QLatin1Char('"') + name + QLatin1Char('"')));
    }

    // The path checks, in their order, before anything is read or written.
    void pathChecks_data()
    {
        // The rows follow the order in which the checks run: empty path, missing folder, missing
        // file name, then missing extension.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("出力先を入力してください。");
        QTest::newRow("no such folder") << QStringLiteral("/nonexistent/x/a.csv")
                                        << QStringLiteral("出力先ディレクトリが見つかりません。");
        QTest::newRow("folder only")
            << QStringLiteral("OUT/") << QStringLiteral("ファイル名を入力してください。");
        QTest::newRow("no extension")
            << QStringLiteral("OUT/list") << QStringLiteral("拡張子を入力してください。");
        QTest::newRow("dot without extension")
            << QStringLiteral("OUT/list.") << QStringLiteral("拡張子を入力してください。");
    }

    void pathChecks()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        // OUT stands for the existing output folder, so only the part of the path each row is
        // about can fail.
        path.replace(QStringLiteral("OUT"), m_dir);
        const ExportOutcome o = exportTo(choice(ExportKind::PhoneBook, path));
        QCOMPARE(o.status, ExportOutcome::Status::Refused);
        QCOMPARE(o.message, message);
        // pathProblem marks the refusal as a path problem.
        QVERIFY(o.pathProblem);
    }

    // The customer list and the phone book ask before an existing file is replaced; the
    // period kinds replace it without a question. A refusal or a cancelled run leaves the old
    // file and no temporary file behind.
    void existingFile_data()
    {
        // The asks column follows the kind: only Customers and PhoneBook ask before replacing an
        // existing file.
        QTest::addColumn<ExportKind>("kind");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("cancelWhileWriting");
        QTest::newRow("customers, replaced") << ExportKind::Customers << true << true << false;
        QTest::newRow("customers, kept") << ExportKind::Customers << true << false << false;
        QTest::newRow("phone book, kept") << ExportKind::PhoneBook << true << false << false;
        QTest::newRow("phone book, cancelled") << ExportKind::PhoneBook << true << true << true;
        QTest::newRow("calls, no question") << ExportKind::Calls << false << true << false;
        QTest::newRow("calls, cancelled") << ExportKind::Calls << false << true << true;
        QTest::newRow("reception, cancelled") << ExportKind::Accepts << false << true << true;
    }

    void existingFile()
    {
        QFETCH(ExportKind, kind);
        QFETCH(bool, asks);
        QFETCH(bool, replace);
        QFETCH(bool, cancelWhileWriting);
        const QString folder = m_dir + QStringLiteral("/existing");
        // The folder is recreated for each row, so the file listing below can show only what this
        // run left.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/list.csv");
        writeFile(path, "old");
        int questions = 0;
        ExportHooks hooks;
        hooks.replaceExisting = [&] {
            ++questions;
            return replace;
        };
        // Returning false from progress cancels the run while it is writing.
        hooks.progress = [&](qint64, qint64) { return !cancelWhileWriting; };
        const ExportOutcome o = exportTo(choice(kind, path), hooks);
        QCOMPARE(questions, asks ? 1 : 0);
        // The new content is written only when replacing is allowed and the run is not cancelled;
        // otherwise the status is Cancelled and the file still reads "old".
        const bool written = replace && !cancelWhileWriting;
        QCOMPARE(o.status,
                 written ? ExportOutcome::Status::Written : ExportOutcome::Status::Cancelled);
        QCOMPARE(readFile(path) == "old", !written);
        // Hidden files are listed too, so a leftover temporary file of any kind fails the check.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"list.csv"});
    }

    // The workbook: title, headers, formats and typed values, read back with openpyxl.
    void workbook_data()
    {
        // The firstRow values are type-tagged the way read_xlsx.py prints cells: str:, num: or
        // date:, and none for an empty cell.
        QTest::addColumn<ExportKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("firstRow"); // as read_xlsx.py prints the cells
        QTest::addColumn<int>("rows");
        // In the workbook the memo keeps its line breaks, though choice() sets delCrlf, and the
        // port is written as a number.
        QTest::newRow("calls")
            << ExportKind::Calls
            << QStringLiteral("発着信履歴データ（2010年04月01日～2010年04月30日）   作成日時："
                              "2010/05/06 07:08:09")
            << QStringList{"date:2010-04-01T00:00:00",
                           "str:0311112222",
                           "str:着信",
                           "num:1234",
                           "str:" + kRoundTrip,
                           "date:2010-04-01T00:01:30",
                           "str:say \"hi\", then\r\nbye"}
            << 2;
        QTest::newRow("reception")
            << ExportKind::Accepts
            << QStringLiteral("対応履歴データ（2010年04月01日～2010年04月30日）   作成日時："
                              "2010/05/06 07:08:09")
            << QStringList{"str:" + kRoundTrip,    "str:03-1111-2222",
                           "str:0311112222",       "date:2010-04-01T00:00:00",
                           "str:区分１(ﾀﾞﾐｰ)",     "str:結果２(ﾀﾞﾐｰ)",
                           "str:管理者",           "str:件名",
                           "str:内容\r\n\"二\",行"}
            << 2;
        QTest::newRow("customers")
            << ExportKind::Customers << QStringLiteral("顧客リスト  作成日時：2010/05/06 07:08:09")
            << QStringList{"str:" + kRoundTrip,
                           "str:ﾀｶｻｷ",
                           "date:1970-01-02T00:00:00",
                           "str:女",
                           "str:03-1111-2222",
                           "none",
                           "none",
                           "none",
                           "none",
                           "none",
                           "none",
                           "str:管理者",
                           "str:一行目\r\n二行目, \"引用\"",
                           "str:小売",
                           "str:自由"}
            << 1;
        QTest::newRow("phone book")
            << ExportKind::PhoneBook
            << QStringLiteral("電話帳リスト  作成日時：2010/05/06 07:08:09")
            << QStringList{"str:0311112222", "str:0311112222", "str:" + kRoundTrip, "str:たかさき"}
            << 2;
    }

    void workbook()
    {
        QFETCH(ExportKind, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, firstRow);
        QFETCH(int, rows);
        // ".xls" in any case gives an .xlsx workbook beside it.
        const QString path = m_dir + QStringLiteral("/book.XLS");
        const QString written = m_dir + QStringLiteral("/book.xlsx");
        QFile::remove(written);
        const ExportOutcome o = exportTo(choice(kind, path));
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        QCOMPARE(o.file, written);
        QCOMPARE(o.message, DataExport::kDone + QStringLiteral("\r\n") + written);
        QVERIFY(!QFileInfo::exists(path));

        const QJsonObject book = readWorkbook(written);
        QCOMPARE(book.value(QStringLiteral("error")).toString(), QString());
        // A workbook has the title, a blank row and the header row, then the data rows, which
        // gives 3 + rows rows in all.
        QCOMPARE(book.value(QStringLiteral("max_row")).toInt(), 3 + rows);
        const QJsonArray cells = book.value(QStringLiteral("rows")).toArray();
        QCOMPARE(cells.at(0).toArray().at(0).toString(), QStringLiteral("str:") + title);
        QCOMPARE(cells.at(1).toArray().at(0).toString(), QStringLiteral("none"));
        QStringList headers;
        // The header cells must match headerLine split at its commas; for customers the option
        // titles 業種 and 項目05 are passed in.
        for (const QString& h : DataExport::headerLine(kind, kind == ExportKind::Customers
                                                                 ? QStringList{"業種", "項目05"}
                                                                 : QStringList{})
                                    .split(QLatin1Char(',')))
            headers << QStringLiteral("str:") + h;
        QStringList row3, row4;
        for (const QJsonValue& v : cells.at(2).toArray())
            row3 << v.toString();
        for (const QJsonValue& v : cells.at(3).toArray())
            row4 << v.toString();
        QCOMPARE(row3, headers);
        QCOMPARE(row4.mid(0, firstRow.size()), firstRow);
        // The text-format columns keep telephone numbers as typed.
        const QJsonObject formats = book.value(QStringLiteral("formats")).toObject();
        // The column with the telephone number is E for customers, A for the phone book and B for
        // the period kinds, and it must carry the text format "@".
        const QString telColumn = kind == ExportKind::Customers   ? QStringLiteral("E")
                                  : kind == ExportKind::PhoneBook ? QStringLiteral("A")
                                                                  : QStringLiteral("B");
        QCOMPARE(formats.value(telColumn).toString(), QStringLiteral("@"));
    }

    // The row limit of the sheet holds for every kind, before anything is written.
    void rowLimit_data()
    {
        QTest::addColumn<ExportKind>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("calls") << ExportKind::Calls << 2;
        QTest::newRow("reception") << ExportKind::Accepts << 2;
        QTest::newRow("customers") << ExportKind::Customers << 1;
        QTest::newRow("phone book") << ExportKind::PhoneBook << 2;
    }

    void rowLimit()
    {
        QFETCH(ExportKind, kind);
        QFETCH(int, rows);
        const QString written = m_dir + QStringLiteral("/limit.xlsx");
        for (const bool fits : {false, true}) {
            QFile::remove(written);
            DataExport e(*m_db);
            // 3 + rows is the smallest sheet that holds the export: for calls, 5 rows fit and 4
            // are refused.
            e.sheetRows = 3 + rows - (fits ? 0 : 1);
            const ExportOutcome o = e.run(choice(kind, written));
            QCOMPARE(o.status,
                     fits ? ExportOutcome::Status::Written : ExportOutcome::Status::Refused);
            // A refused run writes no file, and its message is rowLimitWarning for that row count.
            QCOMPARE(QFileInfo::exists(written), fits);
            if (!fits)
                QCOMPARE(o.message, DataExport::rowLimitWarning(e.sheetRows));
        }
    }

    // The operation log: the trace line, the counting statement and the data statements.
    void operationLog_data()
    {
        QTest::addColumn<ExportKind>("kind");
        QTest::addColumn<QStringList>("lines");
        // The count statement uses >= from and < the day after to, so 23:59:59 on 30 April is
        // still inside the period.
        QTest::newRow("calls") << ExportKind::Calls
                               << QStringList{"TfrmExport.btnOkClick",
                                              "dmCmn.sqlWork2.SQL.Text=select count(LOG_NO) CNT "
                                              "from log g\r\nwhere g.DT_FROM >= '2010/04/01'\r\n"
                                              "and g.DT_FROM < '2010/05/01'\r\n"};
        QTest::newRow("phone book")
            << ExportKind::PhoneBook
            << QStringList{"TfrmExport.OutTels",
                           "dmCmn.sqlWork2.SQL.Text=select count(TEL_NO) CNT from TELS\r\n",
                           "dmCmn.sqlWork2.SQL.Text2=select TEL_NO, CUST_TEL_NON, CALLER, "
                           "READ_NAME from TELS order by TEL_NO"};
        QTest::newRow("customers")
            << ExportKind::Customers
            << QStringList{"TfrmExport.btnOkClick",
                           "dmCmn.sqlWork2.SQL.Text=select count(CUST_NO) CNT, max(CUST_NO) "
                           "MAX_CUST_NO from CUSTOMER where DEL_DT is null\r\n",
                           " left join OPTION_D_M d02 on d02.OPTION_ID = 2 and d02.DID = "
                           "c.OPTION_02 where c.DEL_DT is null order by c.CUST_NO"};
    }

    void operationLog()
    {
        QFETCH(ExportKind, kind);
        QFETCH(QStringList, lines);
        // detailedLogging is global, so it is switched off again before any comparison can return
        // early.
        detailedLogging = true;
        // Only the log text added after this offset is searched, so lines from earlier tests
        // cannot satisfy the check.
        const qsizetype before = DataSandbox::logText().size();
        const ExportOutcome o = exportTo(choice(kind, m_dir + QStringLiteral("/log.csv")));
        detailedLogging = false;
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        const QString log = DataSandbox::logText().mid(before);
        for (const QString& line : lines)
            QVERIFY2(log.contains(line), qPrintable(log));
    }

    // A Shift-JIS database (character set NONE) gives the same bytes. Last: its
    // sandbox replaces the folders of the others.
    void shiftJisDatabase()
    {
        // A separate sandbox with the oldest Shift-JIS layout; its TELS is emptied so only the one
        // row below is exported.
        DataSandbox box;
        QVERIFY(box.makeDatabase(FreshDatabase::Layout::OldestShiftJis).isEmpty());
        TdmCmn sjis(box.file());
        sjis.connection().execute(QStringLiteral("delete from TELS"));
        sjis.connection().execute(QStringLiteral("insert into TELS (TEL_NO, CUST_TEL_NON, "
                                                 "CALLER, READ_NAME) values (?, ?, ?, ?)"),
                                  {QStringLiteral("0311112222"), QStringLiteral("0311112222"),
                                   kRoundTrip, QStringLiteral("\"たか\"さき")});
        const QString path = m_dir + QStringLiteral("/sjis.csv");
        const ExportOutcome o = DataExport(sjis).run(choice(ExportKind::PhoneBook, path));
        QCOMPARE(o.status, ExportOutcome::Status::Written);
        // The expected bytes are built from encode around kRoundTripBytes; the quoted reading must
        // come out with doubled quotes, as it does from the main database.
        QCOMPARE(readFile(path),
                 AnsiText::encode(QStringLiteral("電話番号,代表電話番号,名前,音声読上名\r\n"
                                                 "\"0311112222\",\"0311112222\",\"")) +
                     kRoundTripBytes +
                     AnsiText::encode(QStringLiteral("\",\"\"\"たか\"\"さき\"\r\n")));
    }

private:
    // One customer in use and one deleted.
    void addFixtureCustomers()
    {
        // Customer 7 fills every field the customer rows check, with its OPTION_02 value mapping
        // to 小売. Customer 8 has DEL_DT set and is never exported. customerBlocks calls this again
        // to put the fixture back.
        db().execute(QStringLiteral("insert into CUSTOMER (CUST_NO, CUST_NAME, CUST_KANA, "
                                    "BIRTH_DT, SEX, CUST_TEL, USERID, OTHERS, OPTION_02, "
                                    "OPTION_05) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {7, kRoundTrip, QStringLiteral("ﾀｶｻｷ"), QDate(1970, 1, 2), 2,
                      QStringLiteral("03-1111-2222"), QStringLiteral("admin"),
                      QStringLiteral("一行目\r\n二行目, \"引用\""), QStringLiteral("01"),
                      QStringLiteral("自由")});
        db().execute(QStringLiteral("insert into CUSTOMER (CUST_NO, CUST_NAME, DEL_DT) values "
                                    "(8, '削除済み', '2010/01/01')"));
    }
};

QTEST_GUILESS_MAIN(TstDataExport)
#include "tst_dataexport.moc"
