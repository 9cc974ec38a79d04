#pragma once

#include "calls/TUpTable.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;

// The office network between workstations that share one database. The server (the
// workstation with the phones) broadcasts one datagram per call ("TEL" + number + "," +
// LOG_NO + "," + port) and one per change of shared data ("OTH" + nine refresh flags); the
// clients listen, queue the call and refresh. A standalone workstation neither sends nor
// listens.
//
// A datagram proves nothing: anyone on the network can send one. A client takes datagrams
// from the server's address only, and a "TEL" only as a hint: the call it names is read from
// the shared call log (setCallCheck), and what the client announces is that row. Each LOG_NO is
// looked up once, at most kPendingCalls wait and kChecksPerSecond are looked up; refresh
// requests are merged to one per kRefreshIntervalMs. A flood is dropped at the door.
class LanLink : public QObject
{
    Q_OBJECT
public:
    enum class Role
    {
        Standalone,
        Server,
        Client,
    };

    // A receiver reads at most this many bytes of a datagram.
    static constexpr int kReceiveBytes = 40;
    // How often an idle client looks at the newest call in the shared database.
    static constexpr int kWatchIntervalMs = 5000;
    // A client's bounds on what datagrams make it do.
    static constexpr int kPendingCalls = 16;
    static constexpr int kChecksPerSecond = 50;
    static constexpr int kRefreshIntervalMs = 500;
    static constexpr int kRememberedCalls = 1024;

    struct Settings
    {
        Role role = Role::Standalone;
        quint16 serverPort = 5601; // the clients listen here, the server sends here
        quint16 clientPort = 5600; // the server's own local port
        QString broadcastAddress;  // empty: computed from the network interfaces
        // A client: the host (name or address) whose datagrams it takes; empty: this machine.
        QString serverHost;
    };

    explicit LanLink(QObject* parent = nullptr);
    ~LanLink() override;

    // Binds the socket for the role and, on a server, settles the destination address.
    // Returns false (logged) when the socket cannot be bound; the program goes on without the
    // network then.
    bool InitNMUDP(const Settings& settings);
    Role role() const { return m_settings.role; }
    QString remoteHost() const { return m_remoteHost; }
    quint16 localPort() const;

    // Sends one message when this workstation is the server; does nothing otherwise.
    void UpdateTelIvent(const QString& text);

    // ---- the messages
    static QString telMessage(const QString& telNo, int logNo, int portNo);
    static QString othMessage(const TUpTable& request);
    struct TelFields
    {
        QString telNo;
        QString logNo;
        int portNo = -1;
    };
    // A received datagram, cut to kReceiveBytes: the call of a "TEL", the request of an "OTH"
    // (no flag set unless exactly nine flag characters), nothing for anything else.
    struct Received
    {
        std::optional<TelFields> tel;
        std::optional<TUpTable> oth;
    };
    static Received parse(const QByteArray& datagram);
    // The platform's comma-text rules: commas and blanks separate, double quotes group.
    static QStringList splitCommaText(const QString& text);

    // ---- the broadcast address
    // (address AND mask) OR (NOT mask) of the first interface that is up and not 127.0.0.1;
    // 255.255.255.255 when none qualifies.
    static QString broadcastFor(const QList<QNetworkInterface>& interfaces);
    static QString directedBroadcast(const QHostAddress& address, const QHostAddress& mask);

    // ---- a client's check of a call message
    // Reads the shared call log: the incoming call under logNo (number and port), or nothing.
    // Without a check a client announces no call.
    using CallCheck = std::function<std::optional<TelFields>(int logNo)>;
    void setCallCheck(CallCheck check) { m_callCheck = std::move(check); }
    // The addresses the client takes datagrams from (resolved from Settings::serverHost).
    QList<QHostAddress> serverAddresses() const { return m_serverAddresses; }
    // One received datagram and its sender, as the socket hands it over.
    void receive(const QByteArray& datagram, const QHostAddress& sender);
    // Whether sender is one of addresses (an IPv4 address also in its IPv6-mapped form); a
    // loopback address among them stands for every address of this machine.
    static bool isFrom(const QHostAddress& sender, const QList<QHostAddress>& addresses);

    // ---- a client's watch over calls it was not told of
    // newestLogNo(after) reads the shared database (read-only): the newest LOG_NO above
    // `after`, or `after` when there is none; with after < 0, where the watch starts (the
    // newest key given so far). isIdle says whether the watch may look now. The watch runs on a
    // client only, every kWatchIntervalMs (intervalMs for tests).
    void startCallWatch(std::function<int(int after)> newestLogNo, std::function<bool()> isIdle,
                        int intervalMs = kWatchIntervalMs);
    // A call of the shared log this client handled: the watch does not report it again.
    void noteCall(int logNo);
    // Runs one look of the watch now.
    void watchOnce();

Q_SIGNALS:
    // On a client: a "TEL" datagram.
    void telReceived(const QString& telNo, const QString& logNo, int portNo);
    // On a client: an "OTH" datagram.
    void refreshReceived(const TUpTable& request);
    // On a client: the shared call log has calls this client was not told of.
    void callsMissed(int newestLogNo);

private:
    void readPending();
    void resolveServer(const QString& host);
    void checkNextCall();
    void sendPendingRefresh();
    enum class Ignored
    {
        OtherHost,
        Malformed,
        Known,
        Full,
        NotInLog,
    };
    template <typename Why> void ignore(Ignored reason, const Why& why);
    bool remember(int logNo);

    Settings m_settings;
    std::unique_ptr<QUdpSocket> m_socket;
    QString m_remoteHost;
    QTimer m_watchTimer;
    std::function<int(int)> m_newestLogNo;
    std::function<bool()> m_isIdle;
    int m_lastSeenLogNo = -1;
    int m_startLogNo = -1; // calls up to here were in the log before this client started

    CallCheck m_callCheck;
    QList<QHostAddress> m_serverAddresses;
    std::deque<TelFields> m_pendingCalls;
    QTimer m_checkTimer;
    QSet<int> m_knownLogNos; // LOG_NOs queued or looked up, the newest kRememberedCalls
    std::deque<int> m_knownOrder;
    std::optional<TUpTable> m_pendingRefresh;
    QTimer m_refreshTimer;
    // Ignored datagrams: the first of each kind logged at once, then a count once a second.
    QSet<Ignored> m_ignoredReasons;
    int m_ignoredCount = 0;
    QString m_ignoredWhy;
    QTimer m_ignoredTimer;
};
