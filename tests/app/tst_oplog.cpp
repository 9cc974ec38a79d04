/*
 * Checks the operation log and TThreadLogger on real files under AppPaths::logDir().
 * writeLogAlways always writes, while writeLog writes only while detailedLogging is set. Each line
 * is a "yyyy/MM/dd hh:mm:ss" stamp, a blank, the text and CRLF, in log_<computer>_Cur.txt, which
 * is renamed with a date-time suffix once it has grown past a size limit. TThreadLogger takes
 * lines from any thread, drains its queue when destroyed, and can be bounded by size with numbered
 * older files. OpLog::cleanUp deletes aged files, and a trouble handler hears when the log turns
 * unwritable and when it recovers.
 */
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/ThreadLogger.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Backdates the file's modification time by whole days, which is the age cleanUp judges by.
void setAge(const QString& path, int days)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-days),
                          QFileDevice::FileModificationTime));
}

// Lists log files whose names carry a date-time suffix. The "_2" in the pattern keeps the _Cur
// file out.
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
        // The full first line: date, time, a blank, the text, then the CR left by splitting at LF.
        const QRegularExpression re(
            QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} TfrmMain\\.FormCreate\\r$"));
        QVERIFY2(re.match(QString::fromUtf8(lines[0])).hasMatch(), lines[0].constData());
        QVERIFY(lines[1].endsWith(" strSql=select 'オブライエン' from RDB$DATABASE\r"));
    }

    void rotationThreshold_data()
    {
        QTest::addColumn<int>("sizeBefore");
        QTest::addColumn<bool>("rotates");
        // 640000 bytes is 5000 blocks of 128, and the rows differ by one byte around 5001 blocks.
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
        // Rotation is judged on the size before the new line. 640127 plus the appended line passes
        // 640128 without rotating, while a file already at 640128 rotates after the line is added.
        if (rotates) {
            QVERIFY(!QFileInfo::exists(path));
            const QStringList rotated = rotatedFiles();
            QCOMPARE(rotated.size(), 1);
            QVERIFY(QRegularExpression(QStringLiteral("_\\d{8}_\\d{6}\\.txt$"))
                        .match(rotated.first())
                        .hasMatch());
            const QByteArray old = readAll(AppPaths::logDir() + QLatin1Char('/') + rotated.first());
            QVERIFY(old.endsWith(" next line\r\n")); // appended before the rename
            // The next line goes to a new _Cur file that holds only itself.
            writeLogAlways(QStringLiteral("fresh"));
            QVERIFY(readAll(path).endsWith(" fresh\r\n"));
            QVERIFY(QFileInfo(path).size() < 100);
        } else {
            QVERIFY(rotatedFiles().isEmpty());
            // Without rotation, the line is appended to the existing file.
            QVERIFY(QFileInfo(path).size() > sizeBefore);
        }
    }

    void detailedOffSkipsDetailedLinesOnly()
    {
        TestEnv env;
        env.loadAll();
        // detailedLogging is a global; it is set back before any check so a failing check cannot
        // leave it off for later cases.
        detailedLogging = false;
        writeLog(QStringLiteral("detail"));
        writeLogAlways(QStringLiteral("always"));
        detailedLogging = true;
        const QByteArray text = readAll(OpLog::currentLogPath());
        QVERIFY(!text.contains("detail"));
        QVERIFY(text.contains("always"));
    }

    // A log that cannot be written never stops the operation writing it; the program hears of
    // it once when it starts and once when it ends.
    void failingWriteIsToldOnce()
    {
        TestEnv env;
        env.loadAll();
        QStringList told;
        // The handler gets the reason text when the log turns unwritable and an empty string when
        // it can be written again. It logs from inside to prove such a call neither recurses nor
        // reports again.
        OpLog::setTroubleHandler([&told](const QString& reason) {
            told << reason;
            writeLogAlways(QStringLiteral("from the handler")); // must not recurse
        });
        // Removes the handler so later cases do not reach this case's captured list.
        const auto reset = qScopeGuard([] { OpLog::setTroubleHandler({}); });
        // The current log file's place is taken by a folder: it cannot be opened.
        QVERIFY(QDir().mkpath(OpLog::currentLogPath()));
        writeLogAlways(QStringLiteral("x"));
        writeLog(QStringLiteral("y"));
        QVERIFY(!OpLog::writable());
        // Two failed writes, one always-line and one detail line, give a single report naming the
        // path.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.at(0).contains(OpLog::currentLogPath()), qPrintable(told.at(0)));
        // Once the folder is removed, the next write succeeds and reports recovery once with an
        // empty reason, making told exactly {reason, ""}.
        QVERIFY(QDir().rmdir(OpLog::currentLogPath()));
        writeLogAlways(QStringLiteral("z"));
        QVERIFY(OpLog::writable());
        QCOMPARE(told, QStringList({told.at(0), QString()}));
        QVERIFY(readAll(OpLog::currentLogPath()).contains(" z\r\n"));
    }

    void threadLoggerDrainsOnDestruction()
    {
        TestEnv env;
        env.loadAll();
        const QString file = AppPaths::logDir() + QStringLiteral("/COM3.txt");
        {
            // Destroying the logger at the end of this block flushes all 500 queued lines before
            // the file is read.
            TThreadLogger logger(file);
            for (int i = 0; i < 500; ++i)
                logger.add(QStringLiteral("<RCV> COM3: line %1").arg(i));
        }
        const QList<QByteArray> lines = readAll(file).split('\n');
        // 500 lines plus the empty piece after the last LF give 501 parts, which must be in the
        // order added.
        QCOMPARE(lines.size(), 501);
        for (int i = 0; i < 500; ++i)
            QVERIFY2(lines[i].endsWith(QStringLiteral(" <RCV> COM3: line %1\r").arg(i).toUtf8()),
                     lines[i].constData());
    }

    // A flood of any length leaves a bounded folder: the file rotates into three older ones,
    // and a line repeated in a row is written once with its count.
    void threadLoggerIsBounded()
    {
        TestEnv env;
        env.loadAll();
        const QString file = AppPaths::logDir() + QStringLiteral("/flood.txt");
        // 16 KiB per file, so the current file and .1 to .3 hold at most 64 KiB together.
        constexpr qint64 limit = 16 * 1024;
        {
            TThreadLogger logger(file, limit);
            for (int i = 0; i < 3000; ++i)
                logger.add(QStringLiteral("<RCV> COM7: recieve message:RING %1").arg(i));
            // 5000 identical lines follow the numbered ones. The first is written and the other
            // 4999 collapse into a single "(last line repeated 4999 times)" line.
            for (int i = 0; i < 5000; ++i)
                logger.add(QStringLiteral("<RCV> COM7: recieve message:RING"));
            logger.add(QStringLiteral("<RCV> COM7: after the flood"));
        }
        qint64 total = 0;
        for (const QString& name : {file, file + ".1", file + ".2", file + ".3"}) {
            QVERIFY2(QFileInfo::exists(name), qPrintable(name));
            QVERIFY(QFileInfo(name).size() <= limit);
            total += QFileInfo(name).size();
        }
        // Only three older files are kept, so a .4 never appears.
        QVERIFY(!QFileInfo::exists(file + ".4"));
        QVERIFY(total <= 4 * limit);
        const QByteArray last = readAll(file);
        QVERIFY2(last.contains(" <RCV> COM7: recieve message:RING\r\n"),
                 last.right(300).constData());
        QVERIFY2(last.contains(" (last line repeated 4999 times)\r\n"),
                 last.right(300).constData());
        QVERIFY(last.endsWith(" <RCV> COM7: after the flood\r\n"));
    }

    void threadLoggerFromManyThreadsKeepsEveryLine()
    {
        TestEnv env;
        env.loadAll();
        const QString file = AppPaths::logDir() + QStringLiteral("/multi.txt");
        {
            TThreadLogger logger(file);
            std::vector<std::thread> threads;
            // Four threads add 100 lines each at once. Joining inside the block means the logger
            // is destroyed only after every add has returned.
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&logger, t] {
                    for (int i = 0; i < 100; ++i)
                        logger.add(QStringLiteral("t%1 %2").arg(t).arg(i));
                });
            for (auto& th : threads)
                th.join();
        }
        // Counting LFs proves no line was lost or merged: 4 x 100 = 400.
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
        // 101 days is past the 100-day limit, and 99 is not.
        setAge(old, 101);
        setAge(young, 99);
        QVERIFY(QDir().mkpath(sub));
        QFile inner(sub + QStringLiteral("/inner.txt"));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        // The file in the subfolder is older still, yet it is kept: cleanUp leaves folders and
        // their contents alone.
        setAge(inner.fileName(), 200);
        // cleanUp returns the number of files it deleted, here only the 101-day-old one.
        QCOMPARE(OpLog::cleanUp(100), 1);
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(QFileInfo::exists(young));
        QVERIFY(QFileInfo::exists(inner.fileName()));
    }
};

QTEST_GUILESS_MAIN(TstOpLog)
#include "tst_oplog.moc"
