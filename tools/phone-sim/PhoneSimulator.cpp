/*
 * Plays a modem on a pseudo-terminal so the program can be driven without hardware. One worker
 * thread (run) polls an eventfd and the terminal's master side, runs actions queued by other
 * threads, writes scheduled rings as RING and +CLIP lines, and answers each line it reads. All
 * state shared between the threads sits under m_lock, and every change a caller makes is followed
 * by wake() so the poll returns. start() opens the terminal before the thread exists, and stop()
 * joins the thread before closing it. command() turns typed lines into these calls.
 */
#include "PhoneSimulator.h"

#include "platform/SerialDeviceMap.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Non-blocking, so the drain loop in run ends once the counter is read.
PhoneSimulator::PhoneSimulator(Options options)
    : m_options(std::move(options)), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_echo(m_options.echo)
{
}

PhoneSimulator::~PhoneSimulator()
{
    stop();
}

bool PhoneSimulator::start(QString* error)
{
    // A second start while the thread runs does nothing and reports success.
    if (m_thread.joinable())
        return true;
    if (!m_wake.valid()) {
        if (error)
            *error = QStringLiteral("eventfd failed");
        return false;
    }
    // The terminal is open before the thread starts, so its first poll already watches the master
    // side.
    if (!plugIn(error))
        return false;
    m_quit = false;
    m_stopped = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void PhoneSimulator::stop()
{
    // m_quit is set under the lock and then the poll is woken, or the thread could sleep on in
    // poll until a ring is due or input arrives.
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_lock);
            m_quit = true;
        }
        wake();
        m_thread.join();
    }
    pullOut();
}

QString PhoneSimulator::devicePath() const
{
    std::lock_guard lock(m_lock);
    return m_devicePath;
}

bool PhoneSimulator::isPlugged() const
{
    std::lock_guard lock(m_lock);
    return m_plugged;
}

void PhoneSimulator::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
}

void PhoneSimulator::post(std::function<void()> action, bool wait)
{
    auto finished = std::make_shared<bool>(false);
    {
        std::lock_guard lock(m_lock);
        // Runs in place when no thread is there to run it, when the thread has finished, or when
        // the caller is the thread itself, which would otherwise wait on itself forever.
        const bool inline_ =
            !m_thread.joinable() || m_stopped || std::this_thread::get_id() == m_thread.get_id();
        if (!inline_) {
            // The flag is shared, so it stays alive when the caller does not wait.
            m_actions.push_back([this, action = std::move(action), finished] {
                action();
                std::lock_guard l(m_lock);
                *finished = true;
                m_done.notify_all();
            });
            // After the move the function's state is unspecified; clearing it lets the test below
            // tell a queued action from one to run here.
            action = nullptr;
        }
    }
    if (action) {
        action();
        return;
    }
    wake();
    if (wait) {
        std::unique_lock lock(m_lock);
        m_done.wait(lock, [&] { return *finished; });
    }
}

bool PhoneSimulator::plugIn(QString* error)
{
    if (!m_pty.open(error))
        return false;
    // Registers the slave path under m_options.comNo in SerialDeviceMap.
    SerialDeviceMap().registerDevice(m_pty.slavePath(), m_options.comNo);
    std::lock_guard lock(m_lock);
    m_plugged = true;
    m_devicePath = m_pty.slavePath();
    return true;
}

void PhoneSimulator::pullOut()
{
    const QString path = m_pty.slavePath();
    m_pty.close();
    if (!path.isEmpty()) {
        SerialDeviceMap map;
        // The entry is removed only while it still gives this path the simulator's port number.
        if (map.portNo(path) == m_options.comNo)
            map.unregisterDevice(path);
    }
    std::lock_guard lock(m_lock);
    m_plugged = false;
    // Drops a half-read line, so it cannot join the first line after a replug.
    m_line.clear();
}

void PhoneSimulator::traceLine(const QString& text)
{
    if (trace)
        trace(text);
}

// Makes bytes printable for the trace: "AT\r" becomes AT\r, byte 0x1B becomes \x1b, and a
// backslash is doubled.
QString PhoneSimulator::escape(const QByteArray& bytes)
{
    QString out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c < 0x20 || c >= 0x7F)
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(static_cast<char>(c));
    }
    return out;
}

QByteArray PhoneSimulator::unescape(const QString& text, bool* ok)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    bool good = true;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 >= in.size()) {
            good = false;
            break;
        }
        const char e = in[++i];
        if (e == 'r') {
            out += '\r';
        } else if (e == 'n') {
            out += '\n';
        } else if (e == '\\') {
            out += '\\';
        } else if (e == 'x' && i + 2 < in.size()) {
            bool hexOk = false;
            const int v = in.mid(i + 1, 2).toInt(&hexOk, 16);
            if (!hexOk) {
                good = false;
                break;
            }
            out += static_cast<char>(v);
            i += 2;
        } else {
            good = false;
            break;
        }
    }
    if (ok)
        *ok = good;
    return out;
}

void PhoneSimulator::writeOut(const QByteArray& bytes)
{
    if (!m_pty.isOpen()) {
        traceLine(QStringLiteral("-- unplugged, not sent: ") + escape(bytes));
        return;
    }
    // Loops because write may take only part of the buffer; EINTR retries, while a zero or any
    // other error ends the write.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_pty.masterFd(), bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The program is not reading and the line is full: the rest is lost, as on a wire.
        traceLine(QStringLiteral("-- line full, dropped %1 bytes").arg(bytes.size() - done));
        break;
    }
    // Traces only the bytes that were actually written.
    traceLine(QStringLiteral(">> ") + escape(bytes.left(done)));
}

// Reads until read returns zero or an error. Bytes are split into lines at CR or LF; empty lines
// are skipped, so CR LF gives one command.
void PhoneSimulator::readInput()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
        if (n <= 0)
            return;
        const QByteArray chunk(buf, n);
        traceLine(QStringLiteral("<< ") + escape(chunk));
        {
            std::lock_guard lock(m_lock);
            m_received += chunk;
        }
        for (const char c : chunk) {
            if (c == '\r' || c == '\n') {
                if (!m_line.isEmpty()) {
                    const QString line = QString::fromLatin1(m_line);
                    m_line.clear();
                    {
                        std::lock_guard lock(m_lock);
                        m_commands << line;
                    }
                    answer(line);
                }
            } else {
                m_line += c;
            }
        }
    }
}

void PhoneSimulator::answer(const QString& line)
{
    // Copied under the lock because setEcho and setMute are called from other threads.
    bool echo, mute;
    {
        std::lock_guard lock(m_lock);
        echo = m_echo;
        mute = m_mute;
    }
    if (mute)
        return;
    QByteArray out;
    if (echo)
        out += line.toLatin1() + '\r';
    // Any line that starts with AT in either case is answered OK; AT+CNUM first gets the own
    // number with type 145 when it begins with "+", otherwise 129. Other lines get only the echo,
    // and mute silences even that.
    const QString cmd = line.trimmed().toUpper();
    if (cmd.startsWith(QLatin1String("AT"))) {
        if (cmd == QLatin1String("AT+CNUM")) {
            const QString own = m_options.ownNumber;
            const int type = own.startsWith(QLatin1Char('+')) ? 145 : 129;
            out +=
                "\r\n+CNUM: \"\",\"" + own.toLatin1() + "\"," + QByteArray::number(type) + "\r\n";
        }
        out += "\r\nOK\r\n";
    }
    if (!out.isEmpty())
        writeOut(out);
}

void PhoneSimulator::run()
{
    for (;;) {
        std::deque<std::function<void()>> actions;
        int timeout = -1;
        {
            std::lock_guard lock(m_lock);
            if (m_quit)
                break;
            // Actions run after the lock is released, because a queued action itself takes m_lock
            // to mark it finished.
            actions.swap(m_actions);
            if (!m_rings.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      m_rings.front().due - Clock::now())
                                      .count();
                // Waits until the earliest ring, clamped to 0..60000 ms; -1 with no rings waits
                // until woken or input arrives.
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
            }
        }
        for (auto& a : actions)
            a();

        // Rings that are due.
        for (;;) {
            QString number;
            {
                std::lock_guard lock(m_lock);
                if (m_rings.empty() || m_rings.front().due > Clock::now())
                    break;
                number = m_rings.front().number;
                m_rings.pop_front();
            }
            QByteArray clip;
            // "-" sends a withheld number; "-2" adds the reason after the empty fields; otherwise
            // "ring 0312345678" writes RING then +CLIP: "0312345678",129.
            if (number == QLatin1String("-"))
                clip = "\"\",128";
            else if (number.startsWith(QLatin1Char('-')))
                clip = "\"\",128,,,," + number.mid(1).toLatin1(); // "-2": the reason given
            else
                clip = "\"" + number.toLatin1() + "\"," +
                       (number.startsWith(QLatin1Char('+')) ? "145" : "129");
            writeOut("\r\nRING\r\n\r\n+CLIP: " + clip + "\r\n");
        }
        // The actions may have added rings or replugged the terminal, so the loop starts again
        // instead of polling with a time-out worked out before them.
        if (!actions.empty())
            continue; // recompute the time-out after what the actions changed

        // A negative descriptor is ignored by poll, so an unplugged line waits only for the wake.
        pollfd fds[2] = {{m_wake.get(), POLLIN, 0},
                         {m_pty.isOpen() ? m_pty.masterFd() : -1, POLLIN, 0}};
        // Any poll failure other than an interrupt ends the thread.
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t n;
            while (::read(m_wake.get(), &n, sizeof n) > 0) {
            }
        }
        if (fds[1].revents & POLLIN)
            readInput();
    }
    // Actions posted until now still run, so nobody waits for them in vain.
    std::deque<std::function<void()>> rest;
    {
        // With m_stopped set, later posts run in place instead of being queued.
        std::lock_guard lock(m_lock);
        m_stopped = true;
        rest.swap(m_actions);
    }
    for (auto& a : rest)
        a();
}

// Schedules count rings at now, now + interval, and so on: count 3 with 3000 ms gives 0, 3000 and
// 6000 ms. The stable sort interleaves them with rings already waiting and keeps earlier ones
// first at equal times.
void PhoneSimulator::ring(const QString& number, int count, int intervalMs)
{
    {
        std::lock_guard lock(m_lock);
        const auto now = Clock::now();
        for (int i = 0; i < count; ++i)
            m_rings.push_back({now + std::chrono::milliseconds(qint64(i) * intervalMs), number});
        std::stable_sort(m_rings.begin(), m_rings.end(),
                         [](const Ring& a, const Ring& b) { return a.due < b.due; });
    }
    wake();
}

void PhoneSimulator::say(const QString& text)
{
    // Text goes out as UTF-8 followed by CR LF.
    send(text.toUtf8() + "\r\n");
}

void PhoneSimulator::send(const QByteArray& bytes)
{
    // Waits until the bytes are written, so a following command sees them sent.
    post([this, bytes] { writeOut(bytes); }, true);
}

void PhoneSimulator::garbage(int n)
{
    // A negative count sends nothing.
    QByteArray bytes(std::max(n, 0), Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    send(bytes);
}

void PhoneSimulator::unplug()
{
    post(
        [this] {
            traceLine(QStringLiteral("-- unplugged"));
            pullOut();
        },
        true);
}

bool PhoneSimulator::replug(QString* error)
{
    bool ok = true;
    // ok and error are captured by reference; the wait keeps them alive until the action has run.
    post(
        [this, &ok, error] {
            if (m_pty.isOpen())
                pullOut();
            ok = plugIn(error);
            traceLine(ok ? QStringLiteral("-- plugged in at ") + m_pty.slavePath()
                         : QStringLiteral("-- plug-in failed"));
        },
        true);
    return ok;
}

void PhoneSimulator::setEcho(bool on)
{
    std::lock_guard lock(m_lock);
    m_echo = on;
}

void PhoneSimulator::setMute(bool on)
{
    std::lock_guard lock(m_lock);
    m_mute = on;
}

QStringList PhoneSimulator::commandsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

QByteArray PhoneSimulator::bytesReceived() const
{
    std::lock_guard lock(m_lock);
    return m_received;
}

void PhoneSimulator::clearReceived()
{
    std::lock_guard lock(m_lock);
    m_commands.clear();
    m_received.clear();
}

int PhoneSimulator::ringsPending() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_rings.size());
}

namespace {

bool onOff(const QString& word, bool* value)
{
    if (word == QLatin1String("on"))
        *value = true;
    else if (word == QLatin1String("off"))
        *value = false;
    else
        return false;
    return true;
}

bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    // Rejects negative numbers as well as text that is not a number.
    return ok && *value >= 0;
}

} // namespace

// Returns false with a message in error for a bad line; true otherwise, including for a blank
// line. quit is only set, never cleared.
bool PhoneSimulator::command(const QString& line, QString* error, bool* quit)
{
    const auto bad = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString text = line;
    // Strips line ends only; the text after the verb keeps its other spacing.
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const qsizetype sp = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = sp < 0 ? trimmed : trimmed.left(sp);
    // say and send keep their text as typed after the single space that follows the verb.
    const qsizetype lead = text.indexOf(verb);
    // Drops just one space after the verb: "say  hi" sends " hi".
    const QString rest = sp < 0 ? QString() : text.mid(lead + verb.size() + 1);
    const QStringList args = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);

    if (verb == QLatin1String("ring")) {
        if (args.isEmpty() || args.size() > 3)
            return bad(QStringLiteral("usage: ring NUMBER [COUNT [INTERVAL_MS]]"));
        // Defaults when COUNT or INTERVAL_MS is left out.
        int count = 3, interval = 3000;
        // toInt accepts 0, so the count needs its own check.
        if (args.size() > 1 && (!toInt(args[1], &count) || count < 1))
            return bad(QStringLiteral("ring: COUNT must be a number of 1 or more"));
        if (args.size() > 2 && !toInt(args[2], &interval))
            return bad(QStringLiteral("ring: INTERVAL_MS must be a number"));
        ring(args[0], count, interval);
        return true;
    }
    if (verb == QLatin1String("say")) {
        say(rest);
        return true;
    }
    if (verb == QLatin1String("send")) {
        bool ok = false;
        const QByteArray bytes = unescape(rest, &ok);
        if (!ok)
            return bad(QStringLiteral("send: bad escape (use \\r \\n \\\\ \\xHH)"));
        send(bytes);
        return true;
    }
    if (verb == QLatin1String("garbage")) {
        int n = 0;
        if (args.size() != 1 || !toInt(args[0], &n))
            return bad(QStringLiteral("usage: garbage N"));
        garbage(n);
        return true;
    }
    // unplug, replug and quit take no arguments; with any they fall through to the unknown-command
    // error.
    if (verb == QLatin1String("unplug") && args.isEmpty()) {
        unplug();
        return true;
    }
    if (verb == QLatin1String("replug") && args.isEmpty()) {
        QString why;
        if (!replug(&why))
            return bad(QStringLiteral("replug failed: ") + why);
        return true;
    }
    if (verb == QLatin1String("echo") || verb == QLatin1String("mute")) {
        bool on = false;
        if (args.size() != 1 || !onOff(args[0], &on))
            return bad(QStringLiteral("usage: ") + verb + QStringLiteral(" on|off"));
        if (verb == QLatin1String("echo"))
            setEcho(on);
        else
            setMute(on);
        return true;
    }
    if (verb == QLatin1String("quit") && args.isEmpty()) {
        if (quit)
            *quit = true;
        return true;
    }
    return bad(QStringLiteral("unknown command: ") + trimmed);
}
