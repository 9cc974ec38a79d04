#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString envDir(const char* name)
{
    const QByteArray v = qgetenv(name);
    if (v.isEmpty())
        return {};
    return QString::fromLocal8Bit(v);
}

QString homeDir()
{
    return QDir::homePath();
}

} // namespace

namespace AppPaths {

QString withSlash(const QString& dir)
{
    if (dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

QString commonAppDataDir()
{
    QString d = envDir("RIBBOTA3_APPDATA");
    if (d.isEmpty())
        d = envDir("XDG_DATA_HOME");
    if (d.isEmpty())
        d = homeDir() + QStringLiteral("/.local/share");
    return QDir::cleanPath(d);
}

QString makerDir()
{
    return commonAppDataDir() + QStringLiteral("/kanterra");
}
QString dataDir()
{
    return makerDir() + QStringLiteral("/ribbota3");
}
QString commonDir()
{
    return makerDir() + QStringLiteral("/common");
}
QString logDir()
{
    return dataDir() + QStringLiteral("/log");
}
QString recDir()
{
    return dataDir() + QStringLiteral("/rec");
}
QString playDir()
{
    return dataDir() + QStringLiteral("/play");
}
QString workDir()
{
    return dataDir() + QStringLiteral("/work");
}
QString iniPath()
{
    return dataDir() + QStringLiteral("/ribbota3.ini");
}
QString bannerPath()
{
    return dataDir() + QStringLiteral("/Banner.bmp");
}
QString defaultDbPath()
{
    return commonDir() + QStringLiteral("/RIBBODB.FDB");
}

QString userHivePath()
{
    QString d = envDir("XDG_CONFIG_HOME");
    if (d.isEmpty())
        d = homeDir() + QStringLiteral("/.config");
    return QDir::cleanPath(d) + QStringLiteral("/kanterra/registry.ini");
}

QString machineHivePath()
{
    return makerDir() + QStringLiteral("/registry.ini");
}

QString runtimeDir()
{
    QString d = envDir("XDG_RUNTIME_DIR");
    if (d.isEmpty() || !QFileInfo(d).isDir())
        d = QDir::tempPath() + QStringLiteral("/ribbota3-") + QString::number(getuid());
    QDir().mkpath(d);
    ::chmod(QFile::encodeName(d).constData(), 0700);
    return QDir::cleanPath(d);
}

QString autostartPath()
{
    QString d = envDir("XDG_CONFIG_HOME");
    if (d.isEmpty())
        d = homeDir() + QStringLiteral("/.config");
    return QDir::cleanPath(d) + QStringLiteral("/autostart/ribbota3.desktop");
}

} // namespace AppPaths
