/*
 * Reads fields out of rows that were loaded completely, by column name, and turns them into the
 * types callers want. Each named accessor goes through value(row, name), which finds the column
 * with columnIndex and throws FbError on an unknown name, then reads m_rows by index. A null field
 * is an invalid QVariant, which each conversion maps to its empty value.
 */
#include "data/FbResult.h"

#include "data/FbError.h"

int FbResult::columnIndex(const QString& name) const
{
    // A linear scan where the first match wins, so of two aliases that differ only in case the
    // earlier one is always the one found.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant FbResult::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (c < 0)
        throw FbError(QStringLiteral("Field '%1' not found").arg(column));
    return value(row, c);
}

QVariant FbResult::value(int row, int column) const
{
    // There is no range check here: row must be below rowCount() and column below
    // columns().size().
    return m_rows.at(row).at(column);
}

bool FbResult::isNull(int row, const QString& column) const
{
    return !value(row, column).isValid();
}

QString FbResult::text(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    if (!v.isValid())
        return {};
    // Timestamps come out without milliseconds, and dates without a time part.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

int FbResult::toInt(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    if (!v.isValid())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return static_cast<int>(v.toDouble());
    // A double is truncated toward zero (2.9 gives 2). Every other kind goes through its text, so
    // " 42 " gives 42, and a text that is not a number, or a qlonglong beyond int range, gives 0.
    return v.toString().trimmed().toInt();
}

double FbResult::toDouble(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    return v.isValid() ? v.toDouble() : 0.0;
}

QDateTime FbResult::dateTime(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    if (!v.isValid())
        return {};
    // A date-only column is promoted to the start of that day.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

QByteArray FbResult::bytes(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    if (!v.isValid())
        return {};
    // Text blobs are held as QString, so they are encoded back to UTF-8 here.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}
