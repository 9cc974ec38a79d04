#pragma once

#include "records/AcceptRecord.h"

#include <QAbstractTableModel>

// Reception records as the main window's day list and the search window show them: 日時,
// 顧客名, 件名, type, result and 対応者; the record behind each row is rowAt().
class AcceptListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // headers: the six column headers.
    explicit AcceptListModel(QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void setRows(QList<AcceptRecord::ListRow> rows);
    // The record of a row; nullptr outside the rows.
    const AcceptRecord::ListRow* rowAt(int row) const;
    // The row of a record, -1 when it is not listed.
    int rowOf(int actNo) const;

private:
    QStringList m_headers;
    QList<AcceptRecord::ListRow> m_rows;
};
