#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

class CallCenter;
class QLabel;
class QMainWindow;
class QSystemTrayIcon;

// Tells the user, without stopping anyone, what keeps calls from being kept as usual: an
// operation log that cannot be written (once when it starts, once when it ends: a mark in the
// status bar and a tray message), and a call that neither the database nor the journal took (a
// window that stays until it is closed, naming the number and the time).
class TroubleNotices : public QObject
{
    Q_OBJECT
public:
    TroubleNotices(QMainWindow* window, CallCenter& center, std::function<QSystemTrayIcon*()> tray);
    ~TroubleNotices() override;

    // The status bar's mark; empty while the log is written.
    QString logMark() const;

private:
    void logTrouble(const QString& reason);
    void callNotKept(const QString& telNo, const QDateTime& when, const QString& why);

    QMainWindow* m_window;
    std::function<QSystemTrayIcon*()> m_tray;
    QLabel* m_logMark;
};
