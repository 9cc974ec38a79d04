#include "ui/main/LogGridModel.h"

LogGridModel::LogGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_rows.resize(1);
}

int LogGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LogGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CallLog::ColumnCount;
}

QVariant LogGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (index.column() == CallLog::ColAct)
            return role == Qt::ToolTipRole ? m_rows[index.row()].cells[index.column()] : QVariant();
        return m_rows[index.row()].cells[index.column()];
    }
    return {};
}

QVariant LogGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CallLog::ColDate:
        return QStringLiteral("発着信日時");
    case CallLog::ColTelNo:
        return QStringLiteral("電話番号");
    case CallLog::ColType:
        return QStringLiteral("区分");
    case CallLog::ColPort:
        return m_portHeader;
    case CallLog::ColCaller:
        return QStringLiteral("顧客名");
    case CallLog::ColMemo:
        return QStringLiteral("メモ");
    case CallLog::ColAct:
        return QStringLiteral("対応");
    default:
        return {};
    }
}

void LogGridModel::setRows(QVector<CallLog::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    if (m_rows.isEmpty())
        m_rows.resize(1);
    endResetModel();
}

void LogGridModel::setPortHeader(const QString& header)
{
    m_portHeader = header;
    Q_EMIT headerDataChanged(Qt::Horizontal, CallLog::ColPort, CallLog::ColPort);
}

bool LogGridModel::isDataRow(int row) const
{
    return row >= 0 && row < m_rows.size() && !m_rows[row].cells[CallLog::ColLogNo].isEmpty();
}

QString LogGridModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= CallLog::ColumnCount)
        return {};
    return m_rows[row].cells[column];
}
