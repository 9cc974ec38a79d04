#pragma once

#include "calls/TUpTable.h"

#include <QObject>

class CallCenter;
class QAction;
class QMenu;
class QWidget;

// The "マスタ登録" menu: staff, reception types, reception results and customer option items.
// Each window opens modally; when it closes, the caches it changed are to be read again.
class MasterMenu : public QObject
{
    Q_OBJECT
public:
    // Fills menu with the four items; the windows open over parent.
    MasterMenu(CallCenter& center, QMenu* menu, QWidget* parent);

    void itemUserClick();
    void itemAcceptTypeClick();
    void itemAcceptResultClick();
    void itemCustOptionClick();

    QAction* itemUser = nullptr;
    QAction* itemAcceptType = nullptr;
    QAction* itemAcceptResult = nullptr;
    QAction* itemCustOption = nullptr;

Q_SIGNALS:
    // The window has closed: reload what the request names (and tell the other workstations).
    void refreshRequested(const TUpTable& request);

private:
    void closed(const TUpTable& request);

    CallCenter& m_center;
    QWidget* m_parent;
};
