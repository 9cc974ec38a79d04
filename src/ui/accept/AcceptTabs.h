#pragma once

#include "calls/TUpTable.h"

#include <QObject>
#include <functional>

class MasterCache;
class QTabWidget;
class TdmCmn;
class TfraAccept;

// The reception records open on a customer page: one TfraAccept per tab of the page's lower
// page control, from index 2 on (0 and 1 are the call history and the reception list). A
// record is never open twice: opening it again brings its tab forward.
class AcceptTabs : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstTab = 2;

    // custNo: the customer page's number when asked for (-1 while not stored).
    AcceptTabs(QTabWidget& pages, TdmCmn& db, std::function<int()> custNo,
               QObject* parent = nullptr);

    // The master cache the new records take their choices from (none: empty choices).
    void setMasters(const MasterCache* masters) { m_masters = masters; }

    // Opens a record (actNo -1: a new one for the call logNo, which may be empty) in browse
    // or edit mode, or brings its tab forward when it is open already. Returns the tab index.
    int OpenAcceptTab(int actNo, const QString& logNo, bool browse);
    // The tab of a record (actNo -1: the new one), -1 when it is not open.
    int FindActPageIndex(int actNo) const;
    // Closes the tab of a record; the tab to its left becomes current.
    void closeRecord(int actNo);
    void closeTab(int index);

    TfraAccept* frameAt(int index) const;
    int count() const;

Q_SIGNALS:
    // Reception data changed (a record saved or deleted).
    void refreshRequested(const TUpTable& request);

private:
    QTabWidget& m_pages;
    TdmCmn& m_db;
    std::function<int()> m_custNo;
    const MasterCache* m_masters = nullptr;
};
