// phone-sim: a mobile phone on a pseudo-terminal, for tests, demonstrations and people.
//
//   phone-sim --com N --own NUMBER [--no-echo]
//
// Registers the phone as COM<N> in the serial device map of the data folder
// ($RIBBOTA3_APPDATA, else $XDG_DATA_HOME or ~/.local/share), prints "READY <device>" and then
// reads commands from standard input, one per line (see usage()). What the phone receives and
// sends is written to standard error. It ends on "quit", SIGINT, SIGTERM or SIGHUP; at the end
// of standard input it keeps running until a signal comes.
#include "PhoneSimulator.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

void usage(std::FILE* out)
{
    std::fputs("usage: phone-sim --com N --own NUMBER [--no-echo]\n"
               "commands on standard input:\n"
               "  ring NUMBER [COUNT [INTERVAL_MS]]  RING + +CLIP, COUNT times (3), every "
               "INTERVAL_MS (3000); NUMBER - = withheld\n"
               "  say TEXT        send TEXT and CR LF\n"
               "  send TEXT       send TEXT as it stands; escapes \\r \\n \\\\ \\xHH\n"
               "  garbage N       send N random bytes\n"
               "  unplug          close the port (it disappears)\n"
               "  replug          plug the phone in again under the same COM number\n"
               "  echo on|off     command echo\n"
               "  mute on|off     stop answering commands\n"
               "  quit\n",
               out);
}

void printLine(std::FILE* out, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(out, "%s\n", bytes.constData());
    std::fflush(out);
}

} // namespace

int main(int argc, char** argv)
{
    PhoneSimulator::Options options;
    bool haveCom = false, haveOwn = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--com") && i + 1 < argc) {
            bool ok = false;
            options.comNo = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            haveCom = ok && options.comNo >= 1;
        } else if (a == QLatin1String("--own") && i + 1 < argc) {
            options.ownNumber = QString::fromLocal8Bit(argv[++i]);
            haveOwn = !options.ownNumber.isEmpty();
        } else if (a == QLatin1String("--no-echo")) {
            options.echo = false;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (!haveCom || !haveOwn) {
        usage(stderr);
        return 2;
    }

    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    PhoneSimulator sim(options);
    sim.trace = [](const QString& line) { printLine(stderr, line); };
    QString error;
    if (!sim.start(&error)) {
        printLine(stderr, QStringLiteral("phone-sim: ") + error);
        return 1;
    }
    printLine(stdout, QStringLiteral("READY ") + sim.devicePath());

    QByteArray pending;
    bool stdinOpen = true;
    bool quit = false;
    while (!quit) {
        pollfd fds[2] = {{gSignalPipe[0], POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN)
            break;
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            stdinOpen = false;
            continue;
        }
        pending.append(buf, n);
        qsizetype nl;
        while (!quit && (nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(nl));
            pending.remove(0, nl + 1);
            if (!sim.command(line, &error, &quit)) {
                printLine(stderr, QStringLiteral("phone-sim: ") + error);
                continue;
            }
            if (line.trimmed() == QLatin1String("replug"))
                printLine(stdout, QStringLiteral("READY ") + sim.devicePath());
        }
    }
    sim.stop();
    return 0;
}
