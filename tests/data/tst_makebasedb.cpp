// The base-database tool: the layouts it makes, and --if-missing, which the run command uses to
// create the configured database on the first start.

#include "FreshDatabase.h"
#include "TestEnv.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// Result of one run of the tool. exitCode stays -1 when the process timed out, could not start or
// did not exit normally, so such a run fails every check that expects the tool's own codes 0, 1 or
// 2.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the tool with the given arguments and blocks for up to 60 seconds. On timeout it returns
// the default Run without reading any output. Otherwise both streams are read after the exit and
// decoded as UTF-8, so Japanese text such as the usage message compares as typed.
Run runTool(const QStringList& args)
{
    QProcess p;
    p.start(FreshDatabase::toolPath(), args);
    Run r;
    // waitForFinished returns false both on timeout and when the program could not be started. In
    // both cases exitCode keeps its -1.
    if (!p.waitForFinished(60000))
        return r;
    // After a crash, exitCode() has no meaning, so -1 is kept to tell a crash apart from a real
    // exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Opens its own connection on each call with the shared user and password, runs one select and
// returns the first column of every row as trimmed text. Trimming matters because Firebird system
// tables hold names as blank-padded CHAR, so a padded 'CUSTOMER' still equals "CUSTOMER". Counts
// come back as text too, e.g. "0" or "2".
QStringList rows(const QString& file, const QString& sql)
{
    FbConnection db;
    db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
    const FbResult r = db.select(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, r.columns().first()).trimmed();
    return out;
}

} // namespace

// Drives the tool as a separate process and inspects the files it writes. Each test function gets
// a new TestEnv from init(). The default-path tests rely on the default database folder not
// existing yet at their start.
class TestMakeBaseDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void layouts_data();
    void layouts();
    void existingFileIsRefused();
    void ifMissingCreatesConfiguredFile_data();
    void ifMissingCreatesConfiguredFile();
    void ifMissingLeavesExistingFile();
    void ifMissingIgnoresServerPath();
    void sampleCustomerOnce_data();
    void sampleCustomerOnce();
    void usageErrors_data();
    void usageErrors();

private:
    // Replaced before every test function, so an ini written by writeIni in one test is not seen
    // by the next through this member.
    std::unique_ptr<TestEnv> m_env;
};

// Runs once before all tests. If the tool is missing or not executable, this one failure shows its
// path, instead of every run failing later with exit code -1.
void TestMakeBaseDb::initTestCase()
{
    FreshDatabase::useProcessLockDir();
    QVERIFY2(QFileInfo(FreshDatabase::toolPath()).isExecutable(),
             qPrintable(FreshDatabase::toolPath()));
}

void TestMakeBaseDb::init()
{
    m_env = std::make_unique<TestEnv>();
}

// Three layouts: no option, --oldest and --without-zip. Per layout the table gives the
// RDB$FIELD_TYPE code of LOG.PORT_NO, the length of LOG.TEL_MEMO, the expected IDX_ indices and
// whether the postal tables exist. --oldest keeps the postal tables but has no IDX_ index at all.
void TestMakeBaseDb::layouts_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("portType");
    QTest::addColumn<QString>("memoLength");
    QTest::addColumn<QStringList>("indices");
    QTest::addColumn<bool>("zip");
    // The five secondary indices of the current layout. With --without-zip, the three indices on
    // CITY_M, POST_M and PREF_M go away along with their tables.
    const QStringList current{"IDX_CITY_M_CITY_CD", "IDX_CUSTOMER_CUST_TEL_NON",
                              "IDX_POST_M_POST_NO", "IDX_PREF_M_PREF_CD", "IDX_TELS_TEL_NO"};
    QTest::newRow("current") << QStringList() << "8"
                             << "16000" << current << true;
    QTest::newRow("oldest") << QStringList{"--oldest"} << "7"
                            << "1020" << QStringList() << true;
    QTest::newRow("without zip") << QStringList{"--without-zip"} << "8"
                                 << "16000"
                                 << QStringList{"IDX_CUSTOMER_CUST_TEL_NON", "IDX_TELS_TEL_NO"}
                                 << false;
}

// Builds a new file with the tool and then checks its schema only through system-table queries:
// user tables, generators, column types and lengths, indices, key constraints, dialect and
// character set.
void TestMakeBaseDb::layouts()
{
    QFETCH(QStringList, options);
    QFETCH(QString, portType);
    QFETCH(QString, memoLength);
    QFETCH(QStringList, indices);
    QFETCH(bool, zip);
    // The file must not exist beforehand; existingFileIsRefused shows that the tool exits with 1
    // on an existing path.
    const QString file = m_env->root() + QStringLiteral("/base.fdb");
    const Run r = runTool(QStringList{file} + options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // The seven tables present in every layout. The three postal tables are added only when zip is
    // true, and the list is sorted to match the "order by 1" of the query.
    QStringList tables{"CUSTOMER", "INTERFACE", "LOG", "OPTION_M", "PRINT1", "TELS", "USER_M"};
    if (zip)
        tables << "CITY_M"
               << "POST_M"
               << "PREF_M";
    tables.sort();
    // User tables can have a null RDB$SYSTEM_FLAG. coalesce with 0 keeps those tables and leaves
    // out the system relations.
    QCOMPARE(rows(file, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                       "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1")),
             tables);
    // Every layout has exactly these two generators, SEQ_CUST_NO and SEQ_LOG_NO.
    QCOMPARE(rows(file, QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS where "
                                       "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1")),
             (QStringList{"SEQ_CUST_NO", "SEQ_LOG_NO"}));
    // Template that joins a table column to its domain in RDB$FIELDS. %1 is the RDB$FIELDS column
    // to read, %2 the table and %3 the column. The three-string arg() fills them in that order.
    const QString field = QStringLiteral(
        "select f.%1 from RDB$RELATION_FIELDS r join RDB$FIELDS f on r.RDB$FIELD_SOURCE = "
        "f.RDB$FIELD_NAME where r.RDB$RELATION_NAME = '%2' and r.RDB$FIELD_NAME = '%3'");
    // The type code differs by layout: "8" for the current and without-zip layouts, "7" for
    // --oldest.
    QCOMPARE(rows(file, field.arg("RDB$FIELD_TYPE", "LOG", "PORT_NO")), QStringList{portType});
    // TEL_MEMO is 16000 long in the current layouts and 1020 in the oldest one.
    QCOMPARE(rows(file, field.arg("RDB$FIELD_LENGTH", "LOG", "TEL_MEMO")), QStringList{memoLength});
    QCOMPARE(rows(file, field.arg("RDB$FIELD_LENGTH", "USER_M", "USERID")),
             QStringList{QStringLiteral("32")});
    // Counts how many of INTERFACE's TEXT_PORT and TEXT_DT columns exist: both ("2") except under
    // --oldest ("0").
    QCOMPARE(rows(file, QStringLiteral("select count(*) from RDB$RELATION_FIELDS where "
                                       "RDB$RELATION_NAME = 'INTERFACE' and RDB$FIELD_NAME in "
                                       "('TEXT_PORT', 'TEXT_DT')")),
             QStringList{options.contains("--oldest") ? QStringLiteral("0") : QStringLiteral("2")});
    // Secondary indices; none of them unique. The keys have their primary key only.
    QCOMPARE(rows(file, QStringLiteral("select RDB$INDEX_NAME from RDB$INDICES where "
                                       "RDB$INDEX_NAME starting with 'IDX_' order by 1")),
             indices);
    // None of the IDX_ indices may be unique, whatever the layout.
    QCOMPARE(rows(file, QStringLiteral("select count(*) from RDB$INDICES where "
                                       "RDB$INDEX_NAME starting with 'IDX_' and "
                                       "RDB$UNIQUE_FLAG = 1")),
             QStringList{QStringLiteral("0")});
    // Lists table.column for every key segment of a primary-key or unique constraint on user
    // tables. Exactly four single-column keys are expected in all layouts.
    QCOMPARE(rows(file, QStringLiteral("select trim(i.RDB$RELATION_NAME) || '.' || "
                                       "trim(s.RDB$FIELD_NAME) from RDB$RELATION_CONSTRAINTS i "
                                       "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = "
                                       "i.RDB$INDEX_NAME join RDB$RELATIONS t on "
                                       "t.RDB$RELATION_NAME = i.RDB$RELATION_NAME where "
                                       "coalesce(t.RDB$SYSTEM_FLAG, 0) = 0 and "
                                       "i.RDB$CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE') "
                                       "order by 1")),
             (QStringList{"CUSTOMER.CUST_NO", "INTERFACE.IF_NO", "LOG.LOG_NO", "USER_M.USERID"}));
    // Every layout is created in SQL dialect 1.
    QCOMPARE(rows(file, QStringLiteral("select MON$SQL_DIALECT from MON$DATABASE")),
             QStringList{QStringLiteral("1")});
    // The database default character set is UTF8 in every layout.
    QCOMPARE(rows(file, QStringLiteral("select RDB$CHARACTER_SET_NAME from RDB$DATABASE")),
             QStringList{QStringLiteral("UTF8")});
}

// Checks that the tool refuses an existing path. It must exit with 1, name the path on stderr and
// leave the file's bytes unchanged, so a file that is not a database is never overwritten.
void TestMakeBaseDb::existingFileIsRefused()
{
    const QString file = m_env->root() + QStringLiteral("/exists.fdb");
    {
        // The QFile sits in its own block, so it is closed and the bytes are on disk before the
        // tool looks at the path.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const Run r = runTool({file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

// An empty dbPath means no ini is written and the default path is expected. The second row uses a
// non-ASCII path inside a folder that does not exist yet.
void TestMakeBaseDb::ifMissingCreatesConfiguredFile_data()
{
    QTest::addColumn<QString>("dbPath");
    QTest::newRow("default file in the common folder") << "";
    // ROOT is a placeholder, replaced by this test's root at run time because the root differs per
    // test.
    QTest::newRow("configured path in a new folder") << "ROOT/新しい/顧客.FDB";
}

void TestMakeBaseDb::ifMissingCreatesConfiguredFile()
{
    QFETCH(QString, dbPath);
    dbPath.replace(QStringLiteral("ROOT"), m_env->root());
    // The ini is written only for a configured path, so the empty row exercises the built-in
    // default.
    if (!dbPath.isEmpty())
        m_env->writeIni(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=%1\n").arg(dbPath));
    const QString expected = dbPath.isEmpty() ? AppPaths::defaultDbPath() : dbPath;
    // Precondition: even the folder is absent, so a pass also proves that --if-missing creates the
    // missing folders.
    QVERIFY(!QFileInfo::exists(QFileInfo(expected).absolutePath()));
    // No path argument: with --if-missing the tool takes its target from the configuration or the
    // default.
    const Run r = runTool({QStringLiteral("--if-missing")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFileInfo::exists(expected));
    // A CUSTOMER table proves a real database was created, not just an empty file.
    QCOMPARE(rows(expected, QStringLiteral("select count(*) from RDB$RELATIONS where "
                                           "RDB$RELATION_NAME = 'CUSTOMER'")),
             QStringList{QStringLiteral("1")});
}

// Creates the default file with the library in the oldest layout and adds a TELS row. After
// --if-missing, the exit code must be 0 and the row must still be there, so an existing file is
// kept even when it has the oldest layout.
void TestMakeBaseDb::ifMissingLeavesExistingFile()
{
    const QString file = AppPaths::defaultDbPath();
    // In a fresh environment the default folder does not exist yet, and make is given only the
    // file path.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // make returns an empty string on success, otherwise a reason.
    QCOMPARE(FreshDatabase::make(file, FreshDatabase::Layout::Oldest), QString());
    {
        // The block limits the connection's lifetime to the insert, before the tool opens the same
        // file.
        FbConnection db;
        db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
        db.execute(QStringLiteral("insert into TELS (TEL_NO) values ('keep')"));
    }
    const Run r = runTool({QStringLiteral("--if-missing")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(rows(file, QStringLiteral("select TEL_NO from TELS")), QStringList{"keep"});
}

// When DB_PATH names a server path, --if-missing still exits 0 and creates nothing at the default
// local path.
void TestMakeBaseDb::ifMissingIgnoresServerPath()
{
    m_env->writeIni(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=server:/srv/RIBBODB.FDB\n"));
    const Run r = runTool({QStringLiteral("--if-missing")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QFileInfo::exists(AppPaths::defaultDbPath()));
}

// The demonstration's caller: one customer and the phone-book entry that names and reads it,
// put in once, into a new file or one that lacks the number, never beside an entry of its own.
void TestMakeBaseDb::sampleCustomerOnce_data()
{
    // fileFirst makes the database with the library before the tool runs. A non-empty ownEntry
    // first puts that number into TELS under a caller of its own. callers is the CALLER list
    // expected for 0312345678 after the runs.
    QTest::addColumn<bool>("fileFirst");
    QTest::addColumn<QString>("ownEntry");
    QTest::addColumn<QStringList>("callers");
    QTest::newRow("new file") << false << "" << QStringList{"山田商店"};
    QTest::newRow("existing file without the number") << true << "" << QStringList{"山田商店"};
    QTest::newRow("number already in the phone book")
        << true << "0312345678" << QStringList{"お得意様"};
}

// Runs the tool twice with --if-missing and --sample-customer. Getting one CALLER row back, rather
// than two, shows the sample is inserted only once. When the number already had an entry, that
// entry is kept and no sample customer is added.
void TestMakeBaseDb::sampleCustomerOnce()
{
    QFETCH(bool, fileFirst);
    QFETCH(QString, ownEntry);
    QFETCH(QStringList, callers);
    const QString file = AppPaths::defaultDbPath();
    if (fileFirst) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QCOMPARE(FreshDatabase::make(file), QString());
        if (!ownEntry.isEmpty()) {
            FbConnection db;
            db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
            // Inserts the number under the caller お得意様 before any tool run, so the tool meets an
            // existing phone-book entry for it.
            db.execute(QStringLiteral("insert into TELS (TEL_NO, CALLER) values ('%1', "
                                      "'お得意様')")
                           .arg(ownEntry));
        }
    }
    for (int run = 0; run < 2; ++run) {
        const Run r =
            runTool({QStringLiteral("--if-missing"), QStringLiteral("--sample-customer")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    QCOMPARE(rows(file, QStringLiteral("select CALLER from TELS where TEL_NO = '0312345678'")),
             callers);
    // added is true only for the first two rows. Then the sample's reading and its CUSTOMER row
    // must exist; in the third row both queries must return nothing.
    const bool added = callers == QStringList{QStringLiteral("山田商店")};
    QCOMPARE(rows(file, QStringLiteral("select READ_NAME from TELS where CALLER = '山田商店'")),
             added ? QStringList{QStringLiteral("やまだしょうてん")} : QStringList{});
    QCOMPARE(rows(file, QStringLiteral("select CUST_NAME from CUSTOMER where CUST_TEL_NON = "
                                       "'0312345678'")),
             added ? QStringList{QStringLiteral("山田商店")} : QStringList{});
}

// Argument sets the tool must reject: none at all, a path together with --if-missing, an unknown
// option, two paths, and --sample-customer without --if-missing.
void TestMakeBaseDb::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("path and --if-missing") << QStringList{"/tmp/x.fdb", "--if-missing"};
    QTest::newRow("unknown option") << QStringList{"/tmp/x.fdb", "--newest"};
    QTest::newRow("two paths") << QStringList{"/tmp/x.fdb", "/tmp/y.fdb"};
    QTest::newRow("sample customer without --if-missing")
        << QStringList{"/tmp/x.fdb", "--sample-customer"};
}

// Every usage error must give exit code 2, different from the 1 for an existing file, and print
// the usage text containing 使い方 on stderr.
void TestMakeBaseDb::usageErrors()
{
    QFETCH(QStringList, args);
    const Run r = runTool(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains(QStringLiteral("使い方")));
}

QTEST_GUILESS_MAIN(TestMakeBaseDb)
#include "tst_makebasedb.moc"
