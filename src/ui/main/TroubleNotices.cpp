/*
 * Turns two kinds of trouble into notices in the main window. Operation-log write failures arrive
 * through the handler given to OpLog and are queued back onto this object, where logTrouble sets
 * or clears a red permanent status-bar label and may show a tray balloon. Each call that
 * CallCenter reports as not kept opens its own non-modal critical message box. The handler
 * captures this, so the destructor clears it before the object goes.
 */
#include "ui/main/TroubleNotices.h"

#include "app/OpLog.h"
#include "calls/CallCenter.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QSystemTrayIcon>

TroubleNotices::TroubleNotices(QMainWindow* window, CallCenter& center,
                               std::function<QSystemTrayIcon*()> tray)
    : QObject(window), m_window(window), m_tray(std::move(tray)), m_logMark(new QLabel(window))
{
    m_logMark->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    // The mark starts hidden, so logMark returns an empty string until the first failure.
    m_logMark->hide();
    window->statusBar()->addPermanentWidget(m_logMark);
    // The log tells while it is being written: the window hears of it once the write is over.
    OpLog::setTroubleHandler([this](const QString& reason) {
        // Queued, so logTrouble runs later from the event loop on this object's thread, not inside
        // the log's own write call.
        QMetaObject::invokeMethod(
            this, [this, reason] { logTrouble(reason); }, Qt::QueuedConnection);
    });
    connect(&center, &CallCenter::callNotKept, this, &TroubleNotices::callNotKept);
}

TroubleNotices::~TroubleNotices()
{
    // An empty handler keeps the log from calling a lambda whose captured this no longer exists.
    OpLog::setTroubleHandler({});
}

QString TroubleNotices::logMark() const
{
    // isHidden reads the label's own hidden flag, so the mark text is returned even while the main
    // window is not on screen, when isVisible alone would be false.
    return m_logMark->isVisible() || !m_logMark->isHidden() ? m_logMark->text() : QString();
}

void TroubleNotices::logTrouble(const QString& reason)
{
    // An empty reason means writing has resumed; any other text is the failure and goes into the
    // tooltip.
    const bool broken = !reason.isEmpty();
    const QString text = broken ? QStringLiteral("操作ログを書き込めません。着信は記録を続けます。"
                                                 "ディスクの空きとログフォルダを確認してください。")
                                : QStringLiteral("操作ログの書き込みを再開しました。");
    m_logMark->setText(broken ? QStringLiteral("操作ログ書き込み不可") : QString());
    m_logMark->setToolTip(broken ? text + QStringLiteral("\n") + reason : QString());
    m_logMark->setHidden(!broken);
    // A timeout of 0 keeps the failure message until it is replaced; the resume message clears
    // after 10000 ms.
    m_window->statusBar()->showMessage(text, broken ? 0 : 10000);
    // The tray getter may be empty or return null, and a balloon only goes to a tray icon that is
    // visible.
    if (QSystemTrayIcon* tray = m_tray ? m_tray() : nullptr; tray && tray->isVisible())
        tray->showMessage(QStringLiteral("リボタ３"), text,
                          broken ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

void TroubleNotices::callNotKept(const QString& telNo, const QDateTime& when, const QString& why)
{
    // A window of its own for each call; it stays until the user closes it and stops nobody.
    auto* box = new QMessageBox(
        QMessageBox::Critical, QStringLiteral("リボタ３ - 着信を保存できません"),
        QStringLiteral("着信をデータベースにも着信記録ファイルにも保存できませんでした。\n\n"
                       "電話番号: %1\n着信時刻: %2\n\n"
                       "この着信はプログラムを終了するまで保存を再試行します。"
                       "ディスクの空きとデータベースの状態を確認してください。")
            .arg(telNo.trimmed().isEmpty() ? QStringLiteral("(番号なし)") : telNo,
                 when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))),
        QMessageBox::Ok, m_window);
    box->setDetailedText(why);
    // Nothing else keeps the box, so it deletes itself when the user closes it; several can be
    // open at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setObjectName(QStringLiteral("callNotKept"));
    box->show();
}
