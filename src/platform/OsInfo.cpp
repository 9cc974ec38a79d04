/*
 * Collects descriptions of the machine and the user from /etc/os-release, Qt's system, host and
 * network queries, and the passwd database. Each has a fallback for when its first source gives
 * nothing.
 */
#include "platform/OsInfo.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace OsInfo {

QString osName()
{
    QString distro;
    QFile f(QStringLiteral("/etc/os-release"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray& l : lines) {
            if (l.startsWith("PRETTY_NAME=")) {
                // Twelve is the length of "PRETTY_NAME=". The loop does not stop at a match, so a
                // later PRETTY_NAME line wins.
                distro = QString::fromUtf8(l.mid(12)).trimmed();
                if (distro.size() >= 2 && distro.startsWith(QLatin1Char('"')) &&
                    distro.endsWith(QLatin1Char('"')))
                    distro = distro.mid(1, distro.size() - 2);
            }
        }
    }
    if (distro.isEmpty())
        distro = QSysInfo::prettyProductName();
    QString kernel = QSysInfo::kernelType();
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    return distro + QStringLiteral(" / ") + kernel + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString computerName()
{
    // Only the first label of the host name is kept: "ws01.lan" gives "WS01".
    return QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper();
}

QString ipAddress()
{
    // This is a blocking lookup of the host's own name. Its first IPv4 answer is returned even
    // when that answer is a loopback address.
    const QHostInfo info = QHostInfo::fromName(QSysInfo::machineHostName());
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    }
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QString loginName()
{
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString userName()
{
    return loginName().toUpper();
}

} // namespace OsInfo
