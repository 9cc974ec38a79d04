/*
 * Turns a received message into a command name and name=value parameters. textOf cuts the raw
 * bytes to text, parse checks the prefix and splits off the command, and commaText splits the
 * parameter items.
 */
#include "calls/CommandMessage.h"

namespace {

const QString kPrefix = QStringLiteral("ribbota:");

// Comma-separated items with the usual quoting: an item in double quotes may contain commas
// ("" stands for one quote); blanks outside quotes also separate items.
QStringList commaText(const QString& text)
{
    // any marks an item that has been started, so a pair of quotes "" still yields an empty item
    // while separators alone yield none.
    QStringList items;
    QString cur;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote adds one quote character and skips the second.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cur += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cur += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            any = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
            // Example: a=1, b="x,y" gives the items a=1 and b=x,y; the blank after the comma adds
            // nothing.
            if (any || !cur.isEmpty())
                items << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any || !cur.isEmpty())
        items << cur;
    return items;
}

} // namespace

QString CommandMessage::textOf(const QByteArray& body)
{
    // Bytes after the first zero byte are ignored.
    const qsizetype zero = body.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? body : body.left(zero));
}

CommandMessage CommandMessage::parse(const QString& text)
{
    CommandMessage m;
    m.text = text;
    if (!text.startsWith(kPrefix, Qt::CaseInsensitive))
        return m;
    m.isCommand = true;
    // Lower-casing the rest lowers the values as well as the names.
    const QString rest = text.mid(kPrefix.size()).toLower();
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    m.command = q < 0 ? rest : rest.left(q);
    QString params = q < 0 ? rest : rest.mid(q + 1);
    // Turning & into a comma lets commaText split on both.
    params.replace(QLatin1Char('&'), QLatin1Char(','));
    for (const QString& item : commaText(params)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items without = or starting with = are dropped, and the first value for a name wins.
        // Example: "call?tel=123&port=2" after the prefix gives command call with tel 123 and port
        // 2.
        if (eq > 0 && !m.params.contains(item.left(eq)))
            m.params.insert(item.left(eq), item.mid(eq + 1));
    }
    return m;
}
