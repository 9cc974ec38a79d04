/*
 * Keeps calls that still need writing in an append-only file of JSON lines and answers which of
 * them are pending. Every write goes through appendLine, which syncs each line to disk and cuts a
 * failed write back off. The journal writers take m_lock and change the in-memory list m_cache
 * only when the file's size before their line equals m_cachedSize, the size that list was read at.
 * pending() and removeIfDone() compare the current size with m_cachedSize and rebuild the list
 * through readPending() when they differ. A call gets its entry line first, then any key lines,
 * then a done line.
 */
#include "calls/CallJournal.h"

#include "app/Errors.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <unistd.h>

// An empty path selects defaultPath(), so a default-constructed journal lives in the data folder.
CallJournal::CallJournal(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

QString CallJournal::defaultPath()
{
    return AppPaths::dataDir() + QStringLiteral("/call-journal.jsonl");
}

QString CallJournal::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The file is opened for append on every call, so each line lands at the current end of the file
// whatever was written since.
std::pair<qint64, qint64> CallJournal::appendLine(const QString& path, const QByteArray& line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw EInOutError(QStringLiteral("着信記録を保存できません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    // A line torn by a crash must not swallow the next one.
    QByteArray out = line + '\n';
    // before is the size the caller compares with its cached size, and the point a failed write is
    // cut back to.
    const qint64 before = f.size();
    if (before > 0) {
        // A second handle reads the last byte. If it cannot be opened or sought, nothing is
        // prepended. Example: a file ending in a torn fragment gets a newline before the new line,
        // so the fragment stays alone on its line and readPending drops it because its dt is
        // invalid.
        QFile tail(path);
        if (tail.open(QIODevice::ReadOnly) && tail.seek(tail.size() - 1) &&
            tail.read(1) != QByteArray("\n"))
            out.prepend('\n');
    }
    // A short write, a failed flush and a failed fsync all count as failure; the error text is
    // taken before close() can change it.
    if (f.write(out) != out.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        const QString why = f.errorString();
        // A part written before the failure must not join the next line.
        f.close();
        // Truncation is tried only when the file grew, and it cuts the file back to its size
        // before this write.
        if (QFileInfo(path).size() > before &&
            ::truncate(QFile::encodeName(path).constData(), before) != 0) {
            // Left torn: the next entry still starts a line of its own (see above).
        }
        throw EInOutError(QStringLiteral("着信記録を保存できません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(path), why));
    }
    // after counts the prepended newline too: a 100-byte file that lacks a final newline, plus a
    // 40-byte line, gives {100, 142}.
    return {before, before + out.size()};
}

void CallJournal::appendJournalLine(const QByteArray& line,
                                    const std::function<void(QList<Entry>&)>& update)
{
    std::lock_guard lock(m_lock);
    // appendLine throws before the cache is touched, so a failed write leaves m_cache and
    // m_cachedSize as they were.
    const auto [before, after] = appendLine(m_path, line);
    // The cache is changed only when it described exactly the bytes before this line. With -1 or
    // any other size it is marked unread, and the next pending() reads the whole file again.
    if (m_cachedSize >= 0 && (before == m_cachedSize || (before == 0 && m_cachedSize == 0))) {
        update(m_cache);
        m_cachedSize = after;
    } else {
        m_cachedSize = -1; // someone else wrote the file: read it again next time
    }
}

// Holds the fields readPending reads back. logNos are not written here; they go as separate key
// lines. The why field is set only for the refused file.
QByteArray CallJournal::entryLine(const Entry& e, const QString& why)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), e.id);
    o.insert(QStringLiteral("dt"), e.dt.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("tel"), e.telNo);
    o.insert(QStringLiteral("type"), e.type);
    o.insert(QStringLiteral("port"), e.portNo);
    if (!why.isEmpty())
        o.insert(QStringLiteral("why"), why);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The entry line and each key line are separate appends, each taking the lock on its own. The
// cached copy starts without logNos so that each markKey adds its number once rather than twice.
void CallJournal::append(const Entry& e)
{
    Entry plain = e;
    plain.logNos.clear();
    appendJournalLine(entryLine(e), [&plain](QList<Entry>& pending) { pending.append(plain); });
    for (const int logNo : e.logNos)
        markKey(e.id, logNo);
}

void CallJournal::markDone(const QString& id)
{
    // A done line removes the call by id: readPending skips every call with this id wherever the
    // done line sits in the file, and the cache drops it the same way.
    QJsonObject o;
    o.insert(QStringLiteral("done"), id);
    appendJournalLine(QJsonDocument(o).toJson(QJsonDocument::Compact),
                      [&id](QList<Entry>& pending) {
                          pending.removeIf([&id](const Entry& e) { return e.id == id; });
                      });
}

void CallJournal::markKey(const QString& id, int logNo)
{
    QJsonObject o;
    o.insert(QStringLiteral("key"), id);
    o.insert(QStringLiteral("log"), logNo);
    appendJournalLine(QJsonDocument(o).toJson(QJsonDocument::Compact),
                      [&id, logNo](QList<Entry>& pending) {
                          for (Entry& e : pending)
                              if (e.id == id && logNo > 0)
                                  e.logNos.append(logNo);
                      });
}

QString CallJournal::refusedPath() const
{
    // The refused file always sits in the same folder as the journal, whatever the journal's name.
    return QFileInfo(m_path).dir().filePath(QStringLiteral("call-journal-refused.jsonl"));
}

void CallJournal::appendRefused(const Entry& e, const QString& why)
{
    // Goes straight to appendLine without m_lock or the cache, because the refused file is never
    // read back here.
    appendLine(refusedPath(), entryLine(e, why));
}

void CallJournal::moveToRefused(const Entry& e, const QString& why)
{
    // The refused line is written first. If it throws, no done line follows and the call stays
    // pending.
    appendRefused(e, why);
    markDone(e.id);
}

QList<CallJournal::Entry> CallJournal::pending() const
{
    std::lock_guard lock(m_lock);
    const QFileInfo fi(m_path);
    // A missing file counts as size 0, matching the 0 that removeIfDone stores after deleting it,
    // so that state needs no reread.
    const qint64 size = fi.exists() ? fi.size() : 0;
    // Any size change, including one made by another process, triggers a full reread. The caller
    // receives a copy of the list.
    if (m_cachedSize != size) {
        m_cache = readPending();
        m_cachedSize = size;
    }
    return m_cache;
}

QList<CallJournal::Entry> CallJournal::readPending() const
{
    // A file that cannot be opened yields no pending calls.
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> entries;
    // Done ids and key numbers are gathered over the whole file before filtering, because they
    // come after the call lines they refer to.
    QSet<QString> done;
    QHash<QString, QList<int>> keys;
    int lineNo = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // Blank lines are counted too, so a number matches the line's position in the file.
        ++lineNo;
        if (line.isEmpty())
            continue;
        // A line that is not a JSON object parses to an empty object, which has no valid dt and is
        // dropped below.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("done"))) {
            done.insert(o.value(QStringLiteral("done")).toString());
            continue;
        }
        if (o.contains(QStringLiteral("key"))) {
            const int logNo = o.value(QStringLiteral("log")).toInt();
            if (logNo > 0)
                keys[o.value(QStringLiteral("key")).toString()].append(logNo);
            continue;
        }
        Entry e;
        // A call written by an earlier version has no id: its line is its identity (the file
        // is only ever appended to, so the line keeps its number).
        e.id = o.contains(QStringLiteral("id")) ? o.value(QStringLiteral("id")).toString()
                                                : QStringLiteral("line:%1").arg(lineNo);
        e.dt = QDateTime::fromString(o.value(QStringLiteral("dt")).toString(), Qt::ISODateWithMs);
        e.telNo = o.value(QStringLiteral("tel")).toString();
        e.type = o.value(QStringLiteral("type")).toString();
        e.portNo = o.value(QStringLiteral("port")).toInt();
        if (e.id.isEmpty() || !e.dt.isValid())
            continue; // a torn last line after a crash
        entries.append(e);
    }
    QList<Entry> out;
    for (Entry& e : entries) {
        // Example: the lines "call A", "key A 7", "call B" and "done A" leave only B, with no
        // logNos.
        if (done.contains(e.id))
            continue;
        e.logNos = keys.value(e.id);
        out.append(e);
    }
    return out;
}

void CallJournal::removeIfDone()
{
    std::lock_guard lock(m_lock);
    const QFileInfo fi(m_path);
    if (!fi.exists())
        return;
    // The same freshness check as pending(), done against the file's current size.
    if (m_cachedSize != fi.size()) {
        m_cache = readPending();
        m_cachedSize = fi.size();
    }
    // The file is removed only when nothing is pending and the removal succeeds. Afterwards the
    // cache matches an absent file of size 0.
    if (m_cache.isEmpty() && QFile::remove(m_path)) {
        m_cache.clear();
        m_cachedSize = 0;
    }
}
