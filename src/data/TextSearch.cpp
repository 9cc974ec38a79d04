#include "data/TextSearch.h"

#include "app/AnsiText.h"
#include "data/FbError.h"
#include "data/SqlText.h"

#include <QChar>

namespace {

// Upper case character by character (the simple mapping, one character for one, as the
// engine's UPPER on UTF8 text).
QString upperCase(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        out.append(QChar::fromUcs4(QChar::toUpper(c)));
    return out;
}

bool isCased(char32_t c)
{
    return QChar::toUpper(c) != c || QChar::toLower(c) != c;
}

bool needsEscape(char32_t c)
{
    return c == u'%' || c == u'_' || c == TextSearch::kEscape;
}

} // namespace

TextSearch::TextSearch(QString text, Match match, Qt::CaseSensitivity cs)
    : m_text(std::move(text)), m_match(match), m_cs(cs),
      m_compared(cs == Qt::CaseInsensitive ? upperCase(m_text) : m_text)
{
}

QString TextSearch::condition(const FbTextCodec& codec, const QString& column) const
{
    const bool bytes = !exactInEngine(codec);
    const bool caseless = m_cs == Qt::CaseInsensitive;
    const QString never = QStringLiteral("1 = 0");

    if (!caseless && m_match == Match::StartsWith) {
        // No wildcards, and the index of the column serves it. On Shift-JIS bytes a match at
        // the start always ends on a character boundary, so the engine's answer is exact.
        QByteArray unused;
        if (bytes && !AnsiText::encodeStrict(m_text, unused))
            return never;
        return column + QStringLiteral(" starting with ") + QuoteSql(m_text);
    }

    // The pattern: the text with its wildcards escaped. Where the engine compares bytes and
    // case does not count, its UPPER changes only ASCII letters (and bytes that look like
    // them), so a character with other case forms ("ａ" and "Ａ", Greek, Cyrillic) becomes
    // "%": the rows it may stand for are candidates, and keepMatching() decides.
    QString pattern;
    bool wildcardLast = false;
    const auto anything = [&] {
        if (!wildcardLast)
            pattern += QLatin1Char('%');
        wildcardLast = true;
    };
    if (m_match == Match::Contains)
        anything();
    for (const char32_t c : m_text.toUcs4()) {
        if (bytes && caseless && c >= 0x80 && isCased(c)) {
            anything();
            continue;
        }
        const QString one = QString::fromUcs4(&c, 1);
        QByteArray unused;
        if (bytes && c >= 0x80 && !AnsiText::encodeStrict(one, unused))
            return never;
        if (needsEscape(c))
            pattern += QChar(kEscape);
        pattern += one;
        wildcardLast = false;
    }
    anything();

    const QString escape = QStringLiteral(" escape '") + QChar(kEscape) + QLatin1Char('\'');
    if (caseless) {
        return QStringLiteral("upper(") + column + QStringLiteral(") like upper(") +
               QuoteSql(pattern) + QLatin1Char(')') + escape;
    }
    return column + QStringLiteral(" like ") + QuoteSql(pattern) + escape;
}

QString TextSearch::condition(const FbTextCodec& codec, const QStringList& columns) const
{
    QStringList parts;
    for (const QString& c : columns)
        parts << condition(codec, c);
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

bool TextSearch::matches(const QString& value) const
{
    const QString v = m_cs == Qt::CaseInsensitive ? upperCase(value) : value;
    return m_match == Match::StartsWith ? v.startsWith(m_compared) : v.contains(m_compared);
}

void TextSearch::keepMatching(FbResult& result, const FbTextCodec& codec,
                              const QStringList& resultColumns) const
{
    if (exactInEngine(codec))
        return;
    QList<int> columns;
    for (const QString& name : resultColumns) {
        const int i = result.columnIndex(name);
        if (i < 0) // a misspelt name must not drop every row
            throw FbError(QStringLiteral("Field '%1' not found").arg(name));
        columns << i;
    }
    result.removeRowsIf([&](const QVariantList& row) {
        for (const int i : columns) {
            const QVariant& v = row.at(i);
            if (!v.isNull() && matches(v.toString()))
                return false;
        }
        return true;
    });
}
