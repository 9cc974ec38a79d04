#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QDBusMessage;

// The oFono telephony service as the program sees it: which bus it is on, the modems it knows
// (a smartphone paired for Bluetooth hands-free is one), and how a modem is named in the
// configuration. Everything the service sends is checked before it is believed.
namespace OfonoModems {

inline const QString kService = QStringLiteral("org.ofono");
inline const QString kManager = QStringLiteral("org.ofono.Manager");
inline const QString kModem = QStringLiteral("org.ofono.Modem");
inline const QString kVoiceCallManager = QStringLiteral("org.ofono.VoiceCallManager");
inline const QString kHandsfree = QStringLiteral("org.ofono.Handsfree");
inline const QString kSimManager = QStringLiteral("org.ofono.SimManager");

// The bus oFono is looked for on: the system bus, unless RIBBOTA3_OFONO_BUS says "session"
// (the session bus) or gives a bus address ("unix:path=…").
QDBusConnection bus();

struct Modem
{
    QString path;
    // The phone's Bluetooth address for a hands-free modem, else the modem's path.
    QString id;
    // The Bluetooth address ("00:11:22:33:44:55"), empty for other modems.
    QString address;
    QString name;
    QString type;
    bool online = false;
    bool powered = false;
    QStringList interfaces;
    // The modem answers and can take and report calls.
    bool usable() const { return online && powered && interfaces.contains(kVoiceCallManager); }
    // How the port entry window lists it: "Pixel 7 (00:11:22:33:44:55)".
    QString label() const;
};

// The Bluetooth address in a hands-free modem's path ("/hfp/org/bluez/hci0/dev_00_11_22_33_44_55"),
// in capitals with colons; empty for another path.
QString addressOf(const QString& modemPath);
// The id of the modem at a path: its Bluetooth address, else the path.
QString idOf(const QString& modemPath);
// True for an id that may name a phone in the configuration: a Bluetooth address
// ("00:11:22:33:44:55") or a D-Bus object path.
bool isValidId(const QString& id);

// Reads one modem's properties. Values of the wrong type count as missing (false, empty).
Modem modemFrom(const QString& path, const QVariantMap& properties);
// The properties of an a{sv} value as it arrives (a map or a D-Bus argument); nothing when it is
// something else.
std::optional<QVariantMap> propertyMap(const QVariant& value);
// The modems of a GetModems reply; nothing when the reply is an error or has another form.
std::optional<QList<Modem>> modemsOf(const QDBusMessage& reply);

enum class Availability
{
    Running,      // the service answers on the bus
    Denied,       // the service runs, but the bus lets this user not talk to it
    NotRunning,   // installed, but not on the bus
    NotInstalled, // no ofonod on this machine
    NoBus,        // the bus itself cannot be reached
};
Availability availability();
// What the port entry window says about an unavailable service (empty when it runs).
QString availabilityText(Availability a);

// The modems oFono knows now, asked with a bound (timeoutMs) and the event loop running; nothing
// when the service did not answer in time or answered something else (*denied: because the
// bus refused the question to this user).
std::optional<QList<Modem>> list(int timeoutMs = 3000, bool* denied = nullptr);
// The bus refused a call to oFono: its policy lets only root talk to it unless a rule allows
// more.
bool isDenial(const QDBusMessage& reply);
// The rule that lets the members of group dialout talk to oFono, and the command that
// installs it.
QString policyCommand();

// The first usable own number of a SubscriberNumbers property; empty when there is none.
QString subscriberNumberOf(const QVariant& numbers);

} // namespace OfonoModems
