/*
 * Opens the deletion and totals dialogs on the stack, modally over the main window, logging each
 * click first. A deletion is forwarded as historyDeleted only after CallCenter has refreshed the
 * call lists.
 */
#include "ui/output/OutputButtons.h"

#include "app/OpLog.h"
#include "calls/CallCenter.h"
#include "ui/output/TfrmDelete.h"
#include "ui/output/TfrmTotal.h"

OutputButtons::OutputButtons(CallCenter& center, QWidget* window)
    : QObject(window), m_center(center), m_window(window)
{
}

void OutputButtons::BitDeleteClick()
{
    writeLog(QStringLiteral("TfrmMain.BitDeleteClick"));
    TfrmDelete dialog(m_center.db(), m_window);
    connect(&dialog, &TfrmDelete::historyDeleted, this, [this] {
        m_center.refreshEverywhere(TUpTable::of({0}));
        Q_EMIT historyDeleted();
    });
    dialog.exec();
}

void OutputButtons::btnPrintClick(const QDate& day, bool portShown)
{
    writeLog(QStringLiteral("TfrmMain.btnPrintClick"));
    TfrmTotal dialog(m_center.db(), day, portShown, m_window);
    dialog.exec();
}
