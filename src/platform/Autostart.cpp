/*
 * Writes, checks and removes the desktop's autostart entry for the program. Every call takes the
 * entry's path anew from AppPaths, so create, exists and remove all work on the same file.
 */
#include "platform/Autostart.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Autostart {

QString entryPath()
{
    return AppPaths::autostartPath();
}

bool exists()
{
    return QFileInfo::exists(entryPath());
}

bool create(const QString& exePath, const QString& workDir)
{
    // The autostart folder may not exist yet on a fresh account, and QSaveFile does not create
    // folders.
    QDir().mkpath(QFileInfo(entryPath()).absolutePath());
    QSaveFile f(entryPath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString quoted = exePath;
    // Exec holds the path in double quotes, so any quote inside the path is escaped with a
    // backslash.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=リボタ３\n"
                                        "Exec=\"%1\"\n"
                                        "Path=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(quoted, workDir);
    f.write(text.toUtf8());
    // The old entry stays in place until commit succeeds.
    return f.commit();
}

bool remove()
{
    return !exists() || QFile::remove(entryPath());
}

} // namespace Autostart
