#pragma once

#include <QObject>
#include <memory>
#include <thread>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread.
//
// A signal that interrupts a thread can upset code that thread is running: the embedded database
// engine was seen spinning for ever in the next detach after a signal had come. So the program
// calls blockInEveryThread() first thing in main(), before any thread exists: every thread then
// inherits the blocked signals and none is interrupted; the signals wait in a signalfd that a
// watch thread reads: it runs the immediate handler and passes the signal on to the main
// thread's event loop. The handler (a self-pipe) stays installed for a thread that
// unblocks them, and for the short times the main thread starts a program (UnblockedForChild).
class UnixSignals : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

    static void blockInEveryThread();
    // Runs on a thread of its own the moment a signal arrives, before the main thread hears of
    // it: the main thread may be held up (a database server that stopped answering), so what
    // must happen whatever it does (a deadline for the end) is started here.
    static void setImmediateHandler(void (*handler)(int signalNumber));

    // While alive, the calling thread has the three signals unblocked, so that a program started
    // now (a child inherits the mask) can be ended by them as usual.
    class UnblockedForChild
    {
    public:
        UnblockedForChild();
        ~UnblockedForChild();
        UnblockedForChild(const UnblockedForChild&) = delete;
        UnblockedForChild& operator=(const UnblockedForChild&) = delete;

    private:
        bool m_wasBlocked = false;
    };

Q_SIGNALS:
    void terminateRequested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_signalFd = -1;
    int m_stopFd = -1;
    std::thread m_watch;
};
