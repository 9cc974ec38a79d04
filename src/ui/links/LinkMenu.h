#pragma once

#include <QObject>
#include <QString>
#include <functional>

class ExternalLink;
class TdmCmn;
class QAction;
class QMenu;

// The pop-up menu of the customer-information button: one item per INTERFACE row (the default
// link drawn bold while the link is on) and "リボタの顧客情報" for the program's own page.
class LinkMenu : public QObject
{
    Q_OBJECT
public:
    // number: the number of the call line the items run for.
    LinkMenu(TdmCmn& db, ExternalLink& link, QMenu* menu, std::function<QString()> number,
             QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    // Rebuilds the items from the table (start-up, after the link window closes).
    void SetLinkMenu();
    // Marks the default item again (after the settings changed).
    void SetLinkMenuDefault();
    // An item's click: its link for the call line's number, started by hand (port 0).
    void LinkProg(QAction* item);

Q_SIGNALS:
    // "リボタの顧客情報": the program's own customer page for the call line's number.
    void ownCustomerRequested();

private:
    TdmCmn& m_db;
    ExternalLink& m_link;
    QMenu* m_menu;
    std::function<QString()> m_number;
};
