// The database server goes away while phones ring, and comes back. Every call is kept while
// the database is away and written once it is back, in order and with the time it rang: the
// call history ends up with each call exactly once, as if nothing had happened.
#include "CallRig.h"
#include "FbServer.h"
#include "FreshDatabase.h"
#include "calls/CallCenter.h"
#include "calls/CallJournal.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "devices/MobileSupervisor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

constexpr int kPhones = 2;

QByteArray ringOf(const QString& number)
{
    return "\r\nRING\r\n\r\n+CLIP: \"" + number.toLatin1() + "\",129\r\n";
}

struct Call
{
    QString telNo;
    int port = 0;
    QDateTime at; // when its procedure began
};

} // namespace

class TstDatabaseGone : public QObject
{
    Q_OBJECT

    std::unique_ptr<FbServer> m_server;
    QString m_serverWhy;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<TUpTable>();
        FreshDatabase::useProcessLockDir();
        m_server = std::make_unique<FbServer>();
        m_serverWhy = m_server->start();
    }
    void cleanupTestCase() { m_server.reset(); }

    void serverStoppedWhilePhonesRing()
    {
        if (!m_serverWhy.isEmpty())
            QSKIP(qPrintable(m_serverWhy));
        CallRig rig;
        CallRig::Options o;
        o.ownNumbers = QStringList{QStringLiteral("09033330001"), QStringLiteral("09033330002")};
        o.mobileIni = QStringLiteral("CHECK_INTERVAL=2\n");
        o.connectionOf = [this](const QString& file) { return m_server->remotePath(file); };
        const QString why = rig.start(o);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        CallCenter& center = rig.center();
        center.supervisor().startSupervision();

        QList<Call> calls; // in the order the procedures ran
        QStringList shown;
        connect(&center, &CallCenter::callerShown, this,
                [&shown](const QString& telNo, const QString& caller) {
                    shown << telNo + QLatin1Char(' ') + caller;
                });
        connect(&center, &CallCenter::callHandled, this, [&](const QString& telNo, int) {
            const int port = telNo.mid(2, 1).toInt(); // the numbers below carry their phone
            calls.append({telNo, port, center.callTime});
        });
        // Each phone rings a number, repeating it while it rings (one call).
        int serial = 0;
        const auto ringRound = [&](int perPhone) {
            const int expected = static_cast<int>(calls.size()) + perPhone * kPhones;
            for (int k = 0; k < perPhone; ++k) {
                ++serial;
                for (int p = 0; p < kPhones; ++p) {
                    const QString number =
                        QStringLiteral("03%1%2").arg(p + 1).arg(serial, 7, 10, QLatin1Char('0'));
                    rig.phone(p).send(ringOf(number) + ringOf(number));
                }
                QTest::qWait(300);
            }
            QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(calls.size()), expected, 60000);
        };

        ringRound(2);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFile::exists(CallJournal::defaultPath()));

        // The server goes away while the phones go on ringing.
        m_server->stop();
        QElapsedTimer outage;
        outage.start();
        const int before = static_cast<int>(calls.size());
        ringRound(5);
        if (QTest::currentTestFailed())
            return;
        const int keptCalls = static_cast<int>(calls.size()) - before;
        // Shown all the same, and kept on disk.
        QCOMPARE(shown.size(), static_cast<int>(calls.size()));
        QVERIFY(shown.last().endsWith(QStringLiteral(" 発信者不明")));
        QCOMPARE(center.journal().pending().size(), keptCalls);
        QVERIFY(QFile::exists(CallJournal::defaultPath()));
        // Calls a second apart at least, so each keeps a time of its own.
        QTest::qWait(1100);

        // The server is back: the kept calls go to the database without another call.
        QCOMPARE(m_server->start(), QString());
        QElapsedTimer recovery;
        recovery.start();
        QTRY_VERIFY_WITH_TIMEOUT(center.journal().pending().isEmpty(), 30000);
        const qint64 recoveredMs = recovery.elapsed();
        QVERIFY(!QFile::exists(CallJournal::defaultPath()));
        const qint64 outageMs = outage.elapsed() - recoveredMs;
        ringRound(2);
        if (QTest::currentTestFailed())
            return;

        // Each call once, each phone's calls in their order, each with the time it rang.
        TdmCmn& db = rig.db();
        int rows = 0;
        for (int p = 1; p <= kPhones; ++p) {
            QList<Call> expected;
            for (const Call& c : calls) {
                if (c.port == p)
                    expected << c;
            }
            const FbResult log = db.query(
                QStringLiteral("select TEL_NO, DT_FROM, PORT_NO from LOG where TEL_NO starting "
                               "with '03%1' order by LOG_NO")
                    .arg(p));
            QCOMPARE(log.rowCount(), expected.size());
            for (int r = 0; r < log.rowCount(); ++r) {
                QCOMPARE(log.text(r, QStringLiteral("TEL_NO")), expected[r].telNo);
                QCOMPARE(log.dateTime(r, QStringLiteral("DT_FROM")).toString(Qt::ISODate),
                         expected[r].at.toString(Qt::ISODate));
                QCOMPARE(log.toInt(r, QStringLiteral("PORT_NO")), 1 + p - 1);
            }
            rows += log.rowCount();
        }
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"),
                 static_cast<int>(calls.size()));
        QCOMPARE(db.query(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"),
                 static_cast<int>(calls.size()));
        qInfo("figure: databasegone calls=%d keptWhileAway=%d rows=%d outageMs=%lld "
              "writtenAfterRestartMs=%lld",
              static_cast<int>(calls.size()), keptCalls, rows, outageMs, recoveredMs);
    }
};

QTEST_GUILESS_MAIN(TstDatabaseGone)
#include "tst_databasegone.moc"
