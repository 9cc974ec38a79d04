/*
 * Builds the customer-information pop-up from the INTERFACE table and runs the chosen link.
 * SetLinkMenu rebuilds every item, stores each row's IF_NO as that item's data and then calls
 * SetLinkMenuDefault, which bolds the item whose data equals the configured link number. A click
 * starts that link through ExternalLink for the number read at the moment of the click.
 */
#include "ui/links/LinkMenu.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "calls/ExternalLink.h"
#include "records/InterfaceTable.h"

#include <QAction>
#include <QMenu>

LinkMenu::LinkMenu(TdmCmn& db, ExternalLink& link, QMenu* menu, std::function<QString()> number,
                   QObject* parent)
    : QObject(parent), m_db(db), m_link(link), m_menu(menu), m_number(std::move(number))
{
}

void LinkMenu::SetLinkMenu()
{
    writeLog(QStringLiteral("TfrmMain.SetLinkMenu"));
    m_menu->clear();
    InterfaceTable table(m_db);
    table.refresh();
    for (const InterfaceRow& row : table.rows()) {
        QAction* item = m_menu->addAction(row.link.IF_NAME);
        // IF_NO text that is not a number becomes 0 here.
        item->setData(row.IF_NO.toInt());
        connect(item, &QAction::triggered, this, [this, item] { LinkProg(item); });
    }
    QAction* own = m_menu->addAction(QStringLiteral("リボタの顧客情報"));
    // No data: this item is never the default, whatever the configured number.
    connect(own, &QAction::triggered, this, &LinkMenu::ownCustomerRequested);
    SetLinkMenuDefault();
}

void LinkMenu::SetLinkMenuDefault()
{
    writeLog(QStringLiteral("TfrmMain.SetLinkMenuDefault"));
    const QList<QAction*> items = m_menu->actions();
    for (QAction* item : items) {
        QFont f = item->font();
        f.setBold(item->data().isValid() && gConfig.linkEnabled &&
                  item->data().toInt() == gConfig.linkIfNo);
        item->setFont(f);
    }
}

void LinkMenu::LinkProg(QAction* item)
{
    writeLog(QStringLiteral("TfrmMain.LinkProg"));
    m_link.ExecCustProg(item->data().toInt(), m_number(), 0);
}
