/*
 * Sets the environment the Firebird library reads and hands out its master, util and provider
 * interfaces. prepare runs once and is called by every accessor, so the variables are set before
 * the library is first used. It finds the install root when FIREBIRD is unset and points
 * FIREBIRD_LOCK at a private folder under the runtime directory. leaveSignalsToApplication saves
 * the program's SIGTERM, SIGINT and SIGHUP handlers and makes the engine decline shutdowns caused
 * by signals. reclaimSignals, called after each attach, puts those handlers back where they were
 * replaced.
 */
#include "data/FbEnvironment.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <firebird/Interface.h>
#include <ibase.h>
#include <iterator>
#include <mutex>
#include <sys/stat.h>

namespace FbEnvironment {

namespace {

QString findRoot()
{
    const QString fromEnv = qEnvironmentVariable("FIREBIRD");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Debian and Ubuntu install the engine below the multiarch library folder.
    QStringList candidates;
    const QFileInfoList arches =
        QDir(QStringLiteral("/usr/lib")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : arches)
        candidates << fi.absoluteFilePath() + QStringLiteral("/firebird/3.0");
    candidates << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    for (const QString& c : candidates) {
        // The first candidate holding the engine plugin wins. When none has it, the root stays
        // empty and FIREBIRD is left unset.
        if (QFileInfo::exists(c + QStringLiteral("/plugins/libEngine12.so")))
            return c;
    }
    return {};
}

QString g_root;

} // namespace

void prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_root = findRoot();
        if (qEnvironmentVariableIsEmpty("FIREBIRD") && !g_root.isEmpty())
            qputenv("FIREBIRD", QFile::encodeName(g_root));
        // A lock folder the user already set is kept. Mode 0700 limits the created folder to its
        // owner.
        if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
            const QString lock = AppPaths::runtimeDir() + QStringLiteral("/firebird");
            QDir().mkpath(lock);
            ::chmod(QFile::encodeName(lock).constData(), 0700);
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
        }
    });
}

QString rootDir()
{
    prepare();
    return g_root;
}

QString lockDir()
{
    prepare();
    return qEnvironmentVariable("FIREBIRD_LOCK");
}

Firebird::IMaster* master()
{
    prepare();
    return Firebird::fb_get_master_interface();
}

Firebird::IUtil* util()
{
    return master()->getUtilInterface();
}

Firebird::IProvider* provider()
{
    // Fetched once, on the first call, and reused afterwards.
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<bool> g_keepHandlers{false};
struct sigaction g_handlers[std::size(kSignals)];

} // namespace

void leaveSignalsToApplication()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A null new action only reads the current handler. The handlers are saved before prepare
        // and the shutdown callback, so the saved ones are the program's own.
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], nullptr, &g_handlers[i]);
        g_keepHandlers = true;
        prepare();
        ISC_STATUS_ARRAY status{};
        // A non-zero answer to the confirmation declines the shutdown.
        fb_shutdown_callback(
            status,
            [](const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; },
            fb_shut_confirmation, nullptr);
    });
}

void reclaimSignals()
{
    // Does nothing until leaveSignalsToApplication has saved the handlers.
    if (!g_keepHandlers)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current = {};
        ::sigaction(kSignals[i], nullptr, &current);
        // Only the handler pointer is compared, and a handler is restored only when it differs
        // from the saved one.
        if (current.sa_handler != g_handlers[i].sa_handler)
            ::sigaction(kSignals[i], &g_handlers[i], nullptr);
    }
}

} // namespace FbEnvironment
