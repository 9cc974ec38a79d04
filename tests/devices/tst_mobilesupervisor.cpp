/*
 * Drives MobileSupervisor against PhoneSimulator instances on pseudo-ports. The supervisor sets up
 * the phones listed under PORT_NO_S, asks each one for its own number and checks them again in
 * MobileTimerTimer. TelPortProbe and MobileNames are tested on the side. init gives each test a
 * PromptedEnv, so messages go to a ScriptedPrompter with queued answers and a list of what was
 * shown. Results are read back from the ini file, the registry, the operation log and Qt signals.
 * QTimer::singleShot schedules mute, unmute and set-up steps to run while a check waits inside
 * MobileTimerTimer.
 */
#include "DevicesTestSupport.h"
#include "PhoneSimulator.h"
#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "devices/DeviceWait.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TCommX.h"
#include "devices/TTellAccess.h"
#include "devices/TelPortProbe.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The prompt expected when a listed port cannot be connected. CR LF separates its two sentences.
const QString kConnectFailed = QStringLiteral(
    "携帯電話への接続に失敗しました。\r\n通信設定、携帯電話との接続状態を確認してください。");

// The whole operation log, or an empty string when it cannot be opened, in which case the contains
// checks fail.
QString opLog()
{
    QFile f(OpLog::currentLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstMobileSupervisor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // m_env and m_prompter point into m_case and are valid only until cleanup resets it.
        m_case = std::make_unique<PromptedEnv>();
        m_env = &m_case->env;
        m_prompter = &m_case->prompter;
    }
    void cleanup() { m_case.reset(); }

    void portListIsReadAndWrittenQuoted()
    {
        // The list is stored quoted and split on commas with spaces trimmed. Entries that are not
        // numbers, such as x, are kept as text.
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"3, 12,x\"\n"));
        QCOMPARE(MobileSupervisor::readPortList(), QStringList({"3", "12", "x"}));
        MobileSupervisor::writePortList({"3", "7"});
        QFile ini(AppPaths::iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ini.readAll()).contains(QStringLiteral("PORT_NO_S=\"3,7\"")));
        QCOMPARE(MobileSupervisor::readPortList(), QStringList({"3", "7"}));
        // portNumberOf gives -1 both for text and for an empty entry.
        QCOMPARE(MobileSupervisor::portNumberOf(QStringLiteral("x")), -1);
        QCOMPARE(MobileSupervisor::portNumberOf(QStringLiteral("")), -1);
        QCOMPARE(MobileSupervisor::portNumberOf(QStringLiteral("12")), 12);
        // Each of '.', '.' and '/' becomes '_', so an entry such as ../x still makes a plain file
        // name in the log folder.
        QCOMPARE(QFileInfo(MobileSupervisor::phoneLogPath(QStringLiteral("../x"))).fileName(),
                 QStringLiteral("mobile___x.txt"));
    }

    void noPortsAsksTheStartUpQuestion_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::newRow("yes") << PromptAnswer::Yes;
        QTest::newRow("no") << PromptAnswer::No;
    }
    void noPortsAsksTheStartUpQuestion()
    {
        QFETCH(PromptAnswer, answer);
        // No PORT_NO_S is written, so startUpPhones asks its set-up question, and it returns true
        // only when the answer is Yes.
        m_env->loadAll();
        m_prompter->answers << answer;
        MobileSupervisor sup;
        QCOMPARE(sup.startUpPhones(), answer == PromptAnswer::Yes);
        QCOMPARE(sup.phoneCount(), 0);
        QCOMPARE(m_prompter->shown.size(), 1);
        QCOMPARE(
            m_prompter->shown[0].text,
            QStringLiteral("ポートが設定されていません。電話着信できませんので通信ポートの設定を"
                           "行ってください。\r\nただしデモ版では設定不要です。今すぐ設定を行い"
                           "ますか？"));
        QCOMPARE(m_prompter->shown[0].icon, PromptIcon::Error);
        QCOMPARE(m_prompter->shown[0].buttons, PromptButtons::YesNo);
    }

    void startUpOpensEveryPhone()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5,6\"\n"));
        m_env->loadAll();
        auto first = startPhone(5, QStringLiteral("09011112222"));
        auto second = startPhone(6, QStringLiteral("08033334444"));
        // Names: the first phone's in the user's hive, the second's only in the machine's.
        MobileNames::write(QStringLiteral("09011112222"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        // Names for the second number exist only in the machine hive, to show that the lookup
        // falls back there.
        Registry machine(RegistryHive::LocalMachine);
        const QString key = MobileNames::keyOf(QStringLiteral("08033334444"));
        machine.writeValue(key, QStringLiteral("ID"), QStringLiteral("08033334444"));
        machine.writeValue(key, QStringLiteral("NAME"), QStringLiteral("支店"));
        machine.writeValue(key, QStringLiteral("READ"), QStringLiteral("してん"));

        MobileSupervisor sup;
        QStringList asked;
        // askPhoneName is called for a number with no stored names. Here both numbers have names,
        // so it must stay unused.
        sup.askPhoneName = [&](const QString& telNo) { asked << telNo; };
        QSignalSpy changed(&sup, &MobileSupervisor::phonesChanged);
        // With every phone answering, startUpPhones returns false and shows no prompt.
        QVERIFY(!sup.startUpPhones());
        QVERIFY(m_prompter->shown.isEmpty());
        QVERIFY(asked.isEmpty());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(sup.phoneCount(), 2);
        const TTellAccess* a = sup.phone(0);
        const TTellAccess* b = sup.phone(1);
        QCOMPARE(a->PortNo, 5);
        QCOMPARE(a->SelfTelNo, QStringLiteral("09011112222"));
        // TelNoTail is the last four digits of the own number as an integer: 09011112222 gives
        // 2222.
        QCOMPARE(a->TelNoTail, 2222);
        QVERIFY(a->Active);
        QCOMPARE(a->DispName, QStringLiteral("本店"));
        QCOMPARE(a->ReadName, QStringLiteral("ほんてん"));
        QCOMPARE(b->TelNoTail, 4444);
        QCOMPARE(b->DispName, QStringLiteral("支店"));
        QCOMPARE(b->ReadName, QStringLiteral("してん"));
        QVERIFY(QFile::exists(MobileSupervisor::phoneLogPath(QStringLiteral("5"))));
        const QString log = opLog();
        QVERIFY(log.contains(QStringLiteral("TfrmMain.InitMobileCom")));
        // Phones are counted from 0, so i=1 is the second phone, on COM6.
        QVERIFY(log.contains(QStringLiteral("SetMobileActive i=1 TelNo=08033334444")));
        // Presentation is switched on by the first check, not here.
        QVERIFY(!first->commandsReceived().contains(QStringLiteral("AT+CLIP=1")));

        // A number without stored names opens the phone name window.
        Registry(RegistryHive::CurrentUser).deleteKey(MobileNames::keyOf("09011112222"));
        // With the names removed from both hives, setting the phones up again calls askPhoneName
        // for that number and leaves the display name empty.
        Registry(RegistryHive::LocalMachine).deleteKey(MobileNames::keyOf("09011112222"));
        sup.InitMobileCom();
        QCOMPARE(asked, QStringList{"09011112222"});
        QVERIFY(sup.phone(0)->DispName.isEmpty());
    }

    void ownNumberOtherThanAnInteger_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("self");
        QTest::addColumn<int>("tail");
        QTest::addColumn<bool>("active");
        // Only an own number made of digits alone is taken. A leading plus or trailing letters
        // leave SelfTelNo empty, TelNoTail at -1 and the phone inactive.
        QTest::newRow("national") << "0312345678"
                                  << "0312345678" << 5678 << true;
        QTest::newRow("international") << "+819012345678"
                                       << "" << -1 << false;
        QTest::newRow("letters at the end") << "09012ABCD"
                                            << "" << -1 << false;
    }
    void ownNumberOtherThanAnInteger()
    {
        QFETCH(QString, own);
        QFETCH(QString, self);
        QFETCH(int, tail);
        QFETCH(bool, active);
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\n"));
        m_env->loadAll();
        auto sim = startPhone(5, own);
        MobileSupervisor sup;
        sup.InitMobileCom();
        QCOMPARE(sup.phone(0)->SelfTelNo, self);
        QCOMPARE(sup.phone(0)->TelNoTail, tail);
        QCOMPARE(sup.phone(0)->Active, active);
    }

    void entryThatIsNotANumberIsNeverChecked()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"abc,5\"\n"));
        m_env->loadAll();
        auto sim = startPhone(5, QStringLiteral("09011112222"));
        MobileSupervisor sup;
        QVERIFY(!sup.startUpPhones());
        // The entry abc still holds a place in the table, with port -1, and its failure is shown
        // once with the connect message and logged with the open error.
        QCOMPARE(sup.phoneCount(), 2);
        QCOMPARE(sup.phone(0)->PortNo, -1);
        QCOMPARE(m_prompter->texts(), QStringList{kConnectFailed});
        QCOMPARE(m_prompter->shown[0].icon, PromptIcon::Error);
        QVERIFY(opLog().contains(
            QStringLiteral("Connectエラー COMabc E.Message=ポートをオープンできませんでした")));

        sim->clearReceived();
        // The check reaches only the real phone. It sends AT+CLIP=1 and logs that phone's number
        // once. With no CHECK_INTERVAL set, the timer is restarted at 10000 ms.
        sup.MobileTimerTimer();
        QTRY_VERIFY(sim->commandsReceived().contains(QStringLiteral("AT+CLIP=1")));
        const QString log = opLog();
        // Neither the abc entry nor the answering phone is logged as having failed the check.
        QCOMPARE(log.count(QStringLiteral("not ActiveCheck")), 0);
        QCOMPARE(log.count(QStringLiteral("FTelNo=09011112222")), 1);
        QVERIFY(sup.MobileTimer()->isActive());
        QCOMPARE(sup.MobileTimer()->interval(), 10000);
        QCOMPARE(m_prompter->shown.size(), 1); // checks never show anything
    }

    void checkWithThePortWindowOpenChecksNothing()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\nCHECK_INTERVAL=7\n"));
        m_env->loadAll();
        auto sim = startPhone(5, QStringLiteral("09011112222"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        sim->clearReceived();
        // With the port window open, the check sends nothing and only restarts the timer at
        // CHECK_INTERVAL times 1000, so 7 gives 7000 ms.
        sup.setPortWindowVisible(true);
        sup.MobileTimerTimer();
        QTest::qWait(300);
        QVERIFY(sim->commandsReceived().isEmpty());
        QVERIFY(sup.MobileTimer()->isActive());
        QCOMPARE(sup.MobileTimer()->interval(), 7000);
        QVERIFY(opLog().contains(QStringLiteral("MobileTimerTimer end")));
    }

    void checkReconnectsAnUnpluggedPhone()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\n"));
        m_env->loadAll();
        auto sim = startPhone(5, QStringLiteral("09011115678"));
        MobileNames::write(QStringLiteral("09011115678"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        sup.MobileTimerTimer();
        QTRY_COMPARE(sup.phone(0)->incomingStage(), 2);

        // Once the simulator unplugs, the port sees the hang-up. The next check marks the phone
        // inactive, closes it, fails to reopen it and logs both steps.
        sim->unplug();
        QTRY_VERIFY(sup.phone(0)->comm().hungUp());
        sup.MobileTimerTimer();
        QVERIFY(!sup.phone(0)->Active);
        QVERIFY(!sup.phone(0)->comm().isOpen());
        QVERIFY(opLog().contains(QStringLiteral("not ActiveCheck")));
        QVERIFY(opLog().contains(
            QStringLiteral("Connectエラー COM5 E.Message=ポートをオープンできませんでした")));

        // After the replug, a single check opens the phone again and makes it active.
        QVERIFY(sim->replug());
        sup.MobileTimerTimer();
        QVERIFY(sup.phone(0)->Active);
        QVERIFY(sup.phone(0)->comm().isOpen());
        // Stage 2 is reached again, and from there a ring becomes an incoming call.
        QTRY_COMPARE(sup.phone(0)->incomingStage(), 2);

        // The phone answers again: a ring becomes an incoming call.
        QSignalSpy called(&sup, &MobileSupervisor::calledPhone);
        QSignalSpy incoming(&sup, &MobileSupervisor::incomingCall);
        sim->ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(incoming.count(), 1);
        // incomingCall carries the caller's number, an empty second field, the own number's tail
        // 5678 and the spoken name. calledPhone carries the own number and the display name.
        QCOMPARE(incoming[0].mid(0, 4), QVariantList({"0312345678", "", 5678, "ほんてん"}));
        // The time the phone reported it.
        QVERIFY(qAbs(incoming[0][4].toDateTime().secsTo(QDateTime::currentDateTime())) <= 10);
        QCOMPARE(called[0], QVariantList({"09011115678", "本店"}));
    }

    // A phone that misses a check whose port is still open is closed and opened again in the
    // same check, asked again and set to report callers: it is not left closed for an interval.
    void phoneThatMissesACheckIsReopenedAtOnce()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\nCHECK_INTERVAL=60\n"));
        m_env->loadAll();
        auto sim = startPhone(5, QStringLiteral("09011115678"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        sup.MobileTimerTimer();
        QTRY_COMPARE(sup.phone(0)->incomingStage(), 2);

        // The phone misses the first question of the check and is back for the second.
        sim->setMute(true);
        sim->clearReceived();
        // Unmuting after 800 ms makes the phone miss the check's first AT+CNUM and answer the
        // second one, which is sent after the port was reopened. AT+CLIP=1 then follows.
        QTimer::singleShot(800, &sup, [&] { sim->setMute(false); });
        sup.MobileTimerTimer();
        TTellAccess* p = sup.phone(0);
        QVERIFY(p->comm().isOpen());
        QVERIFY(p->Active);
        QTRY_COMPARE(p->incomingStage(), 2);
        QCOMPARE(sim->commandsReceived(), QStringList({"AT+CNUM", "AT+CNUM", "AT+CLIP=1"}));
        QVERIFY(opLog().contains(QStringLiteral("not ActiveCheck")));
        // The reopen closes the port first, so no already-open error is logged.
        QVERIFY(!opLog().contains(QStringLiteral("すでにオープンされています")));

        QSignalSpy incoming(&sup, &MobileSupervisor::incomingCall);
        sim->ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(incoming.count(), 1);
        QCOMPARE(incoming[0][0].toString(), QStringLiteral("0312345678"));
    }

    // A call placed from a phone while a check waits for its own number: the dial opened the
    // port anew and the phone is busy with the call; the check leaves it open as it is.
    void callPlacedDuringACheckLeavesThePhoneWorking()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\nCHECK_INTERVAL=60\n"));
        m_env->loadAll();
        auto sim = startPhone(5, QStringLiteral("09011115678"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        sup.MobileTimerTimer();
        QTRY_COMPARE(sup.phone(0)->incomingStage(), 2);

        TTellAccess* p = sup.phone(0);
        sim->setMute(true); // the check's question stays unanswered
        sim->clearReceived();
        // The outgoing call, as the call button places it, during the check's wait.
        QTimer::singleShot(300, &sup, [&] {
            // Stops the timer, reconnects and dials as the call button does, then restarts the
            // timer at 500 ms while the check is still waiting for its answer.
            sup.MobileTimer()->stop();
            p->DisConnect();
            DeviceWait::pause();
            sim->setMute(false);
            p->Connect(5);
            DeviceWait::pause();
            p->SendCall(QStringLiteral("0311112222"));
            sup.MobileTimer()->start(500);
        });
        sup.MobileTimerTimer();
        QVERIFY(p->comm().isOpen());
        // Only the check's AT+CNUM and the dial reach the phone. There is no second AT+CNUM and no
        // AT+CLIP=1, because the check leaves the phone to the call.
        QCOMPARE(sim->commandsReceived(), QStringList({"AT+CNUM", "ATD0311112222;"}));
        QVERIFY(opLog().contains(QStringLiteral("a call was placed from COM5 during the check")));
        QVERIFY(sup.MobileTimer()->isActive());
        // The check restarts the timer at CHECK_INTERVAL, 60 s, which replaces the 500 ms set
        // inside the callback.
        QCOMPARE(sup.MobileTimer()->interval(), 60000);

        // The call ends, then somebody calls in: recorded.
        QSignalSpy incoming(&sup, &MobileSupervisor::incomingCall);
        sim->say(QStringLiteral("NO CARRIER"));
        sim->ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(incoming.count(), 1);
        QCOMPARE(incoming[0][0].toString(), QStringLiteral("0312345678"));
        // Waits a little longer to confirm that the ring is reported only once.
        QTest::qWait(200);
        QCOMPARE(incoming.count(), 1);
    }

    // A phone whose own number first answers at a later check (it was off at start-up) gets
    // the names stored for that number; without stored names the phone name window is asked
    // for once, after the check.
    void phoneReachedAfterStartUpGetsItsNames_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("names stored") << true;
        QTest::newRow("no names yet") << false;
    }
    void phoneReachedAfterStartUpGetsItsNames()
    {
        QFETCH(bool, stored);
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\n"));
        m_env->loadAll();
        const QString own = QStringLiteral("09011115678");
        if (stored)
            MobileNames::write(own, QStringLiteral("本店"), QStringLiteral("ほんてん"));
        auto sim = startPhone(5, own);
        // Muted during set-up, the phone gives no own number, so SelfTelNo stays empty and
        // askPhoneName has no number to ask about.
        sim->setMute(true);
        MobileSupervisor sup;
        QStringList askedAtStart;
        sup.askPhoneName = [&](const QString& telNo) { askedAtStart << telNo; };
        sup.InitMobileCom();
        QVERIFY(sup.phone(0)->SelfTelNo.isEmpty());

        sim->setMute(false);
        QSignalSpy changed(&sup, &MobileSupervisor::phonesChanged);
        QStringList wanted;
        bool afterTheCheck = true;
        // A check emits phoneNameWanted, not askPhoneName. afterTheCheck stays true only if the
        // timer was already restarted each time the signal came, that is, after the check had
        // finished.
        connect(&sup, &MobileSupervisor::phoneNameWanted, this, [&](const QString& telNo) {
            wanted << telNo;
            afterTheCheck = afterTheCheck && sup.MobileTimer()->isActive();
        });
        sup.MobileTimerTimer();
        const TTellAccess* p = sup.phone(0);
        QCOMPARE(p->SelfTelNo, own);
        QCOMPARE(p->TelNoTail, 5678);
        QCOMPARE(p->DispName, stored ? QStringLiteral("本店") : QString());
        QCOMPARE(p->ReadName, stored ? QStringLiteral("ほんてん") : QString());
        QCOMPARE(changed.count(), 1); // the call-from menu shows the name
        QCOMPARE(wanted, stored ? QStringList{} : QStringList{own});
        QVERIFY(afterTheCheck);
        QVERIFY(askedAtStart.isEmpty());

        // The names stored by the window reach the phone; the next check asks nothing again.
        if (!stored) {
            MobileNames::write(own, QStringLiteral("支店"), QStringLiteral("してん"));
            // reloadNames copies the newly stored names into the phone with that number and emits
            // phonesChanged once more.
            sup.reloadNames(own);
            QCOMPARE(p->DispName, QStringLiteral("支店"));
            QCOMPARE(p->ReadName, QStringLiteral("してん"));
            QCOMPARE(changed.count(), 2);
        }
        sup.MobileTimerTimer();
        // The second check emits no further phoneNameWanted, whether or not names were stored.
        QCOMPARE(wanted.size(), stored ? 0 : 1);

        // The calls of the phone carry its spoken name.
        QSignalSpy incoming(&sup, &MobileSupervisor::incomingCall);
        sim->ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(incoming.count(), 1);
        // Field 3 of incomingCall is the spoken name of the phone that was called.
        QCOMPARE(incoming[0][3].toString(),
                 stored ? QStringLiteral("ほんてん") : QStringLiteral("してん"));
    }

    void checkEndsWhenThePhonesAreSetUpAgain()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5,6\"\n"));
        m_env->loadAll();
        auto first = startPhone(5, QStringLiteral("09011112222"));
        auto second = startPhone(6, QStringLiteral("08033334444"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        first->setMute(true);
        second->clearReceived();
        // While the check waits for the silent first phone, the port list window sets the
        // phones up again (and starts the timer, which must not begin a second check).
        QTimer::singleShot(300, &sup, [&] {
            // Setting the phones up again during the check's wait replaces the table. The running
            // check notices this, logs it and stops, and start(0) must not begin a second check
            // nested inside it.
            sup.InitMobileCom();
            sup.MobileTimer()->start(0);
        });
        sup.MobileTimerTimer();
        QVERIFY(opLog().contains(QStringLiteral("the phones were set up again, check ended")));
        // The new table is intact and the second phone was not asked by the old check.
        QCOMPARE(sup.phoneCount(), 2);
        QCOMPARE(sup.phone(1)->SelfTelNo, QStringLiteral("08033334444"));
        // The second phone got no AT+CLIP=1 from the abandoned check.
        QVERIFY(!second->commandsReceived().contains(QStringLiteral("AT+CLIP=1")));
        QVERIFY(sup.MobileTimer()->isActive());
    }

    void phoneNamesUserHiveFirst()
    {
        const QString key = MobileNames::keyOf(QStringLiteral("0901"));
        Registry user(RegistryHive::CurrentUser);
        Registry machine(RegistryHive::LocalMachine);
        machine.writeValue(key, QStringLiteral("ID"), QStringLiteral("0901"));
        machine.writeValue(key, QStringLiteral("NAME"), QStringLiteral("machine"));
        // A user entry without ID does not count.
        user.writeValue(key, QStringLiteral("NAME"), QStringLiteral("user"));
        QCOMPARE(MobileNames::read(QStringLiteral("0901")).name, QStringLiteral("machine"));
        // Once the user entry has its ID, it takes precedence over the machine hive.
        user.writeValue(key, QStringLiteral("ID"), QStringLiteral("0901"));
        QCOMPARE(MobileNames::read(QStringLiteral("0901")).name, QStringLiteral("user"));
        // write stores ID, NAME and READ in both hives.
        MobileNames::write(QStringLiteral("0902"), QStringLiteral("名"), QStringLiteral("よみ"));
        for (Registry* r : {&user, &machine}) {
            const QString k = MobileNames::keyOf(QStringLiteral("0902"));
            QCOMPARE(r->readValue(k, QStringLiteral("ID")), QStringLiteral("0902"));
            QCOMPARE(r->readValue(k, QStringLiteral("NAME")), QStringLiteral("名"));
            QCOMPARE(r->readValue(k, QStringLiteral("READ")), QStringLiteral("よみ"));
        }
    }

    void portSettingsStopAndRestartTheTimer()
    {
        m_env->loadAll();
        MobileSupervisor sup;
        // startSupervision runs the timer at 500 ms. beginPortSettings stops it, and
        // endPortSettings starts it again at 500 ms.
        sup.startSupervision();
        QVERIFY(sup.MobileTimer()->isActive());
        QCOMPARE(sup.MobileTimer()->interval(), 500);
        sup.beginPortSettings();
        QVERIFY(!sup.MobileTimer()->isActive());
        sup.endPortSettings();
        QVERIFY(sup.MobileTimer()->isActive());
        QCOMPARE(sup.MobileTimer()->interval(), 500);
        QVERIFY(opLog().contains(QStringLiteral("TfrmMain.btnPortClick")));
    }

    void probingAPort_data()
    {
        QTest::addColumn<QString>("phoneState");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("messages");
        // A silent phone gives two prompts: the failure with a reception time-out note, then the
        // plain failure. With no echo, the first prompt carries an error-number note instead.
        const QString check = QStringLiteral("携帯電話との通信に失敗しました。\r\n通信設定、携帯電"
                                             "話との接続状態を確認してください。");
        QTest::newRow("phone answers") << "answers" << true << QStringList{};
        QTest::newRow("no device")
            << "absent" << false << QStringList{"ポートをオープンできませんでした"};
        QTest::newRow("silent phone")
            << "mute" << false << QStringList{check + "(受信タイムアウト)", check};
        QTest::newRow("no echo") << "noecho" << false
                                 << QStringList{check + "(エラー番号:1)", check};
    }
    void probingAPort()
    {
        QFETCH(QString, phoneState);
        QFETCH(bool, found);
        QFETCH(QStringList, messages);
        m_env->loadAll();
        std::unique_ptr<PhoneSimulator> sim;
        // For absent, no simulator is started on COM7, so opening the port fails.
        if (phoneState != QLatin1String("absent"))
            sim = startPhone(7, QStringLiteral("09011112222"));
        if (phoneState == QLatin1String("mute"))
            sim->setMute(true);
        if (phoneState == QLatin1String("noecho"))
            sim->setEcho(false);
        TelPortProbe probe;
        // probe returns true only when it got the phone's own number. In every row the port is
        // closed afterwards and the probe log exists.
        QCOMPARE(probe.probe(7), found);
        QCOMPARE(probe.ownNumber().isEmpty(), !found);
        QCOMPARE(m_prompter->texts(), messages);
        QVERIFY(!probe.tellAccess().comm().isOpen());
        QVERIFY(QFile::exists(TelPortProbe::logPath()));
    }

private:
    // Owns the folders and the prompter of the current test. m_env and m_prompter are shortcuts
    // into it.
    std::unique_ptr<PromptedEnv> m_case;
    TestEnv* m_env = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
};

QTEST_GUILESS_MAIN(TstMobileSupervisor)
#include "tst_mobilesupervisor.moc"
