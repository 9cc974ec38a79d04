/*
 * Sends desktop notifications over the session bus and turns clicks on them into activated().
 * notify() queues a Notify call. When its reply arrives, the message's id is added to m_open. The
 * service's ActionInvoked, ActivationToken and NotificationClosed signals are matched against that
 * set, so ids of other programs' messages are ignored. A token that arrives for an open message is
 * stored and then exported just before activated() is emitted.
 */
#include "platform/DesktopNotifier.h"

#include "NotificationsProxy.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent), m_service(std::make_unique<OrgFreedesktopNotificationsInterface>(
                           kService, kPath, QDBusConnection::sessionBus())),
      m_appName(QStringLiteral("リボタ３")), m_desktopEntry(QStringLiteral("ribbota3"))
{
    connect(m_service.get(), &OrgFreedesktopNotificationsInterface::ActionInvoked, this,
            &DesktopNotifier::onActionInvoked);
    connect(m_service.get(), &OrgFreedesktopNotificationsInterface::NotificationClosed, this,
            &DesktopNotifier::onClosed);
    connect(m_service.get(), &OrgFreedesktopNotificationsInterface::ActivationToken, this,
            &DesktopNotifier::onActivationToken);
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::setApplication(const QString& name, const QString& desktopEntry)
{
    m_appName = name;
    m_desktopEntry = desktopEntry;
}

void DesktopNotifier::notify(const QString& summary, const QString& body, int timeoutMs)
{
    // A missing bus is reported at once, through the same failed() signal the asynchronous reply
    // uses.
    if (!m_service->connection().isConnected()) {
        Q_EMIT failed(QStringLiteral("no session bus"));
        return;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    // Urgency 1 is the normal level of the notification specification.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // Actions come as key and label pairs. The key "default" is the one a click on the message
    // body invokes.
    const QStringList actions = {kDefaultAction, QStringLiteral("表示")};
    auto* watcher = new QDBusPendingCallWatcher(
        m_service->Notify(m_appName, 0, m_desktopEntry, summary, body, actions, hints, timeoutMs),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            Q_EMIT failed(reply.error().message());
            return;
        }
        // The id the service returns is what later signals are checked against. A failed call adds
        // nothing.
        m_open.insert(reply.value());
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    if (!m_open.contains(id))
        return;
    if (actionKey != kDefaultAction)
        return;
    if (!m_activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", m_activationToken.toUtf8());
    // Each token is used once, so a later click that comes without its own token does not reuse an
    // old one.
    m_activationToken.clear();
    Q_EMIT activated();
}

void DesktopNotifier::onActivationToken(uint id, const QString& token)
{
    // The service sends the token just before the action it belongs to.
    if (m_open.contains(id))
        m_activationToken = token;
}

void DesktopNotifier::onClosed(uint id, uint)
{
    m_open.remove(id);
}
