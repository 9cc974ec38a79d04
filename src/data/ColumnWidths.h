#pragma once

#include <QHash>
#include <QString>

class TdmCmn;

// The width, in characters, of every text column of the database's own tables, as the
// database defines it (an office's older database may have wider columns than a new one).
// Input fields take their limits from here.
class ColumnWidths
{
public:
    // Reads the widths from the database's system tables.
    void load(TdmCmn& db);
    bool loaded() const { return m_loaded; }
    // The column's width in characters; 0 when the column is unknown or not text.
    int width(const QString& table, const QString& column) const;

private:
    bool m_loaded = false;
    QHash<QString, int> m_widths; // "TABLE.COLUMN" -> characters
};
