/*
 * Writes text lines to a file from a writer thread of its own. add queues a line under
 * m_queueLock, or counts it as dropped when the queue is full. run takes lines one at a time into
 * writeEntry, which folds repeats and reports drops, and writeLine formats, rotates and appends.
 * m_queue, m_dropped and m_terminated are shared under the lock; the file, size and repeat state
 * belong to the writer until the destructor has joined it.
 */
#include "app/ThreadLogger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>

TThreadLogger::TThreadLogger(const QString& fileName, qint64 maxFileBytes)
    : m_fileName(fileName), m_maxFileBytes(maxFileBytes)
{
    if (m_fileName.isEmpty())
        m_fileName = QDir::currentPath() + QLatin1Char('/') +
                     QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                     QStringLiteral(".txt");
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    // Binary append keeps the CR LF endings as given, and the size starts from what the file
    // already holds. If the open fails, m_file stays null and writeLine discards every line.
    m_file = std::fopen(QFile::encodeName(m_fileName).constData(), "ab");
    if (m_file)
        m_fileBytes = QFileInfo(m_fileName).size();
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
    // After the join only this thread touches the writer state, so the pending repeat count is
    // written here.
    flushRepeats();
    if (m_file)
        std::fclose(m_file);
}

void TThreadLogger::add(const QString& text)
{
    {
        std::lock_guard lock(m_queueLock);
        if (m_queue.size() >= kMaxQueuedLines) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(text);
    }
    m_wake.notify_one();
}

void TThreadLogger::writeLine(const QDateTime& when, const QString& text)
{
    if (!m_file)
        return;
    const QByteArray line =
        (when.toString(dateFormat) + separator + when.toString(timeFormat) + separator + text)
            .toUtf8() +
        "\r\n";
    // m_fileBytes > 0 lets a line longer than the limit go into an empty file. With 4,194,304
    // bytes and the file at 4,194,300, a 30-byte line rotates first and lands in the new file.
    if (m_maxFileBytes > 0 && m_fileBytes > 0 && m_fileBytes + line.size() > m_maxFileBytes) {
        rotate();
        if (!m_file)
            return;
    }
    if (std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), m_file) ==
        static_cast<size_t>(line.size()))
        m_fileBytes += line.size();
    std::fflush(m_file);
}

void TThreadLogger::rotate()
{
    std::fclose(m_file);
    m_file = nullptr;
    const auto numbered = [this](int n) {
        return m_fileName + QLatin1Char('.') + QString::number(n);
    };
    // With kKeptFiles 3, ".3" is deleted, ".2" becomes ".3", ".1" becomes ".2", and the current
    // file becomes ".1".
    QFile::remove(numbered(kKeptFiles));
    for (int n = kKeptFiles - 1; n >= 1; --n)
        QFile::rename(numbered(n), numbered(n + 1));
    QFile::rename(m_fileName, numbered(1));
    m_file = std::fopen(QFile::encodeName(m_fileName).constData(), "ab");
    m_fileBytes = 0;
}

void TThreadLogger::flushRepeats()
{
    if (m_repeats > 0)
        writeLine(QDateTime::currentDateTime(),
                  QStringLiteral("(last line repeated %1 times)").arg(m_repeats));
    m_repeats = 0;
}

void TThreadLogger::writeEntry(const QString& text)
{
    qint64 dropped = 0;
    {
        std::lock_guard lock(m_queueLock);
        std::swap(dropped, m_dropped);
    }
    // A drop ends a run of repeats, so counts stay in order. For example, "A","A","A","B" gives A,
    // then "(last line repeated 2 times)", then B.
    if (text == m_lastText && dropped == 0) {
        ++m_repeats;
        return;
    }
    flushRepeats();
    const QDateTime now = QDateTime::currentDateTime();
    if (dropped > 0)
        writeLine(now, QStringLiteral("(%1 lines not logged: too many at once)").arg(dropped));
    writeLine(now, text);
    m_lastText = text;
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
                // The lock is released while draining, and lines added meanwhile are taken by
                // later rounds. The loop ends only when the queue is empty and m_terminated is
                // set.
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
