/*
 * Talks to the oFono service over D-Bus. It picks the bus, asks whether the service is there,
 * lists its modems and turns each listed modem into a Modem. Reply values are checked for their
 * type before use, so a property of an unexpected type reads as empty or false instead of failing.
 * The modem list is requested asynchronously and then waited on with DeviceWait::waitFor.
 * availabilityText() turns the state found by availability(), or a denial found by isDenial(),
 * into a message for the user.
 */
#include "devices/OfonoModems.h"

#include "devices/DeviceWait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QRegularExpression>

namespace OfonoModems {

namespace {

// The connection name a private bus connection is registered under, so later calls of bus() find
// and reuse it.
const QString kPrivateBusName = QStringLiteral("ribbota3-ofono");

// The string at key; a missing key or a value of another type gives an empty string.
QString text(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// True only for a bool value that is true; a missing key or another type gives false.
bool flag(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A string array arrives either as a QStringList or as an unconverted QDBusArgument with signature
// "as"; both are read, anything else gives an empty list.
QStringList texts(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.canConvert<QDBusArgument>()) {
        const auto arg = v.value<QDBusArgument>();
        if (arg.currentSignature() == QLatin1String("as"))
            return qdbus_cast<QStringList>(arg);
    }
    return {};
}

} // namespace

// RIBBOTA3_OFONO_BUS: unset, empty or "system" gives the system bus, "session" the session bus,
// and any other value is taken as a bus address.
QDBusConnection bus()
{
    const QString chosen = qEnvironmentVariable("RIBBOTA3_OFONO_BUS").trimmed();
    if (chosen.isEmpty() || chosen == QLatin1String("system"))
        return QDBusConnection::systemBus();
    if (chosen == QLatin1String("session"))
        return QDBusConnection::sessionBus();
    // A bus address: one private connection for the whole program.
    QDBusConnection c(kPrivateBusName);
    // The named connection is reused once connected; connectToBus is only reached while it is not.
    if (c.isConnected())
        return c;
    return QDBusConnection::connectToBus(chosen, kPrivateBusName);
}

// For example, name "Phone" with address "00:11:22:AA:BB:CC" gives "Phone (00:11:22:AA:BB:CC)";
// without an address the path is shown in the brackets instead.
QString Modem::label() const
{
    const QString shown = name.isEmpty() ? QStringLiteral("(名称なし)") : name;
    return shown + QStringLiteral(" (") + (address.isEmpty() ? path : address) + QLatin1Char(')');
}

// Only a path ending in "/dev_" and six hex pairs gives an address, for example
// ".../dev_00_11_22_aa_bb_cc" gives "00:11:22:AA:BB:CC"; any other path gives an empty string.
QString addressOf(const QString& modemPath)
{
    static const QRegularExpression dev(
        QStringLiteral("/dev_([0-9A-Fa-f]{2})_([0-9A-Fa-f]{2})_([0-9A-Fa-f]{2})_([0-9A-Fa-f]{2})_"
                       "([0-9A-Fa-f]{2})_([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch m = dev.match(modemPath);
    if (!m.hasMatch())
        return {};
    QStringList parts;
    for (int i = 1; i <= 6; ++i)
        parts << m.captured(i).toUpper();
    return parts.join(QLatin1Char(':'));
}

// The address when the path carries one, else the whole path.
QString idOf(const QString& modemPath)
{
    const QString address = addressOf(modemPath);
    return address.isEmpty() ? modemPath : address;
}

// Accepts an upper-case address of six pairs, which is the form addressOf produces, or a path of
// letter, digit and underscore segments (a lone "/" included), at most 255 characters.
bool isValidId(const QString& id)
{
    static const QRegularExpression address(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"));
    static const QRegularExpression path(QStringLiteral("^/([A-Za-z0-9_]+(/[A-Za-z0-9_]+)*)?$"));
    return id.size() <= 255 && (address.match(id).hasMatch() || path.match(id).hasMatch());
}

Modem modemFrom(const QString& path, const QVariantMap& p)
{
    Modem m;
    m.path = path;
    m.address = addressOf(path);
    m.id = idOf(path);
    m.name = text(p, QStringLiteral("Name"));
    m.type = text(p, QStringLiteral("Type"));
    m.online = flag(p, QStringLiteral("Online"));
    m.powered = flag(p, QStringLiteral("Powered"));
    m.interfaces = texts(p.value(QStringLiteral("Interfaces")));
    return m;
}

// Like texts(), this accepts both the converted map and a raw "a{sv}" argument.
std::optional<QVariantMap> propertyMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.canConvert<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentSignature() == QLatin1String("a{sv}"))
            return qdbus_cast<QVariantMap>(arg);
    }
    return std::nullopt;
}

std::optional<QList<Modem>> modemsOf(const QDBusMessage& reply)
{
    // Only a reply with exactly this signature is parsed. An empty array gives an empty list,
    // which differs from nullopt.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QLatin1String("a(oa{sv})"))
        return std::nullopt;
    const auto arg = reply.arguments().value(0).value<QDBusArgument>();
    QList<Modem> out;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        QVariantMap properties;
        arg.beginStructure();
        arg >> path >> properties;
        arg.endStructure();
        out << modemFrom(path.path(), properties);
    }
    arg.endArray();
    return out;
}

Availability availability()
{
    const QDBusConnection c = bus();
    if (!c.isConnected())
        return Availability::NoBus;
    // Asked of the bus with a bound of its own: a bus that does not answer holds nothing up.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << kService;
    // Bounded at 2000 ms; an error or no answer falls through to the installation check.
    const QDBusMessage answer = c.call(ask, QDBus::Block, 2000);
    if (answer.type() == QDBusMessage::ReplyMessage && answer.arguments().value(0).toBool())
        return Availability::Running;
    // The daemon file in either place tells NotRunning apart from NotInstalled.
    const bool installed = QFileInfo::exists(QStringLiteral("/usr/sbin/ofonod")) ||
                           QFileInfo::exists(QStringLiteral("/usr/lib/ofono/ofonod"));
    return installed ? Availability::NotRunning : Availability::NotInstalled;
}

bool isDenial(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied");
}

// A shell command that lets the dialout group send to org.ofono and reloads the bus; shown in the
// Denied text.
QString policyCommand()
{
    return QStringLiteral(
        "echo '<busconfig><policy group=\"dialout\"><allow send_destination=\"org.ofono\"/>"
        "</policy></busconfig>' | sudo tee /etc/dbus-1/system.d/ribbota3-ofono.conf && "
        "sudo systemctl reload dbus");
}

QString availabilityText(Availability a)
{
    switch (a) {
    case Availability::Running:
        return {};
    case Availability::Denied:
        return QStringLiteral("oFono は動いていますが、このユーザーには使用が許可されていません。\n"
                              "端末で次のコマンドを実行して dialout グループに許可してください"
                              "（dialout グループに入っていない場合は「sudo usermod -aG dialout "
                              "$USER」のあと、ログインし直してください）。\n") +
               policyCommand();
    case Availability::NotRunning:
        return QStringLiteral("oFono（ハンズフリー接続のサービス）が起動していません。\n"
                              "端末で次のコマンドを実行して起動してください。\n"
                              "    sudo systemctl enable --now ofono");
    case Availability::NotInstalled:
        return QStringLiteral("Bluetooth で接続するスマートフォンを使うには oFono が必要です。\n"
                              "端末で次のコマンドを実行してインストールし、起動してください。\n"
                              "    sudo apt install ofono\n"
                              "    sudo systemctl enable --now ofono");
    case Availability::NoBus:
        break;
    }
    // NoBus, and any value not handled above, gives the no-bus message.
    return QStringLiteral("D-Bus（システムバス）に接続できないため、"
                          "Bluetooth のスマートフォンを探せません。");
}

// Gives nullopt for no bus, no finished reply, or a reply that is not a modem list. denied is
// cleared first and then set from the reply, so a caller can tell a refusal from other failures.
std::optional<QList<Modem>> list(int timeoutMs, bool* denied)
{
    if (denied)
        *denied = false;
    const QDBusConnection c = bus();
    if (!c.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/"), kManager,
                                                       QStringLiteral("GetModems"));
    QDBusPendingCall pending = c.asyncCall(call, timeoutMs);
    // The wait allows 100 ms more than the call's own timeout, so the call normally finishes
    // first, with a reply or with an error.
    DeviceWait::waitFor([&pending] { return pending.isFinished(); }, 1, timeoutMs + 100);
    if (!pending.isFinished())
        return std::nullopt;
    if (denied)
        *denied = isDenial(pending.reply());
    return modemsOf(pending.reply());
}

// Returns the first entry that, once trimmed, has at most 32 characters, passes
// DeviceWait::isInt64 and has no leading '-'. The trimmed text is returned, so leading zeros stay;
// when no entry passes, the result is empty.
QString subscriberNumberOf(const QVariant& numbers)
{
    for (const QString& n : texts(numbers)) {
        const QString t = n.trimmed();
        if (t.size() <= 32 && DeviceWait::isInt64(t) && !t.startsWith(QLatin1Char('-')))
            return t;
    }
    return {};
}

} // namespace OfonoModems
