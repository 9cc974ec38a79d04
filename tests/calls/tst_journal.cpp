// Calls that ring while the database is away are kept in the local journal and written to the
// database exactly once, in arrival order and with their own time, when it is back.
#include "FbServer.h"
#include "FreshDatabase.h"
#include "TestEnv.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/CallJournal.h"
#include "data/FbError.h"
#include "data/TdmCmn.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString opLogText()
{
    QString all;
    QDir dir(AppPaths::logDir());
    for (const QString& name : dir.entryList({QStringLiteral("log_*.txt")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

} // namespace

class TstJournal : public QObject
{
    Q_OBJECT

    std::unique_ptr<FbServer> m_server;
    QString m_serverWhy;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterScope> m_scope;
    QString m_file;

private Q_SLOTS:
    void initTestCase()
    {
        FreshDatabase::useProcessLockDir();
        m_server = std::make_unique<FbServer>();
        m_serverWhy = m_server->start();
    }
    void cleanupTestCase() { m_server.reset(); }
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_env->loadAll();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_scope = std::make_unique<PrompterScope>(m_prompter.get());
        m_file = m_env->root() + QStringLiteral("/db/RIBBODB.FDB");
        const QString why = FreshDatabase::make(m_file);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    void cleanup()
    {
        if (m_server && !m_server->running())
            m_server->start();
        m_scope.reset();
        m_prompter.reset();
        m_env.reset();
    }

    void callsDuringAnOutageAreWrittenOnceWhenTheDatabaseIsBack()
    {
        if (!m_serverWhy.isEmpty())
            QSKIP(qPrintable(m_serverWhy));
        TdmCmn db(m_server->remotePath(m_file));
        QVERIFY(db.InitTables());
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QSignalSpy shown(&center, &CallCenter::callerShown);
        center.TelReceiveProc(QStringLiteral("0300000001"), {}, 1111, {});

        m_server->stop();
        QList<QDateTime> times;
        for (const char* n : {"0300000002", "0300000003", "0300000002"}) {
            center.TelReceiveProc(QString::fromLatin1(n), {}, 2222, {});
            times << center.callTime;
            QTest::qWait(1100); // distinct seconds
        }
        // Shown all the same, with the name that could be found.
        QCOMPARE(shown.count(), 4);
        QCOMPARE(shown.last().at(1).toString(), QStringLiteral("発信者不明"));
        QCOMPARE(center.journal().pending().size(), 3);
        QVERIFY(QFile::exists(CallJournal::defaultPath()));

        QCOMPARE(m_server->start(), QString());
        // The next call writes the waiting ones first.
        center.TelReceiveProc(QStringLiteral("0300000004"), {}, 3333, {});
        QVERIFY(center.journal().pending().isEmpty());
        QVERIFY(!QFile::exists(CallJournal::defaultPath()));
        QVERIFY(center.flushJournal()); // nothing left: writes nothing again

        const FbResult log =
            db.query(QStringLiteral("select TEL_NO, DT_FROM, PORT_NO from LOG order by LOG_NO"));
        QCOMPARE(log.rowCount(), 5);
        const QStringList expected{"0300000001", "0300000002", "0300000003", "0300000002",
                                   "0300000004"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(log.text(i, QStringLiteral("TEL_NO")), expected[i]);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(log.dateTime(i + 1, QStringLiteral("DT_FROM")).toString(Qt::ISODate),
                     times[i].toString(Qt::ISODate));
            QCOMPARE(log.toInt(i + 1, QStringLiteral("PORT_NO")), 2222);
        }
        const FbResult tels = db.query(QStringLiteral("select TEL_NO from TELS"));
        QCOMPARE(tels.rowCount(), 4); // one entry per number
    }

    // A write the replay started is told by its key: committed before the program ended (its
    // done marker lost), it is not written again; not committed, it is written now.
    void entryWrittenBeforeACrashIsNotWrittenAgain()
    {
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        CallJournal journal;
        const CallJournal::Entry committed{
            CallJournal::newId(),   when, QStringLiteral("0355556666"),
            QStringLiteral("着信"), 7,    {}};
        const CallJournal::Entry rolledBack{
            CallJournal::newId(),   when, QStringLiteral("0355556666"),
            QStringLiteral("着信"), 7,    {}};
        journal.append(committed);
        journal.append(rolledBack);
        TLog log;
        log.DT_FROM = when;
        log.TEL_NO = committed.telNo;
        log.TEL_TYPE = QStringLiteral("着信");
        log.TEL_TERM = QStringLiteral("0:00:00");
        log.PORT_NO = 7;
        const int written = db.InsertLog(log);
        journal.markKey(committed.id, written);
        journal.markKey(rolledBack.id, db.GetGenId(QStringLiteral("SEQ_LOG_NO"))); // never written
        // A torn last line (power cut while writing) is skipped.
        {
            QFile f(journal.path());
            QVERIFY(f.open(QIODevice::Append));
            f.write("{\"id\":\"x\",\"dt\":\"2026-");
        }
        QCOMPARE(journal.pending().size(), 2);
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QVERIFY(center.flushJournal());
        const FbResult rows = db.query(QStringLiteral("select LOG_NO, TEL_NO from LOG"));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.text(1, QStringLiteral("TEL_NO")), QStringLiteral("0355556666"));
        QVERIFY(!QFile::exists(journal.path()));
    }

    // Two calls from the same number on the same phone in the same second are two calls,
    // whether the journal wrote them with an id or an earlier version without one.
    void identicalCallsAreTwoCalls_data()
    {
        QTest::addColumn<bool>("withId");
        QTest::newRow("entries with an id") << true;
        QTest::newRow("lines of an earlier version") << false;
    }
    void identicalCallsAreTwoCalls()
    {
        QFETCH(bool, withId);
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        const QDateTime when(QDate(2026, 3, 4), QTime(10, 11, 12));
        CallJournal journal;
        for (int i = 0; i < 2; ++i) {
            if (withId) {
                journal.append({CallJournal::newId(),
                                when,
                                QStringLiteral("0366667777"),
                                QStringLiteral("着信"),
                                3,
                                {}});
                continue;
            }
            QFile f(journal.path());
            QVERIFY(f.open(QIODevice::Append));
            f.write(R"({"dt":"2026-03-04T10:11:12.000","tel":"0366667777","type":"着信","port":3})"
                    "\n");
        }
        QCOMPARE(journal.pending().size(), 2);
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QVERIFY(center.flushJournal());
        const FbResult rows = db.query(
            QStringLiteral("select DT_FROM from LOG where TEL_NO = '0366667777' and PORT_NO = 3"));
        QCOMPARE(rows.rowCount(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(rows.dateTime(i, QStringLiteral("DT_FROM")), when);
        QVERIFY(!QFile::exists(journal.path()));
        QVERIFY(center.flushJournal()); // written once
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"), 2);
    }

    // Only an error about a value itself counts as the database refusing the values; the
    // other "Dynamic SQL Error"s (a table or column missing, a syntax error) do not.
    void databaseErrorsThatRefuseTheValues_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        const QString tooLong(101, QLatin1Char('9'));
        QTest::newRow("text longer than its column")
            << QStringLiteral("insert into LOG (LOG_NO, TEL_NO) values (1, '%1')").arg(tooLong)
            << true;
        QTest::newRow("update longer than its column")
            << QStringLiteral("update LOG set TEL_TYPE = 'abcde'") << true;
        QTest::newRow("literal longer than a statement takes")
            << QStringLiteral("select * from TELS where TEL_NO = '%1'").arg(QString(70000, '7'))
            << true;
        QTest::newRow("not a date")
            << QStringLiteral("insert into LOG (LOG_NO, DT_FROM) values (2, 'yesterday noon')")
            << true;
        QTest::newRow("number out of range")
            << QStringLiteral("insert into LOG (LOG_NO) values (99999999999)") << true;
        QTest::newRow("table unknown")
            << QStringLiteral("insert into LOGS (LOG_NO) values (3)") << false;
        QTest::newRow("column unknown")
            << QStringLiteral("insert into LOG (LOG_NO, PHONE) values (4, 1)") << false;
        QTest::newRow("syntax") << QStringLiteral("insert LOG values") << false;
        QTest::newRow("key taken")
            << QStringLiteral("insert into LOG (LOG_NO) values (5)") << false;
    }
    void databaseErrorsThatRefuseTheValues()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        db.execute(QStringLiteral("insert into LOG (LOG_NO) values (5)"));
        try {
            db.execute(sql);
            QFAIL("the statement ran");
        } catch (const FbError& e) {
            QVERIFY2(e.valueRefused() == refused, qPrintable(e.message()));
        }
    }

    // A call the database refuses for its values is moved beside the journal, where it can
    // still be read, and the operation log says so; a call failing for any other reason stays
    // in the journal and is written once the fault is gone.
    void refusedCallIsKeptBesideTheJournal()
    {
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        const QString tooLong(150, QLatin1Char('8'));
        CallJournal journal;
        const QDateTime when = QDateTime::currentDateTime().addSecs(-30);
        journal.append({CallJournal::newId(), when, tooLong, QStringLiteral("発信"), 2, {}});
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QVERIFY(center.flushJournal());
        center.TelReceiveProc(tooLong + QLatin1Char('7'), {}, 4, {});
        QVERIFY(center.journal().pending().isEmpty());

        QFile refused(journal.refusedPath());
        QCOMPARE(QFileInfo(refused).dir(), QFileInfo(journal.path()).dir());
        QVERIFY(refused.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = refused.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QStringList numbers;
        for (const QByteArray& line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            numbers << o.value(QStringLiteral("tel")).toString();
            QVERIFY(!o.value(QStringLiteral("why")).toString().isEmpty());
        }
        QCOMPARE(numbers, QStringList({tooLong, tooLong + QLatin1Char('7')}));
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"), 0);
        const QString log = opLogText();
        QVERIFY(log.contains(QStringLiteral("call not stored, the database refuses it: 発信 ") +
                             tooLong.left(40)));
        QVERIFY(log.contains(journal.refusedPath()));

        // A statement the database cannot prepare (a column gone) is no refusal of the values.
        db.execute(QStringLiteral("alter table LOG drop TEL_MEMO"));
        center.TelReceiveProc(QStringLiteral("0312121212"), {}, 4, {});
        QCOMPARE(center.journal().pending().size(), 1);
        refused.close();
        QVERIFY(refused.open(QIODevice::ReadOnly));
        QCOMPARE(refused.readAll().trimmed().split('\n').size(), 2);
        db.execute(QStringLiteral("alter table LOG add TEL_MEMO varchar(4000)"));
        QVERIFY(center.flushJournal());
        QCOMPARE(db.query(QStringLiteral("select TEL_NO from LOG")).text(0, "TEL_NO"),
                 QStringLiteral("0312121212"));
    }

    // A call's phone-book row and LOG row are written together: when the LOG row fails, the
    // phone-book row is not left behind, and the journal takes the call.
    void aCallIsWrittenWholeOrNotAtAll()
    {
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        db.execute(QStringLiteral("create exception E_LOG_CLOSED 'call history closed'"));
        db.execute(QStringLiteral("create trigger LOG_CLOSED for LOG before insert as begin "
                                  "exception E_LOG_CLOSED; end"));
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        gConfig.lanMode = true;
        QSignalSpy lan(&center, &CallCenter::lanTelMessage);
        QCOMPARE(center.TelReceiveProc(QStringLiteral("0345454545"), {}, 1, {}), 0);
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"), 0);
        QCOMPARE(center.journal().pending().size(), 1);
        QCOMPARE(lan.count(), 0);

        db.execute(QStringLiteral("drop trigger LOG_CLOSED"));
        QVERIFY(center.flushJournal());
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"), 1);
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"), 1);
    }

    // A reported call is on disk before it is queued, with the time it was reported: a
    // program that ends before the queue reaches it (a kill) loses none and doubles none; the
    // next start writes them in their order with their own times.
    void queuedCallsSurviveTheProgram()
    {
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        const QDateTime rang = QDateTime::currentDateTime().addSecs(-30);
        QStringList numbers;
        {
            CallCenter center(db, std::make_unique<SilentSpeechEngine>());
            center.TelReceiveProc(QStringLiteral("0300000009"), {}, 5, {}); // one written
            for (int i = 1; i <= 3; ++i) {
                numbers << QStringLiteral("030000000%1").arg(i);
                center.StartTelThread(numbers.last(), {}, {}, 5, rang.addSecs(i));
            }
            // On disk already, as the next start reads it, before any event has run.
            const QList<CallJournal::Entry> onDisk = CallJournal().pending();
            QCOMPARE(onDisk.size(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(onDisk[i].telNo, numbers[i]);
                QCOMPARE(onDisk[i].dt, rang.addSecs(i + 1));
                QCOMPARE(onDisk[i].portNo, 5);
            }
            // The program ends (is killed) before the queue reaches them.
        }
        {
            // The next start: the calls left are written once, before anything else.
            CallCenter center(db, std::make_unique<SilentSpeechEngine>());
            QTRY_VERIFY(center.journal().pending().isEmpty());
            center.TelReceiveProc(QStringLiteral("0300000004"), {}, 5, {});
        }
        const FbResult log =
            db.query(QStringLiteral("select TEL_NO, DT_FROM from LOG order by LOG_NO"));
        QStringList got;
        for (int r = 0; r < log.rowCount(); ++r)
            got << log.text(r, QStringLiteral("TEL_NO"));
        QCOMPARE(got,
                 QStringList({"0300000009", numbers[0], numbers[1], numbers[2], "0300000004"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(log.dateTime(i + 1, QStringLiteral("DT_FROM")).toString(Qt::ISODate),
                     rang.addSecs(i + 1).toString(Qt::ISODate));
        QVERIFY(!QFile::exists(CallJournal::defaultPath()));
    }

    // Neither the database nor the journal takes a call: the user is told (the number and the
    // time) and the call waits in memory; it is written once either takes it again.
    void callNeitherTheDatabaseNorTheJournalTakes()
    {
        if (!m_serverWhy.isEmpty())
            QSKIP(qPrintable(m_serverWhy));
        TdmCmn db(m_server->remotePath(m_file));
        QVERIFY(db.InitTables());
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QSignalSpy notKept(&center, &CallCenter::callNotKept);
        QSignalSpy handled(&center, &CallCenter::callHandled);
        m_server->stop();
        // The journal's place is taken: it cannot be written.
        QVERIFY(QDir().mkpath(CallJournal::defaultPath()));
        const QDateTime rang = QDateTime::currentDateTime().addSecs(-5);
        center.StartTelThread(QStringLiteral("0312340000"), {}, {}, 8, rang);
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(notKept.count(), 1);
        QCOMPARE(notKept.at(0).at(0).toString(), QStringLiteral("0312340000"));
        QCOMPARE(notKept.at(0).at(1).toDateTime(), rang);
        QVERIFY(!center.flushJournal());

        QVERIFY(QDir().rmdir(CallJournal::defaultPath()));
        QCOMPARE(m_server->start(), QString());
        QVERIFY(center.flushJournal());
        const FbResult log = db.query(QStringLiteral("select TEL_NO, DT_FROM, PORT_NO from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0312340000"));
        QCOMPARE(log.dateTime(0, QStringLiteral("DT_FROM")).toString(Qt::ISODate),
                 rang.toString(Qt::ISODate));
        QCOMPARE(notKept.count(), 1);
    }

    // A caller who sent no number is a call: listed with the reason, no phone-book entry.
    void callerWithoutNumber()
    {
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QSignalSpy shown(&center, &CallCenter::callerShown);
        QVERIFY(center.TelReceiveProc(QStringLiteral("公衆電話"), {}, 3, {}) > 0);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("公衆電話"));
        QCOMPARE(db.query(QStringLiteral("select TEL_NO from LOG")).text(0, "TEL_NO"),
                 QStringLiteral("公衆電話"));
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"), 0);
    }
};

QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
