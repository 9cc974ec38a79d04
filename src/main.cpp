#include "app/AppException.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "app/Lifecycle.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/EspeakSpeechEngine.h"
#include "data/CustDbWorker.h"
#include "data/FbEnvironment.h"
#include "data/IndexNotice.h"
#include "data/TdmCmn.h"
#include "platform/CommandChannel.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignals.h"
#include "platform/X11MessageReceiver.h"
#include "ui/common/GuiPrompter.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/data/GuiIndexNotice.h"
#include "ui/main/TfrmMain.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTimer>

namespace {
// How long the end of the program may take once a termination signal came.
constexpr int kEndDeadlineSeconds = 10;
} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists: no thread is ever interrupted by SIGTERM, SIGINT or SIGHUP.
    UnixSignals::blockInEveryThread();
    RibbotaApplication app(argc, argv);
    GuiPrompter guiPrompter;
    StderrPrompter unattendedPrompter;
    if (qgetenv("RIBBOTA3_NONINTERACTIVE") == "1")
        setPrompter(&unattendedPrompter);
    else
        setPrompter(&guiPrompter);

    // Early initialisation: process values, folders, configuration. A folder or configuration
    // file that cannot be used ends the start here, before any window.
    initProcessGlobals();
    // A restart's hand-over is taken now, whether or not a login follows: the file is gone and
    // the variable is not inherited by anything started from here.
    Lifecycle::takeHandOver();
    try {
        createFolders();
        loadSettings();
    } catch (const RibbotaError& e) {
        prompter().error(e.message());
        return 1;
    }
    // A database server is never reached with a password built into the program.
    if (const QString why = TdmCmn::serverPasswordMissing(); !why.isEmpty()) {
        prompter().error(why);
        return 1;
    }
    detailedLogging = true;

    const QStringList args = app.arguments().mid(1);
    SingleInstance guard(Lifecycle::kExeName);
    if (Lifecycle::runInstanceGuard(guard, args) != Lifecycle::GuardResult::FirstInstance)
        return 0;

    // Texts sent while the start-up runs wait, in order, until the main window is up.
    CommandChannel channel(Lifecycle::kExeName);
    channel.hold();
    channel.listen();
    UnixSignals signalWatch;
    // The deadline starts with the signal, whatever the main thread is waiting for.
    UnixSignals::setImmediateHandler([](int) { Lifecycle::endWithin(kEndDeadlineSeconds, 0); });
    FbEnvironment::leaveSignalsToApplication();

    int rc = 0;
    bool started = false;
    // A signal that comes while the start-up still runs (a login or phone-name window may be
    // waiting) ends every event loop at once; the start then ends as soon as it returns.
    bool terminated = false;
    // Windows the start opens after the signal end at once too.
    QTimer keepEnding;
    keepEnding.setInterval(50);
    QObject::connect(&keepEnding, &QTimer::timeout, &app, [] { QCoreApplication::exit(0); });
    auto earlySignal = QObject::connect(
        &signalWatch, &UnixSignals::terminateRequested, &app, [&terminated, &keepEnding](int sig) {
            writeLogAlways(QStringLiteral("signal ") + QString::number(sig) +
                           QStringLiteral(" received"));
            terminated = true;
            Lifecycle::endWithin(kEndDeadlineSeconds, 0);
            QCoreApplication::exit(0);
            keepEnding.start();
        });
    // An exception that escapes the start or the end of the program (outside the event loop)
    // is reported through the application-wide handler and ends the process cleanly.
    const bool ranThrough = runGuarded(QStringLiteral("main"), [&] {
        // The data module first, then the call handling, then the main window.
        GuiIndexNotice indexAlert;
        setIndexNotice(&indexAlert);
        const auto noNotice = qScopeGuard([] { setIndexNotice(nullptr); });
        TdmCmn db;
        setAppExceptionReconnect([&db](const QString& message) { db.ReDBConnect(message); });
        const auto unhook = qScopeGuard([] { setAppExceptionReconnect({}); });
        // The external customer database: one test lookup; a failure is shown once.
        if (gConfig.custDbLink)
            db.InitCustDbLink();
        CallCenter center(db, std::make_unique<EspeakSpeechEngine>());
        TfrmMain w(center, args);
        QObject::disconnect(earlySignal);
        keepEnding.stop();
        if (w.startupAborted()) {
            rc = terminated ? 0 : 1;
            return;
        }
        started = true;
        if (terminated) {
            w.FormDestroy(); // the phones opened meanwhile are closed again
            return;
        }
        QObject::connect(&channel, &CommandChannel::received, &center, &CallCenter::OnDemoActivate);
        // The same texts sent to the window as X11 link messages (docs/protocols.md).
        X11MessageReceiver x11Messages;
        QObject::connect(&x11Messages, &X11MessageReceiver::copyDataReceived, &center,
                         &CallCenter::OnDemoActivate);
        QObject::connect(&x11Messages, &X11MessageReceiver::requestReceived, &center,
                         [](quint32 message, quint32 wParam, quint32 lParam) {
                             writeLog(QStringLiteral("request %1 (%2, %3) received, ignored")
                                          .arg(message)
                                          .arg(wParam)
                                          .arg(lParam));
                         });
        QObject::connect(&signalWatch, &UnixSignals::terminateRequested, &w, [&w](int sig) {
            writeLogAlways(QStringLiteral("signal ") + QString::number(sig) +
                           QStringLiteral(" received"));
            Lifecycle::endWithin(kEndDeadlineSeconds, 0);
            w.FormDestroy();
            QCoreApplication::exit(0);
        });
        // A session save may come without the session ending: the placement is saved, the
        // phones stay open until the application really quits.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &w,
                         [&w](QSessionManager&) { w.commitSession(); });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &w, [&w] { w.FormDestroy(); });
        if (!w.startHidden())
            w.show();
        QTimer::singleShot(0, &channel, &CommandChannel::release);
        rc = app.exec();
        w.FormDestroy();
    });
    if (!ranThrough)
        return 1;
    if (!started)
        return rc;

    if (restartRequested) {
        guard.release();
        const QString error =
            Lifecycle::restart(QCoreApplication::applicationFilePath(), gLoginUser);
        if (!error.isEmpty()) {
            prompter().error(error);
            return 1;
        }
    }
    if (CustDbWorker::hangingThreads() > 0) {
        // A lookup still hangs in an external database that never answered: its library would
        // be torn down under it. Everything of this program is closed and written by now.
        writeLogAlways(
            QStringLiteral("external customer database still not answering, process ended"));
        std::fflush(nullptr);
        ::_exit(rc);
    }
    return rc;
}
