#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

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
    static void appendLine(const QString& path, const QByteArray& line);
    static QByteArray entryLine(const Entry& e, const QString& why = {});
    QString m_path;
};
