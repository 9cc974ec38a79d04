// The office network: the two messages, what a receiver makes of any datagram, the broadcast
// address, and a server and a client talking over loopback.
#include "app/Config.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/LanLink.h"
#include "data/Records.h"
#include "data/TdmCmn.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Binding to port 0 makes the system choose a free loopback port. The socket closes on return, so
// the number is free only at the moment it is read.
quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// Writes each flag as '1' or '0' in order, so a table with only flag 0 set reads "100000000", the
// form the OTH text and the expected rows use.
QString flagText(const TUpTable& t)
{
    QString out;
    for (bool f : t.flags)
        out += f ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

const QHostAddress kServer(QStringLiteral("198.18.0.1"));

// A client that believes kServer, with a call log of its own: LOG_NO -> number and port.
struct CheckedClient
{
    LanLink link;
    // Keyed by LOG_NO; the call check answers only from these entries.
    QMap<int, LanLink::TelFields> log;
    // Counted on every call-check invocation, including those that find nothing, so floodIsBounded
    // can cap how often the link looks.
    int lookups = 0;
    int newest = 0; // the newest LOG_NO when the watch starts

    // Wires the call check to the log, makes the link a client that believes kServer, and starts
    // the watch at once, so startNewest is the mark the watch begins from.
    explicit CheckedClient(int startNewest = 0) : newest(startNewest)
    {
        // A LOG_NO absent from the log answers nullopt, which is what keeps unknown or forged
        // numbers from being announced.
        link.setCallCheck([this](int logNo) -> std::optional<LanLink::TelFields> {
            ++lookups;
            if (!log.contains(logNo))
                return std::nullopt;
            return log.value(logNo);
        });
        LanLink::Settings s;
        s.role = LanLink::Role::Client;
        s.serverPort = 0; // any free port: the datagrams come through receive()
        s.serverHost = kServer.toString();
        link.InitNMUDP(s);
        // With a negative argument the first callback gives the starting mark. Otherwise it gives
        // the largest of the argument and every log key: with the log {3, 7, 8} and 5 it returns
        // 8. The second callback always reports idle, so the watch is never put off as busy.
        link.startCallWatch(
            [this](int after) {
                if (after < 0)
                    return newest;
                int n = after;
                for (auto it = log.cbegin(); it != log.cend(); ++it)
                    n = std::max(n, it.key());
                return n;
            },
            [] { return true; }, 60000);
    }
    // Stores the LOG_NO also as text in the middle field, so add(8, QString(), 2) holds a caller
    // without a number.
    void add(int logNo, const QString& telNo, int port)
    {
        log.insert(logNo, {telNo, QString::number(logNo), port});
    }
};

} // namespace

class TstLanLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // TEL is followed by the number, the LOG_NO and the port, joined by commas, so an empty number
    // still leaves the leading comma. OTH is followed by one digit per flag in index order, so {6,
    // 7} sets the seventh and eighth characters.
    void messages()
    {
        QCOMPARE(LanLink::telMessage(QStringLiteral("0312345678"), 42, 3),
                 QStringLiteral("TEL0312345678,42,3"));
        QCOMPARE(LanLink::telMessage(QString(), 7, -1), QStringLiteral("TEL,7,-1"));
        // TUpTable::of({0}) sets only the first flag, so nine flag characters come out as
        // "100000000".
        QCOMPARE(LanLink::othMessage(TUpTable::of({0})), QStringLiteral("OTH100000000"));
        QCOMPARE(LanLink::othMessage(TUpTable::of({6, 7})), QStringLiteral("OTH000000110"));
    }

    // A row whose kind is empty expects neither result. An absent LOG_NO is compared as "", an
    // absent port as -1, and an absent flag set as "".
    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("kind"); // TEL, OTH or nothing
        QTest::addColumn<QString>("telNo");
        QTest::addColumn<QString>("logNo");
        QTest::addColumn<int>("portNo");
        QTest::addColumn<QString>("flags");
        QTest::newRow("call") << QByteArray("TEL0312345678,42,3") << "TEL"
                              << "0312345678"
                              << "42" << 3 << "";
        QTest::newRow("number empty") << QByteArray("TEL,42,1") << "TEL"
                                      << ""
                                      << "42" << 1 << "";
        QTest::newRow("negative port") << QByteArray("TEL0312345678,42,-1") << "TEL"
                                       << "0312345678"
                                       << "42" << -1 << "";
        QTest::newRow("port missing") << QByteArray("TEL0312345678,42") << "TEL"
                                      << "0312345678"
                                      << "42" << -1 << "";
        QTest::newRow("only a number") << QByteArray("TEL0312345678") << "TEL"
                                       << "0312345678"
                                       << "" << -1 << "";
        // A port that is not a whole number becomes -1, while the number and the key are kept.
        QTest::newRow("port not a whole number") << QByteArray("TEL0312345678,42,1.5") << "TEL"
                                                 << "0312345678"
                                                 << "42" << -1 << "";
        // Blanks around each field are trimmed, so the port still reads 2.
        QTest::newRow("blanks around the fields") << QByteArray("TEL 0312345678 , 42 , 2 ") << "TEL"
                                                  << "0312345678"
                                                  << "42" << 2 << "";
        // 3 + 30 + 1 + 6 = 40 bytes: the port is cut off, then also the end of the key.
        QTest::newRow("cut at 40 bytes, port lost")
            << QByteArray("TEL" + QByteArray(30, '9') + ",123456,2") << "TEL"
            << QString(30, QLatin1Char('9')) << "123456" << -1 << "";
        // With 33 digits the comma is byte 37, leaving three bytes of the key: "123" survives and
        // the port is lost.
        QTest::newRow("cut at 40 bytes, key shortened")
            << QByteArray("TEL" + QByteArray(33, '9') + ",123456,2") << "TEL"
            << QString(33, QLatin1Char('9')) << "123" << -1 << "";
        QTest::newRow("refresh") << QByteArray("OTH100000000") << "OTH"
                                 << ""
                                 << "" << -1 << "100000000";
        QTest::newRow("refresh of the staff only") << QByteArray("OTH000100000") << "OTH"
                                                   << ""
                                                   << "" << -1 << "000100000";
        // OTH needs exactly nine flag characters. Eight or ten still give an OTH result, but with
        // every flag clear.
        QTest::newRow("eight flags refresh nothing") << QByteArray("OTH10000000") << "OTH"
                                                     << ""
                                                     << "" << -1 << "000000000";
        QTest::newRow("ten flags refresh nothing") << QByteArray("OTH1000000001") << "OTH"
                                                   << ""
                                                   << "" << -1 << "000000000";
        // The explicit length 17 keeps the embedded zero byte and the bytes after it in the array.
        // Only the nine flags before the zero are read.
        QTest::newRow("nine flags, then a zero byte")
            << QByteArray("OTH110000000\0junk", 17) << "OTH"
            << ""
            << "" << -1 << "110000000";
        // TEL not at the start is neither kind, and neither is a lower-case prefix below.
        QTest::newRow("binary junk") << QByteArray("\x01\xff\x80TEL", 6) << ""
                                     << ""
                                     << "" << -1 << "";
        QTest::newRow("lower case") << QByteArray("tel0312345678,1,1") << ""
                                    << ""
                                    << "" << -1 << "";
        QTest::newRow("empty") << QByteArray() << ""
                               << ""
                               << "" << -1 << "";
    }
    // Exactly one of tel and oth may be set, matching the kind column, and fields are compared
    // only for the part that is present.
    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, kind);
        QFETCH(QString, telNo);
        QFETCH(QString, logNo);
        QFETCH(int, portNo);
        QFETCH(QString, flags);
        const LanLink::Received r = LanLink::parse(datagram);
        QCOMPARE(r.tel.has_value(), kind == QLatin1String("TEL"));
        QCOMPARE(r.oth.has_value(), kind == QLatin1String("OTH"));
        if (r.tel) {
            QCOMPARE(r.tel->telNo, telNo);
            QCOMPARE(r.tel->logNo, logNo);
            QCOMPARE(r.tel->portNo, portNo);
        }
        if (r.oth)
            QCOMPARE(flagText(*r.oth), flags);
    }

    // Commas and blanks both separate items. Double quotes group text, and a doubled quote inside
    // a group stands for one quote. A trailing comma adds an empty item, but an empty text gives
    // no items at all.
    void commaText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("empty first") << ",b" << QStringList{"", "b"};
        QTest::newRow("empty middle") << "a,,c" << QStringList{"a", "", "c"};
        QTest::newRow("comma at the end") << "a," << QStringList{"a", ""};
        QTest::newRow("blanks separate") << "a b" << QStringList{"a", "b"};
        QTest::newRow("quotes group") << "\"a b\",c" << QStringList{"a b", "c"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void commaText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(LanLink::splitCommaText(text), items);
    }

    void broadcastAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("broadcast");
        QTest::newRow("class C") << "192.168.1.20"
                                 << "255.255.255.0"
                                 << "192.168.1.255";
        QTest::newRow("/8") << "10.1.2.3"
                            << "255.0.0.0"
                            << "10.255.255.255";
        QTest::newRow("/22") << "172.16.5.9"
                             << "255.255.252.0"
                             << "172.16.7.255";
        QTest::newRow("no mask") << "198.18.0.1"
                                 << "0.0.0.0"
                                 << "255.255.255.255";
    }
    void broadcastAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, broadcast);
        QCOMPARE(LanLink::directedBroadcast(QHostAddress(address), QHostAddress(mask)), broadcast);
        // With no address given, broadcastFor falls back to the limited broadcast.
        QCOMPARE(LanLink::broadcastFor({}), QStringLiteral("255.255.255.255"));
    }

    // A server tells a client of a call and a change; the client never sends, nor does a
    // standalone workstation.
    void serverAndClientOverLoopback()
    {
        TestEnv env;
        env.loadAll();
        const quint16 serverPort = freeUdpPort();
        const quint16 clientPort = freeUdpPort();
        LanLink server;
        // The settings are role, server port, client port, remote host and one more empty field.
        // The assertions pin that a server takes the remote host given and binds the port named as
        // the client's.
        QVERIFY(server.InitNMUDP(
            {LanLink::Role::Server, serverPort, clientPort, QStringLiteral("127.0.0.1"), {}}));
        QCOMPARE(server.remoteHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(server.localPort(), clientPort);
        LanLink client;
        // The client accepts only LOG_NO 42, and the fields it returns are what telReceived then
        // carries.
        client.setCallCheck([](int logNo) -> std::optional<LanLink::TelFields> {
            if (logNo != 42)
                return std::nullopt;
            return LanLink::TelFields{QStringLiteral("0312345678"), QStringLiteral("42"), 2};
        });
        QVERIFY(client.InitNMUDP({LanLink::Role::Client, serverPort, clientPort, {}, {}}));
        QSignalSpy calls(&client, &LanLink::telReceived);
        QSignalSpy refreshes(&client, &LanLink::refreshReceived);

        // Both messages travel over real sockets, so the QTRY comparisons below spin the event
        // loop until they arrive.
        server.UpdateTelIvent(LanLink::telMessage(QStringLiteral("0312345678"), 42, 2));
        server.UpdateTelIvent(LanLink::othMessage(TUpTable::of({0})));
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).at(0).toString(), QStringLiteral("0312345678"));
        QCOMPARE(calls.at(0).at(1).toString(), QStringLiteral("42"));
        QCOMPARE(calls.at(0).at(2).toInt(), 2);
        QTRY_COMPARE(refreshes.size(), 1);
        // The refresh signal carries a TUpTable as its first argument, read back through QVariant.
        QCOMPARE(flagText(refreshes.at(0).at(0).value<TUpTable>()), QStringLiteral("100000000"));

        // Neither a client nor a standalone workstation sends anything.
        QUdpSocket listener;
        // The listener's port is given to the standalone link as its server port. After both sends
        // and 200 ms it must hold nothing, and the client's own send must not add a call either.
        QVERIFY(listener.bind(QHostAddress::AnyIPv4, freeUdpPort()));
        LanLink standalone;
        QVERIFY(standalone.InitNMUDP(
            {LanLink::Role::Standalone, listener.localPort(), 0, QStringLiteral("127.0.0.1"), {}}));
        standalone.UpdateTelIvent(LanLink::othMessage(TUpTable::of({0})));
        client.UpdateTelIvent(LanLink::othMessage(TUpTable::of({0})));
        QTest::qWait(200);
        QVERIFY(!listener.hasPendingDatagrams());
        QCOMPARE(calls.size(), 1);
    }

    // A "TEL" is a hint: the client announces the call the log holds under its LOG_NO, and
    // only when the log has that number there and the server sent it.
    void callMessageChecks_data()
    {
        // Every row is fed to a CheckedClient whose log holds LOG_NO 3, 7 and 8, with a starting
        // mark of 5.
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QList<QByteArray>>("datagrams");
        QTest::addColumn<QStringList>("announced"); // number + "/" + LOG_NO + "/" + port

        const QString server = kServer.toString();
        // The datagram says port 9, but the announcement carries port 1 from the log, since the
        // datagram is only a hint.
        QTest::newRow("a call of the log: the log's port")
            << server << QList<QByteArray>{"TEL0312345678,7,9"} << QStringList{"0312345678/7/1"};
        // An IPv4-mapped IPv6 form of the server's address is accepted as the server.
        QTest::newRow("the server's address in its IPv6 form")
            << QStringLiteral("::ffff:198.18.0.1") << QList<QByteArray>{"TEL0312345678,7,1"}
            << QStringList{"0312345678/7/1"};
        QTest::newRow("a caller without a number")
            << server << QList<QByteArray>{"TEL,8,2"} << QStringList{"/8/2"};
        QTest::newRow("another host") << QStringLiteral("198.18.0.66")
                                      << QList<QByteArray>{"TEL0312345678,7,1"} << QStringList{};
        // The largest int as LOG_NO is not in the log, so nothing is announced.
        QTest::newRow("a LOG_NO the log does not hold")
            << server << QList<QByteArray>{"TEL0312345678,2147483647,2222"} << QStringList{};
        QTest::newRow("another number under a real LOG_NO")
            << server << QList<QByteArray>{"TEL0120999999,7,1"} << QStringList{};
        QTest::newRow("no LOG_NO")
            << server << QList<QByteArray>{"TEL0312345678,,1"} << QStringList{};
        // LOG_NO 3 is at or below the starting mark 5, so it counts as a call from before the
        // start.
        QTest::newRow("a call from before the client started")
            << server << QList<QByteArray>{"TEL0311110000,3,1"} << QStringList{};
        QTest::newRow("the same call twice: announced once")
            << server << QList<QByteArray>{"TEL0312345678,7,1", "TEL0312345678,7,1"}
            << QStringList{"0312345678/7/1"};
    }
    void callMessageChecks()
    {
        QFETCH(QString, sender);
        QFETCH(QList<QByteArray>, datagrams);
        QFETCH(QStringList, announced);
        TestEnv env;
        env.loadAll();
        CheckedClient client(5); // calls up to LOG_NO 5 were there before the start
        client.add(3, QStringLiteral("0311110000"), 1);
        client.add(7, QStringLiteral("0312345678"), 1);
        client.add(8, QString(), 2);
        QStringList got;
        connect(&client.link, &LanLink::telReceived, this,
                [&got](const QString& telNo, const QString& logNo, int port) {
                    got << telNo + QLatin1Char('/') + logNo + QLatin1Char('/') +
                               QString::number(port);
                });
        // receive() takes the datagram and a claimed sender directly, so sender checks run without
        // any socket traffic.
        for (const QByteArray& d : datagrams)
            client.link.receive(d, QHostAddress(sender));
        // The wait is a retry because the announcement may come later from a paced look-up. The
        // fixed wait of three check periods then catches a late second announcement, as in the
        // duplicate row.
        QTRY_COMPARE(got, announced);
        QTest::qWait(3 * 1000 / LanLink::kChecksPerSecond); // nothing further comes
        QCOMPARE(got, announced);
    }

    // A forged LOG_NO leaves the watch's mark where the log has it: calls whose datagrams
    // were lost afterwards are still listed.
    void forgedCallLeavesTheWatchAlone()
    {
        TestEnv env;
        env.loadAll();
        CheckedClient client(5);
        QSignalSpy missed(&client.link, &LanLink::callsMissed);
        // The forged LOG_NO comes once from the server's address and once from another host.
        client.link.receive("TEL0312345678,2147483647,2222", kServer);
        client.link.receive("TEL0312345678,2147483647,2222", QHostAddress("198.18.0.66"));
        QTest::qWait(3 * 1000 / LanLink::kChecksPerSecond);
        // Both calls lie above the starting mark 5 but below the forged number. Had the forgery
        // moved the mark, neither would be reported.
        client.add(6, QStringLiteral("0311112222"), 1);
        client.add(7, QStringLiteral("0333334444"), 1);
        client.link.watchOnce();
        QCOMPARE(missed.size(), 1);
        // One callsMissed signal, carrying the newest LOG_NO 7.
        QCOMPARE(missed.at(0).at(0).toInt(), 7);
    }

    // Ten seconds of 10,000 datagrams a second: a bounded number of look-ups and refreshes, and
    // the real call that follows is announced at once.
    void floodIsBounded_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("from the server's address") << kServer.toString();
        QTest::newRow("from another host") << QStringLiteral("198.18.0.66");
    }
    // The flood alternates TEL datagrams whose fresh LOG_NOs are never in the log with OTH
    // refreshes. processEvents runs once per 10,000 datagrams so the link's timers can fire.
    void floodIsBounded()
    {
        QFETCH(QString, sender);
        TestEnv env;
        env.loadAll();
        CheckedClient client;
        QSignalSpy calls(&client.link, &LanLink::telReceived);
        QSignalSpy refreshes(&client.link, &LanLink::refreshReceived);
        const QHostAddress from(sender);
        int logNo = 1000;
        QElapsedTimer clock;
        clock.start();
        for (int second = 0; second < 10; ++second) {
            for (int k = 0; k < 10000; ++k) {
                if (k % 2)
                    client.link.receive("OTH010000000", from);
                else
                    client.link.receive(
                        QByteArray("TEL0312345678,") + QByteArray::number(++logNo) + ",1", from);
            }
            QCoreApplication::processEvents();
        }
        // However long the flood took here: the look-ups and refreshes its time allows.
        const qint64 ms = clock.elapsed();
        // The caps scale with the time the flood actually took, plus 2 of slack. A 1500 ms flood
        // allows 2 + 1500 × kChecksPerSecond / 1000 look-ups and 2 + 1500 / kRefreshIntervalMs
        // refreshes, in integer division.
        const qint64 lookupsAllowed = 2 + ms * LanLink::kChecksPerSecond / 1000;
        const qint64 refreshesAllowed = 2 + ms / LanLink::kRefreshIntervalMs;
        QVERIFY2(client.lookups <= lookupsAllowed,
                 qPrintable(QStringLiteral("%1 look-ups in %2 ms").arg(client.lookups).arg(ms)));
        QVERIFY2(refreshes.size() <= refreshesAllowed,
                 qPrintable(QStringLiteral("%1 refreshes in %2 ms").arg(refreshes.size()).arg(ms)));
        // No flood TEL names a LOG_NO the log holds, so none may be announced.
        QCOMPARE(calls.size(), 0);

        // The real call must come out within two seconds, so the flood must leave no backlog of
        // look-ups ahead of it.
        client.add(++logNo, QStringLiteral("0399990000"), 1);
        client.link.receive(QByteArray("TEL0399990000,") + QByteArray::number(logNo) + ",1",
                            kServer);
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, 2000);
        QCOMPARE(calls.at(0).at(0).toString(), QStringLiteral("0399990000"));
    }

    // A client whose datagram was lost still lists the call; a call it was told of, or a look
    // while it is busy, reports nothing.
    void callWatch()
    {
        TestEnv env;
        env.loadAll();
        LanLink client;
        QVERIFY(client.InitNMUDP({LanLink::Role::Client, freeUdpPort(), freeUdpPort(), {}, {}}));
        int newest = 10;
        bool idle = true;
        // The first callback returns the mark 10 for a negative argument, otherwise the larger of
        // the argument and the current newest LOG_NO.
        client.startCallWatch(
            [&](int after) { return after < 0 ? newest : std::max(after, newest); },
            [&] { return idle; }, 60000);
        QSignalSpy missed(&client, &LanLink::callsMissed);
        client.watchOnce();
        QCOMPARE(missed.size(), 0); // nothing new since the start
        newest = 11;
        // noteCall records 11 as already announced, so the watch does not report it again.
        client.noteCall(11); // told of by its datagram
        client.watchOnce();
        QCOMPARE(missed.size(), 0);
        newest = 13; // two calls whose datagrams never came
        // While busy the watch reports nothing and keeps its mark, so 12 and 13 are reported on
        // the next idle look.
        idle = false;
        client.watchOnce();
        QCOMPARE(missed.size(), 0); // busy: looks later
        idle = true;
        client.watchOnce();
        QCOMPARE(missed.size(), 1);
        // The signal carries the newest LOG_NO, 13, and the mark moves there, so the following
        // look is silent.
        QCOMPARE(missed.at(0).at(0).toInt(), 13);
        client.watchOnce();
        QCOMPARE(missed.size(), 1);
    }

    // The client's call centre: a "TEL" queues the server's call, which is only read; a call
    // written by the server without a datagram is listed by the next look; "OTH" refreshes.
    void clientCallCenter()
    {
        TestEnv env;
        const quint16 serverPort = freeUdpPort();
        const quint16 clientPort = freeUdpPort();
        // LAN=1 and CLIENT=1 make startLan give the center a client link on these two ports.
        env.writeIni(QStringLiteral("[RIBBOTA_DB]\nLAN=1\nCLIENT=1\n[UDP]\nSERVER_PORT=%1\n"
                                    "CLIENT_PORT=%2\n")
                         .arg(serverPort)
                         .arg(clientPort));
        env.loadAll();
        ScriptedPrompter prompter;
        // Any prompt raised during setup is answered No.
        prompter.hasDefault = true;
        prompter.defaultAnswer = PromptAnswer::No;
        PrompterScope scope(&prompter);
        const QString path = env.root() + QStringLiteral("/RIBBODB.FDB");
        // make returns error text, which is empty on success.
        const QString made = FreshDatabase::make(path);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        TdmCmn db(path);
        QVERIFY(db.InitTables());
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QSignalSpy refreshes(&center, &CallCenter::refreshRequested);
        QSignalSpy handled(&center, &CallCenter::callHandled);
        center.startLan();
        QCOMPARE(center.lan().role(), LanLink::Role::Client);

        // The server's call, as the server wrote it.
        TLog log;
        log.DT_FROM = QDateTime::currentDateTime();
        log.TEL_NO = QStringLiteral("0312345678");
        log.TEL_TYPE = QStringLiteral("着信");
        log.TEL_TERM = QStringLiteral("0:00:00");
        log.PORT_NO = 1;
        // InsertLog's return value is the new LOG_NO, which the TEL message then names.
        const int first = db.InsertLog(log);
        LanLink server;
        QVERIFY(server.InitNMUDP(
            {LanLink::Role::Server, serverPort, freeUdpPort(), QStringLiteral("127.0.0.1"), {}}));
        server.UpdateTelIvent(LanLink::telMessage(log.TEL_NO, first, 1));
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, 10000);
        // The client handled the call from the row the server wrote and added none of its own.
        QCOMPARE(db.query(QStringLiteral("select * from LOG")).rowCount(), 1); // read, not written
        center.lan().watchOnce();
        // Counts the refreshes whose first flag is set, the ones that ask for the call list.
        // afterCall fixes the count after the watch has seen the announced call.
        const auto listed = [&refreshes] {
            int n = 0;
            for (const auto& args : refreshes)
                n += args.at(0).value<TUpTable>().flags[0] ? 1 : 0;
            return n;
        };
        const int afterCall = listed();

        // A call whose datagram was lost.
        log.TEL_NO = QStringLiteral("0399998888");
        // A second row written with no datagram: the next look must add exactly one list refresh
        // and no callHandled.
        db.InsertLog(log);
        center.lan().watchOnce();
        QCOMPARE(listed(), afterCall + 1);
        QCOMPARE(handled.size(), 1); // listed, not announced

        // Flag 3 arrives as a refresh with only the fourth flag set.
        server.UpdateTelIvent(LanLink::othMessage(TUpTable::of({3})));
        QTRY_VERIFY(!refreshes.isEmpty() &&
                    flagText(refreshes.last().at(0).value<TUpTable>()) == "000100000");
    }
};

QTEST_GUILESS_MAIN(TstLanLink)
#include "tst_lanlink.moc"
