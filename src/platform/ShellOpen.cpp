/*
 * Opens a URL with the desktop's handler, or runs xdg-open directly when the Qt platform plugin
 * has no desktop services.
 */
#include "platform/ShellOpen.h"

#include "platform/UnixSignals.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace ShellOpen {

bool openUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    // Alive for the whole call, so whatever program is started inherits a mask with SIGTERM,
    // SIGINT and SIGHUP unblocked.
    const UnixSignals::UnblockedForChild defaultSignals;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
        platform.isEmpty()) {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        // Started detached and not waited for; false when xdg-open is not on the PATH or could not
        // be started.
        return !opener.isEmpty() &&
               QProcess::startDetached(opener, {QString::fromUtf8(url.toEncoded())});
    }
    return QDesktopServices::openUrl(url);
}

} // namespace ShellOpen
