/*
 * Implements profile-style reads and writes on a text file by reading the whole file into lines on
 * every call. readLines() records the encoding and byte-order mark it found in mutable members,
 * and writeLines() encodes with them. Because every write method reads first, each file is written
 * back in the form it was found. Sections are found with sectionOf() and entries with splitKey().
 * Reads stop at the end of the first matching section, while deleteKey and deleteSection look
 * through every section of that name.
 */
#include "platform/IniFile.h"

#include "app/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Section name of a "[name]" line, or a null string when the line is not a section header.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    // Text after the closing bracket is dropped, so " [ Phone ] ; note" yields "Phone".
    QString name = t.mid(1, close - 1).trimmed();
    // This keeps "[]" a header with an empty name, since a null result would mean the line is no
    // header.
    if (name.isNull())
        name = QLatin1String("");
    return name;
}

// Splits a "key=value" line; false for anything else (comments, garbage).
bool splitKey(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    QString v = t.mid(eq + 1).trimmed();
    if (v.size() >= 2) {
        const QChar f = v.front();
        // Marks are removed only when both ends carry the same one: "x" becomes x, while "x' is
        // kept whole.
        if ((f == QLatin1Char('"') || f == QLatin1Char('\'')) && v.back() == f)
            v = v.mid(1, v.size() - 2);
    }
    *value = v;
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Values are single-line; a line break inside one would split the entry.
QString oneLine(QString v)
{
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::unreadable() const
{
    QFileInfo fi(m_path);
    return fi.exists() && !fi.isReadable();
}

QStringList IniFile::readLines() const
{
    // These are reset first, so a missing or unreadable file counts as UTF-8 without a byte-order
    // mark for the next write.
    m_encoding = Encoding::Utf8;
    m_bom = false;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (AnsiText::isUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        m_encoding = Encoding::Cp932;
        text = AnsiText::decodeStrict(bytes);
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    // A final line break leaves one empty element behind. Dropping it keeps each write from adding
    // another blank line at the end.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

void IniFile::writeLines(const QStringList& lines)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    // If no temporary file can be made beside the target, the data is written straight into the
    // file, and that write is then not atomic.
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) {
        throw IniWriteError(QStringLiteral("%1 に書き込めません: %2")
                                .arg(QDir::toNativeSeparators(m_path), f.errorString())
                                .toStdString());
    }
    QString text;
    for (const QString& l : lines) {
        text += l;
        // Every line is written with CR LF, whatever line ends the file had before.
        text += QLatin1String("\r\n");
    }
    QByteArray out;
    if (m_encoding == Encoding::Cp932) {
        QString bad;
        if (!AnsiText::encodeStrict(text, out, &bad)) {
            // The temporary file is thrown away, so the file on disk stays as it was.
            f.cancelWriting();
            throw IniWriteError(
                QStringLiteral("%1 は Shift-JIS のファイルのため、「%2」を書き込めません。")
                    .arg(QDir::toNativeSeparators(m_path), bad)
                    .toStdString());
        }
    } else {
        out = (m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    }
    f.write(out);
    if (!f.commit()) {
        throw IniWriteError(QStringLiteral("%1 に書き込めません: %2")
                                .arg(QDir::toNativeSeparators(m_path), f.errorString())
                                .toStdString());
    }
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QStringList lines = readLines();
    bool inSection = false;
    bool sectionSeen = false;
    for (const QString& line : lines) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            if (sectionSeen && inSection)
                break; // only the first section of that name counts
            inSection = sameName(s, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (splitKey(line, &k, &v) && sameName(k, key))
            return v.isEmpty() ? defaultValue : v;
    }
    return defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines();
    qsizetype sectionStart = -1;
    qsizetype lastEntry = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull()) {
            if (sectionStart >= 0)
                break;
            if (sameName(s, section)) {
                sectionStart = i;
                lastEntry = i;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k, v;
        if (splitKey(lines[i], &k, &v)) {
            if (sameName(k, key)) {
                // The key keeps the file's spelling. The old value's quotes and spacing are not
                // kept.
                lines[i] = k + QLatin1Char('=') + oneLine(value);
                writeLines(lines);
                return;
            }
        }
        if (!lines[i].trimmed().isEmpty())
            lastEntry = i;
    }
    const QString entry = key + QLatin1Char('=') + oneLine(value);
    if (sectionStart < 0) {
        // A new section is set apart from the text above it by one blank line, unless the file
        // already ends with one.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else {
        lines.insert(lastEntry + 1, entry);
    }
    writeLines(lines);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    QStringList lines = readLines();
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines[i]);
        if (!s.isNull()) {
            // There is no stop at a later header, so the key is sought in every section of that
            // name, and only the first line found is removed.
            inSection = sameName(s, section);
            continue;
        }
        QString k, v;
        if (inSection && splitKey(lines[i], &k, &v) && sameName(k, key)) {
            lines.removeAt(i);
            writeLines(lines);
            return;
        }
    }
}

void IniFile::deleteSection(const QString& section)
{
    const QStringList lines = readLines();
    QStringList out;
    bool skip = false;
    bool changed = false;
    for (const QString& line : lines) {
        const QString s = sectionOf(line);
        if (!s.isNull())
            skip = sameName(s, section);
        if (skip) {
            changed = true;
            continue;
        }
        out << line;
    }
    if (changed)
        writeLines(out);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& line : readLines()) {
        const QString s = sectionOf(line);
        // A duplicate name is listed once, in the spelling of its first appearance.
        if (!s.isNull() && !out.contains(s, Qt::CaseInsensitive))
            out << s;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    bool inSection = false;
    bool sectionSeen = false;
    for (const QString& line : readLines()) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            if (sectionSeen && inSection)
                break;
            inSection = sameName(s, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, &k, &v) && !out.contains(k, Qt::CaseInsensitive))
            out << k;
    }
    return out;
}
