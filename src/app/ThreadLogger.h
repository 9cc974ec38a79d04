#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A line logger with its own writer thread. add() may be called from any thread and returns at
// once; the writer takes one queued line per round and appends
// "yyyy/mm/dd hh:nn:ss <text>" to its file, flushed. Destruction writes every queued line
// before the file is closed.
class TThreadLogger
{
public:
    // An empty fileName means "<yyyymmdd>.txt" in the current folder.
    explicit TThreadLogger(const QString& fileName);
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

    QString m_fileName;
    std::FILE* m_file = nullptr;
    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<QString> m_queue;
    bool m_terminated = false;
    std::thread m_thread;
};
