#include "data/ColumnWidths.h"

#include "data/FbResult.h"
#include "data/TdmCmn.h"

void ColumnWidths::load(TdmCmn& db)
{
    const FbResult r = db.query(QStringLiteral(
        "select rf.RDB$RELATION_NAME as T, rf.RDB$FIELD_NAME as C, f.RDB$CHARACTER_LENGTH as L "
        "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "where f.RDB$CHARACTER_LENGTH is not null and coalesce(rf.RDB$SYSTEM_FLAG, 0) = 0"));
    m_widths.clear();
    for (int i = 0; i < r.rowCount(); ++i) {
        // The system tables hold names as blank-padded fixed-width text, so they are trimmed
        // before they form the "TABLE.COLUMN" key.
        const QString key = r.text(i, QStringLiteral("T")).trimmed() + QLatin1Char('.') +
                            r.text(i, QStringLiteral("C")).trimmed();
        m_widths.insert(key, r.toInt(i, QStringLiteral("L")));
    }
    m_loaded = true;
}

int ColumnWidths::width(const QString& table, const QString& column) const
{
    // The arguments are upper-cased to match the stored names, so width("customer", "cust_name")
    // looks up "CUSTOMER.CUST_NAME", which gives 100 in a new base database.
    return m_widths.value(table.toUpper() + QLatin1Char('.') + column.toUpper(), 0);
}
