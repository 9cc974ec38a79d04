#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

// Measures how promptly the main thread's event loop serves a 10 ms timer while it runs.
//
// A gap is the time between two ticks. Two things that are not the program's doing are told
// apart: the time the main thread waited for a processor (its run-queue delay in
// /proc/thread-self/schedstat: a parallel test run keeping the processors busy) is taken off,
// and a gap during which a plain sleeping thread of the same process was held up as long is
// counted as a stall of the machine (the virtual machines the tests run on stop a process
// now and then), not of the program.
class LoopWatch
{
public:
    LoopWatch();
    ~LoopWatch();

    void start();
    void stop();

    // Judged once stopped: the longest gap of the program (run-queue delay taken off, stalls
    // of the machine left out), and the longest as the clock saw it, in ms.
    qint64 worstGapMs() const;
    qint64 worstWallGapMs() const { return m_worstWall; }
    // Gaps of the program (judged as worstGapMs()) of at least ms (100 and more).
    int gapsOver(qint64 ms) const;
    // Gaps left out as stalls of the machine.
    int machineStalls() const;
    int ticks() const { return m_ticks; }

private:
    struct Span
    {
        qint64 from;
        qint64 to;
        qint64 gap = 0; // of the main thread: run-queue delay taken off
    };
    void tick();
    void reference();
    // The longest stretch the reference thread was held up within [from, to], in ms.
    qint64 referenceStall(qint64 from, qint64 to) const;
    // A long gap of the main thread with the reference thread's stall within it taken off.
    qint64 programPart(const Span& gap) const;
    static qint64 runQueueDelayNs();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastDelayNs = 0;
    qint64 m_worstWall = 0;
    qint64 m_worstShort = 0;
    QList<Span> m_long; // the main thread's gaps of 100 ms and more
    int m_ticks = 0;

    std::thread m_reference;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    QList<Span> m_referenceGaps; // gaps of the reference thread of 30 ms and more
};
