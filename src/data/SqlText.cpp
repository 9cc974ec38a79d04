/*
 * Turns program values into pieces of statement text. Strings get quotes, numeric texts are
 * checked and passed bare, dates and floats get fixed formats, and phone numbers lose their
 * hyphens.
 */
#include "data/SqlText.h"

#include "app/Errors.h"

QString QuoteSql(const QString& value)
{
    QString s = value;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Returns the trimmed text, so " 12 " gives 12. A comma is refused even where the conversion would
// accept it.
QString NullOrValue(const QString& number)
{
    const QString t = number.trimmed();
    if (t.isEmpty())
        return QStringLiteral("null");
    bool ok = false;
    t.toDouble(&ok);
    if (!ok || t.contains(QLatin1Char(',')))
        throw RibbotaError(QStringLiteral("'%1' は数値ではありません。").arg(number));
    return t;
}

// Unlike NullOrValue, a blank text is not an integer and throws.
QString sqlInteger(const QString& number)
{
    const QString t = number.trimmed();
    bool ok = false;
    t.toLongLong(&ok);
    if (!ok)
        throw RibbotaError(QStringLiteral("'%1' は整数値ではありません。").arg(number));
    return t;
}

QString sqlDate(const QDateTime& value)
{
    return QuoteSql(value.toString(QStringLiteral("yyyy/MM/dd")));
}

QString sqlDateTime(const QDateTime& value)
{
    return QuoteSql(value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

QString sqlDateOrNull(const QDateTime& value)
{
    return value.isValid() ? sqlDate(value) : QStringLiteral("null");
}

QString sqlDateTimeOrNull(const QDateTime& value)
{
    return value.isValid() ? sqlDateTime(value) : QStringLiteral("null");
}

// Writes up to 15 significant digits: 0.1 gives 0.1 and 1234.5 gives 1234.5.
QString sqlFloat(double value)
{
    return QString::number(value, 'g', 15);
}

// Example: "03-1234-5678" gives "0312345678".
QString withoutSeparators(const QString& number)
{
    QString s = number;
    s.remove(QLatin1Char('-'));
    return s;
}
