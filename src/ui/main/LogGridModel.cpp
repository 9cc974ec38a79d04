/*
 * Presents a CallLog::Grid as a read-only table model for the call-log grid. setRows swaps the
 * whole buffer inside a model reset, and data hands out cell text on demand. The reception column
 * shows a drawn mark instead of text, and its text goes to the tooltip. makeView builds the
 * QTableView that displays this model.
 */
#include "ui/main/LogGridModel.h"
#include "ui/common/DateColumn.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

namespace {

// The reception mark: a small note with lines, drawn once.
const QPixmap& receptionMark()
{
    // The pixmap is a function-local static, so it is painted on first use and reused for every
    // cell after that.
    static const QPixmap mark = [] {
        QPixmap pm(14, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 90, 160), 1));
        p.setBrush(QColor(255, 250, 200));
        p.drawRect(QRectF(0.5, 0.5, 12, 14));
        p.setPen(QPen(QColor(40, 90, 160), 1));
        for (int y : {4, 7, 10})
            p.drawLine(QPointF(3, y + 0.5), QPointF(10, y + 0.5));
        return pm;
    }();
    return mark;
}

} // namespace

LogGridModel::LogGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int LogGridModel::rowCount(const QModelIndex& parent) const
{
    // A day without calls shows one empty row.
    return parent.isValid() ? 0 : std::max(1, m_rows.rowCount());
}

int LogGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : CallLog::ColumnCount;
}

QVariant LogGridModel::data(const QModelIndex& index, int role) const
{
    // Indexes past rowCount get no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The reception column shows no text, only the mark; its text serves as the tooltip.
        if (index.column() == CallLog::ColAct)
            return role == Qt::ToolTipRole ? cell(index.row(), index.column()) : QVariant();
        return cell(index.row(), index.column());
    }
    // A call with a reception record carries the mark in its reception column.
    if (role == Qt::DecorationRole && index.column() == CallLog::ColAct &&
        !m_rows.view(index.row(), CallLog::ColAct).isEmpty())
        return receptionMark();
    return {};
}

QVariant LogGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    // The date column is as wide as a date and time also while the day has no calls.
    if (o == Qt::Horizontal && role == Qt::SizeHintRole && section == CallLog::ColDate) {
        // The width comes from DateColumn for the application font, and the height is that font's
        // line height plus 6 pixels.
        return QSize(DateColumn::width(QApplication::font()),
                     QFontMetrics(QApplication::font()).height() + 6);
    }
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
        // The port caption is the one given to setPortHeader, and "ポート" until that is called.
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

void LogGridModel::setRows(CallLog::Grid rows)
{
    // The reset makes every attached view drop its rows and read the counts again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void LogGridModel::setPortHeader(const QString& header)
{
    m_portHeader = header;
    // Only the port section is reported as changed, so views repaint just that header.
    Q_EMIT headerDataChanged(Qt::Horizontal, CallLog::ColPort, CallLog::ColPort);
}

bool LogGridModel::isDataRow(int row) const
{
    // A row counts as a call when its log-number cell is not empty.
    return !m_rows.view(row, CallLog::ColLogNo).isEmpty();
}

QString LogGridModel::cell(int row, int column) const
{
    return m_rows.cell(row, column);
}

QTableView* LogGridModel::makeView(QWidget* parent)
{
    auto* view = new QTableView(parent);
    // The view uses this model without owning it; the parent widget owns the view.
    view->setModel(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(21);
    // The date and time are never cut off, whatever the font.
    view->horizontalHeader()->setSectionResizeMode(CallLog::ColDate, QHeaderView::ResizeToContents);
    return view;
}
