// The Firebird wrapper: embedded attachment from a plain path, the client environment,
// dialect 1 and UTF8, value conversion both ways, blobs, errors with the library's text.

#include "FreshDatabase.h"
#include "TestEnv.h"
#include "data/FbConnection.h"
#include "data/FbEnvironment.h"
#include "data/FbError.h"
#include "data/FbStatement.h"
#include "data/FbTransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class TestFbConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void environmentSetWhenUnset();
    void otherUserOpensEmbedded();
    void newDatabaseIsDialect1Utf8();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void blobsRoundTrip();
    void preparedStatementReused();
    void errorsCarryLibraryText_data();
    void errorsCarryLibraryText();
    void failedStatementRollsBack();
    void unknownColumnIsAnError();

private:
    // Path of the database made once in initTestCase; the cases each open their own connection to
    // it, so tables one case creates stay visible to later cases.
    QString m_path;
    // Temporary folder used as XDG_RUNTIME_DIR; as a member it outlives every case, so the lock
    // folder and the database made in it stay in place for the whole run.
    QTemporaryDir m_runtime;
};

void TestFbConnection::initTestCase()
{
    // The client environment is prepared once per process: check it as the program meets it,
    // with FIREBIRD_LOCK unset and a runtime folder of the user's own.
    qunsetenv("FIREBIRD_LOCK");
    // FIREBIRD is cleared as well, so prepare must set it itself; environmentSetWhenUnset then
    // checks that it points at the engine's files.
    qunsetenv("FIREBIRD");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // prepare runs before FreshDatabase::make, so the database is created under the same
    // environment that later connections meet.
    FbEnvironment::prepare();
    m_path = m_runtime.path() + QStringLiteral("/db/test.fdb");
    // make returns an empty string on success and otherwise the reason, which QVERIFY2 prints.
    const QString why = FreshDatabase::make(m_path);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestFbConnection::environmentSetWhenUnset()
{
    const QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    // The expected lock folder is "firebird" directly below the runtime folder set in
    // initTestCase.
    QCOMPARE(lock, m_runtime.path() + QStringLiteral("/firebird"));
    QVERIFY(QFileInfo(lock).isDir());
    // The lock folder must belong to the user running the test and be neither readable nor
    // writable by others.
    QCOMPARE(QFileInfo(lock).ownerId(), ::getuid());
    QCOMPARE(QFileInfo(lock).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    const QString root = qEnvironmentVariable("FIREBIRD");
    // The engine plugin below FIREBIRD shows that the root points at the embedded engine's files.
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/plugins/libEngine12.so")));

    // The embedded engine keeps its lock files there.
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    // After one open the lock folder holds at least one file, so the engine really uses it and not
    // a default folder.
    QVERIFY(!QDir(lock).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

void TestFbConnection::otherUserOpensEmbedded()
{
    // A user who is not root cannot use root's /tmp/firebird: the tool (same code path as the
    // program) must pick a lock folder of that user's own.
    if (::getuid() != 0)
        QSKIP("needs root to run the tool as another user");
    const QString runuser = QStringLiteral("/usr/sbin/runuser");
    if (!QFileInfo(runuser).isExecutable())
        QSKIP("runuser is not available");
    // As root this makes a default lock folder that belongs to root, the situation in which user
    // nobody must not fall back to it.
    QDir().mkpath(QStringLiteral("/tmp/firebird")); // root's default lock folder exists
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ribbota-nobody-XXXXXX"));
    // User nobody must be able to enter this folder, run the tool from it and write the database
    // there.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    // The build folder may be out of that user's reach (a checkout below a home folder of
    // mode 0700): the tool runs from a copy beside the database. It links the program's core
    // statically and needs only libraries of the system.
    const QString tool = dir.path() + QStringLiteral("/make-base-db");
    QVERIFY(QFile::copy(FreshDatabase::toolPath(), tool));
    // The copy must be executable by nobody, since the tool is started as that user.
    QVERIFY(QFile::setPermissions(tool, QFileDevice::Permissions(0x7555)));
    QProcess probe;
    probe.start(runuser, {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                          QStringLiteral("test"), QStringLiteral("-x"), tool});
    // The probe runs "test -x" on the tool as nobody; a nonzero exit means the temporary folder is
    // out of that user's reach, so the case is skipped instead of failed.
    QVERIFY(probe.waitForFinished(10000));
    if (probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("user nobody cannot reach the temporary folder ") +
                         QDir::tempPath()));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With FIREBIRD_LOCK and XDG_RUNTIME_DIR gone the tool has to choose a lock folder on its own;
    // HOME points at the folder nobody can write.
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("HOME"), dir.path());
    // Under the sanitizers the tool reads the leak suppressions, which lie in the checkout as
    // well: it gets a copy.
    if (const QString lsan = TestEnv::leakOptionsFor(dir.path()); !lsan.isEmpty())
        env.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    const QString db = dir.path() + QStringLiteral("/nobody.fdb");
    p.start(runuser,
            {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), tool, db});
    QVERIFY(p.waitForFinished(60000));
    // On failure the tool's standard error is shown as the reason.
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(db));
}

void TestFbConnection::newDatabaseIsDialect1Utf8()
{
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    // Joining MON$ATTACHMENTS on CURRENT_CONNECTION gives this attachment's character set, not
    // only the database default held in RDB$DATABASE.
    const FbResult r = db.select(
        QStringLiteral("select d.MON$SQL_DIALECT as DIALECT, b.RDB$CHARACTER_SET_NAME as DBCS, "
                       "c.RDB$CHARACTER_SET_NAME as CONNCS from MON$DATABASE d, RDB$DATABASE b, "
                       "MON$ATTACHMENTS a join RDB$CHARACTER_SETS c on a.MON$CHARACTER_SET_ID = "
                       "c.RDB$CHARACTER_SET_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    QCOMPARE(r.toInt(0, QStringLiteral("DIALECT")), 1);
    QCOMPARE(r.text(0, QStringLiteral("DBCS")), QStringLiteral("UTF8"));
    QCOMPARE(r.text(0, QStringLiteral("CONNCS")), QStringLiteral("UTF8"));
    // Statements are prepared in dialect 1: integer division gives a fraction there.
    QCOMPARE(db.select(QStringLiteral("select 1/2 as X from RDB$DATABASE")).toDouble(0, "X"), 0.5);
}

void TestFbConnection::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    const QString jp = QStringLiteral("山田 太郎 ﾔﾏﾀﾞ やまだ O'Brien");
    QTest::newRow("varchar japanese") << "VARCHAR(100)" << QVariant(jp) << QVariant(jp);
    // An empty string must come back as an empty string and not as NULL.
    QTest::newRow("varchar empty is not null")
        << "VARCHAR(10)" << QVariant(QString("")) << QVariant(QString(""));
    QTest::newRow("null") << "VARCHAR(10)" << QVariant() << QVariant();
    // CHAR(5) stores "1" padded with four blanks; reading must trim them so "1" comes back.
    QTest::newRow("char padded, read trimmed")
        << "CHAR(5)" << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("1"));
    QTest::newRow("integer") << "INTEGER" << QVariant(-123456) << QVariant(-123456);
    QTest::newRow("smallint") << "SMALLINT" << QVariant(2) << QVariant(2);
    QTest::newRow("double") << "DOUBLE PRECISION" << QVariant(0.25) << QVariant(0.25);
    // NUMERIC(9,2) keeps 12.5 as the integer 1250 with a scale of two; reading must apply the
    // scale again to give 12.5.
    QTest::newRow("numeric scaled") << "NUMERIC(9,2)" << QVariant(12.5) << QVariant(12.5);
    const QDateTime dt(QDate(2010, 9, 14), QTime(15, 30, 12));
    QTest::newRow("timestamp") << "TIMESTAMP" << QVariant(dt) << QVariant(dt);
    // A QDate bound to a TIMESTAMP column reads back as a QDateTime at midnight of that day.
    QTest::newRow("date as timestamp") << "TIMESTAMP" << QVariant(QDate(1980, 1, 2))
                                       << QVariant(QDateTime(QDate(1980, 1, 2), QTime(0, 0)));
    // The text "15" bound to an INTEGER column is converted on the way in and reads back as the
    // integer 15.
    QTest::newRow("text into integer")
        << "INTEGER" << QVariant(QStringLiteral("15")) << QVariant(15);
    QTest::newRow("text blob") << "BLOB SUB_TYPE 1" << QVariant(jp) << QVariant(jp);
}

void TestFbConnection::valuesRoundTrip()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    // Each data row gets a table of its own with a random name, dropped again at the end of the
    // case.
    const QString table =
        QStringLiteral("T_") + QString::number(QRandomGenerator::global()->generate());
    db.execute(QStringLiteral("create table %1 (V %2)").arg(table, type));
    db.execute(QStringLiteral("insert into %1 (V) values (?)").arg(table), {value});
    const FbResult r = db.select(QStringLiteral("select V from %1").arg(table));
    QCOMPARE(r.rowCount(), 1);
    // The column is asked for as "v" although it was created as V, so the name lookup must not
    // depend on case.
    const QVariant got = r.value(0, QStringLiteral("v"));
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid()) {
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), expected.toDouble());
        else
            QCOMPARE(got, expected);
    }
    db.execute(QStringLiteral("drop table %1").arg(table));
}

void TestFbConnection::blobsRoundTrip()
{
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    db.execute(QStringLiteral("create table B (ID INTEGER, DATA BLOB SUB_TYPE 0)"));
    // 307207 bytes (300 * 1024 + 7) of random values from 0 to 255, so any byte value can occur
    // and the length is not a round number.
    QByteArray big(300 * 1024 + 7, Qt::Uninitialized);
    for (char& c : big)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    db.execute(QStringLiteral("insert into B values (1, ?)"), {big});
    // An invalid QVariant binds NULL; row 1 must then read back as null and not as an empty blob.
    db.execute(QStringLiteral("insert into B values (2, ?)"), {QVariant()});
    const FbResult r = db.select(QStringLiteral("select ID, DATA from B order by ID"));
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.bytes(0, QStringLiteral("DATA")), big);
    QVERIFY(r.isNull(1, QStringLiteral("DATA")));
}

void TestFbConnection::preparedStatementReused()
{
    // One prepared statement, many rows in one transaction, texts growing past the first
    // layout (the input message is rebuilt when needed).
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    db.execute(QStringLiteral("create table P (ID INTEGER, S VARCHAR(2000))"));
    {
        FbTransaction tr(db);
        FbStatement st(tr, QStringLiteral("insert into P (ID, S) values (?, ?)"));
        for (int i = 0; i < 200; ++i)
            st.execute(tr, {i, QString(i * 5, QChar(0x3042))});
        tr.commit();
    }
    const FbResult r = db.select(QStringLiteral("select ID, S from P order by ID"));
    QCOMPARE(r.rowCount(), 200);
    QCOMPARE(r.text(199, QStringLiteral("S")), QString(995, QChar(0x3042)));
    QCOMPARE(r.text(3, QStringLiteral("S")).size(), 15);
}

void TestFbConnection::errorsCarryLibraryText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("part");
    // Each row pairs a statement with a piece of text the engine's message must contain.
    QTest::newRow("syntax") << "selec 1 from RDB$DATABASE"
                            << "Token unknown";
    QTest::newRow("no table") << "select * from NO_SUCH_TABLE"
                              << "NO_SUCH_TABLE";
    // Nine characters are more than USERID of USER_M holds in a fresh database, so the insert is
    // refused.
    QTest::newRow("too long") << "insert into USER_M (USERID) values ('123456789')"
                              << "string truncation";
}

void TestFbConnection::errorsCarryLibraryText()
{
    QFETCH(QString, sql);
    QFETCH(QString, part);
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    try {
        db.execute(sql);
        QFAIL("no error");
    } catch (const FbError& e) {
        QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        // Besides the text, the error must carry the engine's nonzero code.
        QVERIFY(e.errorCode() != 0);
    }
}

void TestFbConnection::failedStatementRollsBack()
{
    // A missing file: the message names it; the connection stays closed.
    FbConnection db;
    try {
        // Opening a file that does not exist throws FbError, and its message must name the file.
        db.open(m_runtime.path() + QStringLiteral("/missing.fdb"), QStringLiteral("SYSDBA"),
                QStringLiteral("blueotter"));
        QFAIL("opened a missing file");
    } catch (const FbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("missing.fdb")), qPrintable(e.message()));
    }
    // The failed open leaves the connection closed, so the same object can be opened again below.
    QVERIFY(!db.isOpen());

    // A failing statement inside a transaction leaves nothing behind.
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    db.execute(QStringLiteral("create table R (ID INTEGER NOT NULL PRIMARY KEY)"));
    {
        FbTransaction tr(db);
        tr.execute(QStringLiteral("insert into R values (1)"));
        // The second insert repeats primary key 1 and throws inside the transaction.
        QVERIFY_THROWS_EXCEPTION(FbError, tr.execute(QStringLiteral("insert into R values (1)")));
    } // rolled back
    // The transaction went out of scope without commit, so even the first, successful insert is
    // undone and the count is 0.
    QCOMPARE(db.select(QStringLiteral("select count(*) as N from R")).toInt(0, "N"), 0);
}

void TestFbConnection::unknownColumnIsAnError()
{
    FbConnection db;
    db.open(m_path, QStringLiteral("SYSDBA"), QStringLiteral("blueotter"));
    const FbResult r = db.select(QStringLiteral("select 1 as A from RDB$DATABASE"));
    // Asking for a column the result does not have throws FbError instead of returning an empty
    // QVariant.
    QVERIFY_THROWS_EXCEPTION(FbError, r.value(0, QStringLiteral("B")));
}

QTEST_GUILESS_MAIN(TestFbConnection)
#include "tst_fbconnection.moc"
