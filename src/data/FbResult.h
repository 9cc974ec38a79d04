#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

// The rows of a result set, read completely, with named columns (the column alias, as the
// database reports it: upper case unless quoted). Values are QVariants: a null column is an
// invalid QVariant; texts are QString; binary blobs QByteArray, text blobs QString; integers
// int or qlonglong; floating and scaled numbers double; timestamps QDateTime; dates QDate.
class FbResult
{
public:
    FbResult() = default;
    explicit FbResult(QStringList columns) : m_columns(std::move(columns)) {}

    const QStringList& columns() const { return m_columns; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Index of a column by name (case-insensitive), -1 when there is none.
    int columnIndex(const QString& name) const;

    // A column of a row by name; throws FbError when there is no such column (a misspelt
    // name must not read as null).
    QVariant value(int row, const QString& column) const;
    QVariant value(int row, int column) const;
    bool isNull(int row, const QString& column) const;
    // Convenience conversions as the program reads fields: null gives "" / 0 / 0.0 / invalid.
    QString text(int row, const QString& column) const;
    int toInt(int row, const QString& column) const;
    double toDouble(int row, const QString& column) const;
    QDateTime dateTime(int row, const QString& column) const;
    QByteArray bytes(int row, const QString& column) const;

    void appendRow(QVariantList row) { m_rows.append(std::move(row)); }
    // Removes every row for which drop(row) is true; the others keep their order.
    template <typename Predicate> void removeRowsIf(Predicate drop) { m_rows.removeIf(drop); }
    const QVariantList& row(int row) const { return m_rows.at(row); }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};
