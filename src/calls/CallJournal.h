#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Calls that could not be written to the database, kept in one local file until they are.
//
// The file ("call-journal.jsonl" in the data folder) holds one JSON object per line: a call
// {"id","dt","tel","type","port"} or a marker {"done": id} once that call is in the database.
// Every line is flushed and synced to disk before append() returns, so a call survives a
// crash or a power cut. When every call is done the file is removed.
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
    };

    explicit CallJournal(QString path = {});

    const QString& path() const { return m_path; }
    // Throws EInOutError when the line cannot be written.
    void append(const Entry& e);
    // Pending calls in arrival order (lines that cannot be read are skipped).
    QList<Entry> pending() const;
    bool isEmpty() const { return pending().isEmpty(); }
    void markDone(const QString& id);
    // Removes the file when nothing is pending.
    void removeIfDone();

    static QString defaultPath();
    static QString newId();

private:
    void appendLine(const QByteArray& line);
    QString m_path;
};
