#pragma once

#include "calls/TUpTable.h"
#include "records/CustomerOptions.h"

#include <QObject>
#include <QString>
#include <functional>

class MasterCache;
class QTabWidget;
class TdmCmn;
class TfraCust;

// The customer pages of the main window's page control: one TfraCust per page from index 2
// on. Opens a customer's page or brings it forward, closes pages (close mark, a deleted
// customer, a cancelled new one) and refreshes the pages' lists when data changed. The main
// window holds one and turns its requests into windows.
class CustPages : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstPage = 2;

    // lists: the option and staff lists a new page copies.
    CustPages(QTabWidget& pages, TdmCmn& db, std::function<CustomerLists()> lists,
              QObject* parent = nullptr);

    // The page of the customer of a number (a phone-book number or a customer key), brought
    // forward, or a new page for it; an empty number opens a new, empty customer. Returns the
    // page index.
    int OpenCustTab(const QString& number);
    // The same for the user's own request (新規, 顧客情報, a search): the cursor goes to the
    // page's first field to fill in.
    int openForUser(const QString& number);
    // The first customer page showing the customer key, -1 when none.
    int FindCustPageIndex(const QString& key) const;

    TfraCust* frameAt(int index) const;
    TfraCust* currentFrame() const;
    int pageCount() const;

    // Whether a page holds typing not saved (its customer or one of its reception records).
    static bool hasUnsavedWork(const TfraCust& frame);

    // Closes a customer page and its frame; the page to its left (or the call log) becomes
    // the current page.
    void closePage(int index);
    // The close mark of a page: a page with a reception record being written asks first
    // whether to drop it.
    void closeByMark(int index);
    // Closes the current customer page (after its customer was deleted or a new one
    // cancelled).
    void OnUserInfoUpdated();

    // What typing would be lost if the pages closed now: one line per customer page and per
    // reception record with changes not saved (empty when there are none).
    QStringList unsavedWork() const;

    // Refills the lists of the pages showing a customer key (every page for an empty key).
    void refreshTels(const QString& key);
    void refreshLog(const QString& key);
    // Refills the reception lists of the page of a customer (every page for -1 or 0); with a
    // customer and a record (actNo > 0) given, that record's tab on the page is closed.
    void refreshAccept(int custNo, int actNo = -1);

    // A reception record on the page of a customer key: an empty actNo in edit mode opens a
    // new record for the call logNo, a number that record (in browse or edit mode); anything
    // else is an error. Nothing happens for an empty key, nor for an empty actNo in browse
    // mode. Returns the customer page's index, -1 when none was opened.
    int OpenActInCust(const QString& custTelNon, const QString& actNo, bool browse,
                      const QString& logNo);
    // The master cache every page's reception records take their choices from.
    void setMasters(const MasterCache* masters) { m_masters = masters; }

Q_SIGNALS:
    void refreshRequested(const TUpTable& request);
    // A page stored its customer (key and name).
    void customerSaved(const QString& key, const QString& name);
    void searchRequested();
    void phoneBookRequested(const QString& telNo);
    void memoRequested(int logNo, const QString& memo, const QString& custTelNon);
    void actSearchRequested(int custNo);
    void callHistoryShown(bool shown);

private:
    void forEachFrame(const std::function<void(TfraCust&)>& f) const;
    // Before a page is added: while the set number of pages or more are open, the oldest
    // page other than the current one without unsaved input closes.
    void makeRoom();
    void hook(TfraCust* frame);

    QTabWidget& m_pages;
    TdmCmn& m_db;
    std::function<CustomerLists()> m_lists;
    const MasterCache* m_masters = nullptr;
};
