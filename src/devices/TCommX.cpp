/*
 * Drives one serial device from the main thread while two worker threads do the blocking work.
 * Settings are kept in members and, while the port is open, written to the device's termios
 * through a cached copy (m_dcb). A send queue is drained by the sender thread, and an input buffer
 * filled by the receiver thread keeps the time each piece arrived. Receiver events run on the main
 * thread through a per-session Handoff. Open locks the device, applies every setting in a fixed
 * order and starts both threads, and any failure there closes the port again; Close purges the
 * port, releases a waiting receiver and joins both threads before the descriptor is closed.
 */
#include "devices/TCommX.h"

#include "devices/ECommError.h"
#include "devices/TCommReceiveThread.h"
#include "devices/TCommTransThread.h"
#include "platform/PortDiagnosis.h"
#include "platform/SerialDeviceMap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

namespace {

constexpr const char16_t* kAlreadyOpen = u"ポートは、すでにオープンされています";
constexpr const char16_t* kCannotOpen = u"ポートをオープンできませんでした";
constexpr const char16_t* kSenderThread = u"送信用スレッドを生成できませんでした";
constexpr const char16_t* kReceiverThread = u"受信用スレッドを生成できませんでした";
constexpr const char16_t* kBitRate = u"通信速度の設定でエラーが発生しました";
constexpr const char16_t* kCharSize = u"通信ビット数の設定でエラーが発生しました";
constexpr const char16_t* kParity = u"通信パリティチェックの設定でエラーが発生しました";
constexpr const char16_t* kStopBit = u"通信ストップビット数の設定でエラーが発生しました";
constexpr const char16_t* kFlowCtrl = u"通信フロー制御の設定で失敗しました";
constexpr const char16_t* kTimeouts = u"通信タイムアウト時間の設定で失敗しました";
constexpr const char16_t* kXon = u"Ｘｏｎ文字の設定でエラーが発生しました";
constexpr const char16_t* kXoff = u"Ｘｏｆｆ文字の設定でエラーが発生しました";
constexpr const char16_t* kBuffers = u"通信用ポートのバッファを準備できませんでした";

[[noreturn]] void fail(const char16_t* message)
{
    throw ECommError(QString::fromUtf16(message));
}

// The open failed: the fixed message, and on a second line what the user can do about it
// (permissions, another program holding the device) when that is known.
[[noreturn]] void failToOpen(const QString& path, int error)
{
    const QString why = PortDiagnosis::explain(path, error);
    if (why.isEmpty())
        fail(kCannotOpen);
    throw ECommError(QString::fromUtf16(kCannotOpen) + QStringLiteral("\r\n") + why);
}

// A bit rate is matched exactly against the table. An unlisted rate, for example 14400, gives B0,
// which applyBitRate rejects because B0 asks the driver to hang up rather than set a speed.
speed_t speedOf(int bitRate)
{
    static const struct
    {
        int rate;
        speed_t speed;
    } table[] = {{50, B50},         {75, B75},         {110, B110},        {134, B134},
                 {150, B150},       {200, B200},       {300, B300},        {600, B600},
                 {1200, B1200},     {1800, B1800},     {2400, B2400},      {4800, B4800},
                 {9600, B9600},     {19200, B19200},   {38400, B38400},    {57600, B57600},
                 {115200, B115200}, {230400, B230400}, {460800, B460800},  {500000, B500000},
                 {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto& e : table) {
        if (e.rate == bitRate)
            return e.speed;
    }
    return B0;
}

} // namespace

TCommX::TCommX(QObject* parent) : QObject(parent) {}

TCommX::~TCommX()
{
    Close();
}

// ---- properties ------------------------------------------------------------------------------

void TCommX::setPortNo(int value)
{
    // Changing the port of an open component reopens it on the new device; if Open throws, the
    // component is left closed.
    m_portNo = value;
    if (isOpen()) {
        Close();
        Open();
    }
}

void TCommX::setBitRate(int value)
{
    m_bitRate = value;
    if (isOpen())
        applyBitRate();
}

void TCommX::setCharSize(int value)
{
    m_charSize = value;
    if (isOpen())
        applyCharSize();
}

void TCommX::setParityBit(TCommParityBits value)
{
    m_parityBit = value;
    if (isOpen())
        applyParityBit();
}

void TCommX::setStopBit(TCommStopBits value)
{
    m_stopBit = value;
    if (isOpen())
        applyStopBit();
}

void TCommX::setFlowCtrl(TCommFlowCtrls value)
{
    m_flowCtrl = value;
    if (isOpen())
        applyFlowCtrl();
}

void TCommX::setTimeOutTrans(int ms)
{
    m_timeOutTrans = ms;
    if (isOpen())
        applyTimeouts();
}

void TCommX::setTimeOutReceive(int ms)
{
    m_timeOutReceive = ms;
    if (isOpen())
        applyTimeouts();
}

void TCommX::setXonChar(char value)
{
    m_xonChar = value;
    if (isOpen())
        applyXonChar();
}

void TCommX::setXoffChar(char value)
{
    m_xoffChar = value;
    if (isOpen())
        applyXoffChar();
}

void TCommX::setBufLenTrans(int value)
{
    m_bufLenTrans = value;
    if (isOpen())
        applyBuffers();
}

void TCommX::setBufLenReceive(int value)
{
    m_bufLenReceive = value;
    if (isOpen()) {
        applyBuffers();
        applyFlowCtrl();
    }
}

// ---- applying the settings -------------------------------------------------------------------

void TCommX::writeDcb(const termios& t, const char16_t* message)
{
    // m_dcb changes only after tcsetattr succeeds, so each apply step starts from the settings the
    // device last accepted.
    if (::tcsetattr(m_fd.get(), TCSANOW, &t) != 0)
        fail(message);
    m_dcb = t;
}

void TCommX::applyBitRate()
{
    const speed_t speed = speedOf(m_bitRate);
    if (speed == B0)
        fail(kBitRate);
    termios t = m_dcb;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        fail(kBitRate);
    writeDcb(t, kBitRate);
    // The character time in ms assumes ten bits per character, divides with truncation and adds
    // one. For example 9600 gives 1000 / 960 + 1 = 2, and 50 gives 1000 / 5 + 1 = 201; every rate
    // accepted above is at least 50.
    m_charTime = 1000 / (m_bitRate / 10) + 1;
}

void TCommX::applyCharSize()
{
    tcflag_t size;
    switch (m_charSize) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    // Any size outside 5 to 8 throws, so size is always set below.
    default:
        fail(kCharSize);
    }
    termios t = m_dcb;
    t.c_cflag = (t.c_cflag & ~CSIZE) | size;
    writeDcb(t, kCharSize);
}

void TCommX::applyParityBit()
{
    termios t = m_dcb;
    switch (m_parityBit) {
    case TCommParityBits::cpbNone:
        t.c_cflag &= ~(PARENB | PARODD);
        break;
    case TCommParityBits::cpbOdd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case TCommParityBits::cpbEven:
        t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
        break;
    default:
        return; // not a parity setting: the device keeps what it has
    }
    writeDcb(t, kParity);
    m_parityOn = (t.c_cflag & PARENB) != 0;
}

void TCommX::applyStopBit()
{
    termios t = m_dcb;
    // The data-bit count comes from m_dcb, so the character size must already be applied; Open
    // applies it first.
    const bool fiveBits = (t.c_cflag & CSIZE) == CS5;
    switch (m_stopBit) {
    case TCommStopBits::csb1:
        t.c_cflag &= ~CSTOPB;
        break;
    case TCommStopBits::csb1p5:
        // One and a half stop bits exist only with five data bits (CSTOPB there).
        if (!fiveBits)
            fail(kStopBit);
        t.c_cflag |= CSTOPB;
        break;
    case TCommStopBits::csb2:
        // Two stop bits are refused with five data bits, where CSTOPB means one and a half.
        if (fiveBits)
            fail(kStopBit);
        t.c_cflag |= CSTOPB;
        break;
    default:
        return;
    }
    writeDcb(t, kStopBit);
}

void TCommX::applyFlowCtrl()
{
    termios t = m_dcb;
    // Modes the driver can serve fall through to the common raw setup, and values outside the enum
    // leave the device unchanged.
    switch (m_flowCtrl) {
    case TCommFlowCtrls::cfcRtsCts:
    case TCommFlowCtrls::cfcXonXoff:
    case TCommFlowCtrls::cfcHalfHigh:
    case TCommFlowCtrls::cfcHalfLow:
    case TCommFlowCtrls::cfcNone:
        break;
    case TCommFlowCtrls::cfcDtrDsr:
        // The terminal driver has no DSR output flow control.
        fail(kFlowCtrl);
    default:
        return;
    }
    // Raw bytes, parity checking on, damaged characters and breaks marked in the input.
    t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | IUCLC | IMAXBEL);
    // With PARMRK set and ISTRIP cleared, the driver marks a damaged byte with a 0xFF 0x00 prefix,
    // reads a break as 0xFF 0x00 0x00 and doubles a real 0xFF.
    t.c_iflag |= INPCK | PARMRK;
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    // CRTSCTS is cleared first, like IXON and IXOFF above, so only the chosen mode ends with its
    // flow control switched on.
    t.c_cflag &= ~CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (m_flowCtrl == TCommFlowCtrls::cfcRtsCts)
        t.c_cflag |= CRTSCTS;
    if (m_flowCtrl == TCommFlowCtrls::cfcXonXoff)
        t.c_iflag |= IXON | IXOFF;
    writeDcb(t, kFlowCtrl);
    // The sender thread reads the mode from this atomic, which changes only after the device
    // accepted the new settings.
    m_flowNow = static_cast<int>(m_flowCtrl);

    // DTR is up in every mode; RTS is up except in the half-duplex high mode, where the
    // sender thread raises it around each batch (with RTS/CTS the driver drives it).
    setModemLine(TIOCM_DTR, true);
    setModemLine(TIOCM_RTS, m_flowCtrl != TCommFlowCtrls::cfcHalfHigh);
}

void TCommX::applyTimeouts()
{
    if (m_timeOutTrans < 0 || m_timeOutReceive < 0)
        fail(kTimeouts);
    // Only the transmit time-out is copied for the sender thread; ReceiveData reads
    // m_timeOutReceive directly on the main thread.
    m_timeOutTransNow = m_timeOutTrans;
}

void TCommX::applyXonChar()
{
    // The two flow characters must differ.
    if (static_cast<cc_t>(m_xonChar) == m_dcb.c_cc[VSTOP])
        fail(kXon);
    // The new Xon is compared with the Xoff now in m_dcb, not with m_xoffChar, so exchanging the
    // two characters needs a third value in between.
    termios t = m_dcb;
    t.c_cc[VSTART] = static_cast<cc_t>(m_xonChar);
    writeDcb(t, kXon);
}

void TCommX::applyXoffChar()
{
    if (static_cast<cc_t>(m_xoffChar) == m_dcb.c_cc[VSTART])
        fail(kXoff);
    termios t = m_dcb;
    t.c_cc[VSTOP] = static_cast<cc_t>(m_xoffChar);
    writeDcb(t, kXoff);
}

void TCommX::applyBuffers()
{
    // Both lengths must be positive. The receive length becomes the cap on buffered input, and
    // SendData reads the send length as its chunk size.
    if (m_bufLenReceive <= 0 || m_bufLenTrans <= 0)
        fail(kBuffers);
    m_inputCap = m_bufLenReceive;
}

// ---- open and close --------------------------------------------------------------------------

void TCommX::Open()
{
    if (isOpen())
        fail(kAlreadyOpen);
    SerialDeviceMap map;
    QString path = map.devicePath(m_portNo);
    if (path.isEmpty()) {
        map.scan();
        path = map.devicePath(m_portNo);
    }
    if (path.isEmpty())
        fail(kCannotOpen);
    // O_NONBLOCK makes writes return EAGAIN, which the sender thread waits out with poll; O_NOCTTY
    // keeps the port from becoming the controlling terminal.
    UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        failToOpen(path, errno);
    // No sharing: one open per device, in this process and in any other that asks.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        failToOpen(path, errno);
    termios probe{};
    // tcgetattr fails on anything that is not a terminal, and the settings read here become the
    // base for m_dcb.
    if (::tcgetattr(fd.get(), &probe) != 0)
        fail(kCannotOpen);
    ::ioctl(fd.get(), TIOCEXCL);

    // From here isOpen is true, so the catch below can rely on Close to undo a partial open.
    m_fd = std::move(fd);
    m_devicePath = path;
    m_closing = false;
    m_hungUp = false;
    m_modemLines = true;
    m_purge = false;
    {
        std::lock_guard lock(m_queueLock);
        m_sendQueue.clear();
        m_pendingBytes = 0;
        m_pendingChunks = 0;
    }
    try {
        // applyBuffers runs first so the input cap is set, then old output and input are dropped
        // from both the component and the driver.
        applyBuffers();
        purgeOutput();
        {
            std::lock_guard lock(m_inputLock);
            clearInputLocked();
        }
        ::tcflush(m_fd.get(), TCIFLUSH);
        m_dcb = probe;
        // Order matters: the character size must be in m_dcb before applyStopBit checks for five
        // bits, and applyFlowCtrl builds raw mode over the line settings already written.
        applyBitRate();
        applyCharSize();
        applyParityBit();
        applyStopBit();
        applyFlowCtrl();
        applyTimeouts();
        applyXonChar();
        applyXoffChar();

        // Each open gets a new Handoff, so events still queued from an earlier session no longer
        // match m_handoff and dispatch drops them.
        m_handoff = std::make_shared<Handoff>();
        try {
            m_sender = std::make_unique<TCommTransThread>(*this);
        } catch (const std::exception&) {
            fail(kSenderThread);
        }
        try {
            m_receiver = std::make_unique<TCommReceiveThread>(*this, m_handoff);
        } catch (const std::exception&) {
            fail(kReceiverThread);
        }
        // Both threads wait for work as soon as they exist: no settling time is needed, and a
        // sleep here would hold up the event loop (timers, the other phones) on every open.
    } catch (...) {
        // Close tears down whatever got set up, including a sender thread that started before the
        // receiver failed.
        Close();
        throw;
    }
}

void TCommX::Close()
{
    if (!isOpen())
        return;
    m_closing = true;
    SetDtr(false);
    SetRts(false);
    PurgeSend();
    PurgeReceive();

    if (m_sender)
        m_sender->terminate();
    if (m_receiver)
        m_receiver->terminate();
    // Raising stop under the lock and waking every waiter releases a receiver blocked in handOff
    // before the resets below join it.
    if (m_handoff) {
        {
            std::lock_guard lock(m_handoff->lock);
            m_handoff->stop = true;
        }
        m_handoff->cv.notify_all();
    }
    m_sender.reset();
    m_receiver.reset();
    m_handoff.reset();

    ::ioctl(m_fd.get(), TIOCNXCL);
    m_fd.reset();
    m_devicePath.clear();
    {
        std::lock_guard lock(m_inputLock);
        clearInputLocked();
    }
    m_closing = false;
    // The threads have been joined above, so nothing is left to wait for; the callers pause
    // with events running before they open the port again.
}

// ---- events ----------------------------------------------------------------------------------

void TCommX::handOff(const std::shared_ptr<Handoff>& session, Event event, int param,
                     const std::function<void()>& whileWaiting)
{
    quint64 ticket;
    {
        std::lock_guard lock(session->lock);
        if (session->stop)
            return;
        // posted counts the events sent, and done holds the last ticket whose handler finished, so
        // the wait below ends once done reaches this ticket or stop is set.
        ticket = ++session->posted;
    }
    // The queued lambda holds its own copy of the shared session, so the Handoff outlives Close's
    // reset while the call is pending.
    QMetaObject::invokeMethod(
        this,
        [this, session, ticket, event, param] {
            // However the handler ends (even by an exception), the receiver is released.
            const auto release = qScopeGuard([&] {
                {
                    std::lock_guard lock(session->lock);
                    session->done = ticket;
                }
                session->cv.notify_all();
            });
            dispatch(session.get(), event, param);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(session->lock);
    const auto handled = [&] { return session->stop || session->done >= ticket; };
    if (!whileWaiting) {
        session->cv.wait(lock, handled);
        return;
    }
    // The main thread may be held up for long (a database that does not answer): meanwhile
    // the device is still read, each piece with the time it came.
    while (!session->cv.wait_for(lock, std::chrono::milliseconds(10), handled)) {
        // The lock is dropped while whileWaiting runs, so the main thread can mark the handler
        // done in the meantime.
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
}

void TCommX::dispatch(const Handoff* session, Event event, int param)
{
    // Events of an earlier open, or arriving while the port closes, are dropped.
    if (session != m_handoff.get() || !isOpen() || m_closing)
        return;
    // The handler may close or even destroy this component: nothing below touches it after.
    switch (event) {
    case Event::Receive:
        if (OnReceive) {
            // A Receive event that finds nothing left to read, for example because an earlier
            // handler read it all, calls no handler.
            const int n = ReceiveCount();
            if (n > 0) {
                // The handler is copied before the call, so the callable stays alive even if it
                // closes the port, replaces the callback or destroys this object.
                const TCommReceiveEvent handler = OnReceive;
                handler(this, n);
            }
        }
        break;
    case Event::Break:
        if (OnBreak) {
            const TCommBreakEvent handler = OnBreak;
            handler(this);
        }
        break;
    case Event::Error:
        // Only the overrun, parity and framing bits reach OnError; a parameter with none of them
        // calls nothing.
        if (OnError && (param & kLineErrorMask) != 0) {
            const TCommErrEvent handler = OnError;
            handler(this, param & kLineErrorMask);
        }
        break;
    }
}

// ---- output ----------------------------------------------------------------------------------

bool TCommX::SendData(const char* data, int size)
{
    if (size <= 0)
        return true;
    if (!data)
        return false;
    QPointer<TCommX> self(this);
    const char* p = data;
    int remain = size;
    while (remain > 0) {
        if (!isOpen() || !m_sender)
            return false;
        {
            std::unique_lock lock(m_queueLock);
            // With kMaxQueuedChunks chunks pending, the caller runs the event loop and sleeps 1 ms
            // per round until the sender finishes one. The QPointer catches a handler that
            // destroyed this object meanwhile.
            if (m_pendingChunks >= kMaxQueuedChunks) {
                lock.unlock();
                QCoreApplication::processEvents();
                if (!self)
                    return false;
                QThread::msleep(1);
                continue;
            }
        }
        // Chunks are at most BufLenTrans bytes: 5000 bytes with the default 2048 are queued as
        // 2048, 2048 and 904, and a length below 1 counts as 1.
        const int n = std::min(std::max(m_bufLenTrans, 1), remain);
        {
            std::lock_guard lock(m_queueLock);
            m_sendQueue.emplace_back(p, n);
            m_pendingBytes += n;
            ++m_pendingChunks;
        }
        m_sender->wake();
        p += n;
        remain -= n;
    }
    return true;
}

bool TCommX::SendString(const QByteArray& text)
{
    return SendData(text.constData(), static_cast<int>(text.size()));
}

bool TCommX::takeChunk(QByteArray* chunk)
{
    std::lock_guard lock(m_queueLock);
    if (m_sendQueue.empty())
        return false;
    *chunk = std::move(m_sendQueue.front());
    m_sendQueue.pop_front();
    return true;
}

void TCommX::finishChunk(qsizetype size)
{
    std::lock_guard lock(m_queueLock);
    // finishChunk runs for every taken chunk, written or purged, so pendingBytes still counts a
    // chunk the sender holds; PurgeSend relies on this.
    m_pendingBytes = std::max<qint64>(0, m_pendingBytes - size);
    if (m_pendingChunks > 0)
        --m_pendingChunks;
}

bool TCommX::hasQueuedChunk() const
{
    std::lock_guard lock(m_queueLock);
    return !m_sendQueue.empty();
}

int TCommX::pendingChunks() const
{
    std::lock_guard lock(m_queueLock);
    return m_pendingChunks;
}

qint64 TCommX::pendingBytes() const
{
    std::lock_guard lock(m_queueLock);
    return m_pendingBytes;
}

void TCommX::purgeOutput()
{
    std::lock_guard lock(m_writeLock);
    if (m_fd.valid())
        ::tcflush(m_fd.get(), TCOFLUSH);
}

void TCommX::PurgeSend()
{
    if (!m_sender) {
        purgeOutput();
        return;
    }
    // While m_purge is set, the sender drops queued chunks and abandons the one being written.
    // Each round flushes the driver's output, and the loop ends once every chunk is finished.
    m_purge = true;
    m_sender->wake();
    for (;;) {
        purgeOutput();
        QThread::msleep(1);
        if (pendingBytes() == 0)
            break;
    }
    m_purge = false;
}

// ---- input -----------------------------------------------------------------------------------

int TCommX::inputRoom() const
{
    std::lock_guard lock(m_inputLock);
    return std::max(0, m_inputCap.load() - static_cast<int>(m_input.size()));
}

int TCommX::readAheadRoom() const
{
    std::lock_guard lock(m_inputLock);
    return std::max(0, kReadAheadLimit - static_cast<int>(m_input.size()));
}

void TCommX::appendInput(const QByteArray& data)
{
    const QDateTime now = QDateTime::currentDateTime();
    std::lock_guard lock(m_inputLock);
    m_input += data;
    m_appended += data.size();
    // Each arrival records the running total after its piece, so pieces are found by offset;
    // m_appended minus m_taken always equals m_input's size.
    m_arrivals.push_back({m_appended, now});
}

void TCommX::clearInputLocked()
{
    m_input.clear();
    m_arrivals.clear();
    // Setting m_taken to m_appended keeps later arrival offsets consistent with the now empty
    // buffer.
    m_taken = m_appended;
}

QList<TCommX::Received> TCommX::ReceiveTimed(int size)
{
    QList<Received> out;
    {
        std::lock_guard lock(m_inputLock);
        // Example: pieces of 3 bytes at t1 and 4 bytes at t2 give arrivals ending at 3 and 7. With
        // m_taken 0 and size 5, the result is 3 bytes at t1 and 2 bytes at t2. m_taken becomes 5,
        // and only the second arrival stays.
        const qint64 n = std::min<qint64>(std::max(size, 0), m_input.size());
        qint64 pos = m_taken;
        const qint64 stop = m_taken + n;
        while (pos < stop) {
            while (!m_arrivals.empty() && m_arrivals.front().end <= pos)
                m_arrivals.pop_front();
            const qint64 end = m_arrivals.empty() ? stop : std::min(stop, m_arrivals.front().end);
            const QDateTime at =
                m_arrivals.empty() ? QDateTime::currentDateTime() : m_arrivals.front().at;
            out.append({m_input.mid(pos - m_taken, end - pos), at});
            pos = end;
        }
        m_input.remove(0, n);
        m_taken += n;
        while (!m_arrivals.empty() && m_arrivals.front().end <= m_taken)
            m_arrivals.pop_front();
    }
    if (!out.isEmpty() && m_receiver)
        m_receiver->wake(); // there is room again
    return out;
}

int TCommX::ReceiveCount() const
{
    std::lock_guard lock(m_inputLock);
    return static_cast<int>(m_input.size());
}

int TCommX::ReceiveData(char* buffer, int size)
{
    if (!isOpen() || !m_receiver || !buffer)
        return -1;
    if (size <= 0)
        return 0;
    QPointer<TCommX> self(this);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int n = 0;
        {
            std::lock_guard lock(m_inputLock);
            n = std::min(size, static_cast<int>(m_input.size()));
            if (n > 0) {
                std::memcpy(buffer, m_input.constData(), static_cast<size_t>(n));
                m_input.remove(0, n);
                m_taken += n;
                while (!m_arrivals.empty() && m_arrivals.front().end <= m_taken)
                    m_arrivals.pop_front();
            }
        }
        if (n > 0) {
            m_receiver->wake(); // there is room again
            return n;
        }
        // The time-out counts from the call; a TimeOutReceive of 0 returns 0 after one empty
        // check.
        if (waited.elapsed() >= m_timeOutReceive)
            return 0;
        QCoreApplication::processEvents();
        // An event handler run here may close or destroy the port, which ends the wait with -1.
        if (!self || !isOpen() || !m_receiver)
            return -1;
        QThread::msleep(1);
    }
}

void TCommX::PurgeReceive()
{
    if (!isOpen())
        return;
    {
        std::lock_guard lock(m_inputLock);
        clearInputLocked();
    }
    ::tcflush(m_fd.get(), TCIFLUSH);
    // The driver's unread input has been flushed as well, and waking the receiver lets it see the
    // new room.
    if (m_receiver)
        m_receiver->wake();
}

// ---- modem lines -----------------------------------------------------------------------------

bool TCommX::setModemLine(int line, bool on)
{
    int bits = line;
    if (::ioctl(m_fd.get(), on ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        // A pseudo-terminal has no modem lines: carry on without them.
        m_modemLines = false;
        return false;
    }
    return true;
}

void TCommX::SetRts(bool on)
{
    if (isOpen())
        setModemLine(TIOCM_RTS, on);
}

void TCommX::SetDtr(bool on)
{
    if (isOpen())
        setModemLine(TIOCM_DTR, on);
}
