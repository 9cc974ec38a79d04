#include "devices/DeviceWait.h"

#include <QCoreApplication>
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
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        QThread::msleep(static_cast<unsigned long>(sleepMs));
    }
    return done();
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
