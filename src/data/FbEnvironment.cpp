#include "data/FbEnvironment.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <firebird/Interface.h>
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
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

} // namespace FbEnvironment
