#pragma once

#include "calls/CallLog.h"

#include <QAbstractTableModel>

class QTableView;
class QWidget;

// The rows of the call-log grid: always at least one row (an empty one when the day has no
// calls), ten columns of text as the grid shows them. The texts stay in the grid's one buffer
// (CallLog::Grid); a text is made when the view asks for a cell.
class LogGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LogGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void setRows(CallLog::Grid rows);
    void setPortHeader(const QString& header);
    // Whether row holds a call (the empty row of a day without calls does not).
    bool isDataRow(int row) const;
    QString cell(int row, int column) const;

    // A read-only call-log grid on this model, as the main window and the customer page show
    // it: whole rows selected one at a time, no row header, rows 21 pixels high.
    QTableView* makeView(QWidget* parent);

private:
    CallLog::Grid m_rows;
    QString m_portHeader = QStringLiteral("ポート");
};
