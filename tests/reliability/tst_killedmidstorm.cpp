// The program is killed (SIGKILL) at several points of a storm of rings, and during the replay
// of what the kill left. Every call the phone's device log shows as reported ends up in the call
// history exactly once, in the order the phone sent them, with the time it was reported; no
// call is doubled and none is invented.
#include "FreshDatabase.h"
#include "PhoneSimulator.h"
#include "TestEnv.h"
#include "app/Prompter.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "devices/MobileSupervisor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <csignal>

namespace {

QString taker()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/call-taker");
}

// The numbers the device log shows as reported.
QStringList reportedIn(const QString& deviceLog)
{
    QFile f(deviceLog);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    static const QRegularExpression re(QStringLiteral("called ReceiveTellNo event\\.(\\S+)"));
    auto it = re.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

bool waitForLine(QProcess& p, const QByteArray& line, int ms)
{
    QElapsedTimer t;
    t.start();
    QByteArray seen;
    while (t.elapsed() < ms) {
        if (p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(50);
        seen += p.readAllStandardOutput();
        if (seen.contains(line))
            return true;
    }
    return false;
}

} // namespace

class TstKilledMidStorm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedAtSeveralPoints()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\nCHECK_INTERVAL=60\n"));
        env.loadAll();
        const QString dbFile = env.root() + QStringLiteral("/db/RIBBODB.FDB");
        QString why = FreshDatabase::make(dbFile);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        PhoneSimulator phone({1, QStringLiteral("09055550001"), true});
        QVERIFY2(phone.start(&why), qPrintable(why));
        const QString deviceLog = MobileSupervisor::phoneLogPath(QStringLiteral("1"));

        QStringList sent;     // every call the phone sent, in order
        QStringList reported; // every call a device log showed as reported
        QList<QDateTime> sentAt;
        int serial = 0;
        // Each round: start, ring a burst, kill once the log shows `killAfter` reports (or,
        // with none, during the start and the replay of what the last kill left).
        const QList<int> kills{25, 80, 0, 140};
        for (const int killAfter : kills) {
            QProcess p;
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.start(taker(), {dbFile});
            if (killAfter == 0) {
                QTest::qWait(400);
            } else {
                QVERIFY2(waitForLine(p, "ready", 30000),
                         qPrintable(QString::fromUtf8(p.readAllStandardError())));
                QElapsedTimer t;
                t.start();
                int inRound = 0;
                while (reportedIn(deviceLog).size() < killAfter && t.elapsed() < 60000) {
                    // A burst: rings come faster than calls are written.
                    for (int k = 0; k < 4 && inRound < 200; ++k, ++inRound) {
                        const QString number =
                            QStringLiteral("03%1").arg(++serial, 8, 10, QLatin1Char('0'));
                        sent << number;
                        sentAt << QDateTime::currentDateTime();
                        phone.send("\r\nRING\r\n\r\n+CLIP: \"" + number.toLatin1() + "\",129\r\n");
                    }
                    QTest::qWait(2);
                }
            }
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            reported += reportedIn(deviceLog);
        }
        // The last start writes what is left and ends.
        QProcess last;
        last.start(taker(), {dbFile, QStringLiteral("--replay")});
        QVERIFY2(waitForLine(last, "replayed", 60000),
                 qPrintable(QString::fromUtf8(last.readAllStandardError())));
        QVERIFY(last.waitForFinished(30000));

        ScriptedPrompter prompter;
        PrompterScope scope(&prompter);
        TdmCmn db(dbFile);
        const FbResult log =
            db.query(QStringLiteral("select TEL_NO, DT_FROM from LOG order by LOG_NO"));
        QStringList rows;
        int lastIndex = -1;
        for (int r = 0; r < log.rowCount(); ++r) {
            const QString number = log.text(r, QStringLiteral("TEL_NO"));
            const int index = static_cast<int>(sent.indexOf(number));
            QVERIFY2(index >= 0, qPrintable(QStringLiteral("invented: ") + number));
            QVERIFY2(index > lastIndex,
                     qPrintable(QStringLiteral("doubled or out of order: ") + number));
            lastIndex = index;
            // The time it rang (to the second the row keeps), not the time it was written.
            const qint64 late = sentAt[index].secsTo(log.dateTime(r, QStringLiteral("DT_FROM")));
            QVERIFY2(late >= -1 && late <= 2,
                     qPrintable(
                         QStringLiteral("%1 written with a time %2 s off").arg(number).arg(late)));
            rows << number;
        }
        for (const QString& n : reported)
            QVERIFY2(rows.contains(n), qPrintable(QStringLiteral("reported, then lost: ") + n));
        qInfo("figure: killed storm sent=%d reported=%d rows=%d kills=%d",
              static_cast<int>(sent.size()), static_cast<int>(reported.size()),
              static_cast<int>(rows.size()), static_cast<int>(kills.size()));
        QVERIFY(reported.size() >= 25 + 80 + 140);
    }
};

QTEST_GUILESS_MAIN(TstKilledMidStorm)
#include "tst_killedmidstorm.moc"
