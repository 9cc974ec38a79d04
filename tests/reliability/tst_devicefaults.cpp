// Device faults while the program runs: a phone unplugged in the middle of a ring, a phone that
// stops answering for several checks, a megabyte of bytes without a line end. Meanwhile the
// main thread keeps serving its timers, memory stays bounded, the other phone's calls are
// recorded, and once the phone is well again the next check has it reporting calls again.
#include "CallRig.h"
#include "LoopWatch.h"
#include "calls/CallCenter.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "devices/MobileSupervisor.h"
#include "devices/TCommX.h"
#include "devices/TTellAccess.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr int kCheckSeconds = 2;
constexpr qint64 kFlood = 1024 * 1024;

const QString kFaulty = QStringLiteral("09022220001");  // COM1, port 1
const QString kHealthy = QStringLiteral("09022220002"); // COM2, port 2

QByteArray ringOf(const QString& number)
{
    return "\r\nRING\r\n\r\n+CLIP: \"" + number.toLatin1() + "\",129\r\n";
}

// Random bytes without a carriage return: no line ever ends.
QByteArray noise(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b) {
        do {
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        } while (c == '\r');
    }
    return b;
}

// Runs a phone action (they wait for the phone's thread) on a thread of its own, with the event
// loop running meanwhile: the watch measures the program, not the test's hands.
void offMain(const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        action();
        done = true;
    });
    while (!done)
        QTest::qWait(1);
    t.join();
}

} // namespace

class TstDeviceFaults : public QObject
{
    Q_OBJECT

    // Two phones, COM1 (the one that fails) and COM2, checked every kCheckSeconds; returns
    // once the first check has switched caller-line presentation on. `checks` counts the
    // checks begun.
    void startRig(CallRig& rig, int& checks, std::function<void(int, const QString&)> trace = {})
    {
        CallRig::Options o;
        o.ownNumbers = QStringList{kFaulty, kHealthy};
        o.mobileIni = QStringLiteral("CHECK_INTERVAL=%1\n").arg(kCheckSeconds);
        o.trace = std::move(trace);
        const QString why = rig.start(o);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        MobileSupervisor& sup = rig.center().supervisor();
        connect(sup.MobileTimer(), &QTimer::timeout, this, [&checks] { ++checks; });
        sup.startSupervision();
        QTRY_VERIFY_WITH_TIMEOUT(checks > 0 && sup.phone(0)->incomingStage() == 2 &&
                                     sup.phone(1)->incomingStage() == 2,
                                 15000);
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TUpTable>(); }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("calls"); // what COM1 must have recorded in the end
        QTest::newRow("unplugged in the middle of a ring")
            << "unplug" << QStringList{"0311110001", "0311110009"};
        QTest::newRow("silent for several checks") << "mute" << QStringList{"0311110009"};
        QTest::newRow("1 MB without a line end") << "flood" << QStringList{"0311110009"};
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, calls);

        std::atomic<qint64> dropped{0};
        CallRig rig;
        int checks = 0;
        startRig(rig, checks, [&dropped](int phone, const QString& text) {
            static const QString kDropped = QStringLiteral("-- line full, dropped ");
            if (phone == 0 && text.startsWith(kDropped))
                dropped += text.mid(kDropped.size()).section(u' ', 0, 0).toLongLong();
        });
        if (QTest::currentTestFailed())
            return;
        CallCenter& center = rig.center();
        MobileSupervisor& sup = center.supervisor();
        QStringList handled;
        connect(&center, &CallCenter::callHandled, this,
                [&handled](const QString& telNo, int) { handled << telNo; });

        LoopWatch watch;
        watch.start();
        const qint64 rssBefore = CallRig::rssKiB();
        PhoneSimulator& faulty = rig.phone(0);
        TTellAccess* link = sup.phone(0);
        qint64 lineBufferMax = 0;
        int inputMax = 0;
        QTimer sampler; // the sizes the phone link keeps, sampled while the fault lasts
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (TTellAccess* p = sup.phone(0)) {
                lineBufferMax = std::max<qint64>(lineBufferMax, p->lineBuffer().size());
                inputMax = std::max(inputMax, p->comm().ReceiveCount());
            }
        });
        sampler.start(5);

        const int checksAtFault = checks;
        if (fault == QLatin1String("unplug")) {
            // A call comes in; while it repeats, the cable is pulled halfway through a line.
            offMain([&] { faulty.send(ringOf(QStringLiteral("0311110001"))); });
            QTRY_COMPARE_WITH_TIMEOUT(handled.count(QStringLiteral("0311110001")), 1, 5000);
            const QByteArray repeat = ringOf(QStringLiteral("0311110001"));
            offMain([&] {
                faulty.send(repeat.left(repeat.size() - 8));
                faulty.unplug();
            });
            QTRY_VERIFY_WITH_TIMEOUT(link->comm().hungUp() || !link->comm().isOpen(), 5000);
        } else if (fault == QLatin1String("mute")) {
            faulty.setMute(true);
        } else {
            // Noise from another thread, as fast as the program takes it: what the line cannot
            // hold is sent again, so the program really reads the whole megabyte.
            std::atomic<bool> done{false};
            std::thread flooder([&] {
                qint64 sent = 0;
                while (sent < kFlood) {
                    const QByteArray chunk = noise(std::min<qint64>(4096, kFlood - sent));
                    const qint64 before = dropped;
                    faulty.send(chunk);
                    const qint64 lost = dropped - before;
                    sent += chunk.size() - lost;
                    if (lost > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                done = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
            flooder.join();
        }

        // The other phone's call is recorded while the fault lasts.
        offMain([&] { rig.phone(1).send(ringOf(QStringLiteral("0322220002"))); });
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(QStringLiteral("0322220002")), 1, 5000);
        // The fault lasts for several checks.
        if (fault != QLatin1String("flood"))
            QTRY_VERIFY_WITH_TIMEOUT(checks >= checksAtFault + 3, 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(checks >= checksAtFault + 1, 60000);
        const qint64 rssAfter = CallRig::rssKiB();

        // The phone is well again.
        faulty.clearReceived();
        if (fault == QLatin1String("unplug")) {
            bool plugged = false;
            offMain([&] { plugged = faulty.replug(); });
            QVERIFY(plugged);
        } else if (fault == QLatin1String("mute")) {
            faulty.setMute(false);
        }
        QElapsedTimer recovery;
        recovery.start();
        const int checksAtRecovery = checks;
        // Reporting again: presentation switched on anew and its answer seen, by the first
        // check that starts after the phone is well (one that is running may still fail).
        const auto reporting = [&] {
            TTellAccess* p = sup.phone(0);
            return faulty.commandsReceived().contains(QStringLiteral("AT+CLIP=1")) &&
                   p->comm().isOpen() && p->incomingStage() == 2 &&
                   p->requestMode() == TTellAccess::RequestMode::Incoming;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reporting() || checks >= checksAtRecovery + 2, 60000);
        QVERIFY2(
            reporting(),
            qPrintable(
                QStringLiteral("not reporting after %1 checks").arg(checks - checksAtRecovery)));
        const qint64 recoveredMs = recovery.elapsed();
        offMain([&] { faulty.send(ringOf(QStringLiteral("0311110009"))); });
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(QStringLiteral("0311110009")), 1, 5000);
        watch.stop();
        sampler.stop();

        qInfo("figure: fault=%s worstGapMs=%lld gapsOver100=%d worstWallGapMs=%lld "
              "machineStalls=%d ticks=%d "
              "rssGrowthKiB=%lld lineBufferMax=%lld inputMax=%d recoveredMs=%lld "
              "checksDuringFault=%d",
              qPrintable(fault), watch.worstGapMs(), watch.gapsOver(100), watch.worstWallGapMs(),
              watch.machineStalls(), watch.ticks(), rssAfter - rssBefore, lineBufferMax, inputMax,
              recoveredMs, checks - checksAtFault);

        // Responsive all along: the timer is served within 100 ms. The virtual machines the
        // tests run on wake a sleeping thread late now and then (up to about 150 ms was seen,
        // with the program asleep for 10 ms); a stall of the program's own comes back with
        // every check of the faulty phone. So two late ticks are let pass, none of 250 ms.
        QVERIFY2(watch.gapsOver(100) <= 2 && watch.worstGapMs() < 250,
                 qPrintable(QStringLiteral("event loop stalled: %1 gaps of 100 ms or more, the "
                                           "longest %2 ms")
                                .arg(watch.gapsOver(100))
                                .arg(watch.worstGapMs())));
        // Bounded: the line buffer and the port's input (read on while the main thread is busy)
        // keep their limits.
        QVERIFY(lineBufferMax <= TTellAccess::kLineBufferLimit);
        QVERIFY(inputMax <=
                std::max(sup.phone(0)->comm().BufLenReceive(), TCommX::kReadAheadLimit));
#if !defined(__SANITIZE_ADDRESS__)
        // (The address sanitizer keeps freed memory in quarantine: no figure to judge there.)
        QVERIFY2(rssAfter - rssBefore < 16 * 1024,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(rssAfter - rssBefore)));
#endif
        // Each call recorded once: the faulty phone's, and the other phone's.
        const FbResult log = rig.db().query(
            QStringLiteral("select TEL_NO from LOG where PORT_NO = 1 order by LOG_NO"));
        QStringList got;
        for (int r = 0; r < log.rowCount(); ++r)
            got << log.text(r, QStringLiteral("TEL_NO"));
        QCOMPARE(got, calls);
        QCOMPARE(rig.db()
                     .query(QStringLiteral("select count(*) as N from LOG where PORT_NO = 2"))
                     .toInt(0, "N"),
                 1);
    }

    // A call rings just while the check asks the phone for its own number: the ring cuts the
    // answer off. The phone is plainly there, so the check must not close its port: a call
    // right after the check is recorded, without waiting for the next check to reconnect.
    void ringCutsIntoTheCheck()
    {
        CallRig rig;
        int checks = 0;
        // The phone's thread puts the ring on the line the moment it reads the check's
        // question, so the ring comes before the answer.
        std::atomic<bool> armed{false};
        std::atomic<PhoneSimulator*> phoneOne{nullptr};
        startRig(rig, checks, [&](int phone, const QString& text) {
            if (phone == 0 && armed && text.startsWith(QLatin1String("<< AT+CNUM"))) {
                armed = false;
                phoneOne.load()->send(ringOf(QStringLiteral("0311110005")));
            }
        });
        if (QTest::currentTestFailed())
            return;
        CallCenter& center = rig.center();
        MobileSupervisor& sup = center.supervisor();
        QStringList handled;
        connect(&center, &CallCenter::callHandled, this,
                [&handled](const QString& telNo, int) { handled << telNo; });
        phoneOne = &rig.phone(0);
        const int before = checks;
        armed = true;
        // The next check meets the ring and ends (the timer is set for the one after).
        QTRY_VERIFY_WITH_TIMEOUT(!armed && checks == before + 1 && sup.MobileTimer()->isActive(),
                                 15000);
        QCOMPARE(handled, QStringList{QStringLiteral("0311110005")});
        QVERIFY(sup.phone(0)->comm().isOpen());
        QVERIFY(sup.phone(0)->Active);
        // A call right after it gets through (on a closed port it would be lost: opening a port
        // discards what came in before).
        offMain([&] { rig.phone(0).send(ringOf(QStringLiteral("0311110006"))); });
        QTRY_COMPARE_WITH_TIMEOUT(handled.count(QStringLiteral("0311110006")), 1, 10000);
        const FbResult log = rig.db().query(
            QStringLiteral("select TEL_NO from LOG where PORT_NO = 1 order by LOG_NO"));
        QCOMPARE(log.rowCount(), 2);
        QCOMPARE(log.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0311110005"));
        QCOMPARE(log.text(1, QStringLiteral("TEL_NO")), QStringLiteral("0311110006"));
    }
};

QTEST_GUILESS_MAIN(TstDeviceFaults)
#include "tst_devicefaults.moc"
