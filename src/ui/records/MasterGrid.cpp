/*
 * Sets up a QTableWidget as a master list, then fills it, searches it and reads it back. setUp
 * fixes the columns once. fill replaces all rows while the grid's signals are blocked and marks
 * deleted rows grey. selectId, cell and isGreyed read the grid by row, and the grey background
 * also serves as the deleted mark.
 */
#include "ui/records/MasterGrid.h"
#include "ui/common/DateColumn.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

namespace MasterGrid {

namespace {

// fill paints deleted rows in this colour and isGreyed compares against it exactly, so both change
// together.
const QColor kGrey(0x80, 0x80, 0x80);

} // namespace

void setUp(QTableWidget* grid, const QList<Column>& columns)
{
    grid->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const Column& c : columns)
        titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i) {
        // A date and time ("削除日時") is never cut off, whatever the font.
        const bool dateTime = columns.at(i).title.endsWith(QStringLiteral("日時"));
        grid->setColumnWidth(i, dateTime && columns.at(i).width > 0
                                    ? std::max(columns.at(i).width, DateColumn::width(grid->font()))
                                    : columns.at(i).width);
        if (columns.at(i).width == 0)
            grid->setColumnHidden(i, true);
    }
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setWordWrap(false);
}

void fill(QTableWidget* grid, const QList<QStringList>& rows, const QList<bool>& deleted)
{
    const QSignalBlocker block(grid);
    grid->clearContents();
    // An empty result still gets one row without items, and cell reads that row as empty strings.
    grid->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < rows.size(); ++r) {
        // A row beyond the end of deleted counts as not deleted.
        const bool grey = deleted.value(r);
        for (int c = 0; c < grid->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).value(c));
            if (grey) {
                item->setBackground(kGrey);
                item->setForeground(Qt::white);
            }
            grid->setItem(r, c, item);
        }
    }
    // No row is preselected after a refill. Because signals are blocked, listeners such as the
    // panel's rowClicked are not called.
    grid->setCurrentCell(-1, -1);
    grid->clearSelection();
}

int selectId(QTableWidget* grid, const QString& id)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        // The item check skips the placeholder row. Otherwise an empty id would match it, since
        // cell returns an empty string for a missing item.
        if (cell(grid, r, 0) == id && grid->item(r, 0)) {
            // Selecting without signals keeps the selection from copying the row into the inputs
            // again.
            const QSignalBlocker block(grid);
            grid->setCurrentCell(r, 0);
            grid->selectRow(r);
            grid->scrollToItem(grid->item(r, 0));
            return r;
        }
    }
    return -1;
}

QString cell(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool isGreyed(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* item = grid->item(row, 0);
    return item && item->background().color() == kGrey;
}

} // namespace MasterGrid
