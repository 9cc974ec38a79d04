#include "calls/CallJournal.h"

#include "app/Errors.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <unistd.h>

CallJournal::CallJournal(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

QString CallJournal::defaultPath()
{
    return AppPaths::dataDir() + QStringLiteral("/call-journal.jsonl");
}

QString CallJournal::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void CallJournal::appendLine(const QByteArray& line)
{
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw EInOutError(QStringLiteral("着信記録を保存できません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(m_path), f.errorString()));
    }
    // A line torn by a crash must not swallow the next one.
    QByteArray out = line + '\n';
    if (f.size() > 0) {
        QFile tail(m_path);
        if (tail.open(QIODevice::ReadOnly) && tail.seek(tail.size() - 1) &&
            tail.read(1) != QByteArray("\n"))
            out.prepend('\n');
    }
    if (f.write(out) != out.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        throw EInOutError(QStringLiteral("着信記録を保存できません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(m_path), f.errorString()));
    }
}

void CallJournal::append(const Entry& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), e.id);
    o.insert(QStringLiteral("dt"), e.dt.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("tel"), e.telNo);
    o.insert(QStringLiteral("type"), e.type);
    o.insert(QStringLiteral("port"), e.portNo);
    appendLine(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void CallJournal::markDone(const QString& id)
{
    QJsonObject o;
    o.insert(QStringLiteral("done"), id);
    appendLine(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QList<CallJournal::Entry> CallJournal::pending() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> entries;
    QSet<QString> done;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("done"))) {
            done.insert(o.value(QStringLiteral("done")).toString());
            continue;
        }
        Entry e;
        e.id = o.value(QStringLiteral("id")).toString();
        e.dt = QDateTime::fromString(o.value(QStringLiteral("dt")).toString(), Qt::ISODateWithMs);
        e.telNo = o.value(QStringLiteral("tel")).toString();
        e.type = o.value(QStringLiteral("type")).toString();
        e.portNo = o.value(QStringLiteral("port")).toInt();
        if (e.id.isEmpty() || !e.dt.isValid())
            continue; // a torn last line after a crash
        entries.append(e);
    }
    QList<Entry> out;
    for (const Entry& e : entries) {
        if (!done.contains(e.id))
            out.append(e);
    }
    return out;
}

void CallJournal::removeIfDone()
{
    if (QFile::exists(m_path) && pending().isEmpty())
        QFile::remove(m_path);
}
