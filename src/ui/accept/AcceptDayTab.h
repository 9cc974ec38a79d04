#pragma once

#include "calls/TUpTable.h"

#include <QDate>
#include <QWidget>

class AcceptListModel;
class QPushButton;
class QSplitter;
class QTableView;
class QTextEdit;
class TdmCmn;

// The main window's reception page "対応履歴": the reception records of the day chosen in the
// main window, the content of the selected one, and the commands on it.
class AcceptDayTab : public QWidget
{
    Q_OBJECT
public:
    explicit AcceptDayTab(TdmCmn& db, QWidget* parent = nullptr);

    // Column widths (InitAcceptGrid) and the list of a day (MakeAcceptGrid).
    void InitAcceptGrid();
    void MakeAcceptGrid(const QDate& day);
    QDate day() const { return m_day; }

    // The list's width as the registry keeps it: applied when above 0 and below the width of
    // the window (once the page is shown); the current width, or the kept one while the page
    // was never shown.
    void setGridWidth(int width, int windowWidth);
    int gridWidth() const;

    void sgdAcceptClick();
    void sgdAcceptDblClick();
    void btnEditClick();
    void btnDeleteClick();

    AcceptListModel* model() const { return m_model; }
    QTableView* sgdAccept = nullptr;
    QTextEdit* richContent = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSearch = nullptr;

Q_SIGNALS:
    // Open a record on its customer's page (in browse or edit mode).
    void openRequested(const QString& custTelNon, const QString& actNo, bool browse);
    // A row was selected: its customer for the call line.
    void rowSelected(const QString& custTelNon, const QString& custName);
    // A record was deleted; the lists that show it are refilled.
    void refreshRequested(const TUpTable& request);
    void searchRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected row, -1 when none.
    int selectedRow() const;

    TdmCmn& m_db;
    AcceptListModel* m_model = nullptr;
    QSplitter* m_split = nullptr;
    QDate m_day;
    int m_wantedWidth = 0;
    bool m_widthApplied = false;
};
