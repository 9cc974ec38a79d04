#pragma once

#include <QList>
#include <QStringList>

class QTableWidget;

// The list of a master window: fixed columns, whole rows selected, rows 20 pixels high, no
// editing in place; a deleted row is grey with white text unless selected. The list always
// keeps at least one (empty) row.
namespace MasterGrid {

struct Column
{
    QString title;
    int width;
};

void setUp(QTableWidget* grid, const QList<Column>& columns);
// Replaces the rows (the current row is cleared without signals).
void fill(QTableWidget* grid, const QList<QStringList>& rows, const QList<bool>& deleted);
// The row whose first column is id, selected and scrolled into view without signals; -1 when
// there is none.
int selectId(QTableWidget* grid, const QString& id);
// The text of a cell (empty for an empty row).
QString cell(const QTableWidget* grid, int row, int column);
// Whether the row is drawn as deleted.
bool isGreyed(const QTableWidget* grid, int row);

} // namespace MasterGrid
