#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <mutex>
#include <utility>

// Calls that could not be written to the database, kept in one local file until they are.
//
// The file ("call-journal.jsonl" in the data folder) holds one JSON object per line:
//   {"id","dt","tel","type","port"}  a call; the id (a UUID) is its identity, so two calls of
//                                    the same number on the same phone in the same second are
//                                    two entries. A line of an earlier version without an id
//                                    takes "line:N" (its line number) as its identity.
//   {"key": id, "log": LOG_NO}       a write of that call was started with this LOG_NO (taken
//                                    from SEQ_LOG_NO before the row is written); the replay
//                                    looks the key up to tell whether the write reached LOG.
//   {"done": id}                     that call is in the database (or was moved to the file of
//                                    refused calls).
// Every line is flushed and synced to disk before the call that writes it returns, so a call
// survives a crash or a power cut. When every call is done the file is removed.
//
// A call the database refuses for its values goes to "call-journal-refused.jsonl" beside the
// journal (its line and the reason), where a person can still read it.
//
// A phone's call is appended the moment the phone reports it, before it is queued, and marked
// done once its rows are committed: a call the program was killed before writing is written at
// the next start. Safe to use from several threads; the pending calls are kept in memory while
// nobody else writes the file (another writer makes the next look read it again).
class CallJournal
{
public:
    struct Entry
    {
        QString id;
        QDateTime dt;  // the original call time
        QString telNo; // as it goes into LOG.TEL_NO (a single space for no number)
        QString type;  // "着信" or "発信"
        int portNo = 0;
        // The LOG_NO values writes of this call were started with (see markKey()).
        QList<int> logNos;
    };

    explicit CallJournal(QString path = {});

    CallJournal(const CallJournal&) = delete;
    CallJournal& operator=(const CallJournal&) = delete;

    const QString& path() const { return m_path; }
    // Throws EInOutError when the line cannot be written.
    void append(const Entry& e);
    // Pending calls in arrival order (lines that cannot be read are skipped).
    QList<Entry> pending() const;
    bool isEmpty() const { return pending().isEmpty(); }
    void markDone(const QString& id);
    // Records that a write of the call is about to be committed with this LOG_NO.
    void markKey(const QString& id, int logNo);
    // Adds a call to the file of refused calls (with the reason).
    void appendRefused(const Entry& e, const QString& why);
    // Moves the call to the file of refused calls (with the reason) and marks it done.
    void moveToRefused(const Entry& e, const QString& why);
    QString refusedPath() const;
    // Removes the file when nothing is pending.
    void removeIfDone();

    static QString defaultPath();
    static QString newId();

private:
    // Returns the file's size before and after the line.
    static std::pair<qint64, qint64> appendLine(const QString& path, const QByteArray& line);
    static QByteArray entryLine(const Entry& e, const QString& why = {});
    QList<Entry> readPending() const;
    // Appends a line of the journal; `update` changes the pending calls in memory the same way
    // when nobody else wrote the file since they were read.
    void appendJournalLine(const QByteArray& line,
                           const std::function<void(QList<Entry>&)>& update);

    QString m_path;
    mutable std::mutex m_lock;
    // The pending calls as of a file of m_cachedSize bytes (-1: not read yet).
    mutable QList<Entry> m_cache;
    mutable qint64 m_cachedSize = -1;
};
