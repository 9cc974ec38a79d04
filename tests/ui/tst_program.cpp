// The program as a process: single instance, "/s" forwarding, SIGTERM shutdown, the login at
// start.
#include "FbServer.h"
#include "FreshDatabase.h"
#include "PhoneSimulator.h"
#include "app/Lifecycle.h"
#include "app/Prompter.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "devices/MobileNames.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

// The program writes its log from another process, so callers poll this text with QTRY macros
// rather than reading it once.
QString readLog()
{
    return TestEnv::currentLogs();
}

} // namespace

// Each test starts the built program as separate processes inside its own TestEnv and judges them
// by exit codes, standard error, the log and the simulated phone.
class TstProgram : public QObject
{
    Q_OBJECT
    QString program() const { return TestEnv::buildDir() + QStringLiteral("/ribbota3"); }
    // The offscreen platform lets windows open without a display. With RIBBOTA3_NONINTERACTIVE
    // set, no window waits for an answer and each prompt appears on standard error as a "PROMPT"
    // line, which the tests read.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("RIBBOTA3_NONINTERACTIVE"), QStringLiteral("1"));
        return env;
    }
    // The run command makes the base database before the first start.
    void makeDatabase() const
    {
        // A failed QVERIFY here only returns from makeDatabase; the calling test goes on, already
        // marked failed.
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(TestEnv::buildDir() + QStringLiteral("/make-base-db"),
                   {QStringLiteral("--if-missing")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
    }
    // Does not wait; callers wait for the process to start or finish, as their case needs.
    void start(QProcess& p, const QStringList& args) const
    {
        p.setProcessEnvironment(environment());
        p.setProgram(program());
        p.setArguments(args);
        p.start();
    }

private Q_SLOTS:
    void secondStartIsRefusedOrForwards()
    {
        TestEnv env;
        QVERIFY(QFileInfo::exists(program()));
        makeDatabase();
        QProcess first;
        start(first, {});
        QVERIFY(first.waitForStarted());
        // Waiting for FormShow makes sure the first instance holds the lock before the second
        // starts.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.FormShow")), 30000);

        QProcess second;
        start(second, {});
        // The second start ends by itself with code 0 and a warning on standard error, while the
        // first keeps running.
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QString::fromUtf8(second.readAllStandardError())
                    .contains(QStringLiteral("PROMPT warning: リボタはすでに実行しています。")));
        QCOMPARE(first.state(), QProcess::Running);

        QProcess third;
        // An uppercase /S works as well. The whole text, word included, reaches the running
        // instance unchanged and comes out in TelReceiveProc.
        start(third, {QStringLiteral("/S"), QStringLiteral("電話 0312345678")});
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(!third.readAllStandardError().contains("PROMPT"));
        // The text arrives as a simulated call.
        QTRY_VERIFY_WITH_TIMEOUT(
            readLog().contains(QStringLiteral("TelReceiveProc TelNo=電話 0312345678")), 10000);
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(30000));
        // The leading space and the CRLF make the count match only whole log lines.
        QCOMPARE(readLog().count(QStringLiteral(" TfrmMain.FormDestroy\r\n")), 1);

        // The lock went with the process: a new start is the first instance again.
        QProcess again;
        start(again, {});
        QVERIFY(again.waitForStarted());
        // The log still holds the first run's lines, so the new start shows as a second FormShow.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().count(QStringLiteral("TfrmMain.FormShow")) == 2, 30000);
        again.terminate();
        QVERIFY(again.waitForFinished(30000));
    }

    // A text sent while the phones are still being opened is a call once the window is up.
    void commandDuringStartUpWaitsForTheWindow()
    {
        TestEnv env;
        // One phone port. The simulator is muted below so that start-up hangs while opening it,
        // between FormCreate and FormShow.
        env.writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n"));
        makeDatabase();
        PhoneSimulator phone({1, QStringLiteral("09011110001"), true});
        QVERIFY(phone.start());
        phone.setMute(true); // the start waits for answers that never come
        QProcess first;
        start(first, {});
        QVERIFY(first.waitForStarted());
        // Once the main window is being created, the command below is sent during start-up.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.FormCreate")), 30000);
        QProcess sender;
        start(sender, {QStringLiteral("/s"), QStringLiteral("0312345678")});
        QVERIFY(sender.waitForFinished(30000));
        QCOMPARE(sender.exitCode(), 0);
        // If the window were already shown, the case would prove nothing.
        QVERIFY2(!readLog().contains(QStringLiteral("TfrmMain.FormShow")),
                 "the start-up ended before the text was sent: nothing was tested");
        QTRY_VERIFY_WITH_TIMEOUT(
            readLog().contains(QStringLiteral("TelReceiveProc TelNo=0312345678")), 60000);
        const QString log = readLog();
        // The forwarded call is handled only after the window is shown.
        QVERIFY(log.indexOf(QStringLiteral("TfrmMain.FormShow")) <
                log.indexOf(QStringLiteral("TelReceiveProc TelNo=0312345678")));
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
    }

    // The database server stops answering (SIGSTOP) while calls ring: each call keeps the time
    // it rang; SIGTERM during the stall ends the program within its limit, and the call it was
    // writing is written at the next start.
    void stalledDatabaseServer()
    {
        // Skipped, with the reason as the message, when no database server can run here.
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestEnv env;
        FbServer server;
        QString why = server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString file = env.root() + QStringLiteral("/db/RIBBODB.FDB");
        why = FreshDatabase::make(file);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The ini points DB_PATH at the server's path for the file and gives the password the
        // shared constant holds.
        env.writeIni(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=%1\nDB_PASSWORD=%2\n[MOBILE]\n"
                                    "PORT_NO_S=\"1\"\nCHECK_INTERVAL=60\n")
                         .arg(server.remotePath(file), TdmCmn::kPassword));
        MobileNames::write(QStringLiteral("09012345678"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        PhoneSimulator phone(PhoneSimulator::Options{1, QStringLiteral("09012345678"), true});
        QVERIFY2(phone.start(&why), qPrintable(why));
        // SIGSTOP freezes the server process, so connections hang without any error; SIGCONT
        // resumes it.
        const auto serverSignal = [&server](int sig) {
            ::kill(static_cast<pid_t>(server.pid()), sig);
        };
        // Sends SIGCONT on every exit from the test, including a failed check's early return, so
        // the server is never left stopped.
        const auto cont = qScopeGuard([&] { serverSignal(SIGCONT); });
        // Sends RING and a +CLIP line with the number, and returns the moment of sending as the
        // expected DT_FROM.
        const auto ring = [&phone](const QString& number) {
            phone.send("\r\nRING\r\n\r\n+CLIP: \"" + number.toLatin1() + "\",129\r\n");
            return QDateTime::currentDateTime();
        };

        QProcess p;
        start(p, {});
        // AT+CLIP=1 shows the program has set up the phone and will report callers' numbers.
        QTRY_VERIFY_WITH_TIMEOUT(phone.commandsReceived().contains(QStringLiteral("AT+CLIP=1")),
                                 30000);
        QMap<QString, QDateTime> rang;
        rang.insert(QStringLiteral("0355550000"), ring(QStringLiteral("0355550000")));
        // The first call is stored while the server still answers, as a baseline.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("LogNo1=")), 20000);

        serverSignal(SIGSTOP);
        // Five rings 700 ms apart while the server is frozen: 0355550001 to 0355550005.
        for (int i = 1; i <= 5; ++i) {
            const QString number = QStringLiteral("035555000%1").arg(i);
            rang.insert(number, ring(number));
            QTest::qWait(700);
        }
        QTest::qWait(1500);
        serverSignal(SIGCONT);

        // The test's own database connection below may prompt; the scripted prompter answers for
        // this scope.
        ScriptedPrompter prompter;
        PrompterScope scope(&prompter);
        // Opens a new connection on each call and maps every LOG row by number; the same number
        // twice would collapse into one entry.
        const auto rows = [&] {
            TdmCmn db(server.remotePath(file));
            QMap<QString, QDateTime> out;
            const FbResult log = db.query(QStringLiteral("select TEL_NO, DT_FROM from LOG"));
            for (int r = 0; r < log.rowCount(); ++r)
                out.insert(log.text(r, QStringLiteral("TEL_NO")),
                           log.dateTime(r, QStringLiteral("DT_FROM")));
            return out;
        };
        // Waits until all six calls are stored.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), rang.size(), 30000);
        const QMap<QString, QDateTime> stored = rows();
        for (auto it = rang.cbegin(); it != rang.cend(); ++it) {
            // Seconds between the ring and the stored DT_FROM. Only ±1 is allowed, so a call
            // written with the time after the stall, several seconds late, fails.
            const qint64 off = it.value().secsTo(stored.value(it.key()));
            QVERIFY2(
                off >= -1 && off <= 1,
                qPrintable(QStringLiteral("%1 stored %2 s after it rang").arg(it.key()).arg(off)));
        }

        // Stalled again, a call is being written when the end is asked for.
        serverSignal(SIGSTOP);
        // A seventh call rings while the server is frozen again.
        rang.insert(QStringLiteral("0355550009"), ring(QStringLiteral("0355550009")));
        QTest::qWait(1500);
        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        // The end must come within 12 s even though the server is still frozen.
        QVERIFY2(ending.elapsed() < 12000, qPrintable(QString::number(ending.elapsed())));
        // The server is resumed only after the program has ended.
        serverSignal(SIGCONT);

        // The next start writes it, with the time it rang.
        QProcess again;
        start(again, {});
        // The next start writes the pending call, so the rows reach seven.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), rang.size(), 30000);
        QVERIFY(qAbs(rang.value(QStringLiteral("0355550009"))
                         .secsTo(rows().value(QStringLiteral("0355550009")))) <= 1);
        again.terminate();
        QVERIFY(again.waitForFinished(30000));
    }

    // A restart's hand-over is removed even when no login reads it.
    void handOverRemovedWithoutLogin()
    {
        TestEnv env;
        makeDatabase();
        QDir().mkpath(env.runtimeDir());
        // A two-line hand-over file; its path is given to the program through the hand-over
        // variable. No login is configured, so nothing reads it.
        const QString handOver = env.runtimeDir() + QStringLiteral("/restart-left");
        QFile f(handOver);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("admin\nsecret\n");
        f.close();
        QProcess p;
        QProcessEnvironment e = environment();
        e.insert(QString::fromLatin1(Lifecycle::kHandOverEnv), handOver);
        p.setProcessEnvironment(e);
        p.setProgram(program());
        p.start();
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.FormShow")), 30000);
        // By the time the window is shown, the file must be gone.
        QVERIFY(!QFileInfo::exists(handOver));
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
    }

    void unusableConfigurationStopsBeforeAnyWindow()
    {
        TestEnv env;
        // A value that is not an integer. The start must end with code 1, an error naming the
        // value and no FormCreate.
        env.writeIni(QStringLiteral("[SPEAK]\nSPEED=fast\n"));
        QProcess p;
        start(p, {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(
            err.contains(QStringLiteral("PROMPT error: 'fast' は有効な整数値ではありません。")),
            qPrintable(err));
        QVERIFY(!readLog().contains(QStringLiteral("TfrmMain.FormCreate")));
    }

    // A database server is never reached with a password of the program's own: the start ends
    // and says which key to set.
    void serverWithoutPasswordStops_data()
    {
        // Three ways of writing a remote server path, each with an empty DB_PASSWORD.
        QTest::addColumn<QString>("dbPath");
        QTest::newRow("host:path") << "198.18.0.254:/srv/RIBBODB.FDB";
        QTest::newRow("host/port:path") << "localhost/3050:/srv/RIBBODB.FDB";
        QTest::newRow("URL") << "inet://localhost:3050//srv/RIBBODB.FDB";
    }
    void serverWithoutPasswordStops()
    {
        QFETCH(QString, dbPath);
        TestEnv env;
        env.writeIni(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=%1\nDB_PASSWORD=\n").arg(dbPath));
        QProcess p;
        start(p, {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The error names the key to set and echoes the configured path.
        QVERIFY2(err.contains(QStringLiteral("[RIBBOTA_DB] に DB_PASSWORD を設定してください")) &&
                     err.contains(dbPath),
                 qPrintable(err));
        QVERIFY(!readLog().contains(QStringLiteral("TfrmMain.FormCreate")));
    }

    // Another user who made the runtime folder first gets neither the lock nor a command: the
    // program refuses the folder and says why.
    void anotherUsersRuntimeFolderStops_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("start") << QStringList{};
        QTest::newRow("dial command for a running program")
            << QStringList{QStringLiteral("/s"), QStringLiteral("0312345678")};
    }
    void anotherUsersRuntimeFolderStops()
    {
        QFETCH(QStringList, args);
        const QString runuser = QStringLiteral("/usr/sbin/runuser");
        // Creating the folder as another user needs root and runuser.
        if (::geteuid() != 0 || !QFileInfo(runuser).isExecutable())
            QSKIP("needs root and runuser to act as another user");
        TestEnv env;
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/ribbota-tmp-XXXXXX"));
        // 0x7777 sets read, write and execute for owner, user, group and others, so another user
        // can create the folder inside.
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7777)));
        // The folder the program looks for under TMPDIR, named after the test's uid.
        const QString folder =
            tmp.path() + QStringLiteral("/ribbota3-") + QString::number(::getuid());
        QProcess mk;
        mk.start(runuser,
                 {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                  QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("0777"), folder});
        QVERIFY(mk.waitForFinished(10000));
        if (mk.exitCode() != 0)
            QSKIP("user nobody cannot write in the temporary folder");
        QProcess p;
        QProcessEnvironment e = environment();
        // Without XDG_RUNTIME_DIR the program looks for its folder under TMPDIR, which points at
        // the prepared directory.
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        e.insert(QStringLiteral("TMPDIR"), tmp.path());
        p.setProcessEnvironment(e);
        p.start(program(), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The error names the folder and the owner's uid.
        QVERIFY2(err.contains(folder) && err.contains(QStringLiteral("uid 65534")),
                 qPrintable(err));
        QVERIFY(QDir(folder).isEmpty()); // no lock, no socket, no Firebird lock of ours
    }

    // With the login required, nothing opens a phone before someone has logged in.
    void loginAtStart_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("logLine");
        // Login required and nobody to answer: the start fails at the login check.
        QTest::newRow("no parameters, nobody to answer")
            << QStringList() << false << QStringLiteral("TfrmMain.LoginCheck begin");
        // The user name and an empty password passed as two arguments log in, and the start goes
        // on.
        QTest::newRow("administrator, empty password")
            << QStringList{QStringLiteral("admin"), QString()} << true << QString();
        // A wrong password ends the start, and "reboot Halt" is logged.
        QTest::newRow("wrong password") << QStringList{QStringLiteral("admin"), QStringLiteral("x")}
                                        << false << QStringLiteral("reboot Halt");
    }
    void loginAtStart()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, starts);
        QFETCH(QString, logLine);
        TestEnv env;
        env.writeIni(QStringLiteral("[BASIC]\nLOGIN_AUTH=1\n[MOBILE]\nPORT_NO_S=\"1\"\n"));
        makeDatabase();
        // A phone with its name stored, so that no name window waits for an answer.
        MobileNames::write(QStringLiteral("09012345678"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        PhoneSimulator phone(PhoneSimulator::Options{1, QStringLiteral("09012345678"), true});
        QString why;
        QVERIFY2(phone.start(&why), qPrintable(why));

        QProcess p;
        start(p, args);
        // On success the phone is set up and the program keeps running; no invalid-login warning
        // may appear.
        if (starts) {
            QTRY_VERIFY_WITH_TIMEOUT(phone.commandsReceived().contains(QStringLiteral("AT+CLIP=1")),
                                     30000);
            QCOMPARE(p.state(), QProcess::Running);
            p.terminate();
            QVERIFY(p.waitForFinished(30000));
            QVERIFY(!QString::fromUtf8(p.readAllStandardError())
                         .contains(QStringLiteral("ユーザIDかパスワードが無効です。")));
            return;
        }
        // On failure: code 1, the warning, no shown window, and the phone got no command at all.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("PROMPT warning: ユーザIDかパスワードが無効です。"
                                             "もしくは有効期限が過ぎています。")),
                 qPrintable(err));
        const QString log = readLog();
        QVERIFY(log.contains(logLine));
        QVERIFY(!log.contains(QStringLiteral("TfrmMain.FormShow")));
        QVERIFY(!phone.commandsReceived().contains(QStringLiteral("AT+CLIP=1")));
        QVERIFY(phone.commandsReceived().isEmpty());
    }

    // A phone whose name nobody stored yet does not stop an unattended start.
    void unattendedStartWithAnUnnamedPhone()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n"));
        makeDatabase();
        PhoneSimulator phone(PhoneSimulator::Options{1, QStringLiteral("09012345678"), true});
        QVERIFY(phone.start());
        QProcess p;
        start(p, {});
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.FormShow")), 30000);
        // The log states that the name window was skipped.
        QVERIFY(readLog().contains(QStringLiteral("phone name window not shown, unattended")));
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
    }

    // An external customer database that cannot be reached: one error box at start, and
    // calls are recorded with the unknown caller's name.
    void unreachableCustomerDatabaseAtStart()
    {
        TestEnv env;
        // The link is turned on with a connection string whose driver does not exist.
        env.writeIni(QStringLiteral("[LINK]\nENABLED=1\nCUST_DB_LINK=1\n"
                                    "DB_PATH=Driver=NoSuchDriver;Database=/nowhere.db\n"));
        makeDatabase();
        QProcess p;
        start(p, {});
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.FormShow")), 30000);
        // Two calls for the same number, each forwarded by its own /s start.
        for (const char* number : {"0312345678", "0312345678"}) {
            QProcess sender;
            start(sender, {QStringLiteral("/s"), QLatin1String(number)});
            QVERIFY(sender.waitForFinished(30000));
        }
        // Both calls are recorded with the unknown caller's name.
        QTRY_VERIFY_WITH_TIMEOUT(
            readLog().count(QStringLiteral("CustTelNon=0312345678, Caller=発信者不明")) == 2,
            10000);
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Exactly one connection error, at start, not one more for each call.
        QCOMPARE(
            err.count(QStringLiteral("PROMPT error: 外部顧客データベースへの接続に失敗しました。"
                                     "外部顧客DBの設定内容を確認してください。")),
            1);
    }

    // SIGTERM while a start-up window waits for an answer (the first start's question, then
    // the login) ends the program; no phone was opened.
    void signalWhileAStartUpWindowWaits()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[BASIC]\nLOGIN_AUTH=1\n[MOBILE]\nPORT_NO_S=\"1\"\n"));
        makeDatabase();
        PhoneSimulator phone(PhoneSimulator::Options{1, QStringLiteral("09012345678"), true});
        QVERIFY(phone.start());
        QProcess p;
        QProcessEnvironment e = environment();
        e.remove(QStringLiteral("RIBBOTA3_NONINTERACTIVE")); // the window opens and waits
        p.setProcessEnvironment(e);
        p.setProgram(program());
        p.start();
        // After InitTables, a further 1.5 s lets the first start's question window open and wait.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.InitTables")), 30000);
        QTest::qWait(1500);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(15000));
        // SIGTERM while waiting ends with code 0; no shown window and no phone set up.
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(!readLog().contains(QStringLiteral("TfrmMain.FormShow")));
        QVERIFY(!phone.commandsReceived().contains(QStringLiteral("AT+CLIP=1")));
    }
};

// The test process itself needs no GUI; the program under test runs as separate processes.
QTEST_GUILESS_MAIN(TstProgram)
#include "tst_program.moc"
