#pragma once

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A line logger with its own writer thread. add() may be called from any thread and returns at
// once; the writer takes one queued line per round and appends
// "yyyy/mm/dd hh:nn:ss <text>" to its file, flushed. Destruction writes every queued line
// before the file is closed.
//
// Bounded, whatever floods it: a line repeated in a row is written once, followed by
// "(last line repeated N times)" when another line comes; a file that would grow past
// kMaxFileBytes is renamed to "<name>.1" (the older ones move on to ".2" and ".3", the oldest
// goes), and lines that find kMaxQueuedLines waiting are counted, not kept.
class TThreadLogger
{
public:
    // An empty fileName means "<yyyymmdd>.txt" in the current folder.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int kKeptFiles = 3;
    static constexpr size_t kMaxQueuedLines = 20000;

    explicit TThreadLogger(const QString& fileName, qint64 maxFileBytes = kMaxFileBytes);
    ~TThreadLogger();
    TThreadLogger(const TThreadLogger&) = delete;
    TThreadLogger& operator=(const TThreadLogger&) = delete;

    void add(const QString& text);
    const QString& fileName() const { return m_fileName; }

    QString dateFormat = QStringLiteral("yyyy/MM/dd");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    QString separator = QStringLiteral(" ");

private:
    void run();
    void writeEntry(const QString& text);
    void writeLine(const QDateTime& when, const QString& text);
    void rotate();
    void flushRepeats();

    QString m_fileName;
    std::FILE* m_file = nullptr;
    qint64 m_maxFileBytes;
    qint64 m_fileBytes = 0;
    // Writer thread only: the last line written and how often it came again since.
    QString m_lastText;
    qint64 m_repeats = 0;
    // Lines refused while the queue was full (under the lock).
    qint64 m_dropped = 0;
    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<QString> m_queue;
    bool m_terminated = false;
    std::thread m_thread;
};
