#include "PhoneSimulator.h"
#include "app/ThreadLogger.h"
#include "devices/ECommError.h"
#include "devices/TCommX.h"
#include "devices/TTellAccess.h"
#include "fixtures/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

constexpr int kCom = 5;

// A phone link on COM5 with every event recorded, and a simulated phone behind it.
struct Rig
{
    TestEnv env;
    PhoneSimulator sim;
    QString logPath;
    std::unique_ptr<TTellAccess> tell;
    QStringList calls;
    QStringList ownNumbers;
    QList<int> errors;
    QStringList timeouts;

    explicit Rig(const QString& own = QStringLiteral("09012345678"), bool echo = true)
        : sim({kCom, own, echo}), logPath(env.root() + QStringLiteral("/mobile5.txt"))
    {
        QString error;
        if (!sim.start(&error))
            qFatal("phone simulator: %s", qPrintable(error));
        tell = std::make_unique<TTellAccess>(1000, 2, std::make_unique<TThreadLogger>(logPath));
        tell->OnReceiveTellNo = [this](TTellAccess*, const QString& n) { calls << n; };
        tell->OnReceiveOwnTellNo = [this](TTellAccess*, const QString& n) { ownNumbers << n; };
        tell->OnErr = [this](TTellAccess*, int code) { errors << code; };
        tell->OnReceiveTimeOut = [this](TTellAccess*, const QString& m) { timeouts << m; };
    }
    void connect() { tell->Connect(kCom); }
    // Connected, with caller-line presentation on.
    void waitForCalls()
    {
        connect();
        tell->SendGetTellNo();
        QTRY_COMPARE(tell->incomingStage(), 2);
    }
    QString log()
    {
        tell.reset(); // the writer drains its queue when it goes
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

QString connectError(TTellAccess& t)
{
    try {
        t.Connect(kCom);
    } catch (const ECommError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TstTellAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ownNumberAndDeviceLog()
    {
        Rig rig;
        rig.connect();
        QVERIFY(rig.tell->comm().isOpen());
        QCOMPARE(rig.tell->comm().BitRate(), 19200);
        QCOMPARE(rig.tell->comm().FlowCtrl(), TCommFlowCtrls::cfcRtsCts);
        QCOMPARE(rig.tell->comm().TimeOutReceive(), 100);
        rig.tell->SendGetOwnTellNo();
        QTRY_COMPARE(rig.ownNumbers, QStringList{"09012345678"});
        QCOMPARE(rig.tell->ownStage(), 2);
        QTRY_VERIFY(rig.sim.commandsReceived().contains(QStringLiteral("AT+CNUM")));
        // The final OK is ignored; no error, no time-out.
        QTest::qWait(1200);
        QCOMPARE(rig.ownNumbers.size(), 1);
        QVERIFY(rig.errors.isEmpty());
        QVERIFY(rig.timeouts.isEmpty());

        const QString tag = rig.tell->instanceTag();
        QCOMPARE(tag.size(), 10);
        QVERIFY(tag.toLongLong() < 2147483647);
        const QString prefix = QLatin1Char('<') + tag + QStringLiteral("> COM5: ");
        const QString log = rig.log();
        // "connecting..." comes before the port number is taken over.
        QVERIFY(log.contains(QLatin1Char('<') + tag + QStringLiteral("> COM-1: connecting...")));
        for (const char* line : {"connected.", "send message:AT+CNUM", "recieve message:AT+CNUM\r",
                                 "called ReceiveOwnTellNo event.(09012345678)"})
            QVERIFY2(log.contains(prefix + QString::fromUtf8(line)), line);
    }

    void ownNumberAnswers_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QStringList>("delivered");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<int>("stage");
        // A number in international form has no quote followed by a zero: the whole line is
        // delivered, the stage stays 1 and the final OK is delivered as well.
        QTest::newRow("international")
            << "+819012345678" << true
            << QStringList{"\r\n+CNUM: \"\",\"+819012345678\",145\r\n", "\r\nOK\r\n"}
            << QList<int>{} << 1;
        // Without the command echo the exchange fails at once.
        QTest::newRow("echo off") << "09012345678" << false << QStringList{} << QList<int>{1} << -1;
    }
    void ownNumberAnswers()
    {
        QFETCH(QString, own);
        QFETCH(bool, echo);
        QFETCH(QStringList, delivered);
        QFETCH(QList<int>, errors);
        QFETCH(int, stage);
        Rig rig(own, echo);
        rig.connect();
        rig.tell->SendGetOwnTellNo();
        QTRY_COMPARE(rig.tell->ownStage(), stage);
        QTRY_COMPARE(rig.ownNumbers, delivered);
        QCOMPARE(rig.errors, errors);
    }

    void errorAnswerFailsTheRequest()
    {
        Rig rig;
        rig.connect();
        rig.sim.setMute(true);
        rig.tell->SendGetOwnTellNo();
        rig.sim.send("AT+CNUM\r\r\nERROR\r\n");
        QTRY_COMPARE(rig.errors, QList<int>{1});
        QCOMPARE(rig.tell->ownStage(), -1);
        QVERIFY(rig.ownNumbers.isEmpty());
    }

    void callerLinePresentationAndRing()
    {
        Rig rig;
        rig.waitForCalls();
        QVERIFY(rig.sim.commandsReceived().contains(QStringLiteral("AT+CLIP=1")));
        rig.sim.ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(rig.calls, QStringList{"0312345678"});
        // A withheld caller (empty quoted number) is a call too.
        rig.sim.ring(QStringLiteral("-"), 1);
        QTRY_COMPARE(rig.calls, QStringList({"0312345678", "非通知"}));
        const QString log = rig.log();
        QVERIFY(log.contains(QStringLiteral("着信待ち")));
        QVERIFY(log.contains(QStringLiteral("called ReceiveTellNo event.0312345678")));
    }

    void ringSplitAcrossReadsIsOneLine()
    {
        Rig rig;
        rig.connect();
        rig.sim.setMute(true);
        rig.tell->SendGetOwnTellNo(); // waiting for the echo
        rig.sim.send("\r\nRI");
        QTRY_COMPARE(rig.tell->lineBuffer(), QStringLiteral("\r\nRI"));
        rig.sim.send("NG\r\n");
        QTRY_VERIFY(rig.tell->lineBuffer().isEmpty());
        // One RING line switched to incoming calls; a lone CR would have failed the request.
        QCOMPARE(rig.tell->requestMode(), TTellAccess::RequestMode::Incoming);
        QCOMPARE(rig.tell->incomingStage(), 2);
        QVERIFY(rig.errors.isEmpty());
    }

    void leadingCrJoinsTheNextLine()
    {
        Rig rig;
        rig.waitForCalls();
        rig.sim.send("\r\n");
        QTRY_COMPARE(rig.tell->lineBuffer(), QStringLiteral("\r\n"));
        rig.sim.send("+CLIP: \"0312345678\",129\r\n");
        QTRY_COMPARE(rig.calls, QStringList{"0312345678"});
        QTest::qWait(200);
        QCOMPARE(rig.calls.size(), 1);
    }

    void repeatedClipReportedOnce()
    {
        Rig rig;
        rig.waitForCalls();
        // Three rings 3 s apart: one call.
        rig.sim.ring(QStringLiteral("0312345678"), 3, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.ringsPending(), 0, 10000);
        QElapsedTimer sinceLast;
        sinceLast.start();
        QTest::qWait(200);
        QCOMPARE(rig.calls, QStringList{"0312345678"});
        // The same number 5 s after the last ring is a new call.
        while (sinceLast.elapsed() < 5000)
            QTest::qWait(50);
        rig.sim.ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(rig.calls, QStringList({"0312345678", "0312345678"}));
    }

    void twoNumbersBothReported()
    {
        Rig rig;
        rig.waitForCalls();
        rig.sim.ring(QStringLiteral("0312345678"), 1);
        rig.sim.ring(QStringLiteral("0611112222"), 1);
        QTRY_COMPARE(rig.calls, QStringList({"0312345678", "0611112222"}));
    }

    void ringInTheMiddleOfAnOwnNumberExchange()
    {
        Rig rig;
        rig.connect();
        rig.sim.setMute(true);
        rig.tell->SendGetOwnTellNo();
        rig.sim.send("AT+CNUM\r");
        QTRY_COMPARE(rig.tell->ownStage(), 1);
        rig.sim.ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(rig.calls, QStringList{"0312345678"});
        // The rest of the abandoned answer is neither an own number nor a call.
        rig.sim.send("\r\n+CNUM: \"\",\"09012345678\",129\r\n\r\nOK\r\n");
        QTRY_VERIFY(rig.tell->lineBuffer().isEmpty());
        QTest::qWait(200);
        QCOMPARE(rig.calls, QStringList{"0312345678"});
        QVERIFY(rig.ownNumbers.isEmpty());
    }

    void unsolicitedLinesWhileWaitingForCalls_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("calls");
        // Line noise with no ring before it rings nothing; the same line right after a ring is
        // its number line come garbled.
        QTest::newRow("unknown line") << QByteArray("\r\nHELLO\r\n") << QStringList{};
        QTest::newRow("unknown line after a ring")
            << QByteArray("\r\nRING\r\n\r\nHELLO\r\n") << QStringList{};
        QTest::newRow("unknown line after a ring's number")
            << QByteArray("\r\nRING\r\n+CLIP: \"0312345678\",129\r\nHELLO\r\n")
            << QStringList{"0312345678"};
        QTest::newRow("CLIP without number") << QByteArray("\r\n+CLIP: 129\r\n") << QStringList{};
        QTest::newRow("final result") << QByteArray("\r\nOK\r\n") << QStringList{};
        QTest::newRow("echo") << QByteArray("AT+CLIP=1\r") << QStringList{};
        QTest::newRow("LF left over") << QByteArray("\n\r\n") << QStringList{};
    }
    void unsolicitedLinesWhileWaitingForCalls()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.waitForCalls();
        rig.sim.send(text);
        // Line ends with no text after them wait for the next line.
        QTRY_VERIFY(rig.tell->lineBuffer().trimmed().isEmpty());
        QTest::qWait(100);
        QCOMPARE(rig.calls, calls);
    }

    // What the phone sends between a ring and its number line: answers to the program's own
    // commands and reports the phone makes on its own are never calls; only a number line that
    // came garbled is the read-error call.
    void linesWhileRinging_data()
    {
        QTest::addColumn<QByteArray>("between");
        QTest::addColumn<bool>("numberLine");
        QTest::addColumn<QStringList>("calls");
        const QString number = QStringLiteral("0312345678");
        const QString readError = QStringLiteral("着信番号読み込みエラー");
        const struct
        {
            const char* name;
            const char* line;
        } notCalls[] = {
            {"text message report", "+CMTI: \"SM\",3"},
            {"network registration", "+CREG: 1"},
            {"indicator", "+CIEV: 2,5"},
            {"USSD", "+CUSD: 0,\"残高\",15"},
            {"signal strength", "^RSSI:12"},
            {"boot", "^BOOT:12345678,0,0,0,1"},
            {"mode", "^MODE:5,4"},
            {"start-up", "^SYSSTART"},
            {"call ended", "NO CARRIER"},
            {"busy", "BUSY"},
            {"no answer", "NO ANSWER"},
            {"no dial tone", "NO DIALTONE"},
            {"OK", "OK"},
            {"ERROR", "ERROR"},
            {"CME error", "+CME ERROR: 30"},
            {"extended ring", "+CRING: VOICE"},
        };
        for (const auto& c : notCalls) {
            const QByteArray line = QByteArray(c.line) + "\r\n";
            QTest::newRow(c.name) << line << true << QStringList{number};
            QTest::newRow((QByteArray(c.name) + " instead of the number").constData())
                << line << false << QStringList{};
        }
        QTest::newRow("two reports")
            << QByteArray("+CREG: 1\r\n\r\n^RSSI:9\r\n") << true << QStringList{number};
        // A caller-ID line whose number came garbled is the call the phone could not read;
        // a line torn beyond recognition, or noise, is no call.
        QTest::newRow("garbled number") << QByteArray("+CLIP: \"03123\x8a"
                                                      "5678\",129\r\n")
                                        << false << QStringList{readError};
        QTest::newRow("number without quotes")
            << QByteArray("+CLIP: 0312345678,129\r\n") << false << QStringList{readError};
        QTest::newRow("garbled caller-ID line") << QByteArray("+CL\xffP: \"03123\x8a"
                                                              "5678\",129\r\n")
                                                << false << QStringList{};
        QTest::newRow("garbled bytes")
            << QByteArray("\x83\x01\xfe~~\r\n") << false << QStringList{};
    }
    void linesWhileRinging()
    {
        QFETCH(QByteArray, between);
        QFETCH(bool, numberLine);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.waitForCalls();
        QByteArray bytes = "\r\nRING\r\n\r\n" + between;
        if (numberLine)
            bytes += "\r\n+CLIP: \"0312345678\",129\r\n";
        rig.sim.send(bytes);
        QTRY_VERIFY(rig.tell->lineBuffer().isEmpty());
        QTest::qWait(150);
        QCOMPARE(rig.calls, calls);
        QVERIFY(rig.errors.isEmpty());
    }

    // A report or the end of a dial arriving in the middle of an own-number exchange leaves
    // it intact.
    void linesDuringAnOwnNumberExchange_data()
    {
        QTest::addColumn<QByteArray>("between");
        QTest::newRow("report before the echo") << QByteArray("\r\n+CREG: 1\r\n");
        QTest::newRow("call ended before the echo") << QByteArray("\r\nNO CARRIER\r\n");
        QTest::newRow("report after the echo") << QByteArray("AT+CNUM\r\r\n^RSSI:12\r\n");
        QTest::newRow("call ended after the echo") << QByteArray("AT+CNUM\r\r\nNO CARRIER\r\n");
    }
    void linesDuringAnOwnNumberExchange()
    {
        QFETCH(QByteArray, between);
        Rig rig;
        rig.connect();
        rig.sim.setMute(true);
        rig.tell->SendGetOwnTellNo();
        if (!between.startsWith("AT+CNUM"))
            between += "AT+CNUM\r";
        rig.sim.send(between + "\r\n+CNUM: \"\",\"09012345678\",129\r\n\r\nOK\r\n");
        QTRY_COMPARE(rig.ownNumbers, QStringList{"09012345678"});
        QCOMPARE(rig.tell->ownStage(), 2);
        QVERIFY(rig.errors.isEmpty());
        QVERIFY(rig.calls.isEmpty());
    }

    void endlessLineIsCapped()
    {
        Rig rig;
        rig.waitForCalls();
        rig.sim.send(QByteArray(10000, 'x'));
        QTRY_COMPARE(rig.tell->lineBuffer().size(), TTellAccess::kLineBufferLimit);
        // The kept part ends as an unreadable line at the next line end (no ring before it, so
        // no call); the ring after it still gets through.
        rig.sim.ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE(rig.calls, QStringList{"0312345678"});
        QVERIFY(rig.log().contains(QStringLiteral("line buffer overflow")));
    }

    void noAnswerTimesOut_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("silent phone") << true;
        QTest::newRow("port closed") << false;
    }
    void noAnswerTimesOut()
    {
        QFETCH(bool, portOpen);
        Rig rig;
        if (portOpen)
            rig.connect();
        rig.sim.setMute(true);
        rig.tell->Active = true;
        QElapsedTimer t;
        t.start();
        rig.tell->SendGetOwnTellNo();
        QTRY_COMPARE_WITH_TIMEOUT(rig.timeouts, QStringList{"受信タイムアウト"}, 5000);
        QVERIFY2(t.elapsed() >= 950, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!rig.tell->Active);
        QVERIFY(!rig.tell->responseTimerActive());
        QVERIFY(rig.log().contains(QStringLiteral("called ReceiveTimeOut event.")));
    }

    // Lines as phones end them: CR, LF or CR LF, mixed on one line; text that merely holds
    // RING (a caller's name) is no ring.
    void lineEndsAndRings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("calls");
        const QStringList one{QStringLiteral("0311110004")};
        QTest::newRow("CR LF") << QByteArray("\r\nRING\r\n\r\n+CLIP: \"0311110004\",129\r\n")
                               << one;
        QTest::newRow("LF") << QByteArray("\nRING\n\n+CLIP: \"0311110004\",129\n") << one;
        QTest::newRow("CR") << QByteArray("\rRING\r\r+CLIP: \"0311110004\",129\r") << one;
        QTest::newRow("LF CR") << QByteArray("RING\n\r+CLIP: \"0311110004\",129\n\r") << one;
        QTest::newRow("mixed") << QByteArray("RING\r\n+CLIP: \"0311110004\",129\nRING\r"
                                             "+CLIP: \"0322220005\",129\r\n")
                               << QStringList{"0311110004", "0322220005"};
        QTest::newRow("RING in the caller's name")
            << QByteArray("\r\nRING\r\n\r\n+CLIP: \"0311110004\",129,,,\"SPRING CO\",0\r\n") << one;
        QTest::newRow("RING in a name, no ring before")
            << QByteArray("+CLIP: \"0311110004\",129,,,\"RINGO\",0\n") << one;
        QTest::newRow("extended ring")
            << QByteArray("+CRING: VOICE\r\n+CLIP: \"0311110004\",129\r\n") << one;
    }
    void lineEndsAndRings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.waitForCalls();
        rig.sim.send(bytes);
        QTRY_VERIFY(rig.tell->lineBuffer().trimmed().isEmpty());
        QTest::qWait(150);
        QCOMPARE(rig.calls, calls);
        QVERIFY(rig.errors.isEmpty());
    }

    // A caller without a number is a call, named by the reason the network gives (the sixth
    // field); its repeats while it rings are one call.
    void callersWithoutNumber_data()
    {
        QTest::addColumn<QByteArray>("clip");
        QTest::addColumn<QString>("call");
        QTest::newRow("no reason") << QByteArray("\"\",128") << QStringLiteral("非通知");
        QTest::newRow("withheld") << QByteArray("\"\",128,,,,1") << QStringLiteral("非通知");
        QTest::newRow("not available") << QByteArray("\"\",128,,,,2") << QStringLiteral("通知不可");
        QTest::newRow("payphone") << QByteArray("\"\",128,,,,3") << QStringLiteral("公衆電話");
        QTest::newRow("not available (4)")
            << QByteArray("\"\",128,\"\",,\"\",4") << QStringLiteral("通知不可");
    }
    void callersWithoutNumber()
    {
        QFETCH(QByteArray, clip);
        QFETCH(QString, call);
        Rig rig;
        rig.waitForCalls();
        const QByteArray ring = "\r\nRING\r\n\r\n+CLIP: " + clip + "\r\n";
        rig.sim.send(ring + ring + ring);
        QTRY_VERIFY(rig.tell->lineBuffer().isEmpty());
        QTest::qWait(150);
        QCOMPARE(rig.calls, QStringList{call});
    }

    // Noise never invents a call: a flood of rings without caller ID gives none, an unreadable
    // caller-ID line gives one read-error call per ringing period, and real calls amid the
    // flood each give one.
    void ringFloodInventsNoCall()
    {
        Rig rig;
        rig.waitForCalls();
        QByteArray flood;
        for (int i = 0; i < 400; ++i)
            flood += i % 3 ? QByteArray("\r\nRING\r\n") : QByteArray("RI");
        flood += "\r\n";
        rig.sim.send(flood);
        QTRY_VERIFY(rig.tell->lineBuffer().trimmed().isEmpty());
        QTest::qWait(100);
        QCOMPARE(rig.calls, QStringList{});
        rig.sim.send("+CLIP: \"03#?\x01\",129\r\n" + flood + "+CLIP: \"03#?\x01\",129\r\n");
        rig.sim.send(flood + "+CLIP: \"0311110004\",129\r\n" + flood +
                     "+CLIP: \"0322220005\",129\r\n" + flood + "+CLIP: \"#\x02\",129\r\n" + flood);
        QTRY_VERIFY(rig.tell->lineBuffer().trimmed().isEmpty());
        QTest::qWait(200);
        QCOMPARE(rig.calls, QStringList({"着信番号読み込みエラー", "0311110004", "0322220005"}));
    }

    // Only what a phone dials reaches it: a line end would start a command of its own.
    void dialStringsOnly_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("CR and a command") << QStringLiteral("0311\rAT+CCFC=0,3,\"0900\"");
        QTest::newRow("LF") << QStringLiteral("0311\n");
        QTest::newRow("semicolon") << QStringLiteral("0311;ATH");
        QTest::newRow("hyphen") << QStringLiteral("03-1234");
        QTest::newRow("empty") << QString();
    }
    void dialStringsOnly()
    {
        QFETCH(QString, number);
        Rig rig;
        rig.connect();
        QVERIFY_THROWS_EXCEPTION(RibbotaError, rig.tell->SendCall(number));
        QTest::qWait(200);
        QVERIFY2(rig.sim.commandsReceived().isEmpty(),
                 qPrintable(rig.sim.commandsReceived().join(QLatin1Char('|'))));
    }

    void dialling()
    {
        Rig rig;
        rig.connect();
        rig.tell->SendCall(QStringLiteral("0312345678"));
        QTRY_VERIFY(rig.sim.commandsReceived().contains(QStringLiteral("ATD0312345678;")));
        QTRY_VERIFY(!rig.tell->responseTimerActive());
        QVERIFY(rig.log().contains(QStringLiteral("発信成功")));
    }

    void connectTwiceFailsAndCloses()
    {
        Rig rig;
        rig.connect();
        rig.tell->Active = true;
        QCOMPARE(connectError(*rig.tell), QStringLiteral("ポートは、すでにオープンされています"));
        QVERIFY(!rig.tell->comm().isOpen());
        QVERIFY(!rig.tell->Active);
        QVERIFY(rig.log().contains(
            QStringLiteral("connect error. Message=ポートは、すでにオープンされています")));
    }

    void unplugAndReplug()
    {
        Rig rig;
        rig.waitForCalls();
        rig.sim.unplug();
        QTRY_VERIFY(rig.tell->comm().hungUp());
        rig.tell->SendGetOwnTellNo();
        QTRY_COMPARE_WITH_TIMEOUT(rig.timeouts.size(), 1, 5000);
        // The device is gone: reconnecting fails and leaves the port closed.
        QCOMPARE(connectError(*rig.tell), QStringLiteral("ポートをオープンできませんでした"));
        QVERIFY(!rig.tell->comm().isOpen());
        QVERIFY(rig.sim.replug());
        QCOMPARE(connectError(*rig.tell), QString());
        rig.tell->SendGetOwnTellNo();
        QTRY_COMPARE(rig.ownNumbers, QStringList{"09012345678"});
    }
};

QTEST_GUILESS_MAIN(TstTellAccess)
#include "tst_tellaccess.moc"
