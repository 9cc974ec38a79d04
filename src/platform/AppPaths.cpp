/*
 * Derives the program's folders and files from environment variables: data under RIBBOTA3_APPDATA,
 * else XDG_DATA_HOME, else ~/.local/share, then a maker folder and a program folder inside it; the
 * settings files and the autostart entry go under XDG_CONFIG_HOME or ~/.config. runtimeDir and
 * runtimeDirProblem share runtimeCandidate: the session's runtime folder, or a per-uid folder in
 * the temporary folder, made with mode 0700. runtimeDirProblem checks that fallback folder's type,
 * owner and mode, and tightenModes strips group and other permissions from a tree.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString envDir(const char* name)
{
    // An unset variable and an empty one both count as absent.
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
    // cleanPath removes a trailing slash and doubled separators, so the appended "/kanterra" never
    // gives "//".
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

namespace {

// XDG_RUNTIME_DIR when it names a folder (the session made it the user's own); else a folder
// of the temporary folder named after the user id, which anyone could have made first.
QString runtimeCandidate(bool* fallback)
{
    const QString d = envDir("XDG_RUNTIME_DIR");
    // A variable naming a missing folder or a plain file falls through to the temporary-folder
    // fallback.
    if (!d.isEmpty() && QFileInfo(d).isDir()) {
        *fallback = false;
        return QDir::cleanPath(d);
    }
    *fallback = true;
    // For uid 1000 this is <temp>/ribbota3-1000.
    return QDir::cleanPath(QDir::tempPath() + QStringLiteral("/ribbota3-") +
                           QString::number(getuid()));
}

} // namespace

QString runtimeDir()
{
    bool fallback = false;
    const QString d = runtimeCandidate(&fallback);
    // mkdir fails on an existing path and its result is ignored; only runtimeDirProblem checks
    // what is there.
    if (fallback)
        ::mkdir(QFile::encodeName(d).constData(), 0700); // an existing one is checked, not changed
    return d;
}

QString runtimeDirProblem()
{
    bool fallback = false;
    const QString d = runtimeCandidate(&fallback);
    if (!fallback)
        return {};
    const QByteArray path = QFile::encodeName(d);
    ::mkdir(path.constData(), 0700);
    struct stat st
    {
    };
    QString why;
    // lstat does not follow links, so a link at the path is reported instead of its target being
    // checked.
    if (::lstat(path.constData(), &st) != 0)
        why = QStringLiteral("作成できません");
    else if (S_ISLNK(st.st_mode))
        why = QStringLiteral("シンボリックリンクです");
    else if (!S_ISDIR(st.st_mode))
        why = QStringLiteral("フォルダではありません");
    else if (st.st_uid != getuid())
        why = QStringLiteral("ほかのユーザー (uid %1) のものです").arg(st.st_uid);
    else if ((st.st_mode & 07777) != 0700)
        why = QStringLiteral("ほかのユーザーにも開かれています (モード %1、0700 にしてください)")
                  .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    if (why.isEmpty())
        return {};
    return QStringLiteral("実行時フォルダ %1 を使えません: %2。").arg(d, why);
}

void tightenModes(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st
    {
    };
    // Entries of other users, and paths that cannot be read, are skipped without error.
    if (::lstat(p.constData(), &st) != 0 || st.st_uid != getuid())
        return; // absent, or not ours to change
    if (S_ISREG(st.st_mode)) {
        // A regular file keeps only its owner bits: 0644 becomes 0600.
        if (st.st_mode & 077)
            ::chmod(p.constData(), st.st_mode & 0700);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return; // symbolic links and the like are left as they are
    // A folder is set to 0700 before it is listed; NoSymLinks keeps links out of the listing, so
    // the recursion stays inside the tree.
    if ((st.st_mode & 07777) != 0700)
        ::chmod(p.constData(), 0700);
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& e : entries)
        tightenModes(e.filePath());
}

QString autostartPath()
{
    QString d = envDir("XDG_CONFIG_HOME");
    if (d.isEmpty())
        d = homeDir() + QStringLiteral("/.config");
    return QDir::cleanPath(d) + QStringLiteral("/autostart/ribbota3.desktop");
}

} // namespace AppPaths
