// The linked programs on a private X display: a recording script stands in for the programs
// that are started (and for xdg-open), link-recorder for a program that already runs. Each
// case checks what was started, the file written, the messages received and the end request
// at shutdown.
#include "LinkRig.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/ExternalLink.h"
#include "data/Records.h"
#include "data/TdmCmn.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"
#include "platform/X11MessageReceiver.h"
#include "platform/X11Windows.h"
#include "records/InterfaceTable.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

// Serves both as the recorder's window title and as the link's CAPTION, the title by which the
// link looks for a program that is already running.
const QString kCaption = QStringLiteral("顧客管理 - 受付");
const QString kNumber = QStringLiteral("0312345678");
// Returned by the replaced senderWindow in execCustProg, so every expected COPYDATA line reads
// sender=77 whatever window id the test process has.
constexpr quint32 kSender = 77;

} // namespace

using namespace LinkRig;

// Each case calls setUp to get a fresh configuration, database and work folder, stores a link row,
// runs ExternalLink or CallCenter, and then compares the script's runs file and the messages file
// with the expected lines.
class TstExternalLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects the texts that would be shown to the user, so cases can assert on them.
    // PrompterScope holds a pointer to it for as long as the scope lives.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterScope> m_scope;
    std::unique_ptr<TdmCmn> m_db;
    std::unique_ptr<QTemporaryDir> m_work;
    // PATH as it was before any case; setUp prepends the case's bin folder and cleanup restores
    // this value.
    QByteArray m_oldPath;

    // bin holds the recording scripts and comes first on PATH; texts receives the link's text
    // files.
    QString bin() const { return m_work->path() + QStringLiteral("/bin"); }
    QString texts() const { return m_work->path() + QStringLiteral("/texts"); }
    QString runs() const { return m_work->path() + QStringLiteral("/runs.txt"); }
    QString messages() const { return m_work->path() + QStringLiteral("/messages.txt"); }

    // A recording script: one line per start, its name, working folder and arguments.
    void script(const QString& name)
    {
        // Each run appends a line such as "linkprog cwd=<bin> [/tel:0312345678]": the script's
        // base name, its working folder and every argument in brackets, so an argument containing
        // blanks stays visibly one.
        QFile f(bin() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "{ printf '%s cwd=%s' \"$(basename \"$0\")\" \"$PWD\"; "
                "for a; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> \"$LINK_RECORD\"\n");
        f.close();
        // Without the owner execute bit neither PATH lookup nor QProcess could run the script, and
        // every start would fail.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    // Not run from init because some cases pass INI text. Callers check currentTestFailed
    // afterwards, since a QVERIFY failure here only returns from this helper.
    void setUp(const QString& ini = {})
    {
        // The INI file must be written before loadAll reads it.
        m_env->writeIni(ini);
        m_env->loadAll();
        const QString path = m_env->root() + QStringLiteral("/RIBBODB.FDB");
        // Returns an error text, which is empty on success.
        const QString made = FreshDatabase::make(path);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        m_db = std::make_unique<TdmCmn>(path);
        QVERIFY(m_db->InitTables());
        m_prompter->clear();
        // A new folder for each case, so runs.txt and the texts folder start out empty.
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(bin()));
        QVERIFY(QDir().mkpath(texts()));
        script(QStringLiteral("linkprog"));
        // MSACCESS.EXE serves the Access row; xdg-open stands in for the desktop opener when a URL
        // link names no program.
        script(QStringLiteral("MSACCESS.EXE"));
        script(QStringLiteral("xdg-open"));
        // Child processes inherit this variable, which is how every script knows where to append
        // its line.
        qputenv("LINK_RECORD", runs().toUtf8());
        // bin goes first, so these names resolve to the scripts before any installed program.
        qputenv("PATH", bin().toUtf8() + ':' + m_oldPath);
    }

    void addLink(int ifNo, const TInterface& link)
    {
        InterfaceTable table(*m_db);
        // The key is the interface number as text; ExecCustProg looks the link up by that same
        // number.
        table.insert({QString::number(ifNo), link});
    }

    QString expand(QString s) const
    {
        // Data rows are built before the work folder exists, so they use placeholders:
        // "@bin/linkprog" becomes "<work>/bin/linkprog".
        return s.replace(QStringLiteral("@bin"), bin()).replace(QStringLiteral("@texts"), texts());
    }
    QStringList expand(const QStringList& list) const
    {
        QStringList out;
        for (const QString& s : list)
            out << expand(s);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // gDisplay is empty when runOnPrivateDisplay could not start Xvfb; then every case is
        // skipped.
        if (gDisplay.isEmpty())
            QSKIP("Xvfb could not be started");
        // Saved here, before any setUp has changed it.
        m_oldPath = qgetenv("PATH");
    }
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_scope = std::make_unique<PrompterScope>(m_prompter.get());
    }
    void cleanup()
    {
        // The database is closed first, because its file lies under the environment's root. The
        // scope goes before the prompter it points at.
        qputenv("PATH", m_oldPath);
        m_db.reset();
        m_work.reset();
        m_scope.reset();
        m_prompter.reset();
        m_env.reset();
    }

    void execCustProg_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("execPath");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("everyClose");
        QTest::addColumn<QString>("running"); // "", "window", "managed" (under a window manager)
        QTest::addColumn<bool>("access");
        QTest::addColumn<QString>("textOptions"); // "port", "dt" or both
        QTest::addColumn<int>("portNo");
        QTest::addColumn<QString>("telNo");
        QTest::addColumn<QStringList>("wantRuns");
        QTest::addColumn<QStringList>("wantMessages"); // up to and including the end request
        QTest::addColumn<QString>("wantFile");         // pattern of the file name in @texts

        const QString prog = QStringLiteral("@bin/linkprog");
        const QString started = QStringLiteral("linkprog cwd=@bin [/tel:0312345678]");
        // dwData is 1 and the sender is kSender; bytes=11 counts the 10 digits plus the
        // terminating zero.
        const QString copy =
            QStringLiteral("COPYDATA 1 sender=77 bytes=11 text=0312345678 to=main");
        // The expected request numbers are 1024 above the configured values: END_REQ 200 gives
        // 1224, START_REQ 100 gives 1124, and END_REQ 5 (in sameProgramTwiceIsKeptOnce) gives
        // 1029.
        const QString end = QStringLiteral("REQUEST 1224 0 0 to=main");
        const QString watch = QStringLiteral("linkprog cwd=@bin [--watch]");
        const QString url = QStringLiteral("https://crm.example.invalid/find?tel=");
        const QStringList none;

        // The COMMAND "/tel:" has no trailing blank, so the number is joined to it as a single
        // argument, and the program runs in its own folder (cwd=@bin).
        QTest::newRow("EXE not running: started, the number joins the prefix")
            << "EXE" << prog << "/tel:" << kCaption << "0"
            << "" << false << "" << 1234 << kNumber << QStringList{started} << none << "";
        // Double quotes, single quotes and backslash escapes group words. Because the command ends
        // with a blank after -n, the number follows as a separate sixth argument.
        QTest::newRow("EXE command line split as a shell does")
            << "EXE" << prog << "--db \"顧客 台帳.db\" --name='山田 商店' --dir=a\\ b -n "
            << kCaption << "0"
            << "" << false << "" << 1234 << kNumber
            << QStringList{QStringLiteral(
                   "linkprog cwd=@bin [--db] [顧客 台帳.db] [--name=山田 商店] "
                   "[--dir=a b] [-n] [0312345678]")}
            << none << "";
        QTest::newRow("EXE number with blanks and quotes stays one argument")
            << "EXE" << prog << "/tel:" << kCaption << "0"
            << "" << false << "" << 0 << "03 1234 \"5678\""
            << QStringList{QStringLiteral("linkprog cwd=@bin [/tel:03 1234 \"5678\"]")} << none
            << "";
        // The running window gets the number as copy data and nothing is started; the end request
        // follows at shutdown.
        QTest::newRow("EXE running, EVERY_CLOSE 0: told the number, not started")
            << "EXE" << prog << "/tel:" << kCaption << "0"
            << "window" << false << "" << 1234 << kNumber << none << QStringList{copy, end} << "";
        // The recorder logs CLOSE and exits, so the end request finds no running program and
        // nothing else is logged.
        QTest::newRow("EXE running, EVERY_CLOSE 1: closed and started")
            << "EXE" << prog << "/tel:" << kCaption << "1"
            << "window" << false << "" << 1234 << kNumber << QStringList{started}
            << QStringList{QStringLiteral("CLOSE")} << "";
        // With --access the messages go to the OForm child, not to the main window.
        QTest::newRow("EXE Access database running: its form window is told")
            << "EXE"
            << "@bin/MSACCESS.EXE"
            << "/tel:" << kCaption << "0"
            << "window" << true << "" << 1234 << kNumber << none
            << QStringList{QStringLiteral("COPYDATA 1 sender=77 bytes=11 text=0312345678 to=form"),
                           QStringLiteral("REQUEST 1224 0 0 to=form")}
            << "";
        // The recorder's window gets an empty title, so the link cannot match it and starts the
        // program instead. Nothing is registered and no message is sent.
        QTest::newRow("EXE empty caption: an untitled window is never taken for it")
            << "EXE" << prog << "/tel:"
            << ""
            << "0"
            << "window" << false << "" << 1234 << kNumber << QStringList{started} << none << "";
        // The TTels row inserted in execCustProg maps 09011112222 to the customer number
        // 0311112222, which is the number passed on.
        QTest::newRow("EXE phone-book number: the customer's key is passed")
            << "EXE" << prog << "/tel:" << kCaption << "0"
            << "" << false << "" << 1234 << "09011112222"
            << QStringList{QStringLiteral("linkprog cwd=@bin [/tel:0311112222]")} << none << "";
        // The base name tel.txt gets the port (1234) when "port" is set and an underscore plus 17
        // digits when "dt" is set: tel1234_<17 digits>.txt.
        QTest::newRow("TXT port and time stamp, started")
            << "TXT" << prog << "--watch" << kCaption << "0"
            << "" << false << "port dt" << 1234 << kNumber << QStringList{watch} << none
            << "tel1234_\\d{17}\\.txt";
        QTest::newRow("TXT time stamp only") << "TXT" << prog << "--watch" << kCaption << "0"
                                             << "" << false << "dt" << 1234 << kNumber
                                             << QStringList{watch} << none << "tel_\\d{17}\\.txt";
        // With port 0 the name is tel0.txt, so the port is written even when it is zero.
        QTest::newRow("TXT port only, started by hand")
            << "TXT" << prog << "--watch" << kCaption << "0"
            << "" << false << "port" << 0 << kNumber << QStringList{watch} << none << "tel0\\.txt";
        QTest::newRow("TXT running, EVERY_CLOSE 0: start request, not started")
            << "TXT" << prog << "--watch" << kCaption << "0"
            << "window" << false << "" << 1234 << kNumber << none
            << QStringList{QStringLiteral("REQUEST 1124 0 0 to=main"), end} << "tel\\.txt";
        QTest::newRow("TXT running, EVERY_CLOSE 1: closed and started")
            << "TXT" << prog << "--watch" << kCaption << "1"
            << "window" << false << "" << 1234 << kNumber << QStringList{watch}
            << QStringList{QStringLiteral("CLOSE")} << "tel\\.txt";
        QTest::newRow("EXE under a window manager, EVERY_CLOSE 1: closed through it")
            << "EXE" << prog << "/tel:" << kCaption << "1"
            << "managed" << false << "" << 1234 << kNumber << QStringList{started}
            << QStringList{QStringLiteral("NET_CLOSE_WINDOW source=2"), QStringLiteral("CLOSE")}
            << "";
        QTest::newRow("TXT under a window manager, EVERY_CLOSE 0: start request")
            << "TXT" << prog << "--watch" << kCaption << "0"
            << "managed" << false << "" << 1234 << kNumber << none
            << QStringList{QStringLiteral("REQUEST 1124 0 0 to=main"), end} << "tel\\.txt";
        QTest::newRow("URL with a program")
            << "URL" << prog << url << ""
            << "0"
            << "" << false << "" << 1234 << kNumber
            << QStringList{QStringLiteral("linkprog cwd=@bin [") + url + kNumber + "]"} << none
            << "";
        // xdg-open is started from the test's current folder, not from bin.
        QTest::newRow("URL without a program: the desktop opens it")
            << "URL"
            << "" << url << ""
            << "0"
            << "" << false << "" << 1234 << kNumber
            << QStringList{QStringLiteral("xdg-open cwd=") + QDir::currentPath() + " [" + url +
                           kNumber + "]"}
            << none << "";
    }
    void execCustProg()
    {
        QFETCH(QString, type);
        QFETCH(QString, execPath);
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(QString, everyClose);
        QFETCH(QString, running);
        QFETCH(bool, access);
        QFETCH(QString, textOptions);
        QFETCH(int, portNo);
        QFETCH(QString, telNo);
        QFETCH(QStringList, wantRuns);
        QFETCH(QStringList, wantMessages);
        QFETCH(QString, wantFile);
        // Every case builds a fresh environment before the link is stored.
        setUp();
        if (QTest::currentTestFailed())
            return;
        TInterface link;
        link.IF_NAME = QStringLiteral("顧客管理");
        link.IF_TYPE = type;
        link.EXEC_PATH = expand(execPath);
        link.COMMAND = command;
        link.TEXT_PATH = texts() + QStringLiteral("/tel.txt");
        link.CAPTION = caption;
        link.START_REQ = 100;
        link.END_REQ = 200;
        link.EVERY_CLOSE = everyClose;
        // textOptions becomes the two "1"/"0" flags, so "port dt" sets both of them.
        link.TEXT_PORT = textOptions.contains(QLatin1String("port")) ? "1" : "0";
        link.TEXT_DT = textOptions.contains(QLatin1String("dt")) ? "1" : "0";
        // Stored as number 3, which is the number ExecCustProg is called with below.
        addLink(3, link);
        TTels tels;
        tels.TEL_NO = QStringLiteral("09011112222");
        tels.CUST_TEL_NON = QStringLiteral("0311112222");
        tels.CALLER = QStringLiteral("山田商店");
        m_db->InsertTels(tels);

        std::unique_ptr<WindowManager> manager;
        if (running == QLatin1String("managed")) {
            manager = std::make_unique<WindowManager>(messages());
            QVERIFY(manager->ready());
        }
        std::unique_ptr<Recorder> recorder;
        if (!running.isEmpty()) {
            recorder = std::make_unique<Recorder>(caption, messages(), access);
            QVERIFY(recorder->ready());
            // Waits until the title can be found, so ExecCustProg cannot run before the window is
            // mapped. An empty title cannot be searched for.
            if (!caption.isEmpty()) {
                X11Windows x(gDisplay);
                QTRY_VERIFY_WITH_TIMEOUT(x.findWindow(caption) != 0, 5000);
            }
        }
        ExternalLink links(*m_db, std::make_unique<X11Windows>(gDisplay));
        links.senderWindow = [] { return kSender; };
        QVERIFY(links.ExecCustProg(3, telNo, portNo));
        // A successful run shows no message to the user.
        QCOMPARE(m_prompter->texts(), QStringList());

        const QStringList runsWanted = expand(wantRuns);
        // The scripts run asynchronously, so this waits until the expected number of lines has
        // appended.
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(runs()).size(), runsWanted.size(), 5000);
        if (!wantFile.isEmpty()) {
            const QStringList files = QDir(texts()).entryList(QDir::Files);
            QCOMPARE(files.size(), 1);
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(wantFile))
                         .match(files.first())
                         .hasMatch(),
                     qPrintable(files.first()));
            // The file holds exactly one line, the number as passed in.
            QCOMPARE(fileLines(texts() + QLatin1Char('/') + files.first()), QStringList{telNo});
        }
        // Only a link with a caption is registered for the end request at shutdown.
        const bool registered = !caption.isEmpty();
        QCOMPARE(links.launched().size(), registered ? 1 : 0);
        // The shutdown's end request reaches the program that is still running.
        links.SendEndReq();
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(messages()), wantMessages, 5000);
        // The second comparison, after a pause, shows that no late start or message followed.
        QTest::qWait(300); // nothing more comes: no second start, no further message
        QCOMPARE(fileLines(runs()), runsWanted);
        QCOMPARE(fileLines(messages()), wantMessages);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("execPath");
        QTest::addColumn<QString>("textPath");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("ifNo");
        QTest::addColumn<QStringList>("wantTexts");
        // The number of settingsWindowRequested signals expected from the run.
        QTest::addColumn<int>("settingsRequests");

        // The only row stored is number 1, so 9 finds no link.
        QTest::newRow("no such link: the settings window")
            << "EXE"
            << "@bin/linkprog"
            << ""
            << "" << 9 << QStringList{QStringLiteral("起動プログラムを設定してください。")} << 1;
        QTest::newRow("TXT without a text file")
            << "TXT"
            << "@bin/linkprog"
            << ""
            << "" << 1 << QStringList{QStringLiteral("テキスト出力先を設定してください。")} << 0;
        QTest::newRow("program that cannot be started")
            << "EXE"
            << "@bin/no-such-program"
            << ""
            << "" << 1 << QStringList{QStringLiteral("プログラムの起動に失敗しました。")} << 0;
        QTest::newRow("URL that is no URL")
            << "URL"
            << ""
            << ""
            << "http://[broken" << 1
            << QStringList{QStringLiteral("プログラムの起動に失敗しました。")} << 0;
        QTest::newRow("command line with an open quote")
            << "EXE"
            << "@bin/linkprog"
            << ""
            << "--db \"unfinished" << 1
            << QStringList{QStringLiteral("プログラムの起動に失敗しました。")} << 0;
        // An unknown type returns false without any message.
        QTest::newRow("unknown type does nothing") << "BAT"
                                                   << "@bin/linkprog"
                                                   << ""
                                                   << "" << 1 << QStringList() << 0;
    }
    void failures()
    {
        QFETCH(QString, type);
        QFETCH(QString, execPath);
        QFETCH(QString, textPath);
        QFETCH(QString, command);
        QFETCH(int, ifNo);
        QFETCH(QStringList, wantTexts);
        QFETCH(int, settingsRequests);
        setUp();
        if (QTest::currentTestFailed())
            return;
        TInterface link;
        link.IF_TYPE = type;
        link.EXEC_PATH = expand(execPath);
        link.TEXT_PATH = textPath;
        link.COMMAND = command;
        link.CAPTION = kCaption;
        addLink(1, link);
        ExternalLink links(*m_db, std::make_unique<X11Windows>(gDisplay));
        QSignalSpy settings(&links, &ExternalLink::settingsWindowRequested);
        // Every row fails: nothing is registered, and no script line appears even after a pause.
        QVERIFY(!links.ExecCustProg(ifNo, kNumber, 0));
        QCOMPARE(m_prompter->texts(), wantTexts);
        QCOMPARE(settings.count(), settingsRequests);
        QVERIFY(links.launched().isEmpty());
        QTest::qWait(200);
        QCOMPARE(fileLines(runs()), QStringList());
    }

    void textFileThatCannotBeWritten()
    {
        setUp();
        TInterface link;
        link.IF_TYPE = QStringLiteral("TXT");
        link.EXEC_PATH = bin() + QStringLiteral("/linkprog");
        link.TEXT_PATH = m_work->path() + QStringLiteral("/missing/tel.txt");
        link.CAPTION = kCaption;
        addLink(1, link);
        ExternalLink links(*m_db, std::make_unique<X11Windows>(gDisplay));
        // The text file's folder does not exist, so writing throws EInOutError, and this happens
        // before any start.
        QVERIFY_THROWS_EXCEPTION(EInOutError, links.ExecCustProg(1, kNumber, 5));
        QTest::qWait(200);
        QCOMPARE(fileLines(runs()), QStringList());
        QVERIFY(links.launched().isEmpty());
    }

    void sameProgramTwiceIsKeptOnce()
    {
        setUp();
        TInterface link;
        link.IF_TYPE = QStringLiteral("EXE");
        link.EXEC_PATH = bin() + QStringLiteral("/linkprog");
        link.CAPTION = kCaption;
        link.END_REQ = 5;
        addLink(1, link);
        addLink(2, link);
        Recorder recorder(kCaption, messages(), false);
        QVERIFY(recorder.ready());
        ExternalLink links(*m_db, std::make_unique<X11Windows>(gDisplay));
        // Both rows find the same running window and each sends copy data, but the program is kept
        // only once, so the end request arrives once: three lines in all, the last one being 1029.
        QVERIFY(links.ExecCustProg(1, kNumber, 1));
        QVERIFY(links.ExecCustProg(2, QStringLiteral("0120444444"), 1));
        QCOMPARE(links.launched().size(), 1);
        links.SendEndReq();
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(messages()).size(), 3, 5000);
        QTest::qWait(300);
        const QStringList got = fileLines(messages());
        QCOMPARE(got.size(), 3);
        QCOMPARE(got.at(2), QStringLiteral("REQUEST 1029 0 0 to=main"));
    }

    // Without an X display (a Wayland session without X11) nothing can be found: the program
    // is started every time, and the log says why once.
    void withoutDisplayProgramsAreAlwaysStarted()
    {
        setUp();
        TInterface link;
        link.IF_TYPE = QStringLiteral("EXE");
        link.EXEC_PATH = bin() + QStringLiteral("/linkprog");
        link.COMMAND = QStringLiteral("/tel:");
        link.CAPTION = kCaption;
        addLink(1, link);
        Recorder recorder(kCaption, messages(), false);
        QVERIFY(recorder.ready());
        // No server listens on :1999. Each call therefore starts the program (two runs), the
        // recorder receives nothing, and the log names the cause exactly once.
        ExternalLink links(*m_db, std::make_unique<X11Windows>(QStringLiteral(":1999")));
        QVERIFY(links.ExecCustProg(1, kNumber, 1));
        QVERIFY(links.ExecCustProg(1, kNumber, 1));
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(runs()).size(), 2, 5000);
        links.SendEndReq();
        QTest::qWait(300);
        QCOMPARE(fileLines(messages()), QStringList());
        QFile log(OpLog::currentLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()).count(QStringLiteral("no X11 display")), 1);
    }

    // The program's own window understands the same messages: a text in several pieces
    // arrives whole, with its dwData; a request with its parameters.
    void ownWindowReceivesTheMessages()
    {
        QWindow window;
        window.setTitle(QStringLiteral("リボタ３ 受信"));
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        X11MessageReceiver receiver;
        QVERIFY(receiver.active());
        QSignalSpy texts(&receiver, &X11MessageReceiver::copyDataReceived);
        QSignalSpy requests(&receiver, &X11MessageReceiver::requestReceived);
        X11Windows x(gDisplay);
        const quint32 w = x.findWindow(window.title());
        QCOMPARE(w, static_cast<quint32>(window.winId()));
        QByteArray text = QStringLiteral("ribbota:dial telno=0312345678 名前つき").toUtf8();
        text.append('\0');
        // Over 32 bytes, so at 16 payload bytes per piece the text takes at least three messages.
        QVERIFY(text.size() > 32);
        // Sender 0, dwData 1; the signal reports dwData first and then the whole text including
        // its zero.
        QVERIFY(x.sendCopyData(w, 0, 1, text));
        QVERIFY(x.postRequest(w, 1524, 7, 9));
        QTRY_COMPARE_WITH_TIMEOUT(texts.count(), 1, 5000);
        QCOMPARE(texts.at(0).at(0).toUInt(), 1u);
        QCOMPARE(texts.at(0).at(1).toByteArray(), text);
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, 5000);
        // The request's message number and both parameters arrive unchanged.
        QCOMPARE(requests.at(0), (QList<QVariant>{1524u, 7u, 9u}));
    }

    // An incoming call with LINK AUTO_LAUNCH on runs the default link with the call's number
    // and port; a text file that cannot be written ends the call's remaining steps, the call
    // stays recorded.
    void incomingCallRunsTheDefaultLink_data()
    {
        QTest::addColumn<QString>("textPath");
        QTest::addColumn<QStringList>("wantRuns");
        QTest::addColumn<bool>("customerPage");
        QTest::newRow("file written, program started")
            << "@texts/call.txt" << QStringList{QStringLiteral("linkprog cwd=@bin")} << true;
        QTest::newRow("file cannot be written")
            << "@texts/missing/call.txt" << QStringList() << false;
    }
    void incomingCallRunsTheDefaultLink()
    {
        QFETCH(QString, textPath);
        QFETCH(QStringList, wantRuns);
        QFETCH(bool, customerPage);
        // IF_NO=4 selects the link stored below; AUTO_CUST_INFO=1 is what produces the customer
        // page request in the success case.
        setUp(QStringLiteral("[LINK]\nENABLED=1\nAUTO_LAUNCH=1\nIF_NO=4\n"
                             "[BASIC]\nAUTO_CUST_INFO=1\n"));
        if (QTest::currentTestFailed())
            return;
        TInterface link;
        link.IF_TYPE = QStringLiteral("TXT");
        link.EXEC_PATH = bin() + QStringLiteral("/linkprog");
        link.TEXT_PATH = expand(textPath);
        link.TEXT_PORT = QStringLiteral("1");
        link.CAPTION = kCaption;
        addLink(4, link);
        TCust cust;
        cust.CUST_TEL = kNumber;
        cust.CUST_TEL_NON = kNumber;
        cust.CUST_NAME = QStringLiteral("山田商店");
        m_db->InsertCustData(cust);
        CallCenter center(*m_db, nullptr);
        QSignalSpy pages(&center, &CallCenter::customerPageRequested);
        // Port 5678 goes into the file name: call.txt becomes call5678.txt.
        const int logNo = center.TelReceiveProc(kNumber, QString(), 5678, QString());
        QVERIFY(logNo > 0);
        // The call's LOG row exists in both rows, including the one where the write fails.
        QCOMPARE(
            m_db->query(QStringLiteral("select count(*) as N from LOG where LOG_NO = ?"), {logNo})
                .toInt(0, QStringLiteral("N")),
            1);
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(runs()), expand(wantRuns), 5000);
        QCOMPARE(pages.count(), customerPage ? 1 : 0);
        if (customerPage) {
            QCOMPARE(fileLines(texts() + QStringLiteral("/call5678.txt")), QStringList{kNumber});
            QVERIFY(m_prompter->texts().isEmpty());
        } else {
            // A failed write produces exactly one prompt; no program is started and no customer
            // page is requested.
            QCOMPARE(m_prompter->texts().size(), 1);
            QVERIFY(m_prompter->texts().first().startsWith(
                QStringLiteral("テキストファイルに書き込めませんでした。")));
        }
    }
};

int main(int argc, char** argv)
{
    // Starts Xvfb, runs the class on a QGuiApplication and then ends the server.
    return LinkRig::runOnPrivateDisplay<TstExternalLink>(argc, argv);
}

#include "tst_externallink.moc"
