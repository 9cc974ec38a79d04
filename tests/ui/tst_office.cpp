// An office on one machine: network namespaces joined by a bridge, a Firebird server, one
// workstation with a simulated phone and two that follow its calls. Needs root (namespaces);
// skips with the reason where they cannot be made.
#include "FbServer.h"
#include "PhoneSimulator.h"
#include "data/TdmCmn.h"
#include "devices/MobileNames.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// 198.18.0.0/15 is set aside for tests of networks.
const QString kBridgeAddress = QStringLiteral("198.18.0.254");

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

    QString setUp()
    {
        const QString tag = QString::number(::getpid() % 10000);
        m_prefix = QStringLiteral("rb") + tag;
        m_bridge = m_prefix + QStringLiteral("br");
        QString out;
        if (!run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("add"), m_bridge,
                  QStringLiteral("type"), QStringLiteral("bridge")},
                 &out))
            return QStringLiteral("cannot make a bridge: ") + out.trimmed();
        run({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
             kBridgeAddress + QStringLiteral("/24"), QStringLiteral("dev"), m_bridge});
        run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), m_bridge,
             QStringLiteral("up")});
        for (int i = 0; i < kNames.size(); ++i) {
            const QString ns = nsName(kNames[i]);
            const QString inner = m_prefix + kNames[i] + QStringLiteral("i");
            const QString outer = m_prefix + kNames[i] + QStringLiteral("o");
            if (!run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), ns},
                     &out))
                return QStringLiteral("cannot make a network namespace: ") + out.trimmed();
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
    QString m_prefix;
    QString m_bridge;
    QStringList m_made;
};

// One workstation: its own data and runtime folders, configuration and log.
struct Workstation
{
    QString name;
    QString appData;
    QString runtime;
    QProcess process;

    QString log() const
    {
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
        if (::geteuid() != 0)
            QSKIP("network namespaces need root");
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        TestEnv env;
        OfficeNet net;
        if (const QString why = net.setUp(); !why.isEmpty())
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

        // The workstation with the phone uses the test's own folders (where the simulated
        // phone registers its port); the others get theirs.
        const QString own = env.appData();
        std::vector<std::unique_ptr<Workstation>> ws;
        for (const QString& name : OfficeNet::kNames) {
            auto w = std::make_unique<Workstation>();
            w->name = name;
            const bool isServer = name == QLatin1String("srv");
            w->appData = isServer ? own : env.root() + QStringLiteral("/") + name;
            w->runtime = env.root() + QStringLiteral("/run-") + name;
            QDir().mkpath(w->appData + QStringLiteral("/kanterra/ribbota3"));
            QDir().mkpath(w->runtime);
            QFile::setPermissions(w->runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
            QFile ini(w->appData + QStringLiteral("/kanterra/ribbota3/ribbota3.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[RIBBOTA_DB]\nDB_PATH=%1\nLAN=1\nCLIENT=%2\n"
                                     "[MOBILE]\nPORT_NO_S=\"%3\"\n[BASIC]\nUSE_ACCEPT=0\n")
                          .arg(dbPath, isServer ? QStringLiteral("0") : QStringLiteral("1"),
                               isServer ? QStringLiteral("1") : QString())
                          .toUtf8());
            ws.push_back(std::move(w));
        }
        MobileNames::write(QStringLiteral("09012345678"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        PhoneSimulator phone(PhoneSimulator::Options{1, QStringLiteral("09012345678"), true});
        QVERIFY(phone.start());

        for (auto& w : ws) {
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
        TdmCmn db(dbPath);
        QCOMPARE(db.query(QStringLiteral("select * from LOG")).rowCount(), 2);
        for (int i = 1; i < 3; ++i)
            QVERIFY(!ws[i]->log().contains(QStringLiteral("UpdateTelIvent: SendBuffer")));
        QVERIFY(ws[0]->log().contains(QStringLiteral("UpdateTelIvent: SendBuffer=TEL0311112222")));
    }
};

QTEST_GUILESS_MAIN(TstOffice)
#include "tst_office.moc"
