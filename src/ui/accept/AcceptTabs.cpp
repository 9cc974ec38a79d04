/*
 * Manages the reception-record tabs of one QTabWidget from kFirstTab on, each holding a TfraAccept
 * that is found by its actNo. OpenAcceptTab either brings an open record forward or builds a frame
 * and wires its signals back here. Tabs are looked up by frame or actNo when needed, because
 * closing a tab shifts the indices of the others.
 */
#include "ui/accept/AcceptTabs.h"

#include "app/OpLog.h"
#include "records/AcceptRecord.h"
#include "ui/accept/TfraAccept.h"

#include <QTabWidget>

AcceptTabs::AcceptTabs(QTabWidget& pages, TdmCmn& db, std::function<int()> custNo, QObject* parent)
    : QObject(parent), m_pages(pages), m_db(db), m_custNo(std::move(custNo))
{
}

TfraAccept* AcceptTabs::frameAt(int index) const
{
    // Gives nullptr below kFirstTab, past the last tab, or for a page that is not a TfraAccept, so
    // closeTab(-1) does nothing.
    return index >= kFirstTab ? qobject_cast<TfraAccept*>(m_pages.widget(index)) : nullptr;
}

int AcceptTabs::count() const
{
    return std::max(0, m_pages.count() - kFirstTab);
}

int AcceptTabs::FindActPageIndex(int actNo) const
{
    // Frames hold any negative actNo as -1, so the search does too, and -1 finds the unsaved new
    // record.
    const int wanted = actNo < 0 ? -1 : actNo;
    int found = -1;
    for (int i = kFirstTab; i < m_pages.count(); ++i) {
        if (const TfraAccept* f = frameAt(i); f && f->actNo() == wanted) {
            found = i;
            break;
        }
    }
    writeLog(QStringLiteral("TfraCust.FindActPageIndex=") + QString::number(found));
    return found;
}

int AcceptTabs::OpenAcceptTab(int actNo, const QString& logNo, bool browse)
{
    if (const int open = FindActPageIndex(actNo); open >= 0) {
        m_pages.setCurrentIndex(open);
        return open;
    }
    writeLog(QStringLiteral("TfraCust.OpenAcceptTab LogNo=") + logNo);
    auto* frame = new TfraAccept(m_db, m_masters, m_custNo, actNo, logNo, browse);
    const int index = m_pages.addTab(frame, frame->caption());
    // The index is looked up when the signal arrives, because closing other tabs may have moved
    // this one.
    connect(frame, &TfraAccept::captionChanged, this, [this, frame](const QString& caption) {
        if (const int i = m_pages.indexOf(frame); i >= 0)
            m_pages.setTabText(i, caption);
    });
    connect(frame, &TfraAccept::closeRequested, this, [this, frame] {
        writeLog(QStringLiteral("TfraCust.OnFindCloseActTab begin"));
        closeTab(m_pages.indexOf(frame));
    });
    connect(frame, &TfraAccept::newRecordRequested, this,
            [this] { OpenAcceptTab(-1, QString(), false); });
    connect(frame, &TfraAccept::refreshRequested, this, &AcceptTabs::refreshRequested);
    m_pages.setCurrentIndex(index);
    return index;
}

void AcceptTabs::closeRecord(int actNo)
{
    writeLog(QStringLiteral("TfraCust.OnFindCloseActTab begin"));
    writeLog(QStringLiteral("ActNo=") + QString::number(actNo));
    closeTab(FindActPageIndex(actNo));
}

void AcceptTabs::closeTab(int index)
{
    TfraAccept* frame = frameAt(index);
    if (!frame)
        return;
    writeLog(QStringLiteral("TfraCust.FreeActTab PageIndex=") + QString::number(index));
    // Moving off the tab first makes the one to its left current; with kFirstTab at 2 that is at
    // worst the reception list at index 1.
    if (m_pages.currentIndex() == index)
        m_pages.setCurrentIndex(index - 1);
    m_pages.removeTab(index);
    // Deleted later because closeTab can run inside the frame's own closeRequested emit.
    frame->deleteLater();
}
