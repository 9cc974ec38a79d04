// An office on one machine: network namespaces joined by a bridge, a Firebird server, one
// workstation with a simulated phone and two that follow its calls. Needs root (namespaces);
// skips with the reason where they cannot be made.
#include "FbServer.h"
#include "PhoneSimulator.h"
#include "app/Config.h"
#include "data/Records.h"
#include "data/TdmCmn.h"
#include "devices/MobileNames.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// 198.18.0.0/15 is set aside for tests of networks.
const QString kBridgeAddress = QStringLiteral("198.18.0.254");

// Runs args (program first) and waits up to 20 s. It returns false on a timeout, a crash or a
// non-zero exit, and puts the merged output in out when out is given, so a skip or failure can
// quote the tool's own words.
bool run(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(20000))
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Three namespaces on a bridge in the test's own namespace; removed in the destructor.
class OfficeNet
{
public:
    static inline const QStringList kNames{QStringLiteral("srv"), QStringLiteral("c1"),
                                           QStringLiteral("c2")};

    // Namespaces named `names`, addressed 198.18.0.1, .2, ... in that order.
    QString setUp(const QStringList& names = kNames)
    {
        // The pid tag keeps interface names short and distinct between runs: "rb" + up to 4 digits
        // + "srv" + "i" is at most 10 characters, within Linux's 15-character limit.
        const QString tag = QString::number(::getpid() % 10000);
        m_prefix = QStringLiteral("rb") + tag;
        m_bridge = m_prefix + QStringLiteral("br");
        // Returns an empty string on success, or a reason the caller passes to QSKIP.
        QString out;
        if (!run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("add"), m_bridge,
                  QStringLiteral("type"), QStringLiteral("bridge")},
                 &out))
            return QStringLiteral("cannot make a bridge: ") + out.trimmed();
        // The bridge's address and up state are set without checking; a failure surfaces in the
        // later steps.
        run({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
             kBridgeAddress + QStringLiteral("/24"), QStringLiteral("dev"), m_bridge});
        run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), m_bridge,
             QStringLiteral("up")});
        // For each name: a namespace, then a veth pair whose inner end moves into the namespace
        // and whose outer end joins the bridge.
        for (int i = 0; i < names.size(); ++i) {
            const QString ns = nsName(names[i]);
            const QString inner = m_prefix + names[i] + QStringLiteral("i");
            const QString outer = m_prefix + names[i] + QStringLiteral("o");
            if (!run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), ns},
                     &out))
                return QStringLiteral("cannot make a network namespace: ") + out.trimmed();
            // Recorded at once, so the destructor removes the namespace even when a later step
            // fails.
            m_made << ns;
            const QList<QStringList> steps{
                {"ip", "link", "add", inner, "type", "veth", "peer", "name", outer},
                {"ip", "link", "set", inner, "netns", ns},
                {"ip", "link", "set", outer, "master", m_bridge},
                {"ip", "link", "set", outer, "up"},
                {"ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up"},
                {"ip", "netns", "exec", ns, "ip", "addr", "add",
                 QStringLiteral("198.18.0.%1/24").arg(i + 1), "dev", inner},
                {"ip", "netns", "exec", ns, "ip", "link", "set", inner, "up"},
            };
            for (const QStringList& step : steps) {
                if (!run(step, &out))
                    return step.join(QLatin1Char(' ')) + QStringLiteral(": ") + out.trimmed();
            }
        }
        return {};
    }
    // Deleting a namespace removes the veth end inside it, and with it the peer on the bridge; the
    // bridge goes last.
    ~OfficeNet()
    {
        for (const QString& ns : m_made)
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), ns});
        if (!m_bridge.isEmpty())
            run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("del"), m_bridge});
    }
    QString nsName(const QString& name) const { return m_prefix + name; }
    // The namespace's link to the bridge, up or down.
    bool setLink(const QString& name, bool up) const
    {
        return run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                    nsName(name), QStringLiteral("ip"), QStringLiteral("link"),
                    QStringLiteral("set"), m_prefix + name + QStringLiteral("i"),
                    up ? QStringLiteral("up") : QStringLiteral("down")});
    }

private:
    // "rb" plus the pid tag; every namespace and interface name starts with it.
    QString m_prefix;
    QString m_bridge;
    QStringList m_made;
};

// The resident memory of a process, in kB (0 when it cannot be read).
qint64 residentKb(qint64 pid)
{
    // Parses the "VmRSS:  12345 kB" line of /proc/<pid>/status, giving 12345.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// One incoming call, written to the shared log as the workstation with the phones writes it.
int logCall(TdmCmn& db, const QString& telNo)
{
    // The returned InsertLog value is used as the call's LOG_NO in the datagrams below.
    TLog log;
    log.DT_FROM = QDateTime::currentDateTime();
    log.TEL_NO = telNo;
    log.TEL_TYPE = QStringLiteral("着信");
    log.TEL_TERM = QStringLiteral("0:00:00");
    log.PORT_NO = 1;
    return db.InsertLog(log);
}

// One workstation: its own data and runtime folders, configuration and log.
struct Workstation
{
    QString name;
    QString appData;
    QString runtime;
    // The workstation program, started inside its namespace through ip netns exec.
    QProcess process;

    QString log() const
    {
        // The tests poll this text for the lines the program writes.
        return TestEnv::currentLogs(appData + QStringLiteral("/kanterra/ribbota3/log"));
    }
};

} // namespace

class TstOffice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverAndTwoClientsFollowEveryCall()
    {
        // The skips are checked in order: root, then the Firebird server, then the namespaces.
        if (::geteuid() != 0)
            QSKIP("network namespaces need root");
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestEnv env;
        OfficeNet net;
        if (const QString why = net.setUp(); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no network namespaces here: ") + why));

        FbServer server;
        // Bound on the bridge address, so every namespace reaches the server over the bridge.
        server.setBindAddress(kBridgeAddress);
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString dbFile = env.root() + QStringLiteral("/office/RIBBODB.FDB");
        QDir().mkpath(QFileInfo(dbFile).absolutePath());
        QCOMPARE(FreshDatabase::make(dbFile), QString());
        const QString dbPath =
            QStringLiteral("%1/%2:%3").arg(kBridgeAddress).arg(server.port()).arg(dbFile);

        // The workstation with the phone uses the test's own folders (where the simulated
        // phone registers its port); the others get theirs.
        const QString own = env.appData();
        // Held through unique_ptr because QProcess cannot be copied or moved.
        std::vector<std::unique_ptr<Workstation>> ws;
        for (const QString& name : OfficeNet::kNames) {
            auto w = std::make_unique<Workstation>();
            w->name = name;
            const bool isServer = name == QLatin1String("srv");
            w->appData = isServer ? own : env.root() + QStringLiteral("/") + name;
            w->runtime = env.root() + QStringLiteral("/run-") + name;
            QDir().mkpath(w->appData + QStringLiteral("/kanterra/ribbota3"));
            QDir().mkpath(w->runtime);
            // The runtime folder is owner-only, as XDG_RUNTIME_DIR requires.
            QFile::setPermissions(w->runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
            QFile ini(w->appData + QStringLiteral("/kanterra/ribbota3/ribbota3.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // The database is on a host of its own: the clients are told which workstation
            // sends the calls.
            ini.write(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=%1\nDB_PASSWORD=%4\nLAN=1\n"
                                     "CLIENT=%2\n[MOBILE]\nPORT_NO_S=\"%3\"\n[BASIC]\n"
                                     "USE_ACCEPT=0\n[UDP]\nSERVER_ADDRESS=198.18.0.1\n")
                          .arg(dbPath, isServer ? QStringLiteral("0") : QStringLiteral("1"),
                               isServer ? QStringLiteral("1") : QString(), FbServer::password())
                          .toUtf8());
            ws.push_back(std::move(w));
        }
        MobileNames::write(QStringLiteral("09012345678"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        // The simulated phone uses port 1 and the same number that MobileNames has just given a
        // name.
        PhoneSimulator phone(PhoneSimulator::Options{1, QStringLiteral("09012345678"), true});
        QVERIFY(phone.start());

        for (auto& w : ws) {
            // Each process is made offscreen and non-interactive, with its own folders, and sees
            // only its own namespace.
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            e.insert(QStringLiteral("RIBBOTA3_NONINTERACTIVE"), QStringLiteral("1"));
            e.insert(QStringLiteral("RIBBOTA3_APPDATA"), w->appData);
            e.insert(QStringLiteral("XDG_RUNTIME_DIR"), w->runtime);
            w->process.setProcessEnvironment(e);
            w->process.setProcessChannelMode(QProcess::MergedChannels);
            w->process.start(QStringLiteral("ip"),
                             {QStringLiteral("netns"), QStringLiteral("exec"), net.nsName(w->name),
                              TestEnv::buildDir() + QStringLiteral("/ribbota3")});
        }
        // Declared after net, server and phone, so on every exit, including a failed check, the
        // processes stop before those are torn down: terminate, then kill after 15 s.
        const auto stopAll = qScopeGuard([&ws] {
            for (auto& w : ws) {
                w->process.terminate();
                if (!w->process.waitForFinished(15000))
                    w->process.kill();
            }
        });
        for (auto& w : ws)
            QTRY_VERIFY2_WITH_TIMEOUT(w->log().contains(QStringLiteral("TfrmMain.FormShow")),
                                      qPrintable(w->name + QStringLiteral(" did not start: ") +
                                                 QString::fromUtf8(w->process.readAll())),
                                      60000);
        QVERIFY(ws[0]->log().contains(QStringLiteral("★NMUDP1.RemoteHost1=198.18.0.255")));
        // The test does not ring until the program has sent AT+CLIP=1 to the phone.
        QTRY_VERIFY_WITH_TIMEOUT(phone.commandsReceived().contains(QStringLiteral("AT+CLIP=1")),
                                 20000);

        // A ring on the server: both clients show it, read from the shared database.
        phone.ring(QStringLiteral("0311112222"), 1);
        for (int i = 1; i < 3; ++i)
            QTRY_VERIFY2_WITH_TIMEOUT(
                ws[i]->log().contains(QStringLiteral("TelReceiveProc TelNo=0311112222")),
                qPrintable(ws[i]->name), 15000);

        // The datagram of the next call never reaches c1: it lists the call all the same.
        QVERIFY(net.setLink(QStringLiteral("c1"), false));
        phone.ring(QStringLiteral("0333334444"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            ws[2]->log().contains(QStringLiteral("TelReceiveProc TelNo=0333334444")), 15000);
        QVERIFY(net.setLink(QStringLiteral("c1"), true));
        QTRY_VERIFY_WITH_TIMEOUT(
            ws[1]->log().contains(QStringLiteral("calls without a TEL message up to LOG_NO=")),
            10000);
        QVERIFY(!ws[1]->log().contains(QStringLiteral("TelReceiveProc TelNo=0333334444")));

        // Two calls, written once, by the server; the clients never sent.
        gConfig.dbPassword = FbServer::password();
        TdmCmn db(dbPath);
        // Two rows, one for each ring: only the server wrote calls to LOG.
        QCOMPARE(db.query(QStringLiteral("select * from LOG")).rowCount(), 2);
        for (int i = 1; i < 3; ++i)
            QVERIFY(!ws[i]->log().contains(QStringLiteral("UpdateTelIvent: SendBuffer")));
        QVERIFY(ws[0]->log().contains(QStringLiteral("UpdateTelIvent: SendBuffer=TEL0311112222")));
    }

    // A host of the office network forges calls; the server's own address floods. The client
    // (its database on the server) announces only what the shared log holds, lists calls
    // whose messages were lost, and stays responsive and small through the flood.
    void forgedAndFloodedCalls()
    {
        if (::geteuid() != 0)
            QSKIP("network namespaces need root");
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestEnv env;
        OfficeNet net;
        const QString client = QStringLiteral("c1");
        const QString forger = QStringLiteral("fg");
        // Only c1 (.1) and fg (.2) are made; the database server runs in the test's own namespace
        // at the bridge address.
        if (const QString why = net.setUp({client, forger}); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no network namespaces here: ") + why));

        FbServer server;
        server.setBindAddress(kBridgeAddress);
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString dbFile = env.root() + QStringLiteral("/office/RIBBODB.FDB");
        QDir().mkpath(QFileInfo(dbFile).absolutePath());
        QCOMPARE(FreshDatabase::make(dbFile), QString());
        const QString dbPath =
            QStringLiteral("%1/%2:%3").arg(kBridgeAddress).arg(server.port()).arg(dbFile);
        env.loadAll(); // the test's own log, where its statements go
        gConfig.dbPassword = FbServer::password();
        TdmCmn db(dbPath);

        Workstation w;
        w.name = client;
        w.appData = env.root() + QStringLiteral("/c1");
        w.runtime = env.root() + QStringLiteral("/run-c1");
        QDir().mkpath(w.appData + QStringLiteral("/kanterra/ribbota3"));
        QDir().mkpath(w.runtime);
        QFile::setPermissions(w.runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
        {
            QFile ini(w.appData + QStringLiteral("/kanterra/ribbota3/ribbota3.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // No [UDP] section is written; the expected log line then names the database host as
            // the source of call messages.
            ini.write(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=%1\nDB_PASSWORD=%2\nLAN=1\nCLIENT=1\n"
                                     "[BASIC]\nUSE_ACCEPT=0\n")
                          .arg(dbPath, FbServer::password())
                          .toUtf8());
        }
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("RIBBOTA3_NONINTERACTIVE"), QStringLiteral("1"));
        e.insert(QStringLiteral("RIBBOTA3_APPDATA"), w.appData);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), w.runtime);
        w.process.setProcessEnvironment(e);
        w.process.setProcessChannelMode(QProcess::MergedChannels);
        w.process.start(QStringLiteral("ip"),
                        {QStringLiteral("netns"), QStringLiteral("exec"), net.nsName(client),
                         TestEnv::buildDir() + QStringLiteral("/ribbota3")});
        const auto stop = qScopeGuard([&w] {
            w.process.terminate();
            if (!w.process.waitForFinished(15000))
                w.process.kill();
        });
        QTRY_VERIFY2_WITH_TIMEOUT(w.log().contains(QStringLiteral("TfrmMain.FormShow")),
                                  qPrintable(QString::fromUtf8(w.process.readAll())), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            w.log().contains(QStringLiteral("call messages taken from: ") + kBridgeAddress), 10000);

        // The forging host: a real call's message and one of a call that never was.
        const int real = logCall(db, QStringLiteral("0311112222"));
        // Broadcasts the text to port 5601 from inside the fg namespace with Python. The QVERIFY2
        // returns only from the lambda; the failure is still recorded.
        const auto forge = [&](const QString& text) {
            QString out;
            QVERIFY2(
                run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                     net.nsName(forger), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                     QStringLiteral("import socket,sys\n"
                                    "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                    "s.setsockopt(socket.SOL_SOCKET,socket.SO_BROADCAST,1)\n"
                                    "s.sendto(sys.argv[1].encode(),('198.18.0.255',5601))\n"),
                     text},
                    &out),
                qPrintable(out));
        };
        forge(QStringLiteral("TEL0311112222,%1,1").arg(real));
        forge(QStringLiteral("TEL0312345678,2147483647,2222"));
        QTRY_VERIFY_WITH_TIMEOUT(
            w.log().contains(QStringLiteral("datagram ignored: not from the server: 198.18.0.2")),
            10000);
        // From the server's address, a call the log does not hold.
        QUdpSocket fromServer;
        // Bound to the bridge address, so these datagrams carry the server's source address and
        // get past the source check; LOG_NO 999999 is not in the log, so nothing is shown.
        QVERIFY(fromServer.bind(QHostAddress(kBridgeAddress), 0));
        const QHostAddress clientAddress(QStringLiteral("198.18.0.1"));
        fromServer.writeDatagram("TEL0312345678,999999,1", clientAddress, 5601);
        QTRY_VERIFY_WITH_TIMEOUT(
            w.log().contains(QStringLiteral("TEL of no incoming call in the log: LOG_NO=999999")),
            10000);
        QVERIFY(!w.log().contains(QStringLiteral("TelReceiveProc TelNo=0312345678")));
        QVERIFY(!w.log().contains(QStringLiteral("TelReceiveProc TelNo=0311112222")));

        // A call whose message was lost: listed, the forged LOG_NO notwithstanding.
        const int lost = logCall(db, QStringLiteral("0333334444"));
        QTRY_VERIFY_WITH_TIMEOUT(
            w.log().contains(
                QStringLiteral("calls without a TEL message up to LOG_NO=%1").arg(lost)),
            15000);

        // Ten seconds of 10,000 datagrams a second from the server's address.
        const qint64 pid = w.process.processId();
        const qint64 before = residentKb(pid);
        QElapsedTimer clock;
        clock.start();
        int sent = 0;
        int fake = 1000000;
        while (clock.elapsed() < 10000) {
            // Datagrams due = elapsed ms × 10, e.g. 25000 at 2500 ms; the inner loop catches up,
            // then sleeps 0.5 ms.
            const qint64 due = clock.elapsed() * 10; // 10 a millisecond
            while (sent < due) {
                // Every fourth datagram (sent % 4 == 3) is an OTH message; the rest are TEL
                // messages whose LOG_NO counts up from 1000001, none of them in the log.
                const QByteArray d = (sent % 4 == 3) ? QByteArray("OTH110000000")
                                                     : QByteArray("TEL0312345678,") +
                                                           QByteArray::number(++fake) + ",1";
                fromServer.writeDatagram(d, clientAddress, 5601);
                ++sent;
            }
            QThread::usleep(500);
        }
        // The real call that follows is shown at once.
        const int after = logCall(db, QStringLiteral("0355556666"));
        fromServer.writeDatagram(QStringLiteral("TEL0355556666,%1,1").arg(after).toLatin1(),
                                 clientAddress, 5601);
        QTRY_VERIFY_WITH_TIMEOUT(
            w.log().contains(QStringLiteral("TelReceiveProc TelNo=0355556666")), 2000);
        // The resident size may grow by less than 4096 kB over the flood; 0 from an unreadable
        // status file would distort this value.
        const qint64 grown = residentKb(pid) - before;
        qInfo("flood: %d datagrams, the client grew by %lld kB", sent, grown);
        QVERIFY2(grown < 4096, qPrintable(QStringLiteral("grew by %1 kB").arg(grown)));
        QVERIFY(!w.log().contains(QStringLiteral("TelReceiveProc TelNo=0312345678")));
        QCOMPARE(w.process.state(), QProcess::Running);
    }
};

// No QApplication with a GUI is made: the test only drives processes, sockets and the database.
QTEST_GUILESS_MAIN(TstOffice)
#include "tst_office.moc"
