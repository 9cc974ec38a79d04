/*
 * Sorts a phone's lines into rings and caller-ID lines, reads the fields of a "+CLIP:" line into a
 * Clip, gives the spoken form of the withheld markers, and reduces typed text to a dial string.
 * parseClip() leans on clipFields(), which keeps the quotes inside each field so the number can be
 * checked for them.
 */
#include "devices/CallerId.h"

#include <QRegularExpression>

namespace CallerId {

bool isRing(const QString& trimmedLine)
{
    return trimmedLine == QLatin1String("RING") || trimmedLine.startsWith(QLatin1String("+CRING:"));
}

bool isClipLine(const QString& trimmedLine)
{
    return trimmedLine.startsWith(QLatin1String("+CLIP:"));
}

namespace {

// The comma-separated fields after the colon; commas inside double quotes belong to the field.
QStringList clipFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // With no colon indexOf gives -1, so the scan starts at 0 and takes the whole line.
    for (qsizetype i = line.indexOf(QLatin1Char(':')) + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The quote toggles the state and is still appended below, so a quoted field keeps its
        // quotes.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is added even when empty: "+CLIP: \"123\"," gives ["\"123\"", ""].
    fields << field.trimmed();
    return fields;
}

} // namespace

Clip parseClip(const QString& trimmedLine)
{
    Clip clip;
    const QStringList fields = clipFields(trimmedLine);
    const QString first = fields.value(0);
    if (first.size() < 2 || !first.startsWith(QLatin1Char('"')) ||
        !first.endsWith(QLatin1Char('"')))
        return clip;
    const QString number = first.mid(1, first.size() - 2);
    if (number.isEmpty()) {
        clip.kind = Clip::Kind::Withheld;
        bool ok = false;
        // With fewer than six fields value(5) is empty, toInt fails and the reason falls back to
        // kWithheld.
        const int validity = fields.value(5).toInt(&ok);
        if (ok && (validity == 2 || validity == 4))
            clip.number = kUnavailable;
        else if (ok && validity == 3)
            clip.number = kPayphone;
        else
            clip.number = kWithheld;
        return clip;
    }
    // "+81 90-1234" matches; "abc" does not, so the clip keeps its default kind Unreadable with an
    // empty number.
    static const QRegularExpression readable(QStringLiteral("^\\+?[0-9*#][0-9*# -]*$"));
    if (readable.match(number).hasMatch()) {
        clip.kind = Clip::Kind::Number;
        clip.number = number;
    }
    return clip;
}

bool isWithheld(const QString& telNo)
{
    return telNo == kWithheld || telNo == kUnavailable || telNo == kPayphone;
}

QString withheldReading(const QString& telNo)
{
    if (telNo == kWithheld)
        return QStringLiteral("ひつうち");
    if (telNo == kUnavailable)
        return QStringLiteral("つうちふか");
    if (telNo == kPayphone)
        return QStringLiteral("こうしゅうでんわ");
    return {};
}

bool dialString(const QString& typed, QString* dialled)
{
    QString out;
    bool digit = false;
    // Compatibility forms first: full-width digits, "＋", "＊", "＃", "（", "－" become ASCII.
    const QString text = typed.normalized(QString::NormalizationForm_KC);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            out += c;
            digit = true;
        } else if (u == u'*' || u == u'#' || u == u'+' || u == u',') {
            out += c;
        } else if (u == u'p' || u == u'P' || u == u'w' || u == u'W') {
            // "123p45" dials as "123,45".
            out += QLatin1Char(',');
        } else if (u == u'-' || u == u' ' || u == u'(' || u == u')' || u == u'.' || u == u'/' ||
                   u == u'\u2010' || u == u'\u2011' || u == u'\u2012' || u == u'\u2013' ||
                   u == u'\u2014' || u == u'\u2015' || u == u'\u2212' || u == u'\u30fc' ||
                   u == u'\u3000') {
            // Separators people write between the parts of a number.
        } else {
            if (dialled)
                dialled->clear();
            return false;
        }
    }
    // "p#*" holds no digit, so dialled is cleared and false returned.
    if (dialled)
        *dialled = digit ? out : QString();
    return digit;
}

} // namespace CallerId
