// What the program keeps of its user's stays that user's: the runtime folder (lock, command
// socket) is refused unless it is the user's own, and the data folder and the files in it are
// closed to others whatever the umask. The cases with another user need root (runuser).
#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRunuser = QStringLiteral("/usr/sbin/runuser");

// Runs a command as user nobody; false when it cannot be done here.
bool asNobody(const QStringList& command)
{
    QProcess p;
    p.start(kRunuser,
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} +
                command);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

void writeFile(const QString& path, const QByteArray& text, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
}

} // namespace

class TstPrivateFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without XDG_RUNTIME_DIR the folder in the temporary folder is taken only when it is the
    // user's own folder, mode 0700; anyone may have made it first.
    void runtimeFolderFallback_data()
    {
        QTest::addColumn<QString>("before");  // what is at the folder's place before the start
        QTest::addColumn<QString>("problem"); // part of the message; empty: taken

        QTest::newRow("absent: made, 0700") << "absent"
                                            << "";
        QTest::newRow("own, 0700") << "own 0700"
                                   << "";
        QTest::newRow("own, open to others") << "own 0755"
                                             << "モード 0755";
        QTest::newRow("a file") << "file"
                                << "フォルダではありません";
        QTest::newRow("another user's folder") << "nobody's folder"
                                               << "uid 65534";
        QTest::newRow("another user's link to an own folder") << "nobody's link"
                                                              << "シンボリックリンク";
    }
    void runtimeFolderFallback()
    {
        QFETCH(QString, before);
        QFETCH(QString, problem);
        TestEnv env;
        // A temporary folder that every user may write in, as /tmp.
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/ribbota-tmp-XXXXXX"));
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&oldTmp] {
            if (oldTmp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTmp);
        });
        const QString folder =
            tmp.path() + QStringLiteral("/ribbota3-") + QString::number(::getuid());
        if (before.startsWith(QLatin1String("nobody"))) {
            if (::getuid() != 0 || !QFileInfo(kRunuser).isExecutable())
                QSKIP("needs root and runuser to act as another user");
            if (before == QLatin1String("nobody's folder")) {
                QVERIFY(asNobody({QStringLiteral("mkdir"), QStringLiteral("-m"),
                                  QStringLiteral("0777"), folder}));
            } else {
                const QString own = tmp.path() + QStringLiteral("/own");
                QVERIFY(QDir().mkdir(own));
                QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);
                QVERIFY(asNobody({QStringLiteral("ln"), QStringLiteral("-s"), own, folder}));
            }
        } else if (before.startsWith(QLatin1String("own"))) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(),
                            before.endsWith(QLatin1String("0700")) ? 0700 : 0755) == 0);
        } else if (before == QLatin1String("file")) {
            writeFile(folder, "x", 0600);
        }

        QCOMPARE(AppPaths::runtimeDir(), folder);
        const QString why = AppPaths::runtimeDirProblem();
        if (problem.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(modeOf(folder), 0700);
        } else {
            QVERIFY2(why.contains(folder) && why.contains(problem), qPrintable(why));
            // The start refuses it before anything is put there.
            QVERIFY_THROWS_EXCEPTION(RibbotaError, createFolders());
        }
    }

    // XDG_RUNTIME_DIR is the session's own folder for the user: taken as it is.
    void sessionRuntimeFolder()
    {
        TestEnv env;
        QCOMPARE(AppPaths::runtimeDir(), env.runtimeDir());
        QCOMPARE(AppPaths::runtimeDirProblem(), QString());
    }

    // Files of an earlier run (or of a looser umask) are closed at the start; what the program
    // writes from then on is its user's alone.
    void dataFilesArePrivate_data()
    {
        QTest::addColumn<QString>("path"); // below the test's root folder
        QTest::addColumn<int>("mode");

        QTest::newRow("data folder") << "appdata/kanterra/ribbota3" << 0700;
        QTest::newRow("configuration with the password")
            << "appdata/kanterra/ribbota3/ribbota3.ini" << 0600;
        QTest::newRow("log of an earlier run") << "appdata/kanterra/ribbota3/log/old.txt" << 0600;
        QTest::newRow("call journal") << "appdata/kanterra/ribbota3/call-journal.jsonl" << 0600;
        QTest::newRow("work file") << "appdata/kanterra/ribbota3/work/cust.txt" << 0600;
        QTest::newRow("machine registry") << "appdata/kanterra/registry.ini" << 0600;
        QTest::newRow("user registry") << "config/kanterra/registry.ini" << 0600;
        QTest::newRow("log written now") << "new log" << 0600;
        QTest::newRow("file written now") << "appdata/kanterra/ribbota3/work/new.txt" << 0600;
    }
    void dataFilesArePrivate()
    {
        QFETCH(QString, path);
        QFETCH(int, mode);
        ::umask(022);
        TestEnv env;
        const QString data = env.appData() + QStringLiteral("/kanterra/ribbota3");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/log")));
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
        writeFile(data + QStringLiteral("/ribbota3.ini"),
                  "[RIBBOTA_DB]\nDB_PATH=srv:/office.fdb\nDB_PASSWORD=secret\n", 0644);
        for (const QString& f :
             {QStringLiteral("/log/old.txt"), QStringLiteral("/call-journal.jsonl"),
              QStringLiteral("/work/cust.txt")})
            writeFile(data + f, "0312345678\n", 0644);
        writeFile(env.appData() + QStringLiteral("/kanterra/registry.ini"), "[x]\n", 0644);
        writeFile(env.configHome() + QStringLiteral("/kanterra/registry.ini"), "[x]\n", 0644);

        createFolders();
        loadSettings();
        writeLogAlways(QStringLiteral("a line"));
        QFile fresh(data + QStringLiteral("/work/new.txt"));
        QVERIFY(fresh.open(QIODevice::WriteOnly));
        fresh.close();

        QString target = env.root() + QLatin1Char('/') + path;
        if (path == QLatin1String("new log")) {
            const QStringList logs =
                QDir(AppPaths::logDir()).entryList({QStringLiteral("log_*_Cur.txt")}, QDir::Files);
            QVERIFY(!logs.isEmpty());
            target = AppPaths::logDir() + QLatin1Char('/') + logs.first();
        }
        QCOMPARE(QString::number(modeOf(target), 8), QString::number(mode, 8));
    }
};

QTEST_GUILESS_MAIN(TstPrivateFiles)
#include "tst_privatefiles.moc"
