#pragma once

#include "devices/MobilePhone.h"
#include "devices/OfonoModems.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class OrgOfonoManagerInterface;
class OrgOfonoModemInterface;
class OrgOfonoVoiceCallManagerInterface;
class QDBusObjectPath;
class QDBusVariant;
class TThreadLogger;

// A phone reached through the oFono service: a smartphone paired for Bluetooth hands-free (its
// id is the phone's address) or another modem oFono drives (its id is the modem's path).
//
// Connect() follows the modem: it appears, goes away (out of range) and comes back, goes
// online and offline, and is picked up again each time without anything being opened anew.
// An incoming call is a CallAdded whose State is "incoming" (or "waiting", a second call during
// one): it is reported once per call, with the caller's LineIdentification as the number;
// "withheld" and an empty identification are the withheld callers. Anything the service sends
// in another form is logged and ignored. Dialling is the service's Dial.
class OfonoPhone : public MobilePhone
{
    Q_OBJECT
public:
    // Longest caller number believed; longer texts are malformed.
    static constexpr int kMaxNumberLength = 32;
    // Call paths remembered as reported (the oldest is forgotten beyond this).
    static constexpr int kRememberedCalls = 64;

    using TelNoEvent =
        std::function<void(OfonoPhone* sender, const QString& telNo, const QDateTime& when)>;
    using StateEvent = std::function<void(OfonoPhone* sender)>;

    // id: a Bluetooth address or a modem path; logLevel 0 switches the device log off.
    OfonoPhone(const QString& id, int logLevel, std::unique_ptr<TThreadLogger> logger,
               QObject* parent = nullptr);
    ~OfonoPhone() override;

    Kind kind() const override { return Kind::Ofono; }
    QString portName() const override { return QStringLiteral("BT") + QString::number(PortNo); }
    // Starts following the modem on the bus and asks for its state. Raises a RibbotaError when
    // the bus cannot be reached or oFono does not run.
    void Connect(int portNo) override;
    void DisConnect() override;
    // Dials through the modem (bounded wait). Raises a RibbotaError when the modem is away or
    // refuses.
    void SendCall(const QString& telNo) override;
    bool reachable() const override;
    bool inEvent() const override { return m_eventDepth > 0; }

    // Asks the service again for the modem and its own numbers, waiting at most timeoutMs with
    // the event loop running. False when it did not answer (or the phone is not connected).
    bool refresh(int timeoutMs = 2000);

    const QString& id() const { return m_id; }
    bool isConnected() const { return m_manager != nullptr; }
    bool present() const { return m_present; }
    bool online() const { return m_online; }
    const QString& modemPath() const { return m_path; }
    const QString& modemName() const { return m_name; }
    // The own number the phone (Handsfree) or its SIM (SimManager) offers; empty when none.
    const QString& subscriberNumber() const { return m_subscriberNumber; }

    // The own number the user gave for a phone that does not tell it (registry stand-in).
    static QString storedOwnNumber(const QString& id);
    static void storeOwnNumber(const QString& id, const QString& telNo);

    // A call appeared on the modem with these properties (the CallAdded signal).
    void callAdded(const QString& callPath, const QVariantMap& properties);

    TelNoEvent OnReceiveTellNo;
    // Presence, Online or Powered changed.
    StateEvent OnStateChanged;

private:
    void log(const QString& text);
    void follow(const QString& path);
    void unfollow();
    void applyModem(const OfonoModems::Modem& modem);
    void modemAdded(const QDBusObjectPath& path, const QVariantMap& properties);
    void modemRemoved(const QDBusObjectPath& path);
    void modemPropertyChanged(const QString& name, const QDBusVariant& value);
    void callRemoved(const QDBusObjectPath& path);
    void fetchNumbers(int timeoutMs);
    void stateChanged();
    void forgetCalls();

    QString m_id;
    int m_logLevel;
    std::unique_ptr<TThreadLogger> m_logger;
    QString m_tag;
    QDBusConnection m_bus;
    std::unique_ptr<OrgOfonoManagerInterface> m_manager;
    std::unique_ptr<OrgOfonoModemInterface> m_modem;
    std::unique_ptr<OrgOfonoVoiceCallManagerInterface> m_calls;
    QString m_path;
    QString m_name;
    bool m_present = false;
    bool m_online = false;
    bool m_powered = false;
    QStringList m_interfaces;
    QString m_subscriberNumber;
    QStringList m_reported;
    int m_eventDepth = 0;
    // The last GetModems was refused by the bus's policy.
    bool m_denied = false;
};
