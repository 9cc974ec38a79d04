// Test helper for the kill scenarios: the program's call handling without windows, in a process
// of its own that a test can kill at any moment. The data folders and the configuration come
// from the environment the test set up (RIBBOTA3_APPDATA, XDG_*); the phones are the test's
// simulated ones. Prints "ready" once every phone has told its own number, and "replayed" when
// the journal holds no call any more (with --replay it then ends).
//
//   call-taker DATABASE [--replay]

#include "CallRig.h"
#include "app/Config.h"
#include "calls/CallCenter.h"
#include "data/TdmCmn.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

void say(const char* text)
{
    std::puts(text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: call-taker DATABASE [--replay]\n", stderr);
        return 2;
    }
    const bool replayOnly = args.contains(QStringLiteral("--replay"));
    try {
        createFolders();
        loadSettings();
        TdmCmn db(args.at(1));
        QString why;
        if (!db.InitTables(&why)) {
            std::fprintf(stderr, "database: %s\n", qPrintable(why));
            return 1;
        }
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QTimer poll;
        bool ready = false, replayed = false;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (!replayed && center.journal().isEmpty() && center.queuedCalls() == 0) {
                replayed = true;
                say("replayed");
                if (replayOnly)
                    QCoreApplication::exit(0);
            }
            if (replayOnly || ready)
                return;
            MobileSupervisor& sup = center.supervisor();
            for (int i = 0; i < sup.phoneCount(); ++i)
                if (!sup.phone(i) || !sup.phone(i)->Active || sup.phone(i)->TelNoTail < 0)
                    return;
            ready = true;
            say("ready");
        });
        poll.start(20);
        if (!replayOnly)
            center.supervisor().InitMobileCom();
        return app.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
