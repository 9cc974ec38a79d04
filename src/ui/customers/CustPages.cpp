/*
 * Keeps the customer pages of the main window's page control in step with the customers they show.
 * OpenCustTab looks a number up, brings an existing page forward or adds a TfraCust page, and
 * makes room first when too many pages are open. hook wires each new frame's signals either to
 * page updates or straight through to this object's own signals. The close and refresh methods
 * walk the pages from kFirstPage on, and reach into each frame's reception tabs where unsaved
 * input matters.
 */
#include "ui/customers/CustPages.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/AcceptRecord.h"
#include "records/CustomerRecord.h"
#include "ui/accept/AcceptTabs.h"
#include "ui/accept/TfraAccept.h"
#include "ui/customers/TfraCust.h"

#include <QTabWidget>

CustPages::CustPages(QTabWidget& pages, TdmCmn& db, std::function<CustomerLists()> lists,
                     QObject* parent)
    : QObject(parent), m_pages(pages), m_db(db), m_lists(std::move(lists))
{
}

int CustPages::OpenCustTab(const QString& number)
{
    writeLog(QStringLiteral("frmMain.OpenCustTab begin"));
    if (!number.isEmpty()) {
        int index = -1;
        QString key;
        // The number is tried first as a phone-book number, which GetCustTelNon turns into a
        // customer key, then as a customer key itself, and last as the number of a new customer
        // still being entered.
        if (m_db.GetCustTelNon(number, key)) {
            index = FindCustPageIndex(key);
            writeLog(QStringLiteral("index=") + QString::number(index));
        } else if (m_db.RecordExists(QStringLiteral("CUSTOMER"), QStringLiteral("CUST_TEL_NON"),
                                     QuoteSql(number))) {
            index = FindCustPageIndex(number);
            writeLog(QStringLiteral("index=") + QString::number(index));
        } else if (const QString pending = CustomerRecord::frameKeyFor(m_db, number);
                   !pending.isEmpty()) {
            // A new customer already being entered for this number (a second ring).
            index = FindCustPageIndex(pending);
        }
        // index stays -1 when no open page shows the customer; a new page carrying the number is
        // then added below.
        if (index >= 0) {
            m_pages.setCurrentIndex(index);
            return index;
        }
    }
    // Room is made before the new frame exists, so the page being added can never be the one
    // closed.
    makeRoom();
    // Without a lists function the new page starts with empty lists.
    auto* frame = new TfraCust(m_db, m_lists ? m_lists() : CustomerLists(), number);
    const int index = m_pages.addTab(frame, frame->caption());
    hook(frame);
    m_pages.setCurrentIndex(index);
    return index;
}

int CustPages::openForUser(const QString& number)
{
    const int index = OpenCustTab(number);
    if (TfraCust* frame = frameAt(index))
        frame->focusFirstField();
    return index;
}

void CustPages::hook(TfraCust* frame)
{
    // Each frame takes the cache set at its opening; a later setMasters does not reach frames
    // already open.
    frame->setMasters(m_masters);
    connect(frame, &TfraCust::captionChanged, this, [this, frame](const QString& caption) {
        // The index is looked up on each signal rather than captured, since closing other pages
        // shifts this page's index.
        const int i = m_pages.indexOf(frame);
        if (i >= 0)
            m_pages.setTabText(i, caption);
    });
    connect(frame, &TfraCust::customerSaved, this,
            [this, frame](const QString& key, const QString& name) {
                // The caption is the key; the tab names the customer when pointed at.
                const int i = m_pages.indexOf(frame);
                if (i >= 0)
                    m_pages.setTabToolTip(i, name);
                Q_EMIT customerSaved(key, name);
            });
    connect(frame, &TfraCust::closeRequested, this, [this, frame] {
        writeLog(QStringLiteral("TfrmMain.OnUserInfoUpdated begin"));
        const int i = m_pages.indexOf(frame);
        // indexOf gives -1 once the frame has left the page control, and non-customer pages are
        // never closed.
        if (i >= kFirstPage)
            closePage(i);
    });
    connect(frame, &TfraCust::openCustomerRequested, this,
            [this](const QString& number) { openForUser(number); });
    connect(frame, &TfraCust::searchRequested, this, &CustPages::searchRequested);
    connect(frame, &TfraCust::refreshRequested, this, &CustPages::refreshRequested);
    connect(frame, &TfraCust::phoneBookRequested, this, &CustPages::phoneBookRequested);
    connect(frame, &TfraCust::memoRequested, this, &CustPages::memoRequested);
    connect(frame, &TfraCust::actSearchRequested, this, &CustPages::actSearchRequested);
    connect(frame, &TfraCust::callHistoryShown, this, &CustPages::callHistoryShown);
}

int CustPages::FindCustPageIndex(const QString& key) const
{
    int found = -1;
    // Pages before kFirstPage are not customer pages; a key open on two pages gives the leftmost.
    for (int i = kFirstPage; i < m_pages.count(); ++i) {
        const TfraCust* f = frameAt(i);
        if (f && f->frameKey() == key) {
            found = i;
            break;
        }
    }
    writeLog(QStringLiteral("TfrmMain.FindCustPageIndex=") + QString::number(found));
    return found;
}

TfraCust* CustPages::frameAt(int index) const
{
    if (index < kFirstPage)
        return nullptr;
    // qobject_cast gives null for a page that is not a TfraCust.
    return qobject_cast<TfraCust*>(m_pages.widget(index));
}

TfraCust* CustPages::currentFrame() const
{
    return frameAt(m_pages.currentIndex());
}

int CustPages::pageCount() const
{
    // Never negative, even while the control holds fewer than kFirstPage pages.
    return std::max(0, m_pages.count() - kFirstPage);
}

void CustPages::closePage(int index)
{
    TfraCust* frame = frameAt(index);
    if (!frame)
        return;
    // Choosing the new current page first makes the left neighbour current: closing current page 3
    // makes page 2 current, and closing page 2 makes page 0 current.
    if (m_pages.currentIndex() == index)
        m_pages.setCurrentIndex(index - 1 >= kFirstPage ? index - 1 : 0);
    m_pages.removeTab(index);
    // deleteLater, since the close can come from the frame's own closeRequested signal, and the
    // frame must outlive that emission.
    frame->deleteLater();
}

void CustPages::makeRoom()
{
    // i advances only when the page stays, because closing page i shifts the next page into i.
    // With maxCustPages 5 and five pages open, one closable page closes and the loop stops at
    // four. If every page is current or holds unsaved input, none closes and the new page is added
    // anyway.
    for (int i = kFirstPage; i < m_pages.count() && pageCount() >= gConfig.maxCustPages;) {
        const TfraCust* frame = frameAt(i);
        if (frame && i != m_pages.currentIndex() && !hasUnsavedWork(*frame)) {
            writeLog(QStringLiteral("顧客画面が多いため閉じました: ") +
                     (frame->frameKey().isEmpty() ? QStringLiteral("新規") : frame->frameKey()));
            closePage(i);
        } else {
            ++i;
        }
    }
}

bool CustPages::hasUnsavedWork(const TfraCust& frame)
{
    if (frame.hasUnsavedChanges())
        return true;
    // Reception records are the tabs of the frame's PageHistory from AcceptTabs::kFirstTab on.
    for (int i = AcceptTabs::kFirstTab; i < frame.PageHistory->count(); ++i) {
        const TfraAccept* record = frame.acceptTabs()->frameAt(i);
        if (record && record->hasUnsavedChanges())
            return true;
    }
    return false;
}

void CustPages::closeByMark(int index)
{
    const TfraCust* frame = frameAt(index);
    if (!frame)
        return;
    for (int i = AcceptTabs::kFirstTab; i < frame->PageHistory->count(); ++i) {
        const TfraAccept* record = frame->acceptTabs()->frameAt(i);
        // Only a record in editing mode asks, and it asks once however many records are editing;
        // declining keeps the page open.
        if (record && record->editing()) {
            if (prompter().confirmDestructive(
                    QStringLiteral("データが編集状態です。キャンセルして画面を閉じて"
                                   "もよろしいですか？"),
                    PromptButtons::OkCancel) != PromptAnswer::Ok)
                return;
            break;
        }
    }
    closePage(index);
}

void CustPages::OnUserInfoUpdated()
{
    writeLog(QStringLiteral("TfrmMain.OnUserInfoUpdated begin"));
    // closePage does nothing when the current page is not a customer page.
    closePage(m_pages.currentIndex());
}

void CustPages::forEachFrame(const std::function<void(TfraCust&)>& f) const
{
    for (int i = kFirstPage; i < m_pages.count(); ++i) {
        if (TfraCust* frame = frameAt(i))
            f(*frame);
    }
}

QStringList CustPages::unsavedWork() const
{
    QStringList out;
    forEachFrame([&out](TfraCust& f) {
        // A page with no key yet is a new customer and is listed as 新規, as is a record with a
        // negative act number.
        const QString who = f.frameKey().isEmpty() ? QStringLiteral("新規") : f.frameKey();
        if (f.hasUnsavedChanges())
            out << QStringLiteral("顧客 ") + who;
        for (int i = AcceptTabs::kFirstTab; i < f.PageHistory->count(); ++i) {
            const TfraAccept* record = f.acceptTabs()->frameAt(i);
            if (record && record->hasUnsavedChanges())
                out << QStringLiteral("顧客 %1 の対応履歴 %2")
                           .arg(who, record->actNo() < 0 ? QStringLiteral("新規")
                                                         : QString::number(record->actNo()));
        }
    });
    return out;
}

void CustPages::refreshTels(const QString& key)
{
    forEachFrame([&key](TfraCust& f) {
        // An empty key refreshes every page.
        if (key.isEmpty() || f.frameKey() == key)
            f.MakeTelsGrid();
    });
}

void CustPages::refreshLog(const QString& key)
{
    forEachFrame([&key](TfraCust& f) {
        if (key.isEmpty() || f.frameKey() == key)
            f.MakeLogGrid();
    });
}

void CustPages::refreshAccept(int custNo, int actNo)
{
    forEachFrame([custNo, actNo](TfraCust& f) {
        // A custNo of 0 or below refreshes every page's list; closing a record's tab needs both a
        // customer and an act number above zero.
        if (custNo <= 0 || f.custNo() == custNo)
            f.MakeAcceptGrid();
        if (custNo > 0 && actNo > 0 && f.custNo() == custNo)
            f.acceptTabs()->closeRecord(actNo);
    });
}

int CustPages::OpenActInCust(const QString& custTelNon, const QString& actNo, bool browse,
                             const QString& logNo)
{
    writeLog(QStringLiteral("ActNo=") + actNo + QStringLiteral(" CustTelNon=") + custTelNon);
    // A browse request must name a record, whereas an edit request with an empty actNo means a new
    // record.
    if ((actNo.isEmpty() && browse) || custTelNon.isEmpty())
        return -1;
    const int index = OpenCustTab(custTelNon);
    TfraCust* frame = frameAt(index);
    // With reception records turned off in the configuration, the customer page still opens but no
    // record does.
    if (!frame || !gConfig.useAccept)
        return index;
    bool isNumber = false;
    // Text such as "12a" or "0" is neither empty nor a positive number, so it reports the load
    // error.
    const int number = actNo.toInt(&isNumber);
    if (actNo.isEmpty())
        frame->OpenAcceptTab(-1, logNo, false);
    else if (isNumber && number > 0)
        frame->OpenAcceptTab(number, logNo, browse);
    else
        prompter().error(AcceptRecord::kLoadFailed);
    return index;
}
