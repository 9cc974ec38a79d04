#include "calls/LanLink.h"

#include "app/AnsiText.h"
#include "app/Errors.h"
#include "app/OpLog.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <exception>

LanLink::LanLink(QObject* parent) : QObject(parent)
{
    connect(&m_watchTimer, &QTimer::timeout, this, &LanLink::watchOnce);
}

LanLink::~LanLink() = default;

quint16 LanLink::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

bool LanLink::InitNMUDP(const Settings& settings)
{
    writeLog(QStringLiteral("TfrmMain.InitNMUDP"));
    m_settings = settings;
    m_socket.reset();
    if (settings.role == Role::Client) {
        writeLog(QStringLiteral("InitNMUDP Client"));
        m_socket = std::make_unique<QUdpSocket>();
        if (!m_socket->bind(QHostAddress::AnyIPv4, settings.serverPort,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            writeLogAlways(QStringLiteral("NMUDP1 bind error: ") + m_socket->errorString());
            m_socket.reset();
            return false;
        }
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &LanLink::readPending);
        return true;
    }
    writeLog(QStringLiteral("InitNMUDP Server"));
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
    if (sent != bytes.size())
        writeLogAlways(QStringLiteral("NMUDP1.SendBuffer Error:") + m_socket->errorString());
    writeLog(QStringLiteral("UpdateTelIvent: SendBuffer=") + AnsiText::decode(bytes));
}

QString LanLink::telMessage(const QString& telNo, int logNo, int portNo)
{
    return QStringLiteral("TEL") + telNo + QLatin1Char(',') + QString::number(logNo) +
           QLatin1Char(',') + QString::number(portNo);
}

QString LanLink::othMessage(const TUpTable& request)
{
    QString flags;
    for (bool f : request.flags)
        flags += f ? QLatin1Char('1') : QLatin1Char('0');
    return QStringLiteral("OTH") + flags;
}

QStringList LanLink::splitCommaText(const QString& text)
{
    QStringList out;
    const auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && blank(text.at(i)))
        ++i;
    while (i < n) {
        QString item;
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
    const QByteArray bytes = datagram.left(kReceiveBytes);
    if (bytes.startsWith("TEL")) {
        const QStringList items = splitCommaText(AnsiText::decode(bytes.mid(3)).trimmed());
        TelFields f;
        f.telNo = items.value(0);
        f.logNo = items.value(1);
        bool ok = false;
        const int port = items.value(2).toInt(&ok);
        f.portNo = ok ? port : -1;
        r.tel = f;
    } else if (bytes.startsWith("OTH")) {
        QByteArray flags = bytes.mid(3);
        if (const qsizetype zero = flags.indexOf('\0'); zero >= 0)
            flags.truncate(zero);
        TUpTable t;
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

void LanLink::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        writeLog(QStringLiteral("TfrmMain.NMUDP1DataReceived"));
        const QByteArray data = d.data();
        const Received r = parse(data);
        if (r.tel) {
            writeLog(QStringLiteral("MSG_TEL_HEAD"));
            noteCall(r.tel->logNo.toInt());
            Q_EMIT telReceived(r.tel->telNo, r.tel->logNo, r.tel->portNo);
        } else if (r.oth) {
            writeLog(QStringLiteral("MSG_NOT_TEL_HEAD"));
            Q_EMIT refreshReceived(*r.oth);
        } else {
            writeLog(QStringLiteral("datagram ignored: ") +
                     QString::fromLatin1(data.left(kReceiveBytes).toPercentEncoding()));
        }
    }
}

void LanLink::startCallWatch(std::function<int(int after)> newestLogNo,
                             std::function<bool()> isIdle, int intervalMs)
{
    if (m_settings.role != Role::Client)
        return;
    m_newestLogNo = std::move(newestLogNo);
    m_isIdle = std::move(isIdle);
    try {
        noteCall(m_newestLogNo(-1));
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("call watch: ") + exceptionMessage(e));
    }
    m_watchTimer.start(intervalMs);
}

void LanLink::noteCall(int logNo)
{
    if (logNo > m_lastSeenLogNo)
        m_lastSeenLogNo = logNo;
}

void LanLink::watchOnce()
{
    if (!m_newestLogNo || (m_isIdle && !m_isIdle()))
        return;
    try {
        if (m_lastSeenLogNo < 0) {
            noteCall(m_newestLogNo(-1)); // the database was away when the watch started
            return;
        }
        const int newest = m_newestLogNo(m_lastSeenLogNo);
        if (newest > m_lastSeenLogNo) {
            writeLog(QStringLiteral("calls without a TEL message up to LOG_NO=") +
                     QString::number(newest));
            m_lastSeenLogNo = newest;
            Q_EMIT callsMissed(newest);
        }
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("call watch: ") + exceptionMessage(e));
    }
}
