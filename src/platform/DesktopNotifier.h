#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

class OrgFreedesktopNotificationsInterface;

// A message through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), for desktops that have no notification area to carry a balloon. A click on a
// message of this notifier (its default action) emits activated(); messages of other programs
// are left alone. A Wayland desktop sends a token with the click that lets the window come to
// the front; it is handed on in XDG_ACTIVATION_TOKEN, where the window system looks for it.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);
    ~DesktopNotifier() override;

    // The program's name as the desktop shows it and the name of its desktop entry (and icon).
    void setApplication(const QString& name, const QString& desktopEntry);

    // Sends one message. The service answers later: failed() when there is no session bus or
    // no service takes the message.
    void notify(const QString& summary, const QString& body, int timeoutMs);

    // Messages the service has taken and not yet closed.
    QSet<uint> openMessages() const { return m_open; }

Q_SIGNALS:
    void activated();
    void failed(const QString& reason);

private:
    void onActionInvoked(uint id, const QString& actionKey);
    void onActivationToken(uint id, const QString& token);
    void onClosed(uint id, uint reason);

    std::unique_ptr<OrgFreedesktopNotificationsInterface> m_service;
    QString m_appName;
    QString m_desktopEntry;
    QSet<uint> m_open;
    QString m_activationToken;
};
