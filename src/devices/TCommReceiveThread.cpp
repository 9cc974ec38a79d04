/*
 * Reads a serial device on its own thread and passes what arrives to the owning TCommX. Data is
 * appended to the owner's input, then line errors, breaks and received data are handed off as
 * events, in that order, for the session the thread was started with. poll() waits on the device
 * and on a wake descriptor, so stopping can end the wait, and the device is polled for input only
 * while the owner has room. After a hang-up the owner is told and the thread only waits to be
 * stopped.
 */
#include "devices/TCommReceiveThread.h"

#include "devices/ParmrkDecoder.h"

#include <algorithm>
#include <cerrno>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>

TCommReceiveThread::TCommReceiveThread(TCommX& owner, std::shared_ptr<TCommX::Handoff> session)
    : m_owner(owner), m_fd(owner.Handle()), m_session(std::move(session))
{
    // Reading begins as soon as the object is built; the destructor stops the thread.
    start();
}

TCommReceiveThread::~TCommReceiveThread()
{
    stop();
}

void TCommReceiveThread::markHungUp()
{
    m_owner.m_hungUp = true;
}

void TCommReceiveThread::run()
{
    ParmrkDecoder decoder;
    // Line error counters of a real serial device; a pseudo-terminal has none, and then the
    // driver's error marking alone tells that a character was damaged.
    serial_icounter_struct last{};
    // Also turned off for good if a later read of the counters fails.
    bool haveCounters = ::ioctl(m_fd, TIOCGICOUNT, &last) == 0;
    char buf[4096];
    bool hungUp = false;

    while (!terminated()) {
        const int room = m_owner.inputRoom();
        pollfd fds[2] = {{wakeFd(), POLLIN, 0},
                         {hungUp ? -1 : m_fd, static_cast<short>(room > 0 ? POLLIN : 0), 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN)
            drainWake();
        if (terminated())
            break;
        if (hungUp)
            continue;
        const short ev = fds[1].revents;
        if (ev & POLLNVAL) {
            hungUp = true;
            markHungUp();
            continue;
        }
        if (!(ev & POLLIN)) {
            if (ev & (POLLHUP | POLLERR)) {
                hungUp = true;
                markHungUp();
            }
            continue;
        }
        const ssize_t n =
            ::read(m_fd, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(room)));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            // End of file or EIO: the device is gone.
            hungUp = true;
            markHungUp();
            continue;
        }

        const ParmrkDecoder::Result r = decoder.feed(buf, n);
        int errors = 0;
        if (haveCounters) {
            serial_icounter_struct now{};
            if (::ioctl(m_fd, TIOCGICOUNT, &now) == 0) {
                // Counters that changed since the last read set error bits: overrun 2, parity 4,
                // framing 8, so one new parity error gives 4.
                if (now.overrun != last.overrun || now.buf_overrun != last.buf_overrun)
                    errors |= 2;
                if (now.parity != last.parity)
                    errors |= 4;
                if (now.frame != last.frame)
                    errors |= 8;
                last = now;
            } else {
                haveCounters = false;
            }
        }
        // A marked character not already explained by a parity or framing counter (0x0C) counts as
        // parity when parity checking is on, else as framing.
        if (r.errorChars > 0 && !(errors & 0x0C))
            errors |= m_owner.m_parityOn.load() ? 4 : 8;
        if (!r.data.isEmpty())
            m_owner.appendInput(r.data);

        errors &= TCommX::kLineErrorMask;
        if (errors != 0)
            m_owner.handOff(m_session, TCommX::Event::Error, errors);
        if (r.breaks > 0 && !terminated())
            m_owner.handOff(m_session, TCommX::Event::Break, 0);
        // While the main thread takes its time, what the device sends next is read on here
        // (with the time it came); it gets an event of its own once this one has run.
        bool more = !r.data.isEmpty();
        while (more && !terminated()) {
            bool readAhead = false;
            int lateErrors = 0;
            int lateBreaks = 0;
            // The callback runs while the Receive event waits to be handled. It reads ahead only
            // what the device has ready at once, up to readAheadRoom().
            m_owner.handOff(m_session, TCommX::Event::Receive, 0, [&] {
                if (hungUp || terminated())
                    return;
                const int ahead = m_owner.readAheadRoom();
                pollfd p{m_fd, POLLIN, 0};
                if (ahead <= 0 || ::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
                    return;
                const ssize_t got =
                    ::read(m_fd, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(ahead)));
                if (got <= 0)
                    return; // the next poll of the main loop tells what happened
                const ParmrkDecoder::Result late = decoder.feed(buf, got);
                if (late.errorChars > 0)
                    lateErrors |= m_owner.m_parityOn.load() ? 4 : 8;
                lateBreaks += late.breaks;
                if (!late.data.isEmpty()) {
                    m_owner.appendInput(late.data);
                    readAhead = true;
                }
            });
            if (lateErrors != 0 && !terminated())
                m_owner.handOff(m_session, TCommX::Event::Error, lateErrors);
            if (lateBreaks > 0 && !terminated())
                m_owner.handOff(m_session, TCommX::Event::Break, 0);
            // Another Receive event follows only if the read-ahead added data.
            more = readAhead;
        }
    }
}
