// Calls that ring while the database is away are kept in the local journal and written to the
// database exactly once, in arrival order and with their own time, when it is back.
#include "FbServer.h"
#include "FreshDatabase.h"
#include "TestEnv.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/CallJournal.h"
#include "data/TdmCmn.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

class QuietEngine : public SpeechEngine
{
public:
    bool create() override { return true; }
    void play(const QString&, int) override {}
    void release() override {}
};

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
        CallCenter center(db, std::make_unique<QuietEngine>());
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

    void entryWrittenBeforeACrashIsNotWrittenAgain()
    {
        FreshDatabase::useProcessLockDir();
        TdmCmn db(m_file);
        QVERIFY(db.InitTables());
        const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
        // The call reached LOG, but the program ended before its done marker was written.
        CallJournal journal;
        journal.append(
            {CallJournal::newId(), when, QStringLiteral("0355556666"), QStringLiteral("着信"), 7});
        journal.append({CallJournal::newId(), when.addSecs(5), QStringLiteral("0355557777"),
                        QStringLiteral("着信"), 7});
        TLog log;
        log.DT_FROM = when;
        log.TEL_NO = QStringLiteral("0355556666");
        log.TEL_TYPE = QStringLiteral("着信");
        log.TEL_TERM = QStringLiteral("0:00:00");
        log.PORT_NO = 7;
        db.InsertLog(log);
        // A torn last line (power cut while writing) is skipped.
        {
            QFile f(journal.path());
            QVERIFY(f.open(QIODevice::Append));
            f.write("{\"id\":\"x\",\"dt\":\"2026-");
        }
        CallCenter center(db, std::make_unique<QuietEngine>());
        QVERIFY(center.flushJournal());
        const FbResult rows = db.query(QStringLiteral("select TEL_NO from LOG order by DT_FROM"));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.text(1, QStringLiteral("TEL_NO")), QStringLiteral("0355557777"));
        QVERIFY(!QFile::exists(journal.path()));
    }
};

QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
