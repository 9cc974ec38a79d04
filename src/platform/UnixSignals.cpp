/*
 * Routes SIGTERM, SIGINT and SIGHUP to the main thread through a socket pair. The signal handler
 * and the watch thread both write the signal number as one byte to one end, and a QSocketNotifier
 * on the other end reads it in the event loop and emits terminateRequested. The watch thread takes
 * blocked signals from a signalfd, runs the immediate handler first, and stops when the destructor
 * writes to an eventfd. The socket pair is process-wide and created once; the destructor resets
 * the three handlers to their defaults.
 */
#include "platform/UnixSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler and the watch thread; [1] is read by the notifier.
int gSignalFds[2] = {-1, -1};
// Atomic because the watch thread reads it while setImmediateHandler() may store it from another
// thread.
std::atomic<void (*)(int)> gImmediate{nullptr};

sigset_t handledSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void onSignal(int sig)
{
    // write() may change errno while the interrupted code still relies on it, so the value is
    // restored.
    const int savedErrno = errno;
    // The number travels as one byte; the three handled signals all fit.
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(gSignalFds[0], &b, 1);
    errno = savedErrno;
}

} // namespace

void UnixSignals::blockInEveryThread()
{
    const sigset_t set = handledSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

UnixSignals::UnblockedForChild::UnblockedForChild()
{
    const sigset_t set = handledSignals();
    sigset_t old;
    ::pthread_sigmask(SIG_UNBLOCK, &set, &old);
    // Only SIGTERM is tested; it stands for all three because they are always blocked and
    // unblocked together here.
    m_wasBlocked = sigismember(&old, SIGTERM) == 1;
}

UnixSignals::UnblockedForChild::~UnblockedForChild()
{
    // The block is restored only when it was there before, so a thread that already had the
    // signals unblocked keeps them so.
    if (!m_wasBlocked)
        return;
    const sigset_t set = handledSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

UnixSignals::UnixSignals(QObject* parent) : QObject(parent)
{
    // Only the first object creates the socket pair, and later objects reuse it. If creation
    // fails, the object stays inert, with no notifier, handlers or thread.
    if (gSignalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(gSignalFds[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        unsigned char b = 0;
        if (::read(gSignalFds[1], &b, 1) == 1)
            Q_EMIT terminateRequested(b);
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the handler resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // Signals blocked in every thread are read by a thread of their own, which does not depend
    // on the main thread being free.
    const sigset_t set = handledSignals();
    // The signalfd receives the three signals only while they are blocked; a signal delivered to a
    // thread that unblocked them goes to onSignal() instead.
    m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_signalFd < 0 || m_stopFd < 0)
        return;
    m_watch = std::thread([signalFd = m_signalFd, stopFd = m_stopFd] {
        for (;;) {
            // Waits with no timeout; once the stop eventfd is readable, the thread ends without
            // reading any signal still queued.
            pollfd fds[2] = {{signalFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            signalfd_siginfo info{};
            // The descriptor is non-blocking, so this loop drains every queued signal and then
            // returns to poll().
            while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                const int sig = static_cast<int>(info.ssi_signo);
                if (auto handler = gImmediate.load())
                    handler(sig);
                onSignal(sig); // on to the main thread
            }
        }
    });
}

void UnixSignals::setImmediateHandler(void (*handler)(int))
{
    gImmediate = handler;
}

UnixSignals::~UnixSignals()
{
    // Writing 1 makes the eventfd readable and wakes poll(); join() waits until the thread has
    // ended, so it never polls a descriptor that is closed below.
    if (m_watch.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stopFd, &one, sizeof one);
        m_watch.join();
    }
    if (m_stopFd >= 0)
        ::close(m_stopFd);
    if (m_signalFd >= 0)
        ::close(m_signalFd);
    // With the default action back, a later signal ends the process as usual; the socket pair
    // stays open.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}
