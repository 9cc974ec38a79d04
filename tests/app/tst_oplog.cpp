#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/ThreadLogger.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setAge(const QString& path, int days)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-days),
                          QFileDevice::FileModificationTime));
}

QStringList rotatedFiles()
{
    return QDir(AppPaths::logDir())
        .entryList({QStringLiteral("log_") + gComputerName + QStringLiteral("_2*.txt")},
                   QDir::Files);
}

} // namespace

class TstOpLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineFormatAndFileName()
    {
        TestEnv env;
        env.loadAll();
        writeLogAlways(QStringLiteral("TfrmMain.FormCreate"));
        writeLog(QStringLiteral("strSql=select 'オブライエン' from RDB$DATABASE"));
        const QString path = OpLog::currentLogPath();
        QCOMPARE(QFileInfo(path).fileName(),
                 QStringLiteral("log_") + gComputerName + QStringLiteral("_Cur.txt"));
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last line end
        const QRegularExpression re(
            QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} TfrmMain\\.FormCreate\\r$"));
        QVERIFY2(re.match(QString::fromUtf8(lines[0])).hasMatch(), lines[0].constData());
        QVERIFY(lines[1].endsWith(" strSql=select 'オブライエン' from RDB$DATABASE\r"));
    }

    void rotationThreshold_data()
    {
        QTest::addColumn<int>("sizeBefore");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("5000 blocks exactly: no rotation") << 640000 << false;
        QTest::newRow("one byte short of 5001 blocks") << 640127 << false;
        QTest::newRow("5001 blocks: rotation") << 640128 << true;
    }
    void rotationThreshold()
    {
        QFETCH(int, sizeBefore);
        QFETCH(bool, rotates);
        TestEnv env;
        env.loadAll();
        const QString path = OpLog::currentLogPath();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(sizeBefore, 'x'));
        }
        writeLogAlways(QStringLiteral("next line"));
        if (rotates) {
            QVERIFY(!QFileInfo::exists(path));
            const QStringList rotated = rotatedFiles();
            QCOMPARE(rotated.size(), 1);
            QVERIFY(QRegularExpression(QStringLiteral("_\\d{8}_\\d{6}\\.txt$"))
                        .match(rotated.first())
                        .hasMatch());
            const QByteArray old = readAll(AppPaths::logDir() + QLatin1Char('/') + rotated.first());
            QVERIFY(old.endsWith(" next line\r\n")); // appended before the rename
            writeLogAlways(QStringLiteral("fresh"));
            QVERIFY(readAll(path).endsWith(" fresh\r\n"));
            QVERIFY(QFileInfo(path).size() < 100);
        } else {
            QVERIFY(rotatedFiles().isEmpty());
            QVERIFY(QFileInfo(path).size() > sizeBefore);
        }
    }

    void detailedOffSkipsDetailedLinesOnly()
    {
        TestEnv env;
        env.loadAll();
        detailedLogging = false;
        writeLog(QStringLiteral("detail"));
        writeLogAlways(QStringLiteral("always"));
        detailedLogging = true;
        const QByteArray text = readAll(OpLog::currentLogPath());
        QVERIFY(!text.contains("detail"));
        QVERIFY(text.contains("always"));
    }

    void failingWriteThrows()
    {
        TestEnv env;
        env.loadAll();
        // The current log file's place is taken by a folder: it cannot be opened.
        QVERIFY(QDir().mkpath(OpLog::currentLogPath()));
        QVERIFY_THROWS_EXCEPTION(std::exception, writeLogAlways(QStringLiteral("x")));
    }

    void threadLoggerDrainsOnDestruction()
    {
        TestEnv env;
        env.loadAll();
        const QString file = AppPaths::logDir() + QStringLiteral("/COM3.txt");
        {
            TThreadLogger logger(file);
            for (int i = 0; i < 500; ++i)
                logger.add(QStringLiteral("<RCV> COM3: line %1").arg(i));
        }
        const QList<QByteArray> lines = readAll(file).split('\n');
        QCOMPARE(lines.size(), 501);
        for (int i = 0; i < 500; ++i)
            QVERIFY2(lines[i].endsWith(QStringLiteral(" <RCV> COM3: line %1\r").arg(i).toUtf8()),
                     lines[i].constData());
    }

    void threadLoggerFromManyThreadsKeepsEveryLine()
    {
        TestEnv env;
        env.loadAll();
        const QString file = AppPaths::logDir() + QStringLiteral("/multi.txt");
        {
            TThreadLogger logger(file);
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&logger, t] {
                    for (int i = 0; i < 100; ++i)
                        logger.add(QStringLiteral("t%1 %2").arg(t).arg(i));
                });
            for (auto& th : threads)
                th.join();
        }
        QCOMPARE(readAll(file).count('\n'), 400);
    }

    void cleanUpDeletesOldFilesKeepsFolders()
    {
        TestEnv env;
        env.loadAll();
        const QString dir = AppPaths::logDir();
        const QString old = dir + QStringLiteral("/log_PC_20200101_000000.txt");
        const QString young = dir + QStringLiteral("/COM3.txt");
        const QString sub = dir + QStringLiteral("/archive");
        for (const QString& p : {old, young}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        setAge(old, 101);
        setAge(young, 99);
        QVERIFY(QDir().mkpath(sub));
        QFile inner(sub + QStringLiteral("/inner.txt"));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        setAge(inner.fileName(), 200);
        QCOMPARE(OpLog::cleanUp(100), 1);
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(QFileInfo::exists(young));
        QVERIFY(QFileInfo::exists(inner.fileName()));
    }
};

QTEST_GUILESS_MAIN(TstOpLog)
#include "tst_oplog.moc"
