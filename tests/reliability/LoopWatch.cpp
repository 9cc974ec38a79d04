#include "LoopWatch.h"

#include <QFile>
#include <chrono>

namespace {

constexpr qint64 kLong = 100; // a gap this long may be a stall of the machine

} // namespace

LoopWatch::LoopWatch()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
}

LoopWatch::~LoopWatch()
{
    stop();
}

qint64 LoopWatch::runQueueDelayNs()
{
    // "<on-cpu ns> <run-queue ns> <slices>" of the calling thread (the main thread).
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLongLong();
}

void LoopWatch::start()
{
    stop();
    m_worstShort = 0;
    m_worstWall = 0;
    m_long.clear();
    m_ticks = 0;
    m_referenceGaps.clear();
    m_clock.start();
    m_last = 0;
    m_lastDelayNs = runQueueDelayNs();
    m_stop = false;
    m_reference = std::thread([this] { reference(); });
    m_timer.start();
}

void LoopWatch::stop()
{
    m_timer.stop();
    m_stop = true;
    if (m_reference.joinable())
        m_reference.join();
}

void LoopWatch::reference()
{
    // Does what the event loop does when it has nothing to do: sleeps 10 ms at a time.
    qint64 last = m_clock.elapsed();
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const qint64 now = m_clock.elapsed();
        if (now - last >= 30) {
            std::lock_guard lock(m_lock);
            m_referenceGaps.append({last, now});
        }
        last = now;
    }
}

qint64 LoopWatch::referenceStall(qint64 from, qint64 to) const
{
    std::lock_guard lock(m_lock);
    qint64 longest = 0;
    for (const Span& s : m_referenceGaps) {
        const qint64 overlap = std::min(to, s.to) - std::max(from, s.from);
        longest = std::max(longest, overlap);
    }
    return std::max<qint64>(0, longest - 10); // beyond its own 10 ms sleep
}

qint64 LoopWatch::programPart(const Span& g) const
{
    // The reference thread held up as long tells that the whole process stood still.
    const qint64 machine = referenceStall(g.from, g.to);
    return g.gap - machine < kLong ? g.gap - machine : g.gap;
}

qint64 LoopWatch::worstGapMs() const
{
    qint64 worst = m_worstShort;
    for (const Span& g : m_long)
        worst = std::max(worst, programPart(g));
    return worst;
}

int LoopWatch::gapsOver(qint64 ms) const
{
    int n = 0;
    for (const Span& g : m_long)
        n += programPart(g) >= std::max(ms, kLong) ? 1 : 0;
    return n;
}

int LoopWatch::machineStalls() const
{
    int n = 0;
    for (const Span& g : m_long)
        n += programPart(g) < g.gap ? 1 : 0;
    return n;
}

void LoopWatch::tick()
{
    const qint64 now = m_clock.elapsed();
    const qint64 delayNs = runQueueDelayNs();
    const qint64 wall = now - m_last;
    const qint64 gap = std::max<qint64>(0, wall - (delayNs - m_lastDelayNs) / 1000000);
    m_worstWall = std::max(m_worstWall, wall);
    if (gap >= kLong)
        m_long.append({m_last, now, gap}); // judged later: the reference thread may lag
    else
        m_worstShort = std::max(m_worstShort, gap);
    m_last = now;
    m_lastDelayNs = delayNs;
    ++m_ticks;
}
