// The incoming-call path end to end, without windows: a simulated phone rings, the call centre
// writes the phone book and the call history of a fresh database and emits what the main
// window shows.
#include "PhoneSimulator.h"
#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "data/TdmCmn.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QSignalSpy>
#include <QtTest>

// A failed check inside setUp() ends the test case, not only setUp().
#define SETUP(...)                                                                                 \
    do {                                                                                           \
        setUp(__VA_ARGS__);                                                                        \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

// A speech engine that always reports success and, instead of speaking, appends each kana text to
// the given list, so a case can check what would have been said.
class RecordingEngine : public SpeechEngine
{
public:
    explicit RecordingEngine(QStringList* said) : m_said(said) {}
    bool create() override { return true; }
    void play(const QString& kana, int) override { *m_said << kana; }
    void release() override {}

private:
    // Points at TstCallCenter::m_said, which outlives the engine because the CallCenter holding it
    // is reset first in cleanup().
    QStringList* m_said;
};

} // namespace

class TstCallCenter : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // The fixtures are held by pointer so init() builds them fresh and cleanup() tears them down
    // in a fixed order for every case.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterScope> m_scope;
    std::unique_ptr<TdmCmn> m_db;
    std::unique_ptr<CallCenter> m_center;
    std::vector<std::unique_ptr<PhoneSimulator>> m_phones;
    QStringList m_said;

    // A fresh database and configuration; phones on COM1.. with the given own numbers.
    void setUp(const QStringList& ownNumbers, const QString& extraIni = {})
    {
        // Phone i is on port i+1, so two numbers give PORT_NO_S "1,2".
        QStringList ports;
        for (int i = 0; i < ownNumbers.size(); ++i)
            ports << QString::number(i + 1);
        // extraIni is appended after the generated sections, letting a case add sections such as
        // [BASIC] or [RS232C].
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"%1\"\n[SPEAK]\nENABLED=1\n")
                            .arg(ports.join(QLatin1Char(','))) +
                        extraIni);
        m_env->loadAll();
        const QString dbPath = m_env->root() + QStringLiteral("/RIBBODB.FDB");
        // FreshDatabase::make returns an empty text on success and the error otherwise.
        const QString made = FreshDatabase::make(dbPath);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        m_db = std::make_unique<TdmCmn>(dbPath);
        QVERIFY(m_db->InitTables());
        m_prompter->clear(); // the upgrade's question on a new database
        for (int i = 0; i < ownNumbers.size(); ++i) {
            auto sim = std::make_unique<PhoneSimulator>(
                PhoneSimulator::Options{i + 1, ownNumbers[i], true});
            QString error;
            QVERIFY2(sim->start(&error), qPrintable(error));
            m_phones.push_back(std::move(sim));
        }
        m_said.clear();
        m_center = std::make_unique<CallCenter>(*m_db, std::make_unique<RecordingEngine>(&m_said));
        // Succeeds through RecordingEngine::create, which always returns true.
        QVERIFY(m_center->speaker().createSpeechEngine());
        // With no phones there is nothing to start. Those cases drive the centre directly through
        // OnDemoActivate, StartTelThread or TelReceiveProc.
        if (!ownNumbers.isEmpty()) {
            m_center->supervisor().InitMobileCom();
            // Waits up to 10 s per phone until it is Active and its TelNoTail is no longer
            // negative.
            for (int i = 0; i < ownNumbers.size(); ++i)
                QTRY_VERIFY_WITH_TIMEOUT(m_center->supervisor().phone(i)->Active &&
                                             m_center->supervisor().phone(i)->TelNoTail >= 0,
                                         10000);
        }
    }

    FbResult rows(const QString& sql) { return m_db->query(sql); }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_scope = std::make_unique<PrompterScope>(m_prompter.get());
    }
    void cleanup()
    {
        // The centre is built on the database and uses the phones, so it is destroyed before them.
        // The prompter scope ends before its prompter, and the environment goes last.
        m_center.reset();
        m_phones.clear();
        m_db.reset();
        m_scope.reset();
        m_prompter.reset();
        m_env.reset();
    }

    void ringFromANewNumber()
    {
        // Naming the own number before setUp lets the centre show and speak 営業部 for the called
        // phone.
        MobileNames::write(QStringLiteral("09012345678"), QStringLiteral("営業部"),
                           QStringLiteral("えいぎょう"));
        SETUP({QStringLiteral("09012345678")});
        QSignalSpy shown(m_center.get(), &CallCenter::callerShown);
        QSignalSpy called(m_center.get(), &CallCenter::calledPhoneShown);
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        m_phones[0]->ring(QStringLiteral("0312345678"), 1, 100);
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);

        const FbResult tels = rows(QStringLiteral("select * from TELS"));
        QCOMPARE(tels.rowCount(), 1);
        QCOMPARE(tels.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0312345678"));
        QCOMPARE(tels.text(0, QStringLiteral("CUST_TEL_NON")), QStringLiteral("0312345678"));
        // An unknown caller is stored under a placeholder name together with its reading.
        QCOMPARE(tels.text(0, QStringLiteral("CALLER")), QStringLiteral("発信者不明"));
        QCOMPARE(tels.text(0, QStringLiteral("READ_NAME")), QStringLiteral("はっしんしゃふめい"));
        const FbResult log = rows(QStringLiteral("select * from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_TYPE")), QStringLiteral("着信"));
        // PORT_NO holds the last four digits of the answering phone's own number, so 09012345678
        // gives 5678.
        QCOMPARE(log.toInt(0, QStringLiteral("PORT_NO")), 5678);
        QCOMPARE(log.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0312345678"));
        QVERIFY(log.dateTime(0, QStringLiteral("DT_FROM")).secsTo(QDateTime::currentDateTime()) <
                30);
        // callHandled's second argument is the LOG_NO of the row just written.
        QCOMPARE(handled.at(0).at(1).toInt(), log.toInt(0, QStringLiteral("LOG_NO")));

        QCOMPARE(called.count(), 1);
        QCOMPARE(called.at(0).at(0).toString(), QStringLiteral("09012345678"));
        QCOMPARE(called.at(0).at(1).toString(), QStringLiteral("営業部"));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("発信者不明"));
        // One string: the caller's reading, then から, then the called phone's reading and a closing
        // phrase.
        QCOMPARE(m_said,
                 QStringList{QStringLiteral("はっしんしゃふめいからえいぎょうえ、でんわです")});
    }

    // Reported as stored, or in the international form that finds the entry folded.
    void unknownEntryThatBecameACustomerIsUpdated_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::newRow("as stored") << QStringLiteral("0311112222");
        // +81 followed by 311112222 must find the entry stored as 0311112222.
        QTest::newRow("international form") << QStringLiteral("+81311112222");
    }
    void unknownEntryThatBecameACustomerIsUpdated()
    {
        QFETCH(QString, reported);
        SETUP({QStringLiteral("09012345678")});
        TTels t{QStringLiteral("0311112222"), QStringLiteral("0311112222"),
                QStringLiteral("発信者不明"), QStringLiteral("はっしんしゃふめい")};
        m_db->InsertTels(t);
        TCust c;
        c.CUST_TEL = QStringLiteral("03-1111-2222");
        c.CUST_TEL_NON = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("オブライエン商会");
        c.CUST_KANA = QStringLiteral("おぶらいえんしょうかい");
        // The customer is added after the placeholder entry, so the call must replace the
        // placeholder name rather than add a row.
        m_db->InsertCustData(c);
        QSignalSpy shown(m_center.get(), &CallCenter::callerShown);
        m_phones[0]->ring(reported, 1, 100);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 10000);
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("オブライエン商会"));
        const FbResult tels = rows(QStringLiteral("select * from TELS"));
        // Still one row: the entry was updated in place.
        QCOMPARE(tels.rowCount(), 1);
        QCOMPARE(tels.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0311112222"));
        QCOMPARE(tels.text(0, QStringLiteral("CALLER")), QStringLiteral("オブライエン商会"));
        QCOMPARE(tels.text(0, QStringLiteral("READ_NAME")),
                 QStringLiteral("おぶらいえんしょうかい"));
    }

    void twoPhonesRingingTogetherAreHandledInTurn()
    {
        SETUP({QStringLiteral("09011110001"), QStringLiteral("08022220002")});
        int depth = 0;
        int maxDepth = 0;
        QStringList order;
        // A refresh lets events run, as the window's does: a second call must not start inside.
        connect(m_center.get(), &CallCenter::refreshRequested, this, [&](const TUpTable&) {
            // depth counts refreshes running at once. qWait spins the event loop inside, which is
            // where a second call could otherwise start.
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            QTest::qWait(50);
            --depth;
        });
        connect(m_center.get(), &CallCenter::callerShown, this,
                [&](const QString& telNo, const QString&) { order << telNo; });
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        m_phones[0]->ring(QStringLiteral("0300000001"), 1, 10);
        m_phones[1]->ring(QStringLiteral("0300000002"), 1, 10);
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 2, 10000);
        // Depth never reached 2, so the second call waited until the first refresh had finished.
        QCOMPARE(maxDepth, 1);
        const FbResult log =
            rows(QStringLiteral("select TEL_NO, PORT_NO from LOG order by LOG_NO"));
        QCOMPARE(log.rowCount(), 2);
        // Rows in LOG_NO order match the order in which the callers were shown.
        QCOMPARE(QStringList({log.text(0, QStringLiteral("TEL_NO")),
                              log.text(1, QStringLiteral("TEL_NO"))}),
                 order);
        // The first row's PORT_NO tells which phone was handled first: 09011110001 gives 1 and
        // 08022220002 gives 2.
        QCOMPARE(log.toInt(0, QStringLiteral("PORT_NO")),
                 order.first() == QLatin1String("0300000001") ? 1 : 2);
    }

    void commandChannelCalls_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // The body ends with a NUL, and the digits are logged as sent.
        QTest::newRow("digits") << QByteArray("0312345678\0", 11) << "0312345678";
        // An empty number is logged as a single blank.
        QTest::newRow("empty number") << QByteArray("\0", 1) << " ";
    }
    void commandChannelCalls()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        SETUP({});
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        QSignalSpy called(m_center.get(), &CallCenter::calledPhoneShown);
        // Message id 1 is a call request, while id 2 is ignored.
        m_center->OnDemoActivate(1, body);
        m_center->OnDemoActivate(2, body); // not ours: ignored
        QTRY_COMPARE(handled.count(), 1);
        // After the first call is handled, 50 ms more confirm that the second message did not
        // start another.
        QTest::qWait(50);
        QCOMPARE(handled.count(), 1);
        // A channel call is shown against the demo phone "090xxxxxxx" named デモショップ and logged with
        // PORT_NO 1.
        QCOMPARE(called.at(0).at(0).toString(), QStringLiteral("090xxxxxxx"));
        QCOMPARE(called.at(0).at(1).toString(), QStringLiteral("デモショップ"));
        const FbResult log = rows(QStringLiteral("select TEL_NO, PORT_NO from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_NO")), logged);
        QCOMPARE(log.toInt(0, QStringLiteral("PORT_NO")), 1);
        QCOMPARE(m_said.size(), 1);
        QVERIFY(m_said.first().contains(QStringLiteral("でもしょっぷ")));
    }

    void callOnAPortNotFollowedIsOnlyListed()
    {
        SETUP({QStringLiteral("09012345678")},
              QStringLiteral("[RIBBOTA_DB]\nLAN=1\n[RS232C]\nTARGET_ALL=0\nTARGET_PORTS=1234\n"));
        QSignalSpy shown(m_center.get(), &CallCenter::callerShown);
        QSignalSpy refresh(m_center.get(), &CallCenter::refreshRequested);
        QSignalSpy blink(m_center.get(), &CallCenter::blinkRequested);
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        m_phones[0]->ring(QStringLiteral("0312345678"), 1, 10);
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        QCOMPARE(rows(QStringLiteral("select * from LOG")).rowCount(), 1);
        QCOMPARE(refresh.count(), 1);
        // The call is still logged and the list refreshed with TUpTable::of({0, 1}), but nothing
        // is shown, blinked or spoken.
        QCOMPARE(refresh.at(0).at(0).value<TUpTable>(), TUpTable::of({0, 1}));
        QCOMPARE(shown.count(), 0);
        QCOMPARE(blink.count(), 0);
        QVERIFY(m_said.isEmpty());
    }

    void callWaitsForARunningRefresh()
    {
        SETUP({});
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        // refreshBusy stands for a refresh running its own event loop, and refreshCancel is how a
        // call asks it to end.
        m_center->refreshBusy = true; // a refresh is letting events run
        m_center->StartTelThread(QStringLiteral("0312345678"), {}, {}, 1);
        QTest::qWait(100);
        // While refreshBusy is true, the call waits and has set refreshCancel rather than running
        // inside the refresh.
        QCOMPARE(handled.count(), 0);
        QVERIFY(m_center->refreshCancel);
        m_center->refreshBusy = false; // the refresh saw the request and ended
        QTRY_COMPARE(handled.count(), 1);
    }

    void residentModeBalloonOrWindow_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("balloons");
        QTest::addColumn<int>("opens");
        // JOUCHU=1 makes the program resident. A balloon appears only while the window is hidden
        // and SHOW_BALLOON is not 0, and JOUCHU_OPEN=1 opens the main window instead. Without
        // JOUCHU, neither happens.
        QTest::newRow("hidden: balloon") << "[BASIC]\nJOUCHU=1\n" << false << 1 << 0;
        QTest::newRow("visible: nothing") << "[BASIC]\nJOUCHU=1\n" << true << 0 << 0;
        QTest::newRow("balloon off") << "[BASIC]\nJOUCHU=1\nSHOW_BALLOON=0\n" << false << 0 << 0;
        QTest::newRow("open on call") << "[BASIC]\nJOUCHU=1\nJOUCHU_OPEN=1\n" << false << 0 << 1;
        QTest::newRow("not resident") << "" << false << 0 << 0;
    }
    void residentModeBalloonOrWindow()
    {
        QFETCH(QString, ini);
        QFETCH(bool, visible);
        QFETCH(int, balloons);
        QFETCH(int, opens);
        SETUP({}, ini);
        // isWindowVisible is a replaceable function, so each row decides visibility without a
        // window.
        m_center->isWindowVisible = [visible] { return visible; };
        QSignalSpy balloon(m_center.get(), &CallCenter::balloonRequested);
        QSignalSpy open(m_center.get(), &CallCenter::openMainWindow);
        m_center->TelReceiveProc(QStringLiteral("0312345678"), {}, 1, {});
        QCOMPARE(balloon.count(), balloons);
        QCOMPARE(open.count(), opens);
        if (balloons)
            QCOMPARE(balloon.at(0).at(0).toString(), QStringLiteral("0312345678 発信者不明"));
    }

    void failingConnectRecordsNothing()
    {
        SETUP({QStringLiteral("09012345678")});
        m_phones[0]->unplug();
        // After unplug, ComTelCall returns false and shows one error ending in the port, "(COM1)".
        // It records no LOG row and leaves the supervisor's MobileTimer running.
        QVERIFY(!m_center->ComTelCall(0, QStringLiteral("0312345678")));
        QCOMPARE(m_prompter->shown.size(), 1);
        QVERIFY(m_prompter->shown.first().text.endsWith(QStringLiteral("(COM1)")));
        QVERIFY(m_prompter->shown.first().text.startsWith(
            QStringLiteral("携帯電話への接続に失敗しました。")));
        QCOMPARE(rows(QStringLiteral("select * from LOG")).rowCount(), 0);
        QVERIFY(m_center->supervisor().MobileTimer()->isActive());
    }

    void dialRecordsAnOutgoingCall()
    {
        SETUP({QStringLiteral("09012345678")});
        QVERIFY(m_center->ComTelCall(0, QStringLiteral("0312345678")));
        // The phone receives ATD, the number and ';'.
        QTRY_VERIFY(m_phones[0]->commandsReceived().contains(QStringLiteral("ATD0312345678;")));
        const FbResult log = rows(QStringLiteral("select * from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_TYPE")), QStringLiteral("発信"));
        // An outgoing call is logged as 発信 with the same PORT_NO rule as an incoming one.
        QCOMPARE(log.toInt(0, QStringLiteral("PORT_NO")), 5678);
        // An empty number is refused.
        QVERIFY(!m_center->ComTelCall(0, QString()));
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("電話番号を入力してください。")});
    }

    void dialCommandInCapitals()
    {
        SETUP({QStringLiteral("09012345678")});
        QSignalSpy shown(m_center.get(), &CallCenter::callerShown);
        // The command and its parameter match regardless of case, and the dialled number is also
        // shown as the caller.
        m_center->OnDemoActivate(1, QByteArray("RIBBOTA:DIAL?TELNO=0312345678\0", 31));
        QTRY_VERIFY(m_phones[0]->commandsReceived().contains(QStringLiteral("ATD0312345678;")));
        QCOMPARE(shown.first().at(0).toString(), QStringLiteral("0312345678"));
        // Without a telno, the dial is refused with the prompt to enter a number.
        m_center->OnDemoActivate(1, QByteArray("ribbota:dial\0", 13));
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("電話番号を入力してください。")});
    }

    // A dial number from another program or the number field: separators are dropped, and
    // anything a phone does not dial refuses the dial; a line end never reaches the phone.
    void dialNumbersAreDialNumbers_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("dialled"); // empty: refused
        // Hyphens are dropped and the digits dialled.
        QTest::newRow("hyphens") << QByteArray("ribbota:dial?telno=03-1234-5678")
                                 << QStringLiteral("ATD0312345678;");
        // A CR or ';' in the number refuses the whole dial with a message, so no second AT command
        // can ride along.
        QTest::newRow("CR and a second command")
            << QByteArray("ribbota:dial?telno=0311\rAT+CCFC=0,3,\"09000000000\"") << QString();
        QTest::newRow("semicolon") << QByteArray("ribbota:dial?telno=0311;ATH") << QString();
    }
    void dialNumbersAreDialNumbers()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, dialled);
        SETUP({QStringLiteral("09012345678")});
        // A NUL is appended, as the channel's texts carry one.
        m_center->OnDemoActivate(1, command + '\0');
        if (!dialled.isEmpty()) {
            QTRY_VERIFY(m_phones[0]->commandsReceived().contains(dialled));
            return;
        }
        QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral(
                                          "発信できない文字が含まれています。\r\n電話番号は数字と "
                                          "* # + で入力してください。")});
        // 300 ms lets any command that was sent reach the simulator before the check.
        QTest::qWait(300);
        for (const QString& c : m_phones[0]->commandsReceived())
            QVERIFY2(!c.startsWith(QLatin1String("ATD")) && !c.contains(QLatin1String("CCFC")),
                     qPrintable(c));
        // A refused dial records no call.
        QCOMPARE(rows(QStringLiteral("select * from LOG")).rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TstCallCenter)
#include "tst_callcenter.moc"
