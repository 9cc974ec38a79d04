// Smartphones over Bluetooth hands-free: the oFono stand-in on the test's private bus, the real
// supervision and call centre, and a fresh database. A call the stand-in raises must end as the
// serial phones' calls do: one LOG row, the caller shown, the receiving phone's panels.
#include "OfonoStub.h"
#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "data/TdmCmn.h"
#include "devices/CallerId.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/OfonoModems.h"
#include "devices/OfonoPhone.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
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

const QString kAddress = QStringLiteral("00:11:22:33:44:55");
const QString kOwn = QStringLiteral("09012345678");

} // namespace

class TstOfonoPhone : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterScope> m_scope;
    std::unique_ptr<OfonoStub> m_stub;
    std::unique_ptr<TdmCmn> m_db;
    std::unique_ptr<CallCenter> m_center;
    QString m_path;

    MobileSupervisor& sup() { return m_center->supervisor(); }
    OfonoPhone* phone() { return sup().handsFree(0); }
    FbResult rows(const QString& sql) { return m_db->query(sql); }
    QString stub(const QString& line)
    {
        const QString answer = m_stub->command(line);
        if (m_stub->failed())
            qWarning("stand-in command failed: %s", qPrintable(line));
        return answer;
    }
    // The phone's device log as written so far.
    QString deviceLog()
    {
        QFile f(MobileSupervisor::phoneLogPath(QStringLiteral("BT101")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A fresh database; one hands-free phone (BT101) at kAddress whose phone tells its own
    // number (ownNumber, "-" for none; "sim": its SIM does). Without startStub, oFono is away.
    void setUp(const QString& ownNumber = kOwn, const QString& how = {}, bool startStub = true)
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nOFONO_S=\"101=%1\"\n").arg(kAddress));
        m_env->loadAll();
        detailedLogging = true;
        const QString dbPath = m_env->root() + QStringLiteral("/RIBBODB.FDB");
        const QString made = FreshDatabase::make(dbPath);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        m_db = std::make_unique<TdmCmn>(dbPath);
        QVERIFY(m_db->InitTables());
        m_prompter->clear();
        m_path = OfonoStub::path(kAddress);
        if (startStub) {
            QVERIFY(m_stub->start());
            stub(QStringLiteral("modem %1 Pixel %2 %3").arg(m_path, ownNumber, how));
            QVERIFY(!m_stub->failed());
        }
        MobileNames::write(kOwn, QStringLiteral("営業スマホ"), QStringLiteral("えいぎょう"));
        m_center = std::make_unique<CallCenter>(*m_db, std::make_unique<SilentSpeechEngine>());
        sup().InitMobileCom();
        QCOMPARE(sup().phoneCount(), 1);
        QVERIFY(phone());
    }

    // The LOG rows as "type number port", in order.
    QStringList logRows()
    {
        QStringList out;
        const FbResult log =
            rows(QStringLiteral("select TEL_TYPE, TEL_NO, PORT_NO from LOG order by LOG_NO"));
        for (int r = 0; r < log.rowCount(); ++r)
            out << log.text(r, QStringLiteral("TEL_TYPE")) + QLatin1Char(' ') +
                       log.text(r, QStringLiteral("TEL_NO")).trimmed() + QLatin1Char(' ') +
                       QString::number(log.toInt(r, QStringLiteral("PORT_NO")));
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_scope = std::make_unique<PrompterScope>(m_prompter.get());
        m_stub = std::make_unique<OfonoStub>();
    }
    void cleanup()
    {
        m_center.reset();
        m_stub.reset();
        m_db.reset();
        m_scope.reset();
        m_prompter.reset();
        m_env.reset();
    }

    // What an incoming call's LineIdentification becomes: the number, or the withheld texts.
    void incomingCallIsRecordedAndShown_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("number") << "incoming"
                                << "0312345678"
                                << "0312345678";
        QTest::newRow("international") << "incoming"
                                       << "+81312345678"
                                       << "+81312345678";
        QTest::newRow("withheld") << "incoming"
                                  << "withheld" << CallerId::kWithheld;
        QTest::newRow("unavailable") << "incoming"
                                     << "''" << CallerId::kUnavailable;
        QTest::newRow("waiting during a call") << "waiting"
                                               << "0312345678"
                                               << "0312345678";
    }
    void incomingCallIsRecordedAndShown()
    {
        QFETCH(QString, state);
        QFETCH(QString, line);
        QFETCH(QString, recorded);
        SETUP();
        QVERIFY(phone()->Active);
        QCOMPARE(phone()->SelfTelNo, kOwn);
        QCOMPARE(phone()->TelNoTail, 5678);
        QSignalSpy shown(m_center.get(), &CallCenter::callerShown);
        QSignalSpy called(m_center.get(), &CallCenter::calledPhoneShown);
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        stub(QStringLiteral("call %1 voicecall01 %2 %3").arg(m_path, state, line));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        QCOMPARE(logRows(),
                 QStringList{QStringLiteral("着信 ") + recorded + QStringLiteral(" 5678")});
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), recorded);
        QCOMPARE(called.count(), 1);
        QCOMPARE(called.at(0).at(0).toString(), kOwn);
        QCOMPARE(called.at(0).at(1).toString(), QStringLiteral("営業スマホ"));
        // Journal written and done: nothing waits for a replay.
        QVERIFY(m_center->journal().isEmpty());
    }

    // One call is one row however often the service repeats it; a path used again after the
    // call ended is a new call; the phone's own dialling is no incoming call.
    void eachCallIsReportedOnce()
    {
        SETUP();
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        for (int i = 0; i < 3; ++i)
            stub(QStringLiteral("call %1 voicecall01 incoming 0311110001").arg(m_path));
        stub(QStringLiteral("call %1 voicecall02 dialing 0322220002").arg(m_path));
        stub(QStringLiteral("call %1 voicecall03 alerting 0322220003").arg(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        stub(QStringLiteral("end %1 voicecall01").arg(m_path));
        stub(QStringLiteral("call %1 voicecall01 incoming 0311110001").arg(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 2, 10000);
        QTest::qWait(300);
        QCOMPARE(logRows(), (QStringList{QStringLiteral("着信 0311110001 5678"),
                                         QStringLiteral("着信 0311110001 5678")}));
    }

    // Properties the service sends in another form: logged, no call; the next good call is
    // recorded as usual.
    void malformedCallsAreLoggedAndIgnored_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no number") << "{'State': 'incoming'}"
                                   << "LineIdentification is not a text";
        QTest::newRow("number of another type")
            << "{'State': 'incoming', 'LineIdentification': dbus.Int32(312345678)}"
            << "LineIdentification is not a text";
        QTest::newRow("number list")
            << "{'State': 'incoming', 'LineIdentification': dbus.Array(['03'], signature='s')}"
            << "LineIdentification is not a text";
        QTest::newRow("no state") << "{'LineIdentification': '0312345678'}"
                                  << "State is not a text";
        QTest::newRow("state of another type")
            << "{'State': dbus.Boolean(True), 'LineIdentification': '0312345678'}"
            << "State is not a text";
        QTest::newRow("text that is no number")
            << "{'State': 'incoming', 'LineIdentification': '03\\r\\nATH;'}"
            << "LineIdentification is no number";
        QTest::newRow("number too long") << "{'State': 'incoming', 'LineIdentification': '0' * 40}"
                                         << "LineIdentification is no number";
    }
    void malformedCallsAreLoggedAndIgnored()
    {
        QFETCH(QString, properties);
        QFETCH(QString, logged);
        SETUP();
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        stub(QStringLiteral("rawcall %1 voicecall01 %2").arg(m_path, properties));
        stub(QStringLiteral("call %1 voicecall02 incoming 0311110002").arg(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        QTest::qWait(200);
        QCOMPARE(logRows(), QStringList{QStringLiteral("着信 0311110002 5678")});
        QTRY_VERIFY_WITH_TIMEOUT(deviceLog().contains(logged), 5000);
    }

    // A service gone wild: many calls, each repeated; every call once, in order, none lost.
    void floodOfCallAddedSignals()
    {
        SETUP();
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        const int calls = 40;
        stub(QStringLiteral("flood %1 %2 3").arg(m_path).arg(calls));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), calls, 60000);
        QTest::qWait(300);
        const QStringList log = logRows();
        QCOMPARE(log.size(), calls);
        for (int i = 0; i < calls; ++i)
            QCOMPARE(log.at(i),
                     QStringLiteral("着信 03990%1 5678").arg(i, 5, 10, QLatin1Char('0')));
    }

    // Dialling goes through the service's Dial and is recorded as an outgoing call; a refused
    // dial says so, naming the phone, and records nothing.
    void dialGoesThroughTheService()
    {
        SETUP();
        // A call that rings just as the user dials is not lost: the link stays as it is.
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        stub(QStringLiteral("call %1 voicecall01 incoming 0311112222").arg(m_path));
        QVERIFY(m_center->ComTelCall(0, QStringLiteral("03-1234-5678")));
        QCOMPARE(stub(QStringLiteral("dialled %1").arg(m_path)), QStringLiteral("0312345678"));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        // The phone's own call appearing on the modem is not an incoming one.
        QTest::qWait(300);
        QStringList rows = logRows();
        rows.sort();
        QCOMPARE(rows, (QStringList{QStringLiteral("発信 0312345678 5678"),
                                    QStringLiteral("着信 0311112222 5678")}));

        stub(QStringLiteral("dialfails %1 1").arg(m_path));
        m_prompter->clear();
        QVERIFY(!m_center->ComTelCall(0, QStringLiteral("0398765432")));
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY2(m_prompter->texts().first().endsWith(QStringLiteral("(BT101)")),
                 qPrintable(m_prompter->texts().first()));
        QCOMPARE(logRows().size(), 2);
    }

    // Out of range and back, by the modem's removal and re-addition or by its Online property:
    // the state follows at once and calls are reported again without a restart.
    void phoneOutOfRangeAndBack_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("back");
        QTest::newRow("modem removed and added") << "remove %1"
                                                 << "readd %1";
        QTest::newRow("modem offline and online") << "online %1 0"
                                                  << "online %1 1";
    }
    void phoneOutOfRangeAndBack()
    {
        QFETCH(QString, away);
        QFETCH(QString, back);
        SETUP();
        QSignalSpy state(&sup(), &MobileSupervisor::phoneStateChanged);
        stub(away.arg(m_path));
        QTRY_VERIFY_WITH_TIMEOUT(!phone()->Active, 5000);
        QVERIFY(state.count() >= 1);
        stub(back.arg(m_path));
        QTRY_VERIFY_WITH_TIMEOUT(phone()->Active, 5000);
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        stub(QStringLiteral("call %1 voicecall05 incoming 0311110005").arg(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
        QCOMPARE(logRows(), QStringList{QStringLiteral("着信 0311110005 5678")});
    }

    // The modem goes away and comes back while a check is asking for it: the check ends with
    // the phone active and following the modem, so the next call is recorded.
    void modemRemovedAndAddedDuringACheck()
    {
        SETUP();
        // Both signals wait on the connection until the check lets events run.
        stub(QStringLiteral("remove %1").arg(m_path));
        stub(QStringLiteral("readd %1").arg(m_path));
        sup().MobileTimerTimer();
        QTRY_VERIFY_WITH_TIMEOUT(phone()->Active, 5000);
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        stub(QStringLiteral("call %1 voicecall07 incoming 0311110007").arg(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);

        // Removed for good during a check: inactive afterwards, and the next check finds it back.
        stub(QStringLiteral("remove %1").arg(m_path));
        sup().MobileTimerTimer();
        QVERIFY(!phone()->Active);
        stub(QStringLiteral("readd %1").arg(m_path));
        QTRY_VERIFY_WITH_TIMEOUT(phone()->Active, 5000);
    }

    // The own number: what the phone tells over hands-free, what its SIM holds, or what the
    // user gave; without any the phone stays inactive with an empty number.
    void ownNumberComesFromThePhoneOrTheUser_data()
    {
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hands-free") << kOwn << ""
                                    << "" << kOwn;
        QTest::newRow("SIM") << kOwn << "sim"
                             << "" << kOwn;
        QTest::newRow("told beats stored") << kOwn << ""
                                           << "08011112222" << kOwn;
        QTest::newRow("given by the user") << "-"
                                           << "" << kOwn << kOwn;
        QTest::newRow("none") << "-"
                              << ""
                              << ""
                              << "";
    }
    void ownNumberComesFromThePhoneOrTheUser()
    {
        QFETCH(QString, told);
        QFETCH(QString, how);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        if (!stored.isEmpty())
            OfonoPhone::storeOwnNumber(kAddress, stored);
        SETUP(told, how);
        QCOMPARE(phone()->SelfTelNo, expected);
        QCOMPARE(phone()->Active, !expected.isEmpty());
        QCOMPARE(phone()->DispName, expected.isEmpty() ? QString() : QStringLiteral("営業スマホ"));
        QCOMPARE(phone()->portName(), QStringLiteral("BT101"));
    }

    // oFono not running at start, or the bus not letting this user talk to it: the start-up
    // says the phone could not be reached; once the service is there, a check picks the phone
    // up without a restart.
    void phoneUnreachableAtStartIsPickedUpLater_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("oFono not running") << false;
        QTest::newRow("refused by the bus") << true;
    }
    void phoneUnreachableAtStartIsPickedUpLater()
    {
        QFETCH(bool, running);
        if (running) {
            QVERIFY(m_stub->start());
            stub(QStringLiteral("deny 1"));
        }
        SETUP(kOwn, QString(), false);
        QCOMPARE(m_prompter->texts().size(), 1);
        QVERIFY(m_prompter->texts().first().startsWith(
            QStringLiteral("携帯電話への接続に失敗しました。")));
        QVERIFY(!phone()->Active);
        if (running) {
            QVERIFY(TestEnv::currentLogs().contains(QStringLiteral("ribbota3-ofono.conf")));
            stub(QStringLiteral("deny 0"));
        } else {
            QVERIFY(m_stub->start());
        }
        stub(QStringLiteral("modem %1 Pixel %2").arg(m_path, kOwn));
        sup().MobileTimerTimer();
        QVERIFY(phone()->Active);
        QSignalSpy handled(m_center.get(), &CallCenter::callHandled);
        stub(QStringLiteral("call %1 voicecall01 incoming 0311110009").arg(m_path));
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 10000);
    }

    // The configuration is read strictly: unreadable entries are left out, numbers are kept
    // apart from the serial phones'.
    void handsFreeListIsReadStrictly()
    {
        m_env->writeIni(QStringLiteral(
            "[MOBILE]\nPORT_NO_S=\"101,3\"\nOFONO_S=\"102=00:11:22:33:44:55, x=AA:BB:CC:DD:EE:FF,"
            "103=not an id,104=/ril_0,105=00:11:22:33:44:55,106=;rm -rf\"\n"));
        m_env->loadAll();
        const QList<MobileSupervisor::HandsFreeEntry> list = MobileSupervisor::readHandsFreeList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).portNo, 102);
        QCOMPARE(list.at(0).id, kAddress);
        QCOMPARE(list.at(1).portNo, 104);
        QCOMPARE(list.at(1).id, QStringLiteral("/ril_0"));
        QCOMPARE(MobileSupervisor::nextHandsFreePort(), 103);
        MobileSupervisor::removePhones({102, 3});
        QCOMPARE(MobileSupervisor::readPortList(), QStringList{QStringLiteral("101")});
        QCOMPARE(MobileSupervisor::readHandsFreeList().size(), 1);
    }

    void modemIdsFromPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        QTest::newRow("hands-free") << "/hfp/org/bluez/hci0/dev_00_1a_22_33_44_55"
                                    << "00:1A:22:33:44:55";
        QTest::newRow("other adapter") << "/hfp/org/bluez/hci1/dev_00_1A_22_33_44_55"
                                       << "00:1A:22:33:44:55";
        QTest::newRow("other modem") << "/ril_0"
                                     << "/ril_0";
        QTest::newRow("address cut short") << "/hfp/dev_00_11_22"
                                           << "/hfp/dev_00_11_22";
    }
    void modemIdsFromPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, id);
        QCOMPARE(OfonoModems::idOf(path), id);
        QVERIFY(OfonoModems::isValidId(id));
    }
};

QTEST_GUILESS_MAIN(TstOfonoPhone)
#include "tst_ofonophone.moc"
