/*
 * Flat table model over a list of reception rows. setRows replaces the whole list in one model
 * reset, and data maps columns 0 to 5 to the row's fields. rowAt and rowOf translate between view
 * rows and records, by position or by actNo.
 */
#include "ui/accept/AcceptListModel.h"

AcceptListModel::AcceptListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

int AcceptListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no item has children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AcceptListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant AcceptListModel::data(const QModelIndex& index, int role) const
{
    const AcceptRecord::ListRow* r = rowAt(index.row());
    // Tool tips get the same text as the cell, so a cut-off value can still be read in full.
    if (!r || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (index.column()) {
    case 0:
        return r->whenText();
    case 1:
        return r->custName;
    case 2:
        return r->title;
    case 3:
        return r->type;
    case 4:
        return r->result;
    case 5:
        return r->staff;
    default:
        return {};
    }
}

QVariant AcceptListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // value() gives an empty string for a section beyond the given headers.
    return m_headers.value(section);
}

void AcceptListModel::setRows(QList<AcceptRecord::ListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const AcceptRecord::ListRow* AcceptListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

int AcceptListModel::rowOf(int actNo) const
{
    // Linear scan that returns the first row with that actNo.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).actNo == actNo)
            return i;
    }
    return -1;
}
