#include "app/ThreadLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>

TThreadLogger::TThreadLogger(const QString& fileName) : m_fileName(fileName)
{
    if (m_fileName.isEmpty())
        m_fileName = QDir::currentPath() + QLatin1Char('/') +
                     QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                     QStringLiteral(".txt");
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    m_file = std::fopen(QFile::encodeName(m_fileName).constData(), "ab");
    m_thread = std::thread([this] { run(); });
}

TThreadLogger::~TThreadLogger()
{
    {
        std::lock_guard lock(m_queueLock);
        m_terminated = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_file)
        std::fclose(m_file);
}

void TThreadLogger::add(const QString& text)
{
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(text);
    }
    m_wake.notify_one();
}

void TThreadLogger::writeEntry(const QString& text)
{
    if (!m_file)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray line =
        (now.toString(dateFormat) + separator + now.toString(timeFormat) + separator + text)
            .toUtf8() +
        "\r\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), m_file);
    std::fflush(m_file);
}

void TThreadLogger::run()
{
    using namespace std::chrono_literals;
    for (;;) {
        QString entry;
        bool have = false;
        {
            std::unique_lock lock(m_queueLock);
            if (m_queue.empty()) {
                if (m_terminated)
                    break;
                // Idle: wait for the next line (or the end request) for at most one round.
                m_wake.wait_for(lock, 10ms);
                continue;
            }
            entry = std::move(m_queue.front());
            m_queue.pop_front();
            have = true;
            if (m_terminated) {
                // Drain everything that is left, without pausing.
                std::deque<QString> rest;
                rest.swap(m_queue);
                lock.unlock();
                writeEntry(entry);
                for (const QString& r : rest)
                    writeEntry(r);
                continue;
            }
        }
        if (have)
            writeEntry(entry);
    }
}
