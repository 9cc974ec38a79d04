#pragma once

#include "PseudoTerminal.h"
#include "devices/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A mobile phone on a pseudo-terminal, registered as COM<n> in the serial device map of the
// data folder. It answers like a phone's modem port:
//   - echo of each command line as received (unless echo is off),
//   - "AT+CNUM" with +CNUM: "","<own number>",129 (145 for an international number) and OK,
//   - "AT+CLIP=1", "ATD...;" and anything else starting with AT with OK,
// and on request rings (RING and +CLIP: "<number>",129, repeated), says lines, sends raw bytes
// or garbage, goes silent (mute), and is unplugged and plugged in again.
//
// The phone runs on a thread of its own; every public function may be called from any thread.
class PhoneSimulator
{
public:
    struct Options
    {
        int comNo = 1;
        QString ownNumber = QStringLiteral("09012345678");
        bool echo = true;
    };

    explicit PhoneSimulator(Options options);
    ~PhoneSimulator();
    PhoneSimulator(const PhoneSimulator&) = delete;
    PhoneSimulator& operator=(const PhoneSimulator&) = delete;

    // Plugs the phone in and starts it. False with the reason when no pseudo-terminal is free.
    bool start(QString* error = nullptr);
    // Unplugs the phone and ends its thread.
    void stop();

    int comNo() const { return m_options.comNo; }
    QString devicePath() const;
    bool isPlugged() const;

    // Rings count times, intervalMs apart, starting now. Number "-" is a withheld caller, "-N" a
    // caller without a number for reason N (the CLI validity: 1 withheld, 2 not available, 3
    // payphone).
    void ring(const QString& number, int count = 3, int intervalMs = 3000);
    // Sends text as one line ended by CR LF.
    void say(const QString& text);
    // Sends bytes as they are.
    void send(const QByteArray& bytes);
    // Sends n random bytes.
    void garbage(int n);
    // Closes the pseudo-terminal and removes the port from the map; returns when done.
    void unplug();
    // Opens a new pseudo-terminal and registers it under the same port number again.
    bool replug(QString* error = nullptr);
    void setEcho(bool on);
    // A muted phone reads but answers nothing.
    void setMute(bool on);

    // One command of the terminal interface (see phone-sim --help). False with a message in
    // *error when the line is not understood; *quit is set by "quit".
    bool command(const QString& line, QString* error = nullptr, bool* quit = nullptr);
    // "\r", "\n", "\\" and "\xHH" escapes; false in *ok for a bad escape.
    static QByteArray unescape(const QString& text, bool* ok = nullptr);
    // Control characters and non-ASCII bytes as escapes, for the trace.
    static QString escape(const QByteArray& bytes);

    // Command lines the phone has received, without their line ends, oldest first.
    QStringList commandsReceived() const;
    QByteArray bytesReceived() const;
    void clearReceived();
    // Rings scheduled and not sent yet.
    int ringsPending() const;

    // Receives "<< " + received and ">> " + sent text, on the phone's thread. Set before start().
    std::function<void(const QString&)> trace;

private:
    using Clock = std::chrono::steady_clock;
    struct Ring
    {
        Clock::time_point due;
        QString number;
    };

    void run();
    void post(std::function<void()> action, bool wait);
    void wake();
    // Phone thread only.
    void writeOut(const QByteArray& bytes);
    void readInput();
    void answer(const QString& line);
    bool plugIn(QString* error);
    void pullOut();
    void traceLine(const QString& text);

    Options m_options;
    PseudoTerminal m_pty;
    UniqueFd m_wake;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_actions;
    std::deque<Ring> m_rings;
    bool m_quit = false;
    bool m_stopped = false;
    bool m_echo = true;
    bool m_mute = false;
    bool m_plugged = false;
    QString m_devicePath;
    QStringList m_commands;
    QByteArray m_received;
    QByteArray m_line; // phone thread only
};
