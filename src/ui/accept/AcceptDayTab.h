#pragma once

#include "calls/TUpTable.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class AcceptListModel;
class MasterCache;
class QPushButton;
class QSplitter;
class QTableView;
class QTextEdit;
class TdmCmn;
class TfrmActSearch;

// The main window's reception page "対応履歴": the reception records of the day chosen in the
// main window, the content of the selected one, and the commands on it. It holds the reception
// search while that is open.
class AcceptDayTab : public QWidget
{
    Q_OBJECT
public:
    // masters: the choices of the search window.
    AcceptDayTab(TdmCmn& db, const MasterCache* masters, QWidget* parent = nullptr);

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

    // Opens the reception search beside the main window, or brings it forward; custNo >= 0
    // limits it to that customer.
    void openSearch(int custNo = -1, const QString& custName = {});
    // The open search window, null when it is closed.
    TfrmActSearch* search() const;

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
    // The search found a record to show on its customer's reception list.
    void showRequested(const QString& custTelNon, int actNo);
    // The search's customer was chosen: the call line is emptied.
    void callLineCleared();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected row, -1 when none.
    int selectedRow() const;

    TdmCmn& m_db;
    const MasterCache* m_masters;
    QPointer<TfrmActSearch> m_search;
    AcceptListModel* m_model = nullptr;
    QSplitter* m_split = nullptr;
    QDate m_day;
    int m_wantedWidth = 0;
    bool m_widthApplied = false;
};
