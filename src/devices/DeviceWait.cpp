#include "devices/DeviceWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace DeviceWait {

void pause()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

bool waitFor(const std::function<bool()>& done, int rounds, int sleepMs)
{
    // The sleeps are cut into slices of at most 10 ms with the events let run between them, so
    // timers and the other phones are served while a phone is waited for.
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(rounds) * sleepMs;
    for (;;) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        const qint64 left = total - clock.elapsed();
        if (left <= 0)
            return done();
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 10)));
    }
}

bool isInt64(const QString& text)
{
    if (text.isEmpty())
        return false;
    qsizetype i = (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

} // namespace DeviceWait
