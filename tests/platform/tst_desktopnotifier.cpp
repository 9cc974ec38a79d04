/*
 * Drives DesktopNotifier against a fake freedesktop notification service published on the session
 * bus. initTestCase skips the run unless a bus exists with no notification service of its own.
 * Each test function gets a new RecordingNotifications in init, which is destroyed in cleanup. The
 * tests call notify, wait for the service to record the message and for the notifier to list its
 * id in openMessages, then emit the service's bus signals to act as the desktop. They check the
 * notifier's activated and failed signals in return. The last two tests run the resident main
 * window with no tray, with and without the service.
 */
#include "../ui/MainWindowRig.h"
#include "app/OpLog.h"
#include "platform/DesktopNotifier.h"
#include "ui/main/TfrmMain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

// These are the well-known name and object path of the freedesktop notification service, where the
// notifier's calls are expected to arrive.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// A notification service that records what it is sent, on its own connection to the session
// bus, so the notifier reaches it through the bus as it would reach the desktop's.
class RecordingNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Holds Notify's arguments together with the id the service returned for them.
    struct Message
    {
        uint id = 0;
        QString app;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // connectToBus returns any existing connection with this name, so the destructor disconnects
    // it by the same name before the next test builds a new one.
    RecordingNotifications()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("recording-notifications")))
    {
    }
    // Releases the name and object before disconnecting, so the next test's start can claim them
    // again.
    ~RecordingNotifications() override
    {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("recording-notifications"));
    }
    // The object is registered before the name is claimed; && stops there, so a failed
    // registration leaves the name unclaimed, and start returns false.
    bool start()
    {
        return m_bus.registerObject(kPath, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportAllSignals) &&
               m_bus.registerService(kService);
    }
    void stop()
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
    }

    // Messages in arrival order; the tests read the first one.
    QList<Message> received;

public Q_SLOTS:
    // Ids are the count so far plus 100, so the first message is 100. replacesId is ignored, so
    // every call adds a new entry.
    uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout)
    {
        Q_UNUSED(replacesId);
        const uint id = static_cast<uint>(received.size()) + 100;
        received.append({id, app, icon, summary, body, actions, hints, timeout});
        return id;
    }
    // Emits the closed signal for any id, whether or not it was ever sent out.
    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

Q_SIGNALS:
    // Exported on the bus; emitting these from the test is how the desktop's replies are imitated.
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);
    void ActivationToken(uint id, const QString& token);

private:
    QDBusConnection m_bus;
};

class TstDesktopNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Both checks keep test messages away from a real desktop.
    void initTestCase()
    {
        // A desktop session's own notification service must not receive test messages.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus: run the test under dbus-run-session");
        if (bus.interface()->isServiceRegistered(kService))
            QSKIP("the session bus has a notification service: run under dbus-run-session");
    }

    // Each test function and data row starts with an empty list, and ids start again at 100.
    void init()
    {
        m_service = std::make_unique<RecordingNotifications>();
        QVERIFY(m_service->start());
    }
    void cleanup() { m_service.reset(); }

    void messageCarriesTextNameAndClickAction_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::newRow("caller") << "着信"
                                << "0312345678 山田商店";
        // Names are text: an ampersand or angle bracket reaches the service as typed.
        QTest::newRow("markup characters") << "着信"
                                           << "0312345678 A&B <本店>";
    }
    // The QTRY macros wait because the call and its reply cross the bus asynchronously.
    void messageCarriesTextNameAndClickAction()
    {
        QFETCH(QString, summary);
        QFETCH(QString, body);
        DesktopNotifier notifier;
        notifier.notify(summary, body, 10000);
        QTRY_COMPARE(m_service->received.size(), 1);
        const RecordingNotifications::Message m = m_service->received.first();
        QCOMPARE(m.app, QStringLiteral("リボタ３"));
        QCOMPARE(m.icon, QStringLiteral("ribbota3"));
        QCOMPARE(m.summary, summary);
        QCOMPARE(m.body, body);
        QCOMPARE(m.timeout, 10000);
        // "default" is the action key that the click tests send back.
        QCOMPARE(m.actions.value(0), QStringLiteral("default"));
        QCOMPARE(m.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("ribbota3"));
        QTRY_VERIFY(notifier.openMessages().contains(m.id));
    }

    void onlyAClickOnItsOwnMessageActivates_data()
    {
        QTest::addColumn<bool>("ownMessage");
        QTest::addColumn<bool>("closedFirst");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("activated");
        QTest::newRow("click on the message") << true << false << "default" << true;
        QTest::newRow("message of another program") << false << false << "default" << false;
        QTest::newRow("message already closed") << true << true << "default" << false;
        QTest::newRow("another action") << true << false << "reply" << false;
    }
    void onlyAClickOnItsOwnMessageActivates()
    {
        QFETCH(bool, ownMessage);
        QFETCH(bool, closedFirst);
        QFETCH(QString, action);
        QFETCH(bool, activated);
        DesktopNotifier notifier;
        QSignalSpy clicks(&notifier, &DesktopNotifier::activated);
        notifier.notify(QStringLiteral("着信"), QStringLiteral("0312345678"), 10000);
        QTRY_COMPARE(notifier.openMessages().size(), 1);
        // Adding 7 gives an id this notifier never received, standing for another program's
        // message.
        const uint id = m_service->received.first().id + (ownMessage ? 0 : 7);
        if (closedFirst) {
            // The close comes from the service side; the notifier has to drop the id before the
            // click arrives.
            m_service->CloseNotification(id);
            QTRY_VERIFY(notifier.openMessages().isEmpty());
        }
        Q_EMIT m_service->ActionInvoked(id, action);
        // A signal that should not activate has had the same time to arrive as one that does.
        QTest::qWait(200);
        QCOMPARE(clicks.size(), activated ? 1 : 0);
    }

    // On Wayland the click comes with a token that lets the window come forward.
    void clickHandsOnTheActivationToken()
    {
        // Unset so that any value seen at the click can only have been set by the notifier.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        DesktopNotifier notifier;
        QByteArray tokenAtClick;
        connect(&notifier, &DesktopNotifier::activated, this,
                [&] { tokenAtClick = qgetenv("XDG_ACTIVATION_TOKEN"); });
        notifier.notify(QStringLiteral("着信"), QStringLiteral("0312345678"), 10000);
        QTRY_COMPARE(notifier.openMessages().size(), 1);
        const uint id = m_service->received.first().id;
        // The token for another id is sent first; the value seen at the click must still be this
        // message's token.
        Q_EMIT m_service->ActivationToken(id + 1, QStringLiteral("someone-else"));
        Q_EMIT m_service->ActivationToken(id, QStringLiteral("token-42"));
        Q_EMIT m_service->ActionInvoked(id, QStringLiteral("default"));
        QTRY_COMPARE(tokenAtClick, QByteArrayLiteral("token-42"));
        // Unset again so later tests start without a token.
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }

    void noServiceFails()
    {
        // With its own service stopped, the test still skips if the bus could start one on demand,
        // since the call would then reach it.
        m_service->stop();
        if (QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(
                kService))
            QSKIP("a notification service can be started on this bus");
        DesktopNotifier notifier;
        QSignalSpy failures(&notifier, &DesktopNotifier::failed);
        notifier.notify(QStringLiteral("着信"), QStringLiteral("0312345678"), 10000);
        // One failure is signalled, and no id is kept as open.
        QTRY_COMPARE(failures.size(), 1);
        QVERIFY(notifier.openMessages().isEmpty());
    }

    // The main window in resident mode on a desktop without a notification area: an incoming
    // call while the window is away is a desktop message, and a click on it shows the window.
    void callWithoutTrayIsADesktopMessage()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this display has a notification area");
        MainWindowRig rig(QStringLiteral("[BASIC]\nJOUCHU=1\n"));
        TfrmMain w(*rig.center, {});
        QVERIFY(!w.isVisible());
        rig.center->OnDemoActivate(1, QByteArrayLiteral("0312345678"));
        QTRY_COMPARE(m_service->received.size(), 1);
        const RecordingNotifications::Message m = m_service->received.first();
        QCOMPARE(m.summary, QStringLiteral("着信"));
        QVERIFY2(m.body.startsWith(QStringLiteral("0312345678")), qPrintable(m.body));
        // findChild finds the notifier among the window's children; its id must be listed as open
        // before the click can count.
        const auto* notifier = w.findChild<DesktopNotifier*>();
        QVERIFY(notifier);
        QTRY_VERIFY(notifier->openMessages().contains(m.id));
        Q_EMIT m_service->ActionInvoked(m.id, QStringLiteral("default"));
        QTRY_VERIFY(w.isVisible());
    }

    // Without a notification area and without a notification service, the call brings the
    // window up instead of passing unseen.
    void callWithoutTrayOrServiceShowsTheWindow()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this display has a notification area");
        // Both routes are gone here: no tray and no service.
        m_service->stop();
        if (QDBusConnection::sessionBus().interface()->activatableServiceNames().value().contains(
                kService))
            QSKIP("a notification service can be started on this bus");
        MainWindowRig rig(QStringLiteral("[BASIC]\nJOUCHU=1\n"));
        TfrmMain w(*rig.center, {});
        QVERIFY(!w.isVisible());
        rig.center->OnDemoActivate(1, QByteArrayLiteral("0312345678"));
        QTRY_VERIFY(w.isVisible());
    }

private:
    // Recreated in init and released in cleanup for every test function.
    std::unique_ptr<RecordingNotifications> m_service;
};

QTEST_MAIN(TstDesktopNotifier)
#include "tst_desktopnotifier.moc"
