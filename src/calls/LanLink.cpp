/*
 * Carries call and refresh messages between workstations over UDP. InitNMUDP binds a socket for
 * the role: a client listens on serverPort, and a server sends to a broadcast address on that
 * port. On a client, readPending hands each datagram to receive. receive drops senders other than
 * the server and queues TEL calls, which checkNextCall confirms against the call log at a paced
 * rate. It merges OTH refreshes into one per kRefreshIntervalMs. Separately, watchOnce polls the
 * database for calls no datagram announced. Each drop goes through ignore, which logs the first of
 * a kind and counts the rest for one second.
 */
#include "calls/LanLink.h"

#include "app/AnsiText.h"
#include "app/Errors.h"
#include "app/OpLog.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <exception>

LanLink::LanLink(QObject* parent) : QObject(parent)
{
    // The watch timer gets its interval only in startCallWatch, so it stays idle on a server or
    // standalone workstation.
    connect(&m_watchTimer, &QTimer::timeout, this, &LanLink::watchOnce);
    // 1000 / 50 gives one queued call checked every 20 ms while the queue is not empty.
    m_checkTimer.setInterval(1000 / kChecksPerSecond);
    connect(&m_checkTimer, &QTimer::timeout, this, &LanLink::checkNextCall);
    // Single-shot, restarted by each sendPendingRefresh, so refreshes are at most one per
    // interval.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &LanLink::sendPendingRefresh);
    // One second of suppression after the first log of each ignore reason; when it fires, the
    // count and reason set are reset, so the next ignored datagram of any kind is logged at once
    // again.
    m_ignoredTimer.setSingleShot(true);
    m_ignoredTimer.setInterval(1000);
    connect(&m_ignoredTimer, &QTimer::timeout, this, [this] {
        if (m_ignoredCount > 0)
            writeLogAlways(QStringLiteral("datagrams ignored in the last second: %1, the first: %2")
                               .arg(m_ignoredCount)
                               .arg(m_ignoredWhy));
        m_ignoredCount = 0;
        m_ignoredReasons.clear();
    });
}

// Defined here, where QUdpSocket is a complete type, as the unique_ptr member requires for its
// deleter.
LanLink::~LanLink() = default;

quint16 LanLink::localPort() const
{
    // 0 when no socket exists: standalone, or a client whose bind failed.
    return m_socket ? m_socket->localPort() : 0;
}

bool LanLink::InitNMUDP(const Settings& settings)
{
    writeLog(QStringLiteral("TfrmMain.InitNMUDP"));
    m_settings = settings;
    // Any earlier socket, and with it its readyRead connection, is dropped before the new role is
    // set up.
    m_socket.reset();
    if (settings.role == Role::Client) {
        writeLog(QStringLiteral("InitNMUDP Client"));
        m_socket = std::make_unique<QUdpSocket>();
        // A client listens on serverPort, the port the server sends to; ShareAddress lets several
        // programs on one machine bind it.
        if (!m_socket->bind(QHostAddress::AnyIPv4, settings.serverPort,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            writeLogAlways(QStringLiteral("NMUDP1 bind error: ") + m_socket->errorString());
            m_socket.reset();
            return false;
        }
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &LanLink::readPending);
        // Until resolution settles, m_serverAddresses is empty and every datagram is refused as
        // not from the server.
        resolveServer(settings.serverHost);
        return true;
    }
    writeLog(QStringLiteral("InitNMUDP Server"));
    // The destination is worked out for standalone too, so remoteHost() reports it even though
    // nothing is sent.
    if (!settings.broadcastAddress.isEmpty()) {
        m_remoteHost = settings.broadcastAddress;
        writeLog(QStringLiteral("★NMUDP1.RemoteHost2=") + m_remoteHost);
    } else {
        m_remoteHost = broadcastFor(QNetworkInterface::allInterfaces());
        writeLog(QStringLiteral("★NMUDP1.RemoteHost1=") + m_remoteHost);
    }
    if (settings.role != Role::Server)
        return true; // a standalone workstation sends nothing: no socket is bound
    m_socket = std::make_unique<QUdpSocket>();
    if (!m_socket->bind(QHostAddress::AnyIPv4, settings.clientPort,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        writeLogAlways(QStringLiteral("NMUDP1 bind error: ") + m_socket->errorString());
        // Sending still works from a port the system picks.
        m_socket = std::make_unique<QUdpSocket>();
    }
    return true;
}

void LanLink::UpdateTelIvent(const QString& text)
{
    writeLog(QStringLiteral("TfrmMain.UpdateTelIvent"));
    if (m_settings.role != Role::Server || !m_socket)
        return;
    // The text as it fits a 256-byte buffer with its terminating zero.
    const QByteArray bytes = AnsiText::encode(text).left(255);
    const qint64 sent =
        m_socket->writeDatagram(bytes, QHostAddress(m_remoteHost), m_settings.serverPort);
    // writeDatagram returns -1 on failure, and a short count is treated the same way.
    if (sent != bytes.size())
        writeLogAlways(QStringLiteral("NMUDP1.SendBuffer Error:") + m_socket->errorString());
    writeLog(QStringLiteral("UpdateTelIvent: SendBuffer=") + AnsiText::decode(bytes));
}

QString LanLink::telMessage(const QString& telNo, int logNo, int portNo)
{
    // telMessage("0312345678", 42, 3) gives "TEL0312345678,42,3", the form parse reads back into
    // three items.
    return QStringLiteral("TEL") + telNo + QLatin1Char(',') + QString::number(logNo) +
           QLatin1Char(',') + QString::number(portNo);
}

QString LanLink::othMessage(const TUpTable& request)
{
    // One '0' or '1' character per flag, in flag order; parse accepts the result only when exactly
    // nine characters follow "OTH".
    QString flags;
    for (bool f : request.flags)
        flags += f ? QLatin1Char('1') : QLatin1Char('0');
    return QStringLiteral("OTH") + flags;
}

QStringList LanLink::splitCommaText(const QString& text)
{
    QStringList out;
    // Every control character and the space (codes 1 to 32) separate items just as a comma does,
    // so "a b" gives two items.
    const auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && blank(text.at(i)))
        ++i;
    while (i < n) {
        QString item;
        // Inside quotes, blanks and commas are kept, and a doubled quote is one literal quote. For
        // example, a, "b ""c""", gives a, then b "c", then an empty item for the trailing comma.
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype from = i;
            while (i < n && !blank(text.at(i)) && text.at(i) != QLatin1Char(','))
                ++i;
            item = text.mid(from, i - from);
        }
        out << item;
        while (i < n && blank(text.at(i)))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            // Without this, a trailing comma would add nothing, since the loop ends before another
            // item starts.
            if (i + 1 == n)
                out << QString(); // a comma at the very end leaves one empty item
            ++i;
            while (i < n && blank(text.at(i)))
                ++i;
        }
    }
    return out;
}

LanLink::Received LanLink::parse(const QByteArray& datagram)
{
    Received r;
    // Cut to kReceiveBytes, matching what readPending can deliver, so a longer datagram parses the
    // same either way.
    const QByteArray bytes = datagram.left(kReceiveBytes);
    if (bytes.startsWith("TEL")) {
        const QStringList items = splitCommaText(AnsiText::decode(bytes.mid(3)).trimmed());
        TelFields f;
        f.telNo = items.value(0);
        f.logNo = items.value(1);
        bool ok = false;
        const int port = items.value(2).toInt(&ok);
        // -1 when the third item is missing or not an integer.
        f.portNo = ok ? port : -1;
        r.tel = f;
    } else if (bytes.startsWith("OTH")) {
        QByteArray flags = bytes.mid(3);
        // A sender padding with zero bytes is still read; only the characters before the first
        // zero count as flags.
        if (const qsizetype zero = flags.indexOf('\0'); zero >= 0)
            flags.truncate(zero);
        TUpTable t;
        // Only exactly nine characters are read as flags, each true only for '1'; any other length
        // leaves the flags as TUpTable sets them.
        if (flags.size() == 9) {
            for (int i = 0; i < 9; ++i)
                t.flags[static_cast<size_t>(i)] = flags.at(i) == '1';
        }
        t.custNo = 0;
        t.actNo = 0;
        r.oth = t;
    }
    return r;
}

QString LanLink::directedBroadcast(const QHostAddress& address, const QHostAddress& mask)
{
    const quint32 a = address.toIPv4Address();
    const quint32 m = mask.toIPv4Address();
    return QHostAddress((a & m) | ~m).toString();
}

QString LanLink::broadcastFor(const QList<QNetworkInterface>& interfaces)
{
    for (const QNetworkInterface& nic : interfaces) {
        if (!nic.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            const QHostAddress ip = e.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol ||
                ip == QHostAddress(QHostAddress::LocalHost))
                continue;
            return directedBroadcast(ip, e.netmask());
        }
    }
    return QStringLiteral("255.255.255.255");
}

void LanLink::resolveServer(const QString& host)
{
    // Cleared first, so while a name lookup is pending no datagram passes isFrom.
    m_serverAddresses.clear();
    const auto settle = [this](QList<QHostAddress> addresses) {
        // A server on this machine sends from any of its addresses.
        const bool local = std::any_of(addresses.cbegin(), addresses.cend(),
                                       [](const QHostAddress& a) { return a.isLoopback(); });
        // A loopback server cannot be told from one sending on the machine's LAN address, so all
        // local addresses are accepted.
        if (local)
            addresses += QNetworkInterface::allAddresses();
        m_serverAddresses = addresses;
        QStringList names;
        for (const QHostAddress& a : addresses)
            names << a.toString();
        writeLog(QStringLiteral("call messages taken from: ") + names.join(QLatin1Char(' ')));
    };
    // An empty host means this machine, so through settle it accepts every local address.
    if (host.isEmpty()) {
        settle({QHostAddress(QHostAddress::LocalHost)});
        return;
    }
    if (QHostAddress address; address.setAddress(host)) {
        settle({address});
        return;
    }
    // Until the name is resolved, no datagram is taken.
    QHostInfo::lookupHost(host, this, [settle, host](const QHostInfo& info) {
        if (info.error() != QHostInfo::NoError)
            writeLogAlways(
                QStringLiteral("server %1 not resolved: %2").arg(host, info.errorString()));
        settle(info.addresses());
    });
}

bool LanLink::isFrom(const QHostAddress& sender, const QList<QHostAddress>& addresses)
{
    return std::any_of(addresses.cbegin(), addresses.cend(), [&sender](const QHostAddress& a) {
        return a.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
    });
}

void LanLink::readPending()
{
    // A bounded round, so that a flood cannot hold the event loop; the rest comes next round.
    char buffer[kReceiveBytes];
    QHostAddress sender;
    for (int n = 0; n < 256; ++n) {
        if (!m_socket || !m_socket->hasPendingDatagrams())
            return;
        // A datagram longer than the buffer loses its remainder, which parse would ignore anyway.
        // The raw-data view is valid only during receive, since the buffer is reused for the next
        // datagram.
        const qint64 size = m_socket->readDatagram(buffer, kReceiveBytes, &sender);
        if (size >= 0)
            receive(QByteArray::fromRawData(buffer, static_cast<qsizetype>(size)), sender);
    }
    // More datagrams may remain after 256; the rest are read in a new round queued behind other
    // events.
    QTimer::singleShot(0, this, &LanLink::readPending);
}

template <typename Why> void LanLink::ignore(Ignored reason, const Why& why)
{
    // The first of a kind is logged at once, the rest of that second counted; the text is made
    // only when it is written, so a flood costs no formatting.
    if (m_ignoredTimer.isActive() && m_ignoredReasons.contains(reason)) {
        // Only the first suppressed reason of the second is formatted and kept for the summary;
        // later ones only raise the count.
        if (m_ignoredCount++ == 0)
            m_ignoredWhy = why();
        return;
    }
    writeLogAlways(QStringLiteral("datagram ignored: ") + why());
    m_ignoredReasons.insert(reason);
    if (!m_ignoredTimer.isActive())
        m_ignoredTimer.start();
}

bool LanLink::remember(int logNo)
{
    if (m_knownLogNos.contains(logNo))
        return false;
    m_knownLogNos.insert(logNo);
    m_knownOrder.push_back(logNo);
    // The set and the deque stay the same size, and the oldest LOG_NO is forgotten first. A call
    // older than the newest 1024 could be queued again, unless m_startLogNo excludes it.
    if (m_knownOrder.size() > static_cast<size_t>(kRememberedCalls)) {
        m_knownLogNos.remove(m_knownOrder.front());
        m_knownOrder.pop_front();
    }
    return true;
}

void LanLink::receive(const QByteArray& datagram, const QHostAddress& sender)
{
    // Only a client takes datagrams; a server with a bound socket reads and drops its own traffic
    // here.
    if (m_settings.role != Role::Client)
        return;
    if (!isFrom(sender, m_serverAddresses)) {
        ignore(Ignored::OtherHost,
               [&] { return QStringLiteral("not from the server: ") + sender.toString(); });
        return;
    }
    const Received r = parse(datagram);
    if (r.tel) {
        bool ok = false;
        const int logNo = r.tel->logNo.toInt(&ok);
        // The order of checks matters: a malformed number, a call before this start, and a repeat
        // are all refused without a database lookup.
        if (!ok || logNo <= 0) {
            ignore(Ignored::Malformed, [&] { return QStringLiteral("TEL without a call number"); });
        } else if (logNo <= m_startLogNo) {
            ignore(Ignored::Known, [&] {
                return QStringLiteral("TEL of a call before this start: LOG_NO=%1").arg(logNo);
            });
        } else if (m_knownLogNos.contains(logNo)) {
            ignore(Ignored::Known,
                   [&] { return QStringLiteral("TEL repeated: LOG_NO=%1").arg(logNo); });
        } else {
            // With 16 queued, the oldest is dropped unchecked. It stays remembered, so a later TEL
            // for it is refused as repeated; only the watch can still report it.
            if (m_pendingCalls.size() >= static_cast<size_t>(kPendingCalls)) {
                // The newest call wins: a real call after a flood of junk is not locked out.
                const int dropped = m_pendingCalls.front().logNo.toInt();
                m_pendingCalls.pop_front();
                ignore(Ignored::Full, [dropped] {
                    return QStringLiteral("TEL dropped unchecked, %1 newer wait: LOG_NO=%2")
                        .arg(kPendingCalls)
                        .arg(dropped);
                });
            }
            remember(logNo);
            m_pendingCalls.push_back(*r.tel);
            // The first call of a burst is checked at once, and the timer paces the rest at 20 ms
            // each.
            if (!m_checkTimer.isActive()) {
                checkNextCall();
                m_checkTimer.start();
            }
        }
    } else if (r.oth) {
        if (m_pendingRefresh) {
            // While one refresh waits, later OTH flags are OR-ed into it, so no requested refresh
            // is lost by merging.
            for (size_t i = 0; i < r.oth->flags.size(); ++i)
                m_pendingRefresh->flags[i] = m_pendingRefresh->flags[i] || r.oth->flags[i];
        } else {
            m_pendingRefresh = *r.oth;
        }
        // If the timer is running, the merged request goes out when it fires, through
        // sendPendingRefresh.
        if (!m_refreshTimer.isActive())
            sendPendingRefresh();
    } else {
        ignore(Ignored::Malformed, [&] {
            // Percent-encoded so that binary or control bytes log as readable text.
            return QStringLiteral("neither TEL nor OTH: ") +
                   QString::fromLatin1(datagram.left(kReceiveBytes).toPercentEncoding());
        });
    }
}

void LanLink::sendPendingRefresh()
{
    if (!m_pendingRefresh)
        return;
    const TUpTable request = *m_pendingRefresh;
    m_pendingRefresh.reset();
    writeLog(QStringLiteral("TfrmMain.NMUDP1DataReceived"));
    writeLog(QStringLiteral("MSG_NOT_TEL_HEAD"));
    // Restarted on every send, so the next merged request waits at least kRefreshIntervalMs.
    m_refreshTimer.start(); // the next one waits its turn
    Q_EMIT refreshReceived(request);
}

void LanLink::checkNextCall()
{
    if (m_pendingCalls.empty()) {
        // The timer runs only while calls wait; receive starts it again.
        m_checkTimer.stop();
        return;
    }
    const TelFields told = m_pendingCalls.front();
    m_pendingCalls.pop_front();
    writeLog(QStringLiteral("TfrmMain.NMUDP1DataReceived"));
    writeLog(QStringLiteral("MSG_TEL_HEAD"));
    const int logNo = told.logNo.toInt();
    std::optional<TelFields> logged;
    try {
        // Without a check set, logged stays empty and every call is ignored as not in the log.
        if (m_callCheck)
            logged = m_callCheck(logNo);
    } catch (const std::exception& e) {
        // The watch lists the call once the database answers again.
        writeLogAlways(QStringLiteral("TEL not checked: LOG_NO=%1: ").arg(logNo) +
                       exceptionMessage(e));
        // The call is off the queue but still remembered, so no repeat TEL brings it back.
        return;
    }
    if (!logged) {
        ignore(Ignored::NotInLog, [&] {
            return QStringLiteral("TEL of no incoming call in the log: LOG_NO=%1").arg(logNo);
        });
        return;
    }
    // The announced number must match the log row's (both trimmed); the emitted values come from
    // the log, not from the datagram.
    if (logged->telNo.trimmed() != told.telNo.trimmed()) {
        ignore(Ignored::NotInLog, [&] {
            return QStringLiteral("TEL of another number than the log's: LOG_NO=%1").arg(logNo);
        });
        return;
    }
    // Raises the watch's high mark so watchOnce does not report this call as missed.
    noteCall(logNo);
    Q_EMIT telReceived(logged->telNo.trimmed(), QString::number(logNo), logged->portNo);
}

void LanLink::startCallWatch(std::function<int(int after)> newestLogNo,
                             std::function<bool()> isIdle, int intervalMs)
{
    if (m_settings.role != Role::Client)
        return;
    m_newestLogNo = std::move(newestLogNo);
    m_isIdle = std::move(isIdle);
    try {
        // If this throws, m_startLogNo stays -1, so no TEL is refused as older than the start.
        // watchOnce then sets the baseline on a later tick.
        m_startLogNo = m_newestLogNo(-1);
        noteCall(m_startLogNo);
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("call watch: ") + exceptionMessage(e));
    }
    m_watchTimer.start(intervalMs);
}

void LanLink::noteCall(int logNo)
{
    // Only ever raises the mark, so calls handled out of order do not lower it.
    if (logNo > m_lastSeenLogNo)
        m_lastSeenLogNo = logNo;
}

void LanLink::watchOnce()
{
    // A busy client skips the look; the next tick tries again.
    if (!m_newestLogNo || (m_isIdle && !m_isIdle()))
        return;
    try {
        // The first successful look only sets the baseline and emits nothing, so calls already
        // logged are not reported.
        if (m_lastSeenLogNo < 0) {
            noteCall(m_newestLogNo(-1)); // the database was away when the watch started
            return;
        }
        const int newest = m_newestLogNo(m_lastSeenLogNo);
        // Several missed calls give one signal with the newest. For example, mark 40 and newest 43
        // emit callsMissed(43) and move the mark to 43.
        if (newest > m_lastSeenLogNo) {
            writeLog(QStringLiteral("calls without a TEL message up to LOG_NO=") +
                     QString::number(newest));
            m_lastSeenLogNo = newest;
            Q_EMIT callsMissed(newest);
        }
    } catch (const std::exception& e) {
        // A database error only logs; the mark is unchanged, so the same range is looked at again
        // next tick.
        writeLog(QStringLiteral("call watch: ") + exceptionMessage(e));
    }
}
