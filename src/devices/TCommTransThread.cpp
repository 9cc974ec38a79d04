/*
 * Writes an open port's queued output on its own thread. It sleeps on the wake descriptor while
 * the owner's queue is empty, then takes chunks in order and writes each to the non-blocking
 * device. Each chunk is reported through finishChunk so the owner's pending counters fall, even a
 * chunk skipped during a purge. In the half-duplex modes RTS goes to its active level before the
 * first chunk written in a batch, and back once the driver's output queue is empty.
 */
#include "devices/TCommTransThread.h"

#include "devices/TCommX.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

// The descriptor is copied once here, so the owner must already hold the open device; the thread
// starts at once.
TCommTransThread::TCommTransThread(TCommX& owner) : m_owner(owner), m_fd(owner.Handle())
{
    start();
}

TCommTransThread::~TCommTransThread()
{
    stop();
}

bool TCommTransThread::halfDuplex() const
{
    const auto f = static_cast<TCommFlowCtrls>(m_owner.m_flowNow.load());
    return f == TCommFlowCtrls::cfcHalfHigh || f == TCommFlowCtrls::cfcHalfLow;
}

void TCommTransThread::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TCommTransThread::run()
{
    while (!terminated()) {
        if (!m_owner.hasQueuedChunk()) {
            pollfd p{wakeFd(), POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                break;
            drainWake();
            continue;
        }
        bool wroteAny = false;
        QByteArray chunk;
        // A chunk taken while a purge runs is not written, but finishChunk still runs for it, so
        // PurgeSend sees the pending bytes reach zero.
        while (!terminated() && m_owner.takeChunk(&chunk)) {
            if (!m_owner.m_purge.load() && !terminated()) {
                if (!wroteAny) {
                    leadIn();
                    wroteAny = true;
                }
                writeChunk(chunk);
            }
            m_owner.finishChunk(chunk.size());
        }
        if (wroteAny)
            leadOut();
    }
}

void TCommTransThread::writeChunk(const QByteArray& chunk)
{
    const char* p = chunk.constData();
    qsizetype left = chunk.size();
    while (left > 0 && !m_owner.m_purge.load() && !terminated()) {
        ssize_t n;
        {
            // The write lock keeps the owner's output flush from running in the middle of a write.
            std::lock_guard lock(m_owner.m_writeLock);
            n = ::write(m_fd, p, static_cast<size_t>(left));
        }
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // Wait for room, the time-out (then try the rest again), a purge or the end.
            const int timeout = m_owner.m_timeOutTransNow.load();
            pollfd fds[2] = {{m_fd, POLLOUT, 0}, {wakeFd(), POLLIN, 0}};
            // A transmit time-out of 0 or less means waiting without limit.
            if (::poll(fds, 2, timeout > 0 ? timeout : -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                drainWake();
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            continue;
        }
        // The device refused the write (hung up): the chunk is dropped.
        return;
    }
}

void TCommTransThread::leadIn()
{
    if (!halfDuplex())
        return;
    // The active RTS level is high for cfcHalfHigh and low for cfcHalfLow; one character time
    // passes before the first byte is written.
    sleepMs(50);
    const bool high =
        static_cast<TCommFlowCtrls>(m_owner.m_flowNow.load()) == TCommFlowCtrls::cfcHalfHigh;
    m_owner.setModemLine(TIOCM_RTS, high);
    sleepMs(m_owner.m_charTime.load());
}

void TCommTransThread::leadOut()
{
    if (!halfDuplex())
        return;
    // Let the driver send what it holds before the line is turned round.
    for (int waited = 0; waited < 10000 && !terminated() && !m_owner.m_purge.load(); ++waited) {
        int queued = 0;
        // The driver's output count is checked once a millisecond for at most about 10 s; a
        // failing ioctl ends the wait at once.
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        sleepMs(1);
    }
    sleepMs(m_owner.m_charTime.load());
    const bool high =
        static_cast<TCommFlowCtrls>(m_owner.m_flowNow.load()) == TCommFlowCtrls::cfcHalfHigh;
    // RTS returns to the idle level that applyFlowCtrl set when the port was opened.
    m_owner.setModemLine(TIOCM_RTS, !high);
}
