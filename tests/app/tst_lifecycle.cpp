/*
 * Checks the start-up and shutdown rules. These cover the single-instance guard and how a second
 * start forwards its command-line text over CommandChannel, the one-time hand-over of login
 * credentials through an environment variable and a runtime-folder file, and restart. Restart is
 * driven through a probe program that writes its arguments, environment, credentials and
 * blocked-signal mask to the file named by PROBE_OUT. Signal delivery through UnixSignals, the
 * AppException handler and Lifecycle::RunOnce are covered too. TestEnv gives each case its own
 * folders, and ScriptedPrompter with PrompterScope records the messages that would otherwise be
 * shown.
 */
#include "app/AppException.h"
#include "app/Config.h"
#include "app/Lifecycle.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/CommandChannel.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignals.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

class TstLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstInstancePassesSecondIsRefused()
    {
        TestEnv env;
        env.loadAll();
        ScriptedPrompter p;
        PrompterScope scope(&p);
        // SingleInstance is keyed by kExeName. The first holder of its lock makes runInstanceGuard
        // answer FirstInstance with no prompt, and any later one gets AlreadyRunning plus a
        // warning.
        SingleInstance first(Lifecycle::kExeName);
        QCOMPARE(Lifecycle::runInstanceGuard(first, {}), Lifecycle::GuardResult::FirstInstance);
        QVERIFY(p.shown.isEmpty());
        SingleInstance second(Lifecycle::kExeName);
        QCOMPARE(Lifecycle::runInstanceGuard(second, {}), Lifecycle::GuardResult::AlreadyRunning);
        QCOMPARE(p.texts(), QStringList{QStringLiteral("リボタはすでに実行しています。")});
        QCOMPARE(p.shown.first().icon, PromptIcon::Warning);
        QVERIFY(first.isLocked());
        // Once the first instance has gone, a new start passes.
        first.release();
        SingleInstance third(Lifecycle::kExeName);
        QCOMPARE(Lifecycle::runInstanceGuard(third, {}), Lifecycle::GuardResult::FirstInstance);
    }

    void forwarding_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<uint>("dwData"); // 0: nothing reaches the running instance
        QTest::addColumn<QByteArray>("delivered");
        // Rows that cannot forward still send message id kShowWindowId with no text, while
        // forwarding rows send id 1.
        const uint show = Lifecycle::kShowWindowId;
        const int fwd = int(Lifecycle::GuardResult::Forwarded);
        // Forwarding needs exactly two arguments with /s in either case. The second argument goes
        // over with one trailing NUL, so "090123" arrives as 7 bytes.
        QTest::newRow("/s lower case") << QStringList{"/s", "090123"} << "1234" << fwd << "" << 1u
                                       << QByteArray("090123\0", 7);
        QTest::newRow("/S upper case, Japanese text")
            << QStringList{"/S", "ribbota:dial telno=0312345678"} << "77" << fwd << "" << 1u
            << QByteArray("ribbota:dial telno=0312345678\0", 30);
        QTest::newRow("three parameters only warn")
            << QStringList{"/s", "a", "b"} << "1234" << int(Lifecycle::GuardResult::AlreadyRunning)
            << "リボタはすでに実行しています。" << show << QByteArray();
        QTest::newRow("other switch only warns")
            << QStringList{"/x", "a"} << "1234" << int(Lifecycle::GuardResult::AlreadyRunning)
            << "リボタはすでに実行しています。" << show << QByteArray();
        // The running window's handle is read from setting HANDLE/MAIN_FORM. "abc" is not a
        // number, so nothing is sent and the guard answers HandleMissing with its own message.
        QTest::newRow("handle not a number")
            << QStringList{"/s", "a"} << "abc" << int(Lifecycle::GuardResult::HandleMissing)
            << "リボタのハンドルを取得できませんでした。" << 0u << QByteArray();
    }
    void forwarding()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, handle);
        QFETCH(int, result);
        QFETCH(QString, prompt);
        QFETCH(uint, dwData);
        QFETCH(QByteArray, delivered);
        TestEnv env;
        env.loadAll();
        writeSetting(QStringLiteral("HANDLE"), QStringLiteral("MAIN_FORM"), handle);
        ScriptedPrompter p;
        PrompterScope scope(&p);
        SingleInstance first(Lifecycle::kExeName);
        // The first instance holds the lock and listens on the channel, standing in for the
        // running program that the second start talks to.
        QVERIFY(first.tryLock());
        CommandChannel channel(Lifecycle::kExeName);
        QVERIFY(channel.listen());
        QSignalSpy spy(&channel, &CommandChannel::received);
        SingleInstance second(Lifecycle::kExeName);
        QCOMPARE(int(Lifecycle::runInstanceGuard(second, args)), result);
        QCOMPARE(p.texts(), prompt.isEmpty() ? QStringList() : QStringList{prompt});
        // Absence cannot be waited for, so the no-delivery rows give the channel a fixed 100 ms
        // and then check that nothing arrived.
        if (dwData == 0) {
            QTest::qWait(100);
            QCOMPARE(spy.size(), 0);
        } else {
            QTRY_COMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).at(0).toUInt(), dwData);
            QCOMPARE(spy.at(0).at(1).toByteArray(), delivered);
        }
    }

    // Texts sent while the program starts wait for it, in their order.
    void heldChannelDeliversInOrderOnRelease()
    {
        TestEnv env;
        CommandChannel channel(Lifecycle::kExeName);
        // hold() comes before listen(), so every text that arrives is queued from the very first.
        channel.hold();
        QVERIFY(channel.listen());
        QSignalSpy spy(&channel, &CommandChannel::received);
        for (const char* text : {"0311110001", "0311110002", "0311110003"})
            QVERIFY(CommandChannel::send(Lifecycle::kExeName, 1, QByteArray(text)));
        // Even after 300 ms of event processing, held texts stay queued.
        QTest::qWait(300);
        QCOMPARE(spy.size(), 0);
        channel.release();
        // release() delivers the whole queue at once and in arrival order, so the count is checked
        // without waiting. The texts 0311110001 to 0311110003 are rebuilt as "031111000" plus the
        // character '1'+i.
        QCOMPARE(spy.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(spy.at(i).at(1).toByteArray(), QByteArray("031111000") + char('1' + i));
        QVERIFY(CommandChannel::send(Lifecycle::kExeName, 1, QByteArray("0311110004")));
        QTRY_COMPARE(spy.size(), 4); // released: delivered as it arrives
    }

    void handOverIsTakenOnceAndNotPassedOn()
    {
        TestEnv env;
        // The runtime folder must exist, since only hand-over files inside it are accepted.
        QDir().mkpath(AppPaths::runtimeDir());
        const QString path = AppPaths::runtimeDir() + QStringLiteral("/restart-take");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The hand-over file holds the user id on its first line and the password on its second.
        f.write("suzuki\nhimitsu\n");
        f.close();
        qputenv(Lifecycle::kHandOverEnv, QFile::encodeName(path));
        // takeHandOver deletes the file and clears the variable straight away, keeping the
        // credentials in memory for a later login.
        Lifecycle::takeHandOver();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(qgetenv(Lifecycle::kHandOverEnv).isEmpty());
        // The login that comes later still gets the user, once.
        const auto later = Lifecycle::startCredentials({});
        QVERIFY(later);
        QCOMPARE(later->userId, QStringLiteral("suzuki"));
        QCOMPARE(later->password, QStringLiteral("himitsu"));
        // The credentials are given out once: a second call with no arguments returns nothing.
        QVERIFY(!Lifecycle::startCredentials({}));
    }

    void commandChannelIsPrivateToTheUser()
    {
        TestEnv env;
        CommandChannel channel(Lifecycle::kExeName);
        QVERIFY(channel.listen());
        const QFileInfo fi(channel.socketPath());
        QVERIFY(fi.exists());
        // The socket file must have neither read nor write permission for other users.
        QVERIFY(!(fi.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    void restartHandsOverTheUserPrivately()
    {
        TestEnv env;
        env.loadAll();
        // restart-probe is a helper program built beside the tests. It records what it was started
        // with into the file named by PROBE_OUT.
        const QString probe = TestEnv::buildDir() + QStringLiteral("/tests/restart-probe");
        QVERIFY2(QFileInfo::exists(probe), qPrintable(probe));
        const QString out = env.root() + QStringLiteral("/probe.txt");
        qputenv("PROBE_OUT", QFile::encodeName(out));
        TUser user;
        user.USERID = QStringLiteral("yamada");
        // A password with a blank and a quote checks that the value arrives byte for byte.
        user.PASSWD = QStringLiteral("p@ss word'");
        // restart returns an empty string when the new process was started, and an error text
        // otherwise.
        QCOMPARE(Lifecycle::restart(probe, user), QString());
        // Waits for the probe's first output, then gives it 100 ms more so the whole file is
        // written before it is read.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 10000);
        QTest::qWait(100);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(QStringLiteral("user=yamada\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("password=p@ss word'\n")), qPrintable(text));
        // Neither on the command line nor left behind in a file.
        QVERIFY(text.startsWith(QStringLiteral("args=\n")));
        // The text after "env=" up to the line end is the hand-over variable's value as the probe
        // saw it.
        const QString handOver =
            text.section(QStringLiteral("env="), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY(handOver.isEmpty()); // the variable is removed once read
        // The hand-over file is gone once the restarted program has read it.
        QVERIFY(QDir(env.runtimeDir()).entryList({QStringLiteral("restart-*")}).isEmpty());
    }

    void restartWithoutLoginPassesNothing()
    {
        TestEnv env;
        env.loadAll();
        const QString probe = TestEnv::buildDir() + QStringLiteral("/tests/restart-probe");
        const QString out = env.root() + QStringLiteral("/probe2.txt");
        qputenv("PROBE_OUT", QFile::encodeName(out));
        // A TUser() with no user id hands over nothing, so the probe reports no user= line.
        QCOMPARE(Lifecycle::restart(probe, TUser()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 10000);
        QTest::qWait(100);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("user="));
    }

    // With the termination signals blocked in every thread (as the program runs), a signal
    // reaches the event loop, and a program started meanwhile can still be ended by them.
    void blockedSignalsReachTheLoopButNotChildren()
    {
        TestEnv env;
        env.loadAll();
        // Turns termination signals into terminateRequested carrying the signal number; SIGHUP and
        // SIGTERM are tried here.
        UnixSignals watch;
        QSignalSpy spy(&watch, &UnixSignals::terminateRequested);
        UnixSignals::blockInEveryThread();
        // Unblocks the three signals when the case ends, so later cases in this process start with
        // the usual mask.
        const auto unblock = qScopeGuard([] {
            sigset_t set;
            sigemptyset(&set);
            for (int sig : {SIGTERM, SIGINT, SIGHUP})
                sigaddset(&set, sig);
            ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        });
        // Each signal sent to the process reaches the spy exactly once despite being blocked in
        // every thread. takeFirst empties the spy for the next round.
        for (int sig : {SIGHUP, SIGTERM}) {
            ::kill(::getpid(), sig);
            QTRY_COMPARE(spy.count(), 1);
            QCOMPARE(spy.takeFirst().at(0).toInt(), sig);
        }

        const QString probe = TestEnv::buildDir() + QStringLiteral("/tests/restart-probe");
        const QString out = env.root() + QStringLiteral("/probe3.txt");
        qputenv("PROBE_OUT", QFile::encodeName(out));
        QCOMPARE(Lifecycle::restart(probe, TUser()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 10000);
        QTest::qWait(100);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        bool ok = false;
        // The probe reports its blocked mask as hex after "sigblk=", where bit (sig - 1) stands
        // for signal sig; SIGTERM, 15, is bit 14, mask 0x4000. None of the three may be set, so
        // the restarted program can still be ended by them.
        const quint64 mask =
            text.mid(text.indexOf("sigblk=") + 7).split('\n').value(0).toULongLong(&ok, 16);
        QVERIFY2(ok, text.constData());
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            QVERIFY2(!(mask & (quint64(1) << (sig - 1))), text.constData());
        // The caller's own mask is as before.
        sigset_t now;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
        // The scope guard has not run yet, so this thread still has SIGTERM blocked: restart
        // changed only the child's mask.
        QCOMPARE(sigismember(&now, SIGTERM), 1);
    }

    void restartOfMissingProgramReportsExecError()
    {
        TestEnv env;
        env.loadAll();
        const QString error = Lifecycle::restart(env.root() + QStringLiteral("/missing"), TUser());
        // Starting a path that does not exist gives an error text beginning "Exec Error ".
        QVERIFY2(error.startsWith(QStringLiteral("Exec Error ")), qPrintable(error));
    }

    void twoParametersStillLogIn()
    {
        // Clearing the variable makes the command line the only source of credentials.
        qunsetenv(Lifecycle::kHandOverEnv);
        const auto c = Lifecycle::startCredentials({QStringLiteral("u1"), QStringLiteral("pw")});
        QVERIFY(c);
        QCOMPARE(c->userId, QStringLiteral("u1"));
        QCOMPARE(c->password, QStringLiteral("pw"));
        // With one argument only, no credentials are returned.
        QVERIFY(!Lifecycle::startCredentials({QStringLiteral("u1")}));
    }

    void handOverOutsideTheRuntimeFolderIsIgnored()
    {
        TestEnv env;
        const QString foreign = env.root() + QStringLiteral("/planted");
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("admin\nsecret\n");
        f.close();
        qputenv(Lifecycle::kHandOverEnv, QFile::encodeName(foreign));
        // A hand-over file outside the runtime folder yields no credentials.
        QVERIFY(!Lifecycle::startCredentials({}));
        QVERIFY(QFileInfo::exists(foreign)); // not ours: left alone
    }

    void appExceptionIsLoggedShownAndOfferedToReconnect()
    {
        TestEnv env;
        env.loadAll();
        ScriptedPrompter p;
        PrompterScope scope(&p);
        QString offered;
        // The reconnect callback gets the exception's message. It throws to prove that
        // handleAppException catches what the callback throws.
        setAppExceptionReconnect([&offered](const QString& m) {
            offered = m;
            throw std::runtime_error("reconnect failed too"); // must not escape the handler
        });
        handleAppException(QStringLiteral("Error reading data from the connection."));
        // Resetting to an empty function keeps later cases from calling into this case's locals.
        setAppExceptionReconnect({});
        QCOMPARE(offered, QStringLiteral("Error reading data from the connection."));
        QCOMPARE(p.texts(), QStringList{QStringLiteral("Error reading data from the connection.")});
        QCOMPARE(p.shown.first().icon, PromptIcon::Error);
        QFile log(OpLog::currentLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log line carries the fixed phrase before the message and ends with CRLF.
        QVERIFY(log.readAll().contains(" This is on AppException Proc., E.Message=Error reading "
                                       "data from the connection.\r\n"));
    }

    void runOnceRunsOnce()
    {
        int runs = 0;
        Lifecycle::RunOnce once([&runs] { ++runs; });
        // RunOnce runs its function on the first call only. The call returns true then and false
        // afterwards, and done() reports that it has run.
        QVERIFY(once());
        QVERIFY(!once());
        QVERIFY(once.done());
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(TstLifecycle)
#include "tst_lifecycle.moc"
