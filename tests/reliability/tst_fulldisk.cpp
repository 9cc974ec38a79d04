// The file system of the data folder fills up while phones ring: the operation log, the device
// log and the journal cannot be written, the database (elsewhere) can. Every call still reaches
// the database; the program hears once that its log cannot be written, and once that it can
// again. The small file system is a tmpfs mounted over the data folder in a mount namespace of
// this test's own (so it needs the right to make one: root).
#include "CallRig.h"
#include "app/OpLog.h"
#include "calls/CallCenter.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"

#include <QFile>
#include <QScopeGuard>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class TstFullDisk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TUpTable>(); }

    void callsWhileTheDataFolderIsFull()
    {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP(qPrintable(QStringLiteral("no mount namespace of its own for a small file "
                                            "system (%1); run as root")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        CallRig rig;
        const QByteArray data = QFile::encodeName(rig.env().appData());
        QVERIFY2(::mount("tmpfs", data.constData(), "tmpfs", 0, "size=2m,mode=0700") == 0,
                 std::strerror(errno));
        const auto unmount = qScopeGuard([&] { ::umount2(data.constData(), MNT_DETACH); });

        CallRig::Options o;
        o.ownNumbers = QStringList{QStringLiteral("09066660001")};
        o.mobileIni = QStringLiteral("CHECK_INTERVAL=60\n");
        const QString why = rig.start(o);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QStringList told;
        OpLog::setTroubleHandler([&told](const QString& reason) { told << reason; });
        const auto unhook = qScopeGuard([] { OpLog::setTroubleHandler({}); });
        QStringList handled;
        connect(&rig.center(), &CallCenter::callHandled, this,
                [&handled](const QString& telNo, int logNo) {
                    if (logNo > 0)
                        handled << telNo;
                });

        // Fill the data folder's file system to the last byte.
        QFile filler(rig.env().appData() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();

        QStringList numbers;
        for (int i = 1; i <= 7; ++i) {
            numbers << QStringLiteral("0377770%1").arg(i, 3, 10, QLatin1Char('0'));
            rig.phone(0).ring(numbers.last(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(handled.size(), i, 15000);
        }
        QCOMPARE(handled, numbers);
        QCOMPARE(told.size(), 1);
        QVERIFY(!told.at(0).isEmpty());
        QVERIFY(!OpLog::writable());

        // Room again: the log says so and goes on.
        QVERIFY(QFile::remove(filler.fileName()));
        numbers << QStringLiteral("0377770100");
        rig.phone(0).ring(numbers.last(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 8, 15000);
        QTRY_COMPARE(told.size(), 2);
        QVERIFY(told.at(1).isEmpty());

        const FbResult log =
            rig.db().query(QStringLiteral("select TEL_NO from LOG order by LOG_NO"));
        QStringList rows;
        for (int r = 0; r < log.rowCount(); ++r)
            rows << log.text(r, QStringLiteral("TEL_NO"));
        QCOMPARE(rows, numbers);
        QVERIFY(CallRig::opLogText().contains(numbers.last()));
    }
};

QTEST_GUILESS_MAIN(TstFullDisk)
#include "tst_fulldisk.moc"
