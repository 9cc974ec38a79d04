#pragma once

#include "data/Records.h"

#include <QList>
#include <QString>

class TdmCmn;

// One INTERFACE row as the link window edits it: the key as typed and the link's values.
struct InterfaceRow
{
    QString IF_NO;
    TInterface link;
};

// The INTERFACE table ordered by IF_NO, with a current row, as the link window and the link
// menu read it. Writes bind every value; the database refuses a missing, duplicate or
// non-numeric key and values too long for their columns (FbError with its message).
class InterfaceTable
{
public:
    explicit InterfaceTable(TdmCmn& db);

    // Reads every row again ("select * from INTERFACE order by IF_NO"); the current row stays
    // on its key when it is still there.
    void refresh();
    int count() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<InterfaceRow>& rows() const { return m_rows; }
    // -1 when the table is empty.
    int current() const { return m_current; }
    const InterfaceRow* currentRow() const;
    void setCurrent(int index);
    // Makes the row with this key current; false when there is none.
    bool locate(const QString& ifNo);

    // New row (UPDT now); it becomes current.
    void insert(const InterfaceRow& row);
    // The row of row.IF_NO gets the other values (UPDT now).
    void update(const InterfaceRow& row);
    void remove(const QString& ifNo);

private:
    TdmCmn& m_db;
    QList<InterfaceRow> m_rows;
    int m_current = -1;
};
