// The program as a process on a private X display with a linked program already running: a
// text sent to the main window as an X11 message is a simulated call, the call runs the
// default link (the linked program is told the number by the main window), and the shutdown
// sends the linked program its end request.
#include "LinkRig.h"
#include "app/Config.h"
#include "data/TdmCmn.h"
#include "platform/AppPaths.h"
#include "platform/X11Windows.h"
#include "records/InterfaceTable.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>

using namespace LinkRig;

namespace {

QString readLog()
{
    return TestEnv::currentLogs();
}

} // namespace

class TstLinkProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (gDisplay.isEmpty())
            QSKIP("Xvfb could not be started");
    }

    void callTellsTheLinkedProgramAndShutdownEndsIt()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[LINK]\nENABLED=1\nAUTO_LAUNCH=1\nIF_NO=1\n"));
        env.loadAll();
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        pe.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        pe.insert(QStringLiteral("DISPLAY"), gDisplay);
        pe.insert(QStringLiteral("RIBBOTA3_NONINTERACTIVE"), QStringLiteral("1"));
        QProcess tool;
        tool.setProcessEnvironment(pe);
        tool.start(TestEnv::buildDir() + QStringLiteral("/make-base-db"),
                   {QStringLiteral("--if-missing")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        {
            TdmCmn db(gConfig.effectiveDbPath());
            TInterface link;
            link.IF_NAME = QStringLiteral("顧客管理");
            link.IF_TYPE = QStringLiteral("EXE");
            link.EXEC_PATH = QStringLiteral("/bin/false"); // never started: it already runs
            link.CAPTION = QStringLiteral("顧客管理 - 受付");
            link.END_REQ = 200;
            link.EVERY_CLOSE = QStringLiteral("0");
            InterfaceTable(db).insert({QStringLiteral("1"), link});
            db.disconnect(); // the embedded engine lets one process open the file
        }
        QTemporaryDir work;
        const QString messages = work.filePath(QStringLiteral("messages.txt"));
        Recorder recorder(QStringLiteral("顧客管理 - 受付"), messages, false);
        QVERIFY(recorder.ready());

        QProcess program;
        program.setProcessEnvironment(pe);
        program.start(TestEnv::buildDir() + QStringLiteral("/ribbota3"), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("TfrmMain.FormShow")), 60000);
        X11Windows x(gDisplay);
        quint32 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = x.findWindow(QStringLiteral("リボタ３"))) != 0, 10000);
        QVERIFY(x.sendCopyData(window, 0, 1, QByteArray("0312345678", 11)));

        QTRY_VERIFY_WITH_TIMEOUT(
            readLog().contains(QStringLiteral("TelReceiveProc TelNo=0312345678")), 20000);
        const QString told =
            QStringLiteral("COPYDATA 1 sender=%1 bytes=11 text=0312345678 to=main").arg(window);
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(messages), QStringList{told}, 20000);

        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(messages),
                                  (QStringList{told, QStringLiteral("REQUEST 1224 0 0 to=main")}),
                                  10000);
    }
};

int main(int argc, char** argv)
{
    return LinkRig::runOnPrivateDisplay<TstLinkProgram>(argc, argv);
}

#include "tst_linkprogram.moc"
