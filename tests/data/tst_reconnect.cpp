// ReDBConnect: after a database server went away and came back, the data module reconnects
// when the error's message speaks of the connection; other messages are only logged. Runs
// against a Firebird server of its own on the loopback interface.

#include "DataSandbox.h"
#include "FbServer.h"
#include "app/AppException.h"
#include "app/Prompter.h"
#include "data/FbError.h"
#include "data/TdmCmn.h"

#include <QFile>
#include <QtTest>
#include <memory>

// All tests share one FbServer started in initTestCase. init() makes a new sandbox database for
// each test. Tests that need the server skip when it failed to start; otherMessagesOnlyLog uses an
// embedded connection and always runs.
class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void reconnectsAfterServerCameBack();
    void errorHandlerReconnects();
    void serverStillDown();
    void otherMessagesOnlyLog_data();
    void otherMessagesOnlyLog();

private:
    static QString logText() { return DataSandbox::logText(); }
    QString lostConnectionMessage(TdmCmn& dm);

    std::unique_ptr<FbServer> m_server;
    // Empty when the server started; otherwise the reason, which the skip messages show.
    QString m_serverWhy;
    std::unique_ptr<DataSandbox> m_box;
    // Points into m_box. init() fetches it again for each new sandbox, so it is valid only while
    // that sandbox lives.
    ScriptedPrompter* m_prompter = nullptr;
    QString m_file;
};

void TestReconnect::initTestCase()
{
    FreshDatabase::useProcessLockDir();
    m_server = std::make_unique<FbServer>();
    // A start failure does not fail the test case; it is kept so that only the server tests skip.
    m_serverWhy = m_server->start();
}

void TestReconnect::cleanupTestCase()
{
    m_server.reset();
}

void TestReconnect::init()
{
    m_box = std::make_unique<DataSandbox>();
    m_prompter = &m_box->prompter();
    m_file = m_box->file();
    const QString why = m_box->makeDatabase();
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestReconnect::cleanup()
{
    m_box.reset();
}

// Stops the server under an open connection and returns the message of the next statement.
QString TestReconnect::lostConnectionMessage(TdmCmn& dm)
{
    // On a fresh database the first GetGenId returns 1, which proves the connection is live before
    // the server stops. The text returned otherwise lacks "Error", so the callers' checks fail on
    // it.
    if (dm.GetGenId(QStringLiteral("SEQ_LOG_NO")) != 1)
        return QStringLiteral("the first statement failed");
    m_server->stop();
    QString message;
    // This call is expected to throw FbError. If it does not, the message stays empty and fails
    // the caller's checks.
    try {
        dm.GetGenId(QStringLiteral("SEQ_LOG_NO"));
    } catch (const FbError& e) {
        message = e.message();
    }
    return message;
}

void TestReconnect::reconnectsAfterServerCameBack()
{
    if (!m_serverWhy.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no Firebird server: ") + m_serverWhy));
    TdmCmn dm(m_server->remotePath(m_file));
    const QString message = lostConnectionMessage(dm);
    // Only a message containing both "Error" and "connection", with exactly this case, triggers a
    // reconnect; otherMessagesOnlyLog covers the other cases.
    QVERIFY2(message.contains(QLatin1String("Error")) &&
                 message.contains(QLatin1String("connection")),
             qPrintable(message));

    QCOMPARE(m_server->start(), QString());
    // The old attachment is dead: statements keep failing until the reconnect.
    QVERIFY_THROWS_EXCEPTION(FbError, dm.GetGenId(QStringLiteral("SEQ_LOG_NO")));
    // Log size before the call, so only the lines written by ReDBConnect are checked.
    const qsizetype before = logText().size();
    dm.ReDBConnect(message);
    QVERIFY(dm.connected());
    // The result is 2 because the generator gave 1 before the stop and the failed calls did not
    // advance it.
    QCOMPARE(dm.GetGenId(QStringLiteral("SEQ_LOG_NO")), 2);
    const QString log = logText().mid(before);
    QVERIFY(log.contains(QStringLiteral(" TfrmMain.ReDBConnect ErrorMsg=") + message.left(20)));
    QVERIFY(!log.contains(QStringLiteral("Connected error")));
    QVERIFY(log.contains(QStringLiteral(" TfrmMain.ReDBConnect end\r\n")));
}

// Constructing a TdmCmn makes hasDmCmn() true. handleAppException must show the message through
// the prompter and reconnect that module; the next statement succeeds with 2.
void TestReconnect::errorHandlerReconnects()
{
    if (!m_serverWhy.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no Firebird server: ") + m_serverWhy));
    // The process-wide module is the one the application-wide handler reconnects.
    QVERIFY(!hasDmCmn());
    TdmCmn dm(m_server->remotePath(m_file));
    QVERIFY(hasDmCmn());
    const QString message = lostConnectionMessage(dm);
    QCOMPARE(m_server->start(), QString());
    handleAppException(message);
    QCOMPARE(m_prompter->texts(), QStringList{message}); // shown by the handler
    QCOMPARE(dm.GetGenId(QStringLiteral("SEQ_LOG_NO")), 2);
}

// ReDBConnect while the server is still down: the module stays disconnected, exactly two failed
// connection attempts are logged and no prompt is shown. After the server comes back, the next
// statement connects again by itself.
void TestReconnect::serverStillDown()
{
    if (!m_serverWhy.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no Firebird server: ") + m_serverWhy));
    TdmCmn dm(m_server->remotePath(m_file));
    const QString message = lostConnectionMessage(dm);
    const qsizetype before = logText().size();
    dm.ReDBConnect(message);
    QVERIFY(!dm.connected());
    const QString log = logText().mid(before);
    QCOMPARE(log.count(QStringLiteral(" dmCmn.IBDatabase1.Connected error\r\n")), 2);
    QVERIFY(m_prompter->shown.isEmpty());
    // The next statement after the server is back opens the connection again.
    QCOMPARE(m_server->start(), QString());
    QCOMPARE(dm.GetGenId(QStringLiteral("SEQ_LOG_NO")), 2);
}

// Each message lacks "Error" or "connection" in the exact case that ReDBConnect looks for.
void TestReconnect::otherMessagesOnlyLog_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("connection without Error") << "Unable to complete network request: Failed "
                                                 "to establish a connection.";
    QTest::newRow("lower-case error") << "error reading data from the connection.";
    QTest::newRow("Error without connection") << "Error while parsing";
}

void TestReconnect::otherMessagesOnlyLog()
{
    QFETCH(QString, message);
    // A plain file path means an embedded connection, so this test needs no server and never
    // skips.
    TdmCmn dm(m_file); // embedded
    QCOMPARE(dm.GetGenId(QStringLiteral("SEQ_LOG_NO")), 1);
    const qsizetype before = logText().size();
    dm.ReDBConnect(message);
    const QStringList lines =
        logText().mid(before).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Exactly the ErrorMsg line and the end line, with no connection attempt in between.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QStringLiteral(" TfrmMain.ReDBConnect ErrorMsg=") + message));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(" TfrmMain.ReDBConnect end")));
    QVERIFY(dm.connected());
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
