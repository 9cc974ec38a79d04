/*
 * Drives TfrmIndexAlert through the index build: showNotice creates and shows it under the busy
 * cursor, processPending lets it repaint between build steps, and closeNotice destroys it.
 */
#include "ui/data/GuiIndexNotice.h"

#include "ui/data/TfrmIndexAlert.h"

#include <QApplication>
#include <QEventLoop>

GuiIndexNotice::GuiIndexNotice() = default;

GuiIndexNotice::~GuiIndexNotice() = default;

void GuiIndexNotice::showNotice()
{
    m_window = std::make_unique<TfrmIndexAlert>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_window->showNow();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void GuiIndexNotice::processPending()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void GuiIndexNotice::closeNotice()
{
    // The cursor is restored only when a window was shown, so closing without a notice leaves the
    // cursor stack alone.
    if (m_window) {
        m_window->close();
        m_window.reset();
        QApplication::restoreOverrideCursor();
    }
}
