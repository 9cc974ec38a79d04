/*
 * Tests TCommX against pseudo-terminals that SerialDeviceMap registers as COM numbers, with the
 * test playing the device on the master side. The tests cover exclusive opening and closing, and
 * settings that are only stored while closed but applied at Open or at once while open. They also
 * cover sending split into a bounded queue of chunks, receive events with their arrival times, the
 * ParmrkDecoder for error marking, handlers that close or destroy their own port, and a device
 * that hangs up. init creates a fresh TestEnv before each test and cleanup drops it afterwards.
 */
#include "PseudoTerminal.h"
#include "devices/ECommError.h"
#include "devices/ParmrkDecoder.h"
#include "devices/TCommX.h"
#include "fixtures/TestEnv.h"
#include "platform/SerialDeviceMap.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QtTest>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal registered as COM<n>: the test plays the device on the master side.
struct Line
{
    // The pseudo-terminal pair whose slave path the component opens. portNo is the COM number that
    // path is registered under.
    PseudoTerminal pty;
    int portNo = 0;

    // No test can run without a pseudo-terminal, so a failure here ends the whole run through
    // qFatal rather than failing one test.
    explicit Line(int n) : portNo(n)
    {
        QString error;
        if (!pty.open(&error))
            qFatal("pseudo-terminal: %s", qPrintable(error));
        SerialDeviceMap().registerDevice(pty.slavePath(), n);
    }
    void write(const QByteArray& bytes) const
    {
        // A short write fails the current test. QCOMPARE returns only from this void helper, so
        // the calling test goes on with its next step.
        QCOMPARE(::write(pty.masterFd(), bytes.constData(), size_t(bytes.size())),
                 ssize_t(bytes.size()));
    }
    // Reads what the program sent until `count` bytes came or the time is up.
    QByteArray read(qsizetype count, int timeoutMs = 10000) const
    {
        // Polls in 50 ms steps so that the time limit is checked often. On time-out it returns
        // fewer than count bytes, and callers compare sizes themselves.
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (out.size() < count && t.elapsed() < timeoutMs) {
            pollfd p{pty.masterFd(), POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buf[65536];
                // One read takes up to 64 KiB, so the result can grow past count when more was
                // waiting.
                const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
                if (n > 0)
                    out.append(buf, n);
            }
        }
        return out;
    }
};

// Deterministic capital letters, where byte i is 'A' + (i*7 + seed) mod 26. Seed 1 gives B, I, P
// for i = 0, 1, 2. Reordered or lost bytes then show up when the whole array is compared.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char('A' + (i * 7 + seed) % 26);
    return b;
}

// Converts the ECommError thrown by Open into its message. An empty string means the open
// succeeded.
QString openError(TCommX& c)
{
    try {
        c.Open();
    } catch (const ECommError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TstCommX : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void openAndClose()
    {
        Line line(4);
        TCommX c;
        // A new component starts on COM1 at 9600 bit/s and has no descriptor (-1) until it is
        // opened.
        QCOMPARE(c.PortNo(), 1);
        QCOMPARE(c.BitRate(), 9600);
        QCOMPARE(c.Handle(), -1);
        c.setPortNo(4);
        c.Open();
        QVERIFY(c.isOpen());
        QVERIFY(c.Handle() >= 0);
        QCOMPARE(c.devicePath(), line.pty.slavePath());
        // A pseudo-terminal has no modem lines; the port works without them.
        c.SetRts(true);
        c.SetDtr(true);
        QVERIFY(!c.modemLinesSupported());
        // Opening an already open port throws, and the port stays open.
        QCOMPARE(openError(c), QStringLiteral("ポートは、すでにオープンされています"));
        QVERIFY(c.isOpen());
        // No sharing: a second component cannot open the same device, and the message says
        // that this program holds it (the same device set up twice).
        TCommX other;
        other.setPortNo(4);
        QCOMPARE(openError(other),
                 QStringLiteral("ポートをオープンできませんでした\r\nこのプログラムがすでにこの機器"
                                "を使用しています。同じ機器が別のポート番号でも設定されていないか"
                                "確認してください。"));
        QVERIFY(!other.isOpen());

        c.Close();
        QVERIFY(!c.isOpen());
        QCOMPARE(c.Handle(), -1);
        // A second Close is harmless. After Close the receive count is 0, and the other component
        // can now open COM4, which shows that Close released exclusive use.
        c.Close();
        QCOMPARE(c.ReceiveCount(), 0);
        QCOMPARE(openError(other), QString());
    }

    void openErrors_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        // Each row names one setting, a value that Open cannot apply, and the message of the
        // ECommError it throws. "gone" registers COM4 under a path that does not exist.
        QTest::newRow("no such port") << "PortNo" << 9 << "ポートをオープンできませんでした";
        QTest::newRow("device gone") << "gone" << 0 << "ポートをオープンできませんでした";
        QTest::newRow("bit rate") << "BitRate" << 12345 << "通信速度の設定でエラーが発生しました";
        QTest::newRow("char size") << "CharSize" << 9 << "通信ビット数の設定でエラーが発生しました";
        QTest::newRow("1.5 stop bits with 8 data bits")
            << "StopBit" << int(TCommStopBits::csb1p5)
            << "通信ストップビット数の設定でエラーが発生しました";
        QTest::newRow("DTR/DSR flow")
            << "FlowCtrl" << int(TCommFlowCtrls::cfcDtrDsr) << "通信フロー制御の設定で失敗しました";
        QTest::newRow("time-out") << "TimeOutTrans" << -1
                                  << "通信タイムアウト時間の設定で失敗しました";
        QTest::newRow("XON equals XOFF")
            << "XonChar" << 19 << "Ｘｏｎ文字の設定でエラーが発生しました";
        QTest::newRow("XOFF equals XON")
            << "XoffChar" << 17 << "Ｘｏｆｆ文字の設定でエラーが発生しました";
        QTest::newRow("buffer") << "BufLenReceive" << 0
                                << "通信用ポートのバッファを準備できませんでした";
    }
    void openErrors()
    {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(QString, message);
        Line line(4);
        TCommX c;
        // COM4 is set first so that every row except PortNo targets the registered
        // pseudo-terminal. The PortNo row then moves to COM9, which has no registration.
        c.setPortNo(4);
        if (setting == QLatin1String("PortNo"))
            c.setPortNo(value);
        else if (setting == QLatin1String("gone"))
            SerialDeviceMap().registerDevice(QStringLiteral("/dev/pts/no-such-device"), 4);
        else if (setting == QLatin1String("BitRate"))
            c.setBitRate(value);
        else if (setting == QLatin1String("CharSize"))
            c.setCharSize(value);
        else if (setting == QLatin1String("StopBit"))
            c.setStopBit(TCommStopBits(value));
        else if (setting == QLatin1String("FlowCtrl"))
            c.setFlowCtrl(TCommFlowCtrls(value));
        else if (setting == QLatin1String("TimeOutTrans"))
            c.setTimeOutTrans(value);
        else if (setting == QLatin1String("XonChar"))
            c.setXonChar(char(value));
        else if (setting == QLatin1String("XoffChar"))
            c.setXoffChar(char(value));
        else if (setting == QLatin1String("BufLenReceive"))
            c.setBufLenReceive(value);
        // Setting a value on a closed port only stores it; Open applies and fails.
        QCOMPARE(openError(c), message);
        QVERIFY(!c.isOpen());
        QCOMPARE(c.Handle(), -1);
        // The failed open left nothing behind: another component opens the device.
        if (setting != QLatin1String("PortNo") && setting != QLatin1String("gone")) {
            // Reached only by rows that opened the real device and then failed at a later step. A
            // second component opening it checks that the failed Open released the descriptor and
            // its exclusive hold.
            TCommX other;
            other.setPortNo(4);
            QCOMPARE(openError(other), QString());
        }
    }

    void settingsApplyAtOnceWhileOpen()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        c.setBitRate(12345); // closed: stored only
        QCOMPARE(c.BitRate(), 12345);
        c.setBitRate(19200);
        c.Open();
        // The termios of the open descriptor show the defaults: RTS/CTS flow control, PARMRK
        // marking of errors and non-canonical input.
        termios t{};
        QCOMPARE(::tcgetattr(c.Handle(), &t), 0);
        QCOMPARE(::cfgetospeed(&t), speed_t(B19200));
        QVERIFY(t.c_cflag & CRTSCTS);
        QVERIFY(t.c_iflag & PARMRK);
        QVERIFY(!(t.c_lflag & ICANON));
        // While the port is open, setters reach the descriptor at once, and XON/XOFF replaces
        // RTS/CTS.
        c.setBitRate(38400);
        c.setFlowCtrl(TCommFlowCtrls::cfcXonXoff);
        QCOMPARE(::tcgetattr(c.Handle(), &t), 0);
        QCOMPARE(::cfgetospeed(&t), speed_t(B38400));
        QVERIFY((t.c_iflag & IXON) && !(t.c_cflag & CRTSCTS));
        // charTime is 1000 / 3840 + 1, where 3840 is a tenth of 38400. Integer division makes the
        // quotient 0, so the result is 1.
        QCOMPARE(c.charTime(), 1000 / 3840 + 1);
        bool raised = false;
        try {
            // Unlike on a closed port, an invalid value set while open throws at once from the
            // setter itself.
            c.setCharSize(4);
        } catch (const ECommError& e) {
            raised = e.message() == QStringLiteral("通信ビット数の設定でエラーが発生しました");
        }
        QVERIFY(raised);
    }

    void portNoChangeWhileOpenReopens()
    {
        Line first(4);
        Line second(5);
        TCommX c;
        c.setPortNo(4);
        c.Open();
        // Changing the number of an open port closes COM4 and opens COM5 within the same call, so
        // data sent afterwards reaches the second pseudo-terminal.
        c.setPortNo(5);
        QVERIFY(c.isOpen());
        QCOMPARE(c.devicePath(), second.pty.slavePath());
        QVERIFY(c.SendString("on five"));
        QCOMPARE(second.read(7), QByteArray("on five"));
        // The first device is free again.
        TCommX other;
        other.setPortNo(4);
        QCOMPARE(openError(other), QString());
    }

    void sendOnEmptyOrClosed()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        // Zero bytes count as sent even on a closed port. Real data on a closed port fails, and
        // reads return -1.
        QVERIFY(c.SendData("x", 0));
        QVERIFY(c.SendString(QByteArray()));
        QVERIFY(!c.SendData("x", 1));
        QVERIFY(!c.SendString("abc"));
        QCOMPARE(c.ReceiveData(nullptr, 1), -1);
        char b;
        QCOMPARE(c.ReceiveData(&b, 1), -1);
        c.Open();
        // Once the port is open, an empty send queues nothing, and a read into a null buffer still
        // returns -1.
        QVERIFY(c.SendData("x", 0));
        QCOMPARE(c.pendingChunks(), 0);
        QCOMPARE(c.ReceiveData(nullptr, 1), -1);
    }

    void largeSendIsSplitIntoChunksInOrder()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        c.Open();
        // A first chunk larger than the pseudo-terminal holds keeps the sender busy while the
        // test does not read.
        const QByteArray filler = pattern(300000, 1);
        // A chunk size of 100000 splits the 300000 filler bytes into 3 chunks. At 100 bytes per
        // chunk, the 1050 bytes add ceil(1050/100) = 11 chunks, the last of them holding 50 bytes.
        c.setBufLenTrans(100000);
        QVERIFY(c.SendData(filler.constData(), int(filler.size())));
        QCOMPARE(c.pendingChunks(), 3);
        c.setBufLenTrans(100);
        const QByteArray data = pattern(1050, 2);
        QVERIFY(c.SendData(data.constData(), int(data.size())));
        QCOMPARE(c.pendingChunks(), 3 + 11);
        QCOMPARE(c.pendingBytes(), filler.size() + data.size());
        // Reading drains the queue. The bytes arrive as one stream in the order they were sent,
        // across both chunk sizes.
        const QByteArray got = line.read(filler.size() + data.size());
        QCOMPARE(got.size(), filler.size() + data.size());
        QVERIFY(got == filler + data);
        // Polled, because the count may drop to 0 only after the master side already holds all the
        // bytes.
        QTRY_COMPARE(c.pendingChunks(), 0);
        QCOMPARE(c.pendingBytes(), 0);
    }

    void queueHoldsAtMost32Chunks()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        c.Open();
        const QByteArray filler = pattern(100000, 3);
        c.setBufLenTrans(100000);
        QVERIFY(c.SendData(filler.constData(), int(filler.size())));
        // At 10 bytes per chunk, the 400 bytes need 40 chunks, more than TCommX::kMaxQueuedChunks
        // allows, so SendData has to wait for room while the unread filler blocks the queue.
        c.setBufLenTrans(10);
        const QByteArray data = pattern(400, 4); // 40 chunks: more than fit
        QByteArray got;
        int seenWhileWaiting = -1;
        bool returned = false;
        // Disabled at first so that the master side stays unread and the queue cannot drain before
        // the timer fires.
        QSocketNotifier reader(line.pty.masterFd(), QSocketNotifier::Read);
        reader.setEnabled(false);
        connect(&reader, &QSocketNotifier::activated, this, [&] {
            char buf[65536];
            const ssize_t n = ::read(line.pty.masterFd(), buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        });
        // SendData keeps the event loop running while it waits for room.
        QTimer::singleShot(300, this, [&] {
            // -2 would mean SendData had already returned, that is, it did not wait. Otherwise the
            // queue length seen during the wait is recorded, and it must equal the cap.
            seenWhileWaiting = returned ? -2 : c.pendingChunks();
            // Reading from here on lets the queue drain, which in turn lets the waiting SendData
            // return.
            reader.setEnabled(true);
        });
        QVERIFY(c.SendData(data.constData(), int(data.size())));
        returned = true;
        QCOMPARE(seenWhileWaiting, TCommX::kMaxQueuedChunks);
        // Compared whole after up to 10 s, so any chunk dropped or reordered during the wait fails
        // the test.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), filler.size() + data.size(), 10000);
        QVERIFY(got == filler + data);
    }

    void closeDiscardsQueuedOutput()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        c.Open();
        const QByteArray filler = pattern(300000, 5);
        // 50000-byte chunks turn the 300000 bytes into 6 queued chunks, more than the unread
        // pseudo-terminal accepts.
        c.setBufLenTrans(50000);
        QVERIFY(c.SendData(filler.constData(), int(filler.size())));
        QVERIFY(c.pendingBytes() > 0);
        QElapsedTimer t;
        t.start();
        c.Close();
        // Close must not wait for queued output to drain. It has to take less than 3 s, leave
        // nothing queued and deliver less than the whole filler.
        QVERIFY(t.elapsed() < 3000);
        QCOMPARE(c.pendingBytes(), 0);
        QCOMPARE(c.pendingChunks(), 0);
        QVERIFY(line.read(filler.size(), 500).size() < filler.size());
    }

    void receiveEventCarriesTheCount()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        QByteArray got;
        QList<int> sizes;
        QList<QDateTime> times;
        int countInsideHandler = -1;
        // The handler reads what its event announces through ReceiveTimed. During the first event
        // it blocks the main thread, writes B and sleeps again, to show that B is still read and
        // timed while the handler runs.
        c.OnReceive = [&](TCommX* sender, int n) {
            QCOMPARE(sender, &c);
            sizes << n;
            if (sizes.size() == 1) {
                // The main thread is held up in this handler: what the device sends now is
                // read all the same, with the time it came, and gets an event of its own.
                QThread::msleep(60);
                line.write("B");
                QThread::msleep(100);
                // Expected to be 6: the 5 bytes of hello not yet taken, plus B, which was read
                // while the handler was blocked.
                countInsideHandler = c.ReceiveCount();
            }
            for (const TCommX::Received& piece : c.ReceiveTimed(n)) {
                got += piece.bytes;
                times << piece.at;
            }
        };
        c.Open();
        line.write("hello");
        QTRY_COMPARE(got, QByteArray("helloB"));
        QCOMPARE(countInsideHandler, 6);
        QCOMPARE(sizes, QList<int>({5, 1}));
        QCOMPARE(times.size(), 2);
        // B was written at least 60 ms after the first event began. Its recorded time therefore
        // trails hello's, and the check asks only for 40 ms of that gap.
        QVERIFY2(times[0].msecsTo(times[1]) >= 40,
                 qPrintable(QString::number(times[0].msecsTo(times[1]))));
        // Each event took exactly its own count, so nothing is left.
        QCOMPARE(c.ReceiveCount(), 0);
    }

    void ffBytesSurviveTheErrorMarking()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        QByteArray got;
        int errors = 0;
        c.OnReceive = [&](TCommX*, int n) {
            QByteArray buf(n, '\0');
            got += buf.left(c.ReceiveData(buf.data(), n));
        };
        c.OnError = [&](TCommX*, int) { ++errors; };
        c.Open();
        // Under PARMRK a real 0xFF arrives as 0xFF 0xFF, and a damaged character X arrives as 0xFF
        // 0x00 X. This data holds 0xFF followed by NUL as well as a trailing 0xFF, and all four
        // bytes must come through with no error event.
        line.write(QByteArray("\xff\x00"
                              "A\xff",
                              4));
        QTRY_COMPARE(got, QByteArray("\xff\x00"
                                     "A\xff",
                                     4));
        QCOMPARE(errors, 0);
    }

    void errorMarkingDecoded_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<int>("damaged");
        // Each row feeds the listed reads to one decoder in turn and expects the joined data
        // together with the counts of breaks and damaged characters. The split rows pass only if
        // the decoder keeps an unfinished marking from one feed call to the next.
        QTest::newRow("doubled FF") << QList<QByteArray>{QByteArray("a\xff\xff"
                                                                    "b")}
                                    << QByteArray("a\xff"
                                                  "b")
                                    << 0 << 0;
        QTest::newRow("doubled FF split")
            << QList<QByteArray>{QByteArray("a\xff"), QByteArray("\xff")} << QByteArray("a\xff")
            << 0 << 0;
        // 0xFF 0x00 0x00 marks a break. Cut over three reads, it still counts as one break and
        // adds no data.
        QTest::newRow("break split three ways")
            << QList<QByteArray>{QByteArray("ab\xff"), QByteArray(1, '\0'), QByteArray("\0cd", 3)}
            << QByteArray("abcd") << 1 << 0;
        // 0xFF 0x00 Z marks Z as damaged, so Z is counted and left out, which gives xy.
        QTest::newRow("damaged character dropped")
            << QList<QByteArray>{QByteArray("x\xff\x00Zy", 5)} << QByteArray("xy") << 0 << 1;
        // NUL bytes with no 0xFF before them are plain data.
        QTest::newRow("NUL data") << QList<QByteArray>{QByteArray("\0\0", 2)}
                                  << QByteArray("\0\0", 2) << 0 << 0;
    }
    void errorMarkingDecoded()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QByteArray, data);
        QFETCH(int, breaks);
        QFETCH(int, damaged);
        ParmrkDecoder d;
        ParmrkDecoder::Result all;
        // The results of the calls are summed, so output held back by one call and released by a
        // later one still counts.
        for (const QByteArray& r : reads) {
            const ParmrkDecoder::Result one = d.feed(r.constData(), r.size());
            all.data += one.data;
            all.breaks += one.breaks;
            all.errorChars += one.errorChars;
        }
        QCOMPARE(all.data, data);
        QCOMPARE(all.breaks, breaks);
        QCOMPARE(all.errorChars, damaged);
    }

    void closeOrDestroyInsideTheHandler_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("close") << false;
        QTest::newRow("destroy") << true;
    }
    void closeOrDestroyInsideTheHandler()
    {
        QFETCH(bool, destroy);
        Line line(4);
        auto c = std::make_unique<TCommX>();
        c->setPortNo(4);
        bool handled = false;
        // Ends the component from inside its own receive event, either by destroying it through
        // the unique_ptr or by closing it. The test requires that neither crashes and that COM4 is
        // not left held.
        c->OnReceive = [&](TCommX* sender, int) {
            handled = true;
            if (destroy)
                c.reset();
            else
                sender->Close();
        };
        c->Open();
        line.write("x");
        QTRY_VERIFY(handled);
        QCOMPARE(c == nullptr, destroy);
        if (c)
            QVERIFY(!c->isOpen());
        // The device is free again.
        TCommX other;
        other.setPortNo(4);
        QCOMPARE(openError(other), QString());
    }

    void unpluggedDeviceNeitherHangsNorCrashes()
    {
        Line line(4);
        TCommX c;
        c.setPortNo(4);
        c.Open();
        // Closing the pair plays an unplugged device, and the component has to notice the hang-up
        // on its own.
        line.pty.close();
        QTRY_VERIFY(c.hungUp());
        // After the hang-up, a send still reports success and a read returns 0 rather than
        // blocking.
        QVERIFY(c.SendString("AT+CNUM\r"));
        char b;
        QCOMPARE(c.ReceiveData(&b, 1), 0);
        QElapsedTimer t;
        t.start();
        c.Close();
        QVERIFY(t.elapsed() < 3000);
        // With the pair closed, opening COM4 again fails with the plain open message.
        QCOMPARE(openError(c), QStringLiteral("ポートをオープンできませんでした"));
    }

private:
    std::unique_ptr<TestEnv> m_env;
};

QTEST_GUILESS_MAIN(TstCommX)
#include "tst_commx.moc"
