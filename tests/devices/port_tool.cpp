// Test helper for the port diagnosis, run as another user where the test needs one.
//
//   port-tool hold PATH   opens the device in exclusive mode (TIOCEXCL), prints "held" and
//                         keeps it until standard input ends
//   port-tool open PATH   registers the device as COM1 in a data folder of its own, opens it
//                         as the program does and prints the message (or "opened")

#include "devices/ECommError.h"
#include "devices/TCommX.h"
#include "platform/SerialDeviceMap.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int hold(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        std::perror("port-tool hold");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    ::close(fd);
    return 0;
}

int open(const QString& path)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("RIBBOTA3_APPDATA", QFile::encodeName(dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    SerialDeviceMap().registerDevice(path, 1);
    TCommX port;
    port.setPortNo(1);
    try {
        port.Open();
    } catch (const ECommError& e) {
        std::fputs(e.message().toUtf8().constData(), stdout);
        return 0;
    }
    std::fputs("opened", stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("hold"))
        return hold(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("open"))
        return open(args.at(2));
    std::fputs("usage: port-tool hold|open PATH\n", stderr);
    return 2;
}
