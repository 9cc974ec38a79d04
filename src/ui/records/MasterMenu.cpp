/*
 * Adds four master-registration actions to a menu. Each handler logs, runs its window modally
 * inside an inner scope, then passes a TUpTable built from fixed numbers to closed. closed emits
 * refreshRequested and logs that nothing is sent to other workstations.
 */
#include "ui/records/MasterMenu.h"

#include "app/OpLog.h"
#include "calls/CallCenter.h"
#include "records/CodeMaster.h"
#include "ui/records/TfrmCodeMaster.h"
#include "ui/records/TfrmCustOption.h"
#include "ui/records/TfrmUser.h"

#include <QAction>
#include <QMenu>

MasterMenu::MasterMenu(CallCenter& center, QMenu* menu, QWidget* parent)
    : QObject(parent), m_center(center), m_parent(parent)
{
    itemUser = menu->addAction(QStringLiteral("担当者登録"));
    itemAcceptType = menu->addAction(QStringLiteral("対応区分登録"));
    itemAcceptResult = menu->addAction(QStringLiteral("対応結果登録"));
    itemCustOption = menu->addAction(QStringLiteral("顧客補足登録"));
    connect(itemUser, &QAction::triggered, this, &MasterMenu::itemUserClick);
    connect(itemAcceptType, &QAction::triggered, this, &MasterMenu::itemAcceptTypeClick);
    connect(itemAcceptResult, &QAction::triggered, this, &MasterMenu::itemAcceptResultClick);
    connect(itemCustOption, &QAction::triggered, this, &MasterMenu::itemCustOptionClick);
}

void MasterMenu::closed(const TUpTable& request)
{
    emit refreshRequested(request);
    // Only a log entry is written here; the request is not sent anywhere.
    writeLog(QStringLiteral("MasterMenu: no LAN link in this build, OTH not sent"));
}

void MasterMenu::itemUserClick()
{
    writeLog(QStringLiteral("TfrmMain.itemUserClick"));
    {
        TfrmUser w(m_center.db(), m_parent);
        w.exec();
    }
    closed(TUpTable::of({3}));
}

void MasterMenu::itemAcceptTypeClick()
{
    writeLog(QStringLiteral("TfrmMain.itemAcceptTypeClick"));
    {
        TfrmCodeMaster w(m_center.db(), CodeMasterKind::acceptTypes(), m_parent);
        w.exec();
    }
    closed(TUpTable::of({4}));
}

void MasterMenu::itemAcceptResultClick()
{
    writeLog(QStringLiteral("TfrmMain.itemAcceptResultClick"));
    {
        TfrmCodeMaster w(m_center.db(), CodeMasterKind::acceptResults(), m_parent);
        w.exec();
    }
    closed(TUpTable::of({5}));
}

void MasterMenu::itemCustOptionClick()
{
    writeLog(QStringLiteral("TfrmMain.itemCustOptionClick"));
    {
        TfrmCustOption w(m_center.db(), m_parent);
        w.exec();
    }
    // The customer option window passes two numbers; each other window passes one.
    closed(TUpTable::of({6, 7}));
}
