/*
 * Drives one phone through oFono over D-Bus. Connect() makes a Manager proxy that reports modems
 * appearing and disappearing. refresh() asks GetModems and follows the modem whose id equals m_id
 * with modem and voice-call proxies, whose signals update presence, Online and Powered and report
 * incoming calls. Questions that need an answer (GetModems, GetProperties, Dial) are sent
 * asynchronously and waited for with the event loop running, so each such wait is followed by a
 * check that the object still exists. Reachability changes go out through OnStateChanged and
 * callers' numbers through OnReceiveTellNo, each call path once until CallRemoved or the modem
 * going away forgets it.
 */
#include "devices/OfonoPhone.h"

#include "OfonoProxy.h"
#include "app/Errors.h"
#include "app/ThreadLogger.h"
#include "devices/CallerId.h"
#include "devices/DeviceWait.h"
#include "devices/OfonoModems.h"
#include "platform/Registry.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Base key of the stored own numbers; the phone's id is appended, so each phone has a key of its
// own holding a TEL_NO value.
const QString kNumbersKey = QStringLiteral("Software\\kanterra\\ribbota3\\handsfree\\");

// A caller's number as oFono gives it: "+" and digits, with "*" and "#" for network codes.
bool isCallerNumber(const QString& text)
{
    // Compiled once. The length bound is tested first: "+819012345678" and "*31#" match,
    // "090-1234" fails on the hyphen, and 33 digits are refused before the pattern is tried.
    static const QRegularExpression number(QStringLiteral("^\\+?[0-9*#]+$"));
    return text.size() <= OfonoPhone::kMaxNumberLength && number.match(text).hasMatch();
}

// A short, printable form of something the service sent, for the device log.
QString shown(const QVariant& v)
{
    // An invalid variant has no type name, so it is shown as "(none)". Otherwise the type name and
    // text value are used, e.g. "QString withheld", cut to 80 characters with unprintable
    // characters turned into '?', so nothing the service sends can break up a log line.
    QString t = v.isValid() ? QString::fromLatin1(v.typeName()) + QLatin1Char(' ') + v.toString()
                            : QStringLiteral("(none)");
    t = t.left(80);
    for (QChar& c : t)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return t;
}

} // namespace

OfonoPhone::OfonoPhone(const QString& id, int logLevel, std::unique_ptr<TThreadLogger> logger,
                       QObject* parent)
    : MobilePhone(parent), m_id(id), m_logLevel(logLevel), m_logger(std::move(logger)),
      m_bus(QString())
{
    // A random number below 2147483647 written as ten zero-padded digits (42 gives "0000000042"),
    // put before every log line so this instance's lines can be told apart.
    const quint32 r = QRandomGenerator::global()->bounded(2147483647u);
    m_tag = QStringLiteral("%1").arg(r, 10, 10, QLatin1Char('0'));
    // The proxies' signals carry these types; a signal whose argument types are not
    // registered is dropped by the bus connection without a word.
    qRegisterMetaType<QDBusObjectPath>();
    qRegisterMetaType<QDBusVariant>();
    qRegisterMetaType<QVariantMap>();
}

OfonoPhone::~OfonoPhone()
{
    // The modem and call proxies are dropped before the manager proxy.
    unfollow();
    m_manager.reset();
}

void OfonoPhone::log(const QString& text)
{
    // Level 0 or below, or no logger, writes nothing; a line reads like "<0000000042> BT3
    // 00:11:22:33:44:55: connected.".
    if (m_logLevel <= 0 || !m_logger)
        return;
    try {
        m_logger->add(QLatin1Char('<') + m_tag + QStringLiteral("> ") + portName() +
                      QStringLiteral(" ") + m_id + QStringLiteral(": ") + text);
    } catch (...) {
        // The device log must never disturb the phone.
    }
}

QString OfonoPhone::storedOwnNumber(const QString& id)
{
    return Registry(RegistryHive::CurrentUser)
        .readValue(kNumbersKey + id, QStringLiteral("TEL_NO"));
}

void OfonoPhone::storeOwnNumber(const QString& id, const QString& telNo)
{
    Registry(RegistryHive::CurrentUser)
        .writeValue(kNumbersKey + id, QStringLiteral("TEL_NO"), telNo);
}

bool OfonoPhone::reachable() const
{
    // Needs a connection (the manager proxy) and a listed, online and powered modem; unlike
    // Modem::usable(), the VoiceCallManager interface is not checked.
    return m_manager && m_present && m_online && m_powered;
}

void OfonoPhone::Connect(int portNo)
{
    log(QStringLiteral("connecting..."));
    PortNo = portNo;
    // Any earlier connection is dropped first, so Connect() on a connected phone starts afresh;
    // PortNo is set before, so its log lines already carry the new port name.
    DisConnect();
    m_bus = OfonoModems::bus();
    if (!m_bus.isConnected()) {
        log(QStringLiteral("connect error. Message=no bus"));
        throw RibbotaError(OfonoModems::availabilityText(OfonoModems::Availability::NoBus));
    }
    // A connected bus is not enough: availability() tells a stopped, missing or refusing service
    // apart, and each gets its own message.
    const OfonoModems::Availability a = OfonoModems::availability();
    if (a != OfonoModems::Availability::Running) {
        log(QStringLiteral("connect error. Message=oFono not running"));
        throw RibbotaError(OfonoModems::availabilityText(a));
    }
    // By the service's name: a restarted oFono (a new owner of the name) is followed.
    m_manager = std::make_unique<OrgOfonoManagerInterface>(OfonoModems::kService,
                                                           QStringLiteral("/"), m_bus);
    connect(m_manager.get(), &OrgOfonoManagerInterface::ModemAdded, this, &OfonoPhone::modemAdded);
    connect(m_manager.get(), &OrgOfonoManagerInterface::ModemRemoved, this,
            &OfonoPhone::modemRemoved);
    log(QStringLiteral("connected."));
    // A GetModems without an answer leaves the phone connected but not present; the Manager
    // signals and later refresh() calls pick the modem up.
    refresh();
    if (m_denied) {
        // The bus lets this user not talk to oFono: as good as a port that cannot be opened.
        DisConnect();
        throw RibbotaError(OfonoModems::availabilityText(OfonoModems::Availability::Denied));
    }
}

void OfonoPhone::DisConnect()
{
    // Active is cleared even when not connected; the rest runs once per connection, so a repeated
    // call only clears Active again.
    Active = false;
    if (!m_manager)
        return;
    unfollow();
    m_manager.reset();
    m_present = m_online = m_powered = false;
    log(QStringLiteral("disconnect."));
}

void OfonoPhone::follow(const QString& path)
{
    // The same path keeps the existing proxies and their signal connections; only a different path
    // or a missing proxy replaces them.
    if (path == m_path && m_modem)
        return;
    unfollow();
    m_path = path;
    m_modem = std::make_unique<OrgOfonoModemInterface>(OfonoModems::kService, path, m_bus);
    m_calls =
        std::make_unique<OrgOfonoVoiceCallManagerInterface>(OfonoModems::kService, path, m_bus);
    // The modem proxy gives up after 5 s and the call proxy (Dial) after 10 s; SendCall() waits
    // 100 ms longer than the latter.
    m_modem->setTimeout(5000);
    m_calls->setTimeout(10000);
    connect(m_modem.get(), &OrgOfonoModemInterface::PropertyChanged, this,
            &OfonoPhone::modemPropertyChanged);
    connect(m_calls.get(), &OrgOfonoVoiceCallManagerInterface::CallAdded, this,
            [this](const QDBusObjectPath& call, const QVariantMap& properties) {
                callAdded(call.path(), properties);
            });
    connect(m_calls.get(), &OrgOfonoVoiceCallManagerInterface::CallRemoved, this,
            &OfonoPhone::callRemoved);
    log(QStringLiteral("following modem ") + path);
}

void OfonoPhone::unfollow()
{
    // Dropping the proxies ends their signals; the reported calls go too, because call paths
    // belong to the followed modem.
    m_calls.reset();
    m_modem.reset();
    m_path.clear();
    forgetCalls();
}

void OfonoPhone::forgetCalls()
{
    m_reported.clear();
}

void OfonoPhone::applyModem(const OfonoModems::Modem& m)
{
    // follow() runs first because it may clear the remembered calls; a name missing from the
    // properties keeps the name known before.
    follow(m.path);
    m_present = true;
    m_online = m.online;
    m_powered = m.powered;
    m_interfaces = m.interfaces;
    if (!m.name.isEmpty())
        m_name = m.name;
}

bool OfonoPhone::refresh(int timeoutMs)
{
    if (!m_manager)
        return false;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(OfonoModems::kService, QStringLiteral("/"),
                                       OfonoModems::kManager, QStringLiteral("GetModems"));
    QDBusPendingCall pending = m_bus.asyncCall(call, timeoutMs);
    QPointer<OfonoPhone> self(this);
    // timeoutMs + 100 outlasts the call's own timeout, so a timed-out call normally ends as an
    // error reply rather than unfinished. Events run during the wait and may delete this object.
    DeviceWait::waitFor([&pending] { return pending.isFinished(); }, 1, timeoutMs + 100);
    if (!self)
        return false;
    if (!pending.isFinished()) {
        log(QStringLiteral("GetModems: no answer"));
        return false;
    }
    // Set from every answer, so a later allowed GetModems clears an earlier denial; Connect()
    // reads it right after this call.
    m_denied = OfonoModems::isDenial(pending.reply());
    const auto modems = OfonoModems::modemsOf(pending.reply());
    if (!modems) {
        log(QStringLiteral("GetModems: unusable answer ") + pending.reply().errorName() +
            QLatin1Char(' ') + pending.reply().signature());
        return false;
    }
    // Reachability before the update, so stateChanged() fires only on a change: a modem that was
    // online and powered but is now missing from the list turns present off, reachable goes from
    // true to false, and Active is cleared.
    const bool was = reachable();
    bool found = false;
    for (const OfonoModems::Modem& m : *modems) {
        // The first modem whose id equals m_id is taken; ids are compared as they are, so a
        // configured address must be written the way idOf() produces it.
        if (m.id != m_id)
            continue;
        applyModem(m);
        found = true;
        break;
    }
    // An absent modem keeps its proxies and path, so if it returns at the same path its signals
    // are still connected; only its calls are forgotten.
    if (!found && m_present) {
        log(QStringLiteral("modem not listed"));
        m_present = false;
        forgetCalls();
    }
    if (found) {
        // Only a listed modem is asked for its numbers, and that question waits again, so the
        // object may be gone afterwards.
        fetchNumbers(timeoutMs);
        if (!self)
            return false;
    }
    if (was != reachable())
        stateChanged();
    return true;
}

void OfonoPhone::fetchNumbers(int timeoutMs)
{
    // The phone's own numbers: what the phone tells over hands-free, else what its SIM holds.
    QString iface;
    // Handsfree is preferred when both interfaces are there; with neither, or no modem followed,
    // the number is cleared.
    if (m_interfaces.contains(OfonoModems::kHandsfree))
        iface = OfonoModems::kHandsfree;
    else if (m_interfaces.contains(OfonoModems::kSimManager))
        iface = OfonoModems::kSimManager;
    if (iface.isEmpty() || m_path.isEmpty()) {
        m_subscriberNumber.clear();
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(OfonoModems::kService, m_path, iface,
                                                             QStringLiteral("GetProperties"));
    QDBusPendingCall pending = m_bus.asyncCall(call, timeoutMs);
    QPointer<OfonoPhone> self(this);
    DeviceWait::waitFor([&pending] { return pending.isFinished(); }, 1, timeoutMs + 100);
    // No answer keeps the number known before; an answer of the wrong form is logged and keeps it
    // as well.
    if (!self || !pending.isFinished())
        return;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}")) {
        log(iface + QStringLiteral(".GetProperties: unusable answer ") + reply.errorName());
        return;
    }
    // A well-formed answer without a usable SubscriberNumbers property clears the number.
    const auto props = OfonoModems::propertyMap(reply.arguments().value(0));
    const QString number =
        props ? OfonoModems::subscriberNumberOf(props->value(QStringLiteral("SubscriberNumbers")))
              : QString();
    if (number != m_subscriberNumber)
        log(QStringLiteral("subscriber number: ") + number);
    m_subscriberNumber = number;
}

void OfonoPhone::stateChanged()
{
    log(QStringLiteral("state: present=%1 online=%2 powered=%3")
            .arg(m_present)
            .arg(m_online)
            .arg(m_powered));
    // An unreachable phone is never left Active.
    if (!reachable())
        Active = false;
    if (OnStateChanged) {
        // m_eventDepth makes inEvent() true while the handler runs; if the handler deletes this
        // object, the counter is left alone.
        ++m_eventDepth;
        const QPointer<OfonoPhone> self(this);
        OnStateChanged(this);
        if (self)
            --m_eventDepth;
    }
}

void OfonoPhone::modemAdded(const QDBusObjectPath& path, const QVariantMap& properties)
{
    // Modems of other phones are ignored; the id is worked out from the path the same way as for
    // GetModems results.
    if (OfonoModems::idOf(path.path()) != m_id)
        return;
    log(QStringLiteral("modem added: ") + path.path());
    // Cleared here as well, because follow() keeps everything when the path is unchanged, and
    // calls from the modem's earlier appearance must not suppress new reports.
    forgetCalls();
    applyModem(OfonoModems::modemFrom(path.path(), properties));
    // The numbers are asked at the next check: a signal handler does not wait.
    stateChanged();
}

void OfonoPhone::modemRemoved(const QDBusObjectPath& path)
{
    // Only the followed modem counts, matched by path; its proxies are kept, as in refresh().
    if (path.path() != m_path || !m_present)
        return;
    log(QStringLiteral("modem removed: ") + path.path());
    m_present = false;
    forgetCalls();
    stateChanged();
}

void OfonoPhone::modemPropertyChanged(const QString& name, const QDBusVariant& value)
{
    const QVariant v = value.variant();
    const bool was = reachable();
    if (name == QLatin1String("Online") || name == QLatin1String("Powered")) {
        // Only a boolean is believed; another type is logged and changes nothing, not even
        // presence.
        if (v.typeId() != QMetaType::Bool) {
            log(QStringLiteral("PropertyChanged ") + name +
                QStringLiteral(" ignored, not a boolean: ") + shown(v));
            return;
        }
        (name == QLatin1String("Online") ? m_online : m_powered) = v.toBool();
        // A modem that reports on its properties is there.
        m_present = true;
    } else if (name == QLatin1String("Interfaces")) {
        // Interfaces and Name do not enter reachable(), so they are stored without a state event;
        // values of the wrong type are dropped silently.
        if (v.typeId() == QMetaType::QStringList)
            m_interfaces = v.toStringList();
        return;
    } else if (name == QLatin1String("Name")) {
        if (v.typeId() == QMetaType::QString)
            m_name = v.toString();
        return;
    } else {
        return;
    }
    if (was != reachable())
        stateChanged();
}

void OfonoPhone::callAdded(const QString& callPath, const QVariantMap& properties)
{
    const QVariant stateValue = properties.value(QStringLiteral("State"));
    if (stateValue.typeId() != QMetaType::QString) {
        log(QStringLiteral("CallAdded ignored, State is not a text: ") + shown(stateValue));
        return;
    }
    const QString state = stateValue.toString();
    if (state != QLatin1String("incoming") && state != QLatin1String("waiting")) {
        // The phone's own calls (dialing, alerting) and calls already under way.
        log(QStringLiteral("CallAdded ") + callPath.left(120) + QStringLiteral(" state ") +
            state.left(20));
        return;
    }
    // A path already reported, e.g. a repeated CallAdded for one call, is not reported twice.
    if (m_reported.contains(callPath))
        return;
    const QVariant idValue = properties.value(QStringLiteral("LineIdentification"));
    if (idValue.typeId() != QMetaType::QString) {
        log(QStringLiteral("CallAdded ignored, LineIdentification is not a text: ") +
            shown(idValue));
        return;
    }
    const QString line = idValue.toString().trimmed();
    QString telNo;
    // "withheld" and an empty identification become CallerId's markers. Anything else must pass
    // isCallerNumber() or the call is dropped without being remembered, so a later well-formed
    // CallAdded for the same path is still reported.
    if (line == QLatin1String("withheld"))
        telNo = CallerId::kWithheld;
    else if (line.isEmpty())
        telNo = CallerId::kUnavailable;
    else if (isCallerNumber(line))
        telNo = line;
    else {
        log(QStringLiteral("CallAdded ignored, LineIdentification is no number: ") +
            shown(idValue));
        return;
    }
    // The path is remembered before the handler runs, so a CallAdded arriving during the handler
    // is not reported again; past kRememberedCalls (64) paths the oldest goes, e.g. the 65th call
    // removes the first.
    m_reported << callPath;
    while (m_reported.size() > kRememberedCalls)
        m_reported.removeFirst();
    // The time is taken before the handler runs, so a slow handler does not shift it.
    const QDateTime when = QDateTime::currentDateTime();
    log(QStringLiteral("incoming call ") + callPath.left(120) + QStringLiteral(" from ") + telNo);
    if (OnReceiveTellNo) {
        ++m_eventDepth;
        const QPointer<OfonoPhone> self(this);
        OnReceiveTellNo(this, telNo, when);
        // The handler deleted this object, so none of its members may be touched.
        if (!self)
            return;
        --m_eventDepth;
    }
    // Written once the call is in the journal: a call the log shows is never lost.
    log(QStringLiteral("called ReceiveTellNo event.") + telNo);
}

void OfonoPhone::callRemoved(const QDBusObjectPath& path)
{
    // Lets the same path be reported again if it is reused for a new call.
    m_reported.removeAll(path.path());
}

void OfonoPhone::SendCall(const QString& telNo)
{
    QString dialled;
    // The number must already be in dial-string form: dialString() must accept it and leave it
    // unchanged, so a number it would rewrite is refused instead of being dialled in altered form.
    if (!CallerId::dialString(telNo, &dialled) || dialled != telNo) {
        log(QStringLiteral("dial refused, not a dial string"));
        throw RibbotaError(QStringLiteral("電話番号に発信できない文字が含まれています。"));
    }
    // Checked after the number, so a bad number is refused even while the phone is away.
    if (!m_calls || !reachable()) {
        log(QStringLiteral("dial refused, phone not reachable"));
        throw RibbotaError(QStringLiteral("携帯電話が接続されていません。"));
    }
    log(QStringLiteral("Dial ") + telNo);
    QDBusPendingReply<QDBusObjectPath> pending = m_calls->Dial(telNo, QString());
    QPointer<OfonoPhone> self(this);
    // 10100 ms outlasts the call proxy's 10 s timeout set in follow().
    DeviceWait::waitFor([&pending] { return pending.isFinished(); }, 1, 10100);
    // The object was deleted while the event loop ran during the wait.
    if (!self)
        throw RibbotaError(QStringLiteral("携帯電話の設定が変更されました。"));
    if (!pending.isFinished()) {
        log(QStringLiteral("Dial: no answer"));
        throw RibbotaError(QStringLiteral("携帯電話が応答しません。"));
    }
    if (pending.isError()) {
        log(QStringLiteral("Dial failed: ") + pending.error().name() + QLatin1Char(' ') +
            pending.error().message().left(200));
        throw RibbotaError(QStringLiteral("携帯電話が発信を受け付けませんでした。"));
    }
    log(QStringLiteral("発信成功 ") + pending.value().path());
}
