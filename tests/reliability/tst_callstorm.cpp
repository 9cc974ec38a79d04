// Call storm: four phones ring 250 different numbers each as fast as the program takes them,
// with the phones' own noise in between: the same +CLIP line repeated while a call rings,
// stray answers, the phone's own reports and blank lines, withheld callers, lines torn across
// two reads and lines nobody can read. Afterwards the call history holds exactly the calls
// the phones reported (the repeat rule: the same number again within the repeat window is the
// same call), each once, and each phone's calls in their order.
#include "CallRig.h"
#include "calls/CallCenter.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kPhones = 4;
constexpr int kCallsPerPhone = 250;
// Reports a phone may be ahead of the program: the pseudo-terminal never fills up.
constexpr int kWindow = 6;
// At most one call per phone every kPaceMs: the storm lasts several phone checks.
constexpr int kPaceMs = 20;

const QString kReadError = QStringLiteral("着信番号読み込みエラー");

// What one phone sends, piece by piece, and what the program must make of it.
struct Script
{
    struct Piece
    {
        QByteArray bytes;
        QString report; // the call this piece completes, if any
    };
    QList<Piece> pieces;
    QStringList calls; // every call in order, as LOG.TEL_NO must show them
    int rings = 0;     // numbered calls rung
    int repeats = 0;   // +CLIP lines repeated within the window
    int noise = 0;     // lines that must be ignored
    int unreadable = 0;
    int withheld = 0;
};

QByteArray ringOf(const QString& number)
{
    const QByteArray clip =
        number.isEmpty() ? QByteArray("\"\",128") : "\"" + number.toLatin1() + "\",129";
    return "\r\nRING\r\n\r\n+CLIP: " + clip + "\r\n";
}

Script scriptFor(int phone)
{
    Script s;
    auto add = [&s](const QByteArray& bytes, const QString& report = {}) {
        s.pieces.append({bytes, report});
        if (!report.isEmpty())
            s.calls << report;
    };
    // A ring whose caller-ID line came garbled, before any other call: the read-error call.
    add(QByteArray("\r\nRING\r\n\r\n+CLIP: \"\x7f#$%&\",129\r\n"), kReadError);
    ++s.unreadable;
    for (int k = 0; k < kCallsPerPhone; ++k) {
        const QString number =
            QStringLiteral("0%1%2").arg(phone + 1).arg(k, 8, 10, QLatin1Char('0'));
        const QByteArray ring = ringOf(number);
        if (k % 7 == 3) {
            // A ring torn in the middle of "RING" and of the number.
            add(ring.left(4));
            add(ring.mid(4, 18));
            add(ring.mid(22), number);
        } else {
            add(ring, number);
        }
        ++s.rings;
        if (k % 3 == 0) {
            // The phone repeats the ring while it goes on: the same call.
            add(ring + ring);
            s.repeats += 2;
        }
        if (k % 10 == 2) {
            add("\r\nOK\r\n\r\n\r\n"); // a stray final result and blank lines
            ++s.noise;
        }
        if (k % 10 == 8) {
            add("AT+CLIP=1\r"); // an echo that strayed in
            ++s.noise;
        }
        if (k % 10 == 5) {
            // Reports the phone makes on its own, and the end of an earlier dial.
            add("\r\n+CMTI: \"SM\",3\r\n\r\n^RSSI:14\r\n\r\nNO CARRIER\r\n");
            ++s.noise;
        }
        if (k % 50 == 25) {
            // A line that is neither a ring nor an answer rings nothing, nor does a torn
            // caller-ID line, nor a garbled one while the ringing call was reported already.
            add(QByteArray("\x01\x7f noise #$%&\"\r\n"));
            ++s.noise;
            add(QByteArray("\r\nRING\r\n\r\n+CL\x01P: \x7f#$%&\"\r\n"));
            add(QByteArray("\r\nRING\r\n\r\n+CLIP: \"\x7f#$%&\",129\r\n"));
            s.noise += 2;
        }
        if (k % 3 == 0) {
            // The ring goes on after the noise: still the same call.
            add(ring);
            ++s.repeats;
        }
        // After the call: a presentation line without a number is none; a caller who sent no
        // number is a call of its own.
        if (k % 10 == 4) {
            add("\r\n+CLIP: 129\r\n");
            ++s.noise;
        }
        if (k % 10 == 6) {
            add(ringOf(QString()), QStringLiteral("非通知"));
            ++s.withheld;
        }
    }
    return s;
}

QString ownNumberOf(int phone)
{
    return QStringLiteral("0901111000%1").arg(phone + 1); // port = last four digits
}

} // namespace

class TstCallStorm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TUpTable>(); }

    void fourPhonesRingAThousandCalls()
    {
        CallRig rig;
        CallRig::Options o;
        for (int p = 0; p < kPhones; ++p)
            o.ownNumbers << ownNumberOf(p);
        // The phone check runs as in the program, every two seconds, while the calls ring.
        o.mobileIni = QStringLiteral("CHECK_INTERVAL=2\n");
        const QString why = rig.start(o);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        CallCenter& center = rig.center();
        center.supervisor().startSupervision();

        std::vector<Script> scripts;
        for (int p = 0; p < kPhones; ++p)
            scripts.push_back(scriptFor(p));

        // Reports per phone, counted where the phone link hands them over.
        std::vector<int> reported(kPhones, 0);
        connect(&center.supervisor(), &MobileSupervisor::calledPhone, this,
                [&](const QString& self, const QString&) {
                    for (int p = 0; p < kPhones; ++p) {
                        if (self == ownNumberOf(p))
                            ++reported[static_cast<size_t>(p)];
                    }
                });
        QStringList notStored;
        int handled = 0;
        connect(&center, &CallCenter::callHandled, this, [&](const QString& telNo, int logNo) {
            ++handled;
            if (logNo <= 0)
                notStored << telNo;
        });

        QElapsedTimer clock;
        clock.start();
        std::vector<int> next(kPhones, 0);   // next piece per phone
        std::vector<int> issued(kPhones, 0); // reports sent so far per phone
        int expectedCalls = 0;
        for (const Script& s : scripts)
            expectedCalls += static_cast<int>(s.calls.size());
        QElapsedTimer stall;
        stall.start();
        int lastProgress = 0;
        QString stalled;
        for (;;) {
            bool allSent = true;
            for (int p = 0; p < kPhones; ++p) {
                const Script& s = scripts[static_cast<size_t>(p)];
                int& i = next[static_cast<size_t>(p)];
                while (i < s.pieces.size() &&
                       issued[static_cast<size_t>(p)] - reported[static_cast<size_t>(p)] <
                           kWindow &&
                       issued[static_cast<size_t>(p)] < clock.elapsed() / kPaceMs) {
                    rig.phone(p).send(s.pieces[i].bytes);
                    if (!s.pieces[i].report.isEmpty())
                        ++issued[static_cast<size_t>(p)];
                    ++i;
                }
                allSent = allSent && i == s.pieces.size();
            }
            if (allSent && handled >= expectedCalls && center.queuedCalls() == 0)
                break;
            QTest::qWait(5);
            const int progress = handled + next[0] + next[1] + next[2] + next[3];
            if (progress != lastProgress) {
                lastProgress = progress;
                stall.restart();
            }
            // Nothing moved for long: a call got lost on the way (the comparison below
            // names it).
            if (stall.elapsed() >= 30000) {
                stalled = QStringLiteral("stalled: %1 of %2 calls handled, reports %3 %4 %5 %6")
                              .arg(handled)
                              .arg(expectedCalls)
                              .arg(reported[0])
                              .arg(reported[1])
                              .arg(reported[2])
                              .arg(reported[3]);
                for (int p = 0; p < kPhones; ++p)
                    qWarning().noquote() << "COM" << p + 1 << "\n"
                                         << CallRig::phoneLogTail(p + 1, 200);
                break;
            }
        }
        const qint64 elapsed = clock.elapsed();
        // Give a late duplicate the chance to show up.
        QTest::qWait(300);
        QVERIFY2(notStored.isEmpty(), qPrintable(notStored.join(u' ')));

        TdmCmn& db = rig.db();
        int rows = 0;
        int rings = 0, repeats = 0, noise = 0, unreadable = 0, withheld = 0;
        for (int p = 0; p < kPhones; ++p) {
            const Script& s = scripts[static_cast<size_t>(p)];
            rings += s.rings;
            repeats += s.repeats;
            noise += s.noise;
            unreadable += s.unreadable;
            withheld += s.withheld;
            const FbResult log = db.query(
                QStringLiteral("select TEL_NO, DT_FROM, TEL_TYPE from LOG where PORT_NO = %1 "
                               "order by LOG_NO")
                    .arg(p + 1));
            QStringList got;
            QDateTime last;
            for (int r = 0; r < log.rowCount(); ++r) {
                got << log.text(r, QStringLiteral("TEL_NO"));
                QCOMPARE(log.text(r, QStringLiteral("TEL_TYPE")), QStringLiteral("着信"));
                const QDateTime at = log.dateTime(r, QStringLiteral("DT_FROM"));
                QVERIFY2(!last.isValid() || at >= last, "call times out of order");
                last = at;
            }
            rows += static_cast<int>(got.size());
            if (got != s.calls) {
                // Name the first difference: lost, doubled or out of order.
                int i = 0;
                while (i < got.size() && i < s.calls.size() && got[i] == s.calls[i])
                    ++i;
                QFAIL(qPrintable(QStringLiteral("COM%1: %2 rows for %3 calls; first difference "
                                                "at %4: got %5, expected %6")
                                     .arg(p + 1)
                                     .arg(got.size())
                                     .arg(s.calls.size())
                                     .arg(i)
                                     .arg(got.value(i), s.calls.value(i))));
            }
        }
        QVERIFY2(stalled.isEmpty(), qPrintable(stalled));
        QCOMPARE(handled, expectedCalls);
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"), rows);
        // One phone-book entry per number, however often it rang.
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from (select TEL_NO from TELS "
                                         "group by TEL_NO having count(*) > 1)"))
                     .toInt(0, "N"),
                 0);
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"),
                 kPhones * kCallsPerPhone + 1);
        const QString opLog = CallRig::opLogText();
        qInfo("figure: storm phones=%d rings=%d repeats=%d noise=%d unreadable=%d withheld=%d "
              "rows=%d seconds=%.1f checks=%lld unanswered=%lld",
              kPhones, rings, repeats, noise, unreadable, withheld, rows, elapsed / 1000.0,
              opLog.count(QStringLiteral("MobileTimerTimer begin")),
              opLog.count(QStringLiteral("not ActiveCheck")));
    }
};

QTEST_GUILESS_MAIN(TstCallStorm)
#include "tst_callstorm.moc"
