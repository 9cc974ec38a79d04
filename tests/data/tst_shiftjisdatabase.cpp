// A database that an older edition wrote: default character set NONE, texts in Shift-JIS
// bytes. It is attached with the connection character set NONE and every text goes in and out
// as CP932, so names, memos and search texts round-trip exactly, new rows hold Shift-JIS bytes
// (read back with isql-fb), the upgrade and the backup work on it, and a database whose text
// columns mix both kinds is refused before anything is written.

#include "DataSandbox.h"
#include "app/AnsiText.h"
#include "app/Config.h"
#include "calls/MemoRules.h"
#include "data/FbConnection.h"
#include "data/FbError.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// Mixes full-width tilde and minus, a circled digit, extended kanji, half-width kana with a voiced
// mark, and an apostrophe. Several tests use it as a name, a memo and a search text, so each of
// these must survive the trip to CP932 bytes and back.
const QString kAwkward = QStringLiteral("～－①髙﨑ﾀﾞﾐｰ'");

// What isql-fb prints for a script run with the connection character set NONE: the bytes as
// they are stored. (ASCII scripts only: isql-fb drops bytes of double-byte characters on its
// standard input.)
QByteArray isqlBytes(const QString& file, const QString& script)
{
    // Standard error is merged into the output, so an isql-fb error message ends up in the
    // returned bytes, and callers print that on failure. If isql-fb has not finished within 60
    // seconds, the result is empty, so the callers' contains checks fail instead of waiting
    // forever.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("NONE"),
             QStringLiteral("-user"), TdmCmn::kUser, QStringLiteral("-password"), TdmCmn::kPassword,
             file});
    // The script is sent as Latin-1, which is why callers pass only ASCII scripts. The appended
    // QUIT and the closed write channel let isql-fb finish on its own.
    p.write(script.toLatin1() + "\nQUIT;\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    return p.readAll();
}

// The stored bytes of one text value, whatever the connection's character set.
QByteArray storedBytes(TdmCmn& dm, const QString& sql)
{
    // Takes the first column of the first row as raw bytes, or an empty array when no row comes
    // back. Callers cast the column to OCTETS, so the engine returns the stored bytes without
    // converting them to any character set.
    const FbResult r = dm.query(sql);
    return r.isEmpty() ? QByteArray() : r.value(0, 0).toByteArray();
}

} // namespace

// Each test starts from a fresh sandbox database in the oldest Shift-JIS layout, already upgraded
// by init through a TdmCmn that the test can use. cleanup drops that TdmCmn before the sandbox, so
// the attachment closes before the files go away.
class TestShiftJisDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void attachedAsTheDatabaseIsWritten_data();
    void attachedAsTheDatabaseIsWritten();
    void olderRowsRead_data();
    void olderRowsRead();
    void textsRoundTripAsShiftJis_data();
    void textsRoundTripAsShiftJis();
    void newCallReadByIsql();
    void jisFormsStoredAsWindowsDoes_data();
    void jisFormsStoredAsWindowsDoes();
    void textWithoutShiftJisFormIsRefused();
    void memoWidthInBytes_data();
    void memoWidthInBytes();
    void upgradeWritesShiftJis();
    void backupValidates();
    void mixedColumnsRefused_data();
    void mixedColumnsRefused();
    void errorsQuoteValuesAsWritten_data();
    void errorsQuoteValuesAsWritten();

private:
    // Owns the sandbox files and the scripted prompter that the tests inspect through
    // prompter().shown.
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_dm;
};

// makeDatabase returns an empty string on success and the reason otherwise. gConfig.dbPath is set
// before the path-less TdmCmn is built, and any question InitTables asks during the upgrade gets
// the default answer No without waiting for a person. The prompter is cleared afterwards, and
// later tests expect shown to be empty unless they cause a prompt themselves.
void TestShiftJisDatabase::init()
{
    m_box = std::make_unique<DataSandbox>();
    const QString why = m_box->makeDatabase(FreshDatabase::Layout::OldestShiftJis);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    gConfig.dbPath = m_box->file();
    m_box->prompter().hasDefault = true;
    m_box->prompter().defaultAnswer = PromptAnswer::No;
    m_dm = std::make_unique<TdmCmn>();
    QString failure;
    QVERIFY2(m_dm->InitTables(&failure), qPrintable(failure));
    m_box->prompter().clear();
}

void TestShiftJisDatabase::cleanup()
{
    m_dm.reset();
    m_box.reset();
}

// Each row pairs a layout with the database's default character set and the character set its
// attachment must get. The older NONE database is attached as NONE, and this program's UTF8
// database is attached as UTF8.
void TestShiftJisDatabase::attachedAsTheDatabaseIsWritten_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("dbCharset");
    QTest::addColumn<QString>("connectionCharset");
    QTest::newRow("older edition")
        << static_cast<int>(FreshDatabase::Layout::OldestShiftJis) << "NONE"
        << "NONE";
    QTest::newRow("this program") << static_cast<int>(FreshDatabase::Layout::Current) << "UTF8"
                                  << "UTF8";
}

void TestShiftJisDatabase::attachedAsTheDatabaseIsWritten()
{
    QFETCH(int, layout);
    QFETCH(QString, dbCharset);
    QFETCH(QString, connectionCharset);
    // A separate file, kind.fdb, is made so the check does not depend on the sandbox file that
    // m_dm already holds open.
    const QString file = m_box->env().root() + QStringLiteral("/kind.fdb");
    const QString why = FreshDatabase::make(file, static_cast<FreshDatabase::Layout>(layout));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    FbConnection db;
    db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
    QCOMPARE(db.characterSet(), dbCharset);
    // Asks the engine, through the monitoring tables, which character set the current attachment
    // actually uses. TRIM removes the padding of the CHAR name column.
    const FbResult r = db.select(QStringLiteral(
        "select TRIM(c.RDB$CHARACTER_SET_NAME) as CS from MON$ATTACHMENTS a join "
        "RDB$CHARACTER_SETS c on a.MON$CHARACTER_SET_ID = c.RDB$CHARACTER_SET_ID where "
        "a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    QCOMPARE(r.text(0, QStringLiteral("CS")), connectionCharset);
}

// These rows are already in the oldest Shift-JIS layout made by init. An empty customer means the
// number has no customer row, so GetCustData and GetCustInfo must both return false and leave the
// name empty.
void TestShiftJisDatabase::olderRowsRead_data()
{
    QTest::addColumn<QString>("telNo");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("readName");
    QTest::addColumn<QString>("customer");
    QTest::newRow("extended kanji, wave dash, circled digit")
        << "0312345678" << QStringLiteral("髙﨑商店 ～－①") << QStringLiteral("たかさきしょうてん")
        << QStringLiteral("髙﨑商店 ～－①");
    QTest::newRow("half-width kana, 0x5C trail byte")
        << "09011112222" << QStringLiteral("ﾀﾞﾐｰ 表示①") << QStringLiteral("だみー") << QString();
    QTest::newRow("apostrophe") << "0698765432" << QStringLiteral("O'Brien 珈琲店")
                                << QStringLiteral("おぶらいえん")
                                << QStringLiteral("O'Brien 珈琲店");
}

void TestShiftJisDatabase::olderRowsRead()
{
    QFETCH(QString, telNo);
    QFETCH(QString, caller);
    QFETCH(QString, readName);
    QFETCH(QString, customer);
    TTels tels;
    QVERIFY(m_dm->GetTels(telNo, tels));
    QCOMPARE(tels.CALLER, caller);
    QCOMPARE(tels.READ_NAME, readName);
    TCust cust;
    // Expects false for the half-width kana row, and CUST_NAME is compared with a null QString in
    // that case.
    QCOMPARE(m_dm->GetCustData(telNo, cust), !customer.isEmpty());
    QCOMPARE(cust.CUST_NAME, customer);
    QString name, kana;
    QCOMPARE(m_dm->GetCustInfo(telNo, name, kana), !customer.isEmpty());
    QCOMPARE(name, customer);
}

// The same texts go in once inside the statement text and once as a bound parameter, because each
// path has to do its own encoding.
void TestShiftJisDatabase::textsRoundTripAsShiftJis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asParameter");
    QTest::newRow("awkward characters, statement text") << kAwkward << false;
    QTest::newRow("awkward characters, parameter") << kAwkward << true;
    QTest::newRow("0x5C and 0x7C trail bytes") << QStringLiteral("ソ表能十予") << false;
    QTest::newRow("backslash and tilde") << QStringLiteral("C:\\data~1") << true;
}

void TestShiftJisDatabase::textsRoundTripAsShiftJis()
{
    QFETCH(QString, text);
    QFETCH(bool, asParameter);
    if (asParameter) {
        m_dm->execute(QStringLiteral("insert into TELS (TEL_NO, CALLER) values (?, ?)"),
                      {QStringLiteral("0500000000"), text});
    } else {
        // The text is given as both the third field (CALLER, which is read back below) and the
        // fourth field.
        m_dm->InsertTels({QStringLiteral("0500000000"), QString(), text, text});
    }
    TTels tels;
    QVERIFY(m_dm->GetTels(QStringLiteral("0500000000"), tels));
    QCOMPARE(tels.CALLER, text);
    // Stored as CP932 bytes, and found by them.
    QCOMPARE(storedBytes(*m_dm, QStringLiteral("select CAST(CALLER AS VARCHAR(100) CHARACTER SET "
                                               "OCTETS) from TELS where TEL_NO = '0500000000'")),
             AnsiText::encode(text));
    // A search must find the row both by a quoted literal and by a parameter. Exactly one row is
    // expected, because only this test writes TEL_NO 0500000000.
    QCOMPARE(m_dm->query(QStringLiteral("select TEL_NO from TELS where CALLER = ") + QuoteSql(text))
                 .rowCount(),
             1);
    QCOMPARE(
        m_dm->query(QStringLiteral("select TEL_NO from TELS where CALLER = ?"), {text}).rowCount(),
        1);
}

// Writes a caller, a log row and a memo through TdmCmn, then reads them back through isql-fb with
// character set NONE, which prints the stored bytes. Every text must appear as its CP932 bytes.
void TestShiftJisDatabase::newCallReadByIsql()
{
    TTels tels{QStringLiteral("08012345678"), QString(), kAwkward, QStringLiteral("だみー")};
    m_dm->InsertTels(tels);
    TLog log;
    log.DT_FROM = QDateTime::currentDateTime();
    log.TEL_NO = tels.TEL_NO;
    log.TEL_TYPE = QStringLiteral("着信");
    log.TEL_TERM = QStringLiteral("0:00:00");
    log.PORT_NO = 1;
    // InsertLog returns the new log number. That number addresses the memo update, and it is the
    // only variable part of the isql-fb script, which keeps the script ASCII.
    const int logNo = m_dm->InsertLog(log);
    m_dm->UpdateTelMemo(logNo, QStringLiteral("折り返し ") + kAwkward);
    m_dm.reset(); // isql-fb opens the file in its own process

    const QByteArray out = isqlBytes(
        m_box->file(),
        QStringLiteral("SELECT l.TEL_TYPE, t.CALLER, l.TEL_MEMO FROM LOG l JOIN TELS t ON "
                       "t.TEL_NO = l.TEL_NO WHERE l.LOG_NO = %1;")
            .arg(logNo));
    QVERIFY2(out.contains(AnsiText::encode(QStringLiteral("着信"))), out.constData());
    QVERIFY(out.contains(AnsiText::encode(kAwkward)));
    QVERIFY(out.contains(AnsiText::encode(QStringLiteral("折り返し ") + kAwkward)));
    // A UTF-8 copy of kAwkward in the output would mean the text was stored without conversion to
    // CP932.
    QVERIFY(!out.contains(kAwkward.toUtf8()));
}

void TestShiftJisDatabase::jisFormsStoredAsWindowsDoes_data()
{
    QTest::addColumn<bool>("asParameter");
    QTest::newRow("statement text") << false;
    QTest::newRow("parameter") << true;
}

// 〜 − ‖ ¢ £ ¬ — from a Linux input method are stored with the bytes Windows stores for them
// (the older edition's workstations show them), and read back in that form.
void TestShiftJisDatabase::jisFormsStoredAsWindowsDoes()
{
    // typed and stored differ position by position, and reading back gives stored. The expected
    // bytes are written out literally, so this check does not depend on AnsiText::encode agreeing
    // with itself.
    QFETCH(bool, asParameter);
    const QString typed = QStringLiteral("10〜12時−‖¢£¬—");
    const QString stored = QStringLiteral("10～12時－∥￠￡￢―");
    if (asParameter)
        m_dm->execute(QStringLiteral("insert into TELS (TEL_NO, CALLER) values (?, ?)"),
                      {QStringLiteral("0500000001"), typed});
    else
        m_dm->InsertTels({QStringLiteral("0500000001"), QString(), typed, QString()});
    TTels tels;
    QVERIFY(m_dm->GetTels(QStringLiteral("0500000001"), tels));
    QCOMPARE(tels.CALLER, stored);
    QCOMPARE(storedBytes(*m_dm, QStringLiteral("select CAST(CALLER AS VARCHAR(100) CHARACTER SET "
                                               "OCTETS) from TELS where TEL_NO = '0500000001'")),
             QByteArray("10\x81\x60"
                        "12\x8E\x9E\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C"));
}

void TestShiftJisDatabase::textWithoutShiftJisFormIsRefused()
{
    // Nothing may stand in for a character the older edition cannot show.
    const QString emoji = QStringLiteral("寿司🍣");
    // InsertTels must throw an FbError that reports a refused value, and its message must name the
    // character in 「」 brackets. QFAIL is reached only when nothing was thrown.
    try {
        m_dm->InsertTels({QStringLiteral("0600000000"), QString(), emoji, QString()});
        QFAIL("stored");
    } catch (const FbError& e) {
        QVERIFY(e.valueRefused());
        QVERIFY2(e.message().contains(QStringLiteral("「🍣」")), qPrintable(e.message()));
    }
    // The row must be absent afterwards, which shows the refusal came before any write.
    // RecordExists takes the key already quoted for SQL.
    QVERIFY(!m_dm->RecordExists(QStringLiteral("TELS"), QStringLiteral("TEL_NO"),
                                QuoteSql(QStringLiteral("0600000000"))));
}

void TestShiftJisDatabase::memoWidthInBytes_data()
{
    // The rows sit on either side of one byte count: 2000 double-byte characters make as many
    // CP932 bytes as 4000 ASCII ones. 2001 double-byte characters, or 3999 ASCII ones plus one
    // double-byte character, go two bytes or one byte beyond that count.
    QTest::addColumn<QString>("memo");
    QTest::newRow("2000 full-width") << QString(2000, QChar(0x9AD9));
    QTest::newRow("2001 full-width") << QString(2001, QChar(0x9AD9));
    QTest::newRow("4000 half-width") << QString(4000, QLatin1Char('a'));
    QTest::newRow("3999 half-width and one full-width")
        << QString(3999, QLatin1Char('a')) + QChar(0xFF5E);
}

void TestShiftJisDatabase::memoWidthInBytes()
{
    // The memo column holds what the memo window lets through, and nothing more.
    QFETCH(QString, memo);
    // A log row is needed first because UpdateTelMemo addresses the memo by the log number that
    // InsertLog returns.
    TLog log;
    log.DT_FROM = QDateTime::currentDateTime();
    log.TEL_NO = QStringLiteral("0312345678");
    log.TEL_TYPE = QStringLiteral("着信");
    const int logNo = m_dm->InsertLog(log);
    bool stored = true;
    try {
        m_dm->UpdateTelMemo(logNo, memo);
    } catch (const FbError& e) {
        // Too long a memo may only fail as a refused value. Any other database error fails the
        // test here.
        QVERIFY2(e.valueRefused(), qPrintable(e.message()));
        stored = false;
    }
    // Storing and refusing must agree with MemoRules::fits for every row. A stored memo must also
    // read back unchanged, with no truncation.
    QCOMPARE(stored, MemoRules::fits(memo));
    if (stored) {
        QCOMPARE(
            m_dm->query(QStringLiteral("select TEL_MEMO from LOG where LOG_NO = %1").arg(logNo))
                .text(0, QStringLiteral("TEL_MEMO")),
            memo);
    }
}

void TestShiftJisDatabase::upgradeWritesShiftJis()
{
    // init() ran the upgrade from the oldest layout: its rows are Shift-JIS, its new columns
    // of the database's own character set.
    QCOMPARE(m_dm->GetUserName(QStringLiteral("admin")), QStringLiteral("管理者"));
    // The ACCEPT_TYPE row written by the upgrade must hold CP932 bytes. The catalog count that
    // follows must be zero.
    QCOMPARE(storedBytes(*m_dm, QStringLiteral("select CAST(TYPE_NAME AS VARCHAR(20) CHARACTER "
                                               "SET OCTETS) from ACCEPT_TYPE where TYPE_ID = "
                                               "'0001'")),
             AnsiText::encode(QStringLiteral("区分１(ﾀﾞﾐｰ)")));
    QCOMPARE(m_dm->query(QStringLiteral("select count(*) as N from RDB$RELATION_FIELDS rf join "
                                        "RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                        "where rf.RDB$RELATION_NAME = 'ACCEPT_T' and "
                                        "f.RDB$FIELD_TYPE = 37 and f.RDB$CHARACTER_SET_ID <> 0"))
                 .toInt(0, QStringLiteral("N")),
             0);
    // The older rows are untouched.
    TTels tels;
    QVERIFY(m_dm->GetTels(QStringLiteral("0312345678"), tels));
    QCOMPARE(tels.CALLER, QStringLiteral("髙﨑商店 ～－①"));
    // A second start finds everything done.
    m_dm = std::make_unique<TdmCmn>();
    QVERIFY(m_dm->InitTables());
    QVERIFY(m_box->prompter().shown.isEmpty());
}

void TestShiftJisDatabase::backupValidates()
{
    // The backup goes to a new folder under the sandbox root, set through gConfig.autoBackupPath
    // before AutoBackup runs. The copy is expected there as RIBBODB.FDB.
    const QString folder = m_box->env().root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    gConfig.autoBackupPath = folder;
    m_dm->InsertTels({QStringLiteral("0700000000"), QString(), kAwkward, QString()});
    QVERIFY(m_dm->AutoBackup());
    QVERIFY(m_box->prompter().shown.isEmpty());
    const QString copy = folder + QStringLiteral("/RIBBODB.FDB");
    const FbConnection::Validation v =
        FbConnection::validate(copy, TdmCmn::kUser, TdmCmn::kPassword);
    // The engine's validation of the copy must report no errors. The copy is then opened through
    // the TdmCmn constructor that takes a path, and it must hold both the new row and the older
    // Shift-JIS row.
    QCOMPARE(v.errors, 0);
    TdmCmn restored(copy);
    TTels tels;
    QVERIFY(restored.GetTels(QStringLiteral("0700000000"), tels));
    QCOMPARE(tels.CALLER, kAwkward);
    QVERIFY(restored.GetTels(QStringLiteral("0312345678"), tels));
    QCOMPARE(tels.CALLER, QStringLiteral("髙﨑商店 ～－①"));
}

void TestShiftJisDatabase::mixedColumnsRefused_data()
{
    // Each row adds one column whose character set differs from the database's kind. named is the
    // text that the refusal must contain: the table, the column and the column's character set.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("named");
    QTest::newRow("UTF8 column in a Shift-JIS database")
        << static_cast<int>(FreshDatabase::Layout::OldestShiftJis)
        << "ALTER TABLE CUSTOMER ADD NOTE VARCHAR(20) CHARACTER SET UTF8"
        << QStringLiteral("表 CUSTOMER の列 NOTE (UTF8)");
    QTest::newRow("NONE column in a UTF8 database")
        << static_cast<int>(FreshDatabase::Layout::Oldest)
        << "ALTER TABLE TELS ADD NOTE VARCHAR(20) CHARACTER SET NONE"
        << QStringLiteral("表 TELS の列 NOTE (NONE)");
}

void TestShiftJisDatabase::mixedColumnsRefused()
{
    QFETCH(int, layout);
    QFETCH(QString, alter);
    QFETCH(QString, named);
    // m_dm is dropped first so that only the new file, mixed.fdb, is attached by this program.
    m_dm.reset();
    const QString file = m_box->env().root() + QStringLiteral("/mixed.fdb");
    const QString why = FreshDatabase::make(file, static_cast<FreshDatabase::Layout>(layout));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    {
        FbConnection db;
        db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
        db.execute(alter);
    }
    TdmCmn dm(file);
    QString shown;
    // InitTables must fail, return the message, show it through the prompter exactly once, and
    // leave the TdmCmn unconnected.
    QVERIFY(!dm.InitTables(&shown));
    QVERIFY2(shown.contains(named), qPrintable(shown));
    QCOMPARE(m_box->prompter().shown.size(), 1);
    QVERIFY(m_box->prompter().shown.first().text.contains(named));
    QVERIFY(!dm.connected());
    // Nothing was written: the upgrade did not begin.
    m_box->prompter().clear();
    // ACCEPT_TYPE exists only after the upgrade, so TABLES=0 shows that the upgrade did not start.
    // The script stays ASCII because isql-fb loses double-byte input.
    const QByteArray out =
        isqlBytes(file, QStringLiteral("SELECT 'TABLES=' || COUNT(*) FROM RDB$RELATIONS WHERE "
                                       "RDB$RELATION_NAME = 'ACCEPT_TYPE';"));
    QVERIFY2(out.contains("TABLES=0"), out.constData());
}

void TestShiftJisDatabase::errorsQuoteValuesAsWritten_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<QString>("quoted");
    // key inserts the same row into USER_M twice, so the second insert fails on the key. convert
    // fails because the text is not a number. Both statements are run on a Shift-JIS database and
    // on a UTF8 one.
    const QString key = QStringLiteral("insert into USER_M (USERID, USERNM) values ('髙﨑ｶﾅ', "
                                       "'ソ表')");
    const QString convert = QStringLiteral("select cast('ソ表 ①' as integer) from RDB$DATABASE");
    for (const auto& [kind, layout] :
         {std::pair{"Shift-JIS", FreshDatabase::Layout::OldestShiftJis},
          std::pair{"UTF8", FreshDatabase::Layout::Oldest}}) {
        QTest::addRow("%s: key value", kind)
            << static_cast<int>(layout) << key << true << QStringLiteral("髙﨑ｶﾅ");
        QTest::addRow("%s: text that is no number", kind)
            << static_cast<int>(layout) << convert << false << QStringLiteral("\"ソ表 ①\"");
    }
}

void TestShiftJisDatabase::errorsQuoteValuesAsWritten()
{
    // The engine's message quotes the value in the bytes of the data: it reads as typed.
    QFETCH(int, layout);
    QFETCH(QString, sql);
    QFETCH(bool, twice);
    QFETCH(QString, quoted);
    m_dm.reset();
    const QString file = m_box->env().root() + QStringLiteral("/errors.fdb");
    const QString why = FreshDatabase::make(file, static_cast<FreshDatabase::Layout>(layout));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    FbConnection db;
    db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
    // When twice is set, the first insert succeeds here, so the statement below is the one that
    // fails.
    if (twice)
        db.execute(sql);
    try {
        db.select(sql, {}, false);
        QFAIL("no error");
    } catch (const FbError& e) {
        // The message must quote the value as typed. A replacement character would mean bytes were
        // decoded with the wrong character set.
        QVERIFY2(e.message().contains(quoted), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QChar::ReplacementCharacter), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestShiftJisDatabase)
#include "tst_shiftjisdatabase.moc"
