/*
 * Tests the phone-sim program and the PhoneSimulator class behind it. The first two tests check
 * the class alone: unescape turns backslash escapes into bytes and flags bad ones, and command
 * refuses malformed lines without asking to quit. The last test starts the built program with a
 * port number and its own number. It reads the READY line and checks that the device is registered
 * in the serial device map under that number. It then talks AT through a TCommX port, writes
 * commands on standard input and reads the trace on standard error. Finally it checks that
 * quitting removes the mapping.
 */
#include "PhoneSimulator.h"
#include "devices/TCommX.h"
#include "fixtures/TestEnv.h"
#include "platform/SerialDeviceMap.h"

#include <QProcess>
#include <QtTest>

// The phone-sim program as people and scripts use it: standard input commands, READY line,
// registration in the serial device map, trace on standard error.
class TstPhoneSim : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unescape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "AT" << QByteArray("AT") << true;
        QTest::newRow("line ends") << "\\r\\nOK\\r\\n" << QByteArray("\r\nOK\r\n") << true;
        QTest::newRow("backslash") << "a\\\\b" << QByteArray("a\\b") << true;
        QTest::newRow("hex") << "\\x00\\xff\\x41"
                             << QByteArray("\0\xff"
                                           "A",
                                           3)
                             << true;
        QTest::newRow("short hex") << "\\x4" << QByteArray() << false;
        QTest::newRow("unknown escape") << "\\t" << QByteArray() << false;
        QTest::newRow("trailing backslash") << "a\\" << QByteArray("a") << false;
    }
    void unescape()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        // good starts opposite to the expected flag, so the test fails if unescape never writes
        // the flag.
        bool good = !ok;
        const QByteArray out = PhoneSimulator::unescape(text, &good);
        QCOMPARE(good, ok);
        if (ok)
            QCOMPARE(out, bytes);
    }

    void badCommandsAreRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown") << "dial 123";
        QTest::newRow("ring without number") << "ring";
        QTest::newRow("ring count zero") << "ring 0312345678 0";
        QTest::newRow("garbage without count") << "garbage";
        QTest::newRow("echo maybe") << "echo maybe";
    }
    void badCommandsAreRefused()
    {
        QFETCH(QString, line);
        PhoneSimulator sim({1, QStringLiteral("0901"), true});
        QString error;
        bool quit = false;
        // Every bad line must be refused, must fill error and must leave quit false. A refusal
        // must never end the program.
        QVERIFY(!sim.command(line, &error, &quit));
        QVERIFY(!error.isEmpty());
        QVERIFY(!quit);
    }

    void programRingsThroughTheMappedPort()
    {
        TestEnv env;
        const QString program = TestEnv::buildDir() + QStringLiteral("/phone-sim");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        QProcess sim;
        sim.start(program, {QStringLiteral("--com"), QStringLiteral("9"), QStringLiteral("--own"),
                            QStringLiteral("09012345678")});
        QVERIFY(sim.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
        const QString ready = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(ready.startsWith(QLatin1String("READY /dev/")), qPrintable(ready));
        // mid(6) drops "READY " (six characters), leaving the device path, e.g. "/dev/pts/3".
        const QString device = ready.mid(6);
        QCOMPARE(SerialDeviceMap().devicePath(9), device);

        TCommX port;
        QByteArray got;
        // ReceiveData may return fewer bytes than n, so only that many bytes of the buffer are
        // appended.
        port.OnReceive = [&](TCommX*, int n) {
            QByteArray buf(n, '\0');
            got += buf.left(port.ReceiveData(buf.data(), n));
        };
        port.setPortNo(9);
        port.Open();
        QVERIFY(port.SendString("AT+CNUM\r"));
        QTRY_VERIFY(got.contains("+CNUM: \"\",\"09012345678\",129\r\n\r\nOK\r\n"));
        // Three commands in one write: ring 0312345678 once, send the raw bytes "A\r\n", and an
        // unknown line that must only show up in the trace.
        sim.write("ring 0312345678 1\nsend \\x41\\r\\n\nnonsense\n");
        QTRY_VERIFY(got.contains("\r\nRING\r\n\r\n+CLIP: \"0312345678\",129\r\n"));
        // The ring is scheduled, the raw bytes are sent at once: either may come first.
        QTRY_VERIFY(got.contains("\nA\r\n") || got.startsWith("A\r\n"));
        QByteArray trace;
        QTRY_VERIFY((trace += sim.readAllStandardError()).contains("unknown command: nonsense"));
        // The trace shows received bytes with the carriage return escaped as \r.
        QVERIFY(trace.contains("<< AT+CNUM\\r"));

        sim.write("quit\n");
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 0);
        // After quit with exit code 0, port 9 no longer resolves to a device.
        QVERIFY(SerialDeviceMap().devicePath(9).isEmpty());
    }
};

// No widgets are used, so no QApplication is needed.
QTEST_GUILESS_MAIN(TstPhoneSim)
#include "tst_phonesim.moc"
