// scripts/run.sh ends what it started (the program, the phone simulator and the virtual
// display) when it is told to stop, whichever of the usual signals that is. It runs the
// demonstration on a virtual display in folders of its own.

#include "fixtures/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> out;
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray& p : f.readAll().trimmed().split(' ')) {
            if (!p.isEmpty())
                out << p.toLongLong();
        }
    }
    return out;
}

QString nameOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// espeak-ng's voices, where Debian installs them (/usr/lib/<architecture>/espeak-ng-data).
bool espeakVoicesInstalled()
{
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo(lib.filePath(arch + QStringLiteral("/espeak-ng-data"))).isDir())
            return true;
    }
    return false;
}

} // namespace

class TstRunScript : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QDir(TestEnv::buildDir()).canonicalPath() !=
            QDir(TestEnv::sourceDir() + QStringLiteral("/build")).canonicalPath())
            QSKIP("run.sh starts the programs of the checkout's build folder, not this one");
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed");
    }

    void signalEndsEverythingStarted_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalEndsEverythingStarted()
    {
        QFETCH(int, sig);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir().mkpath(home.path() + QStringLiteral("/run"));
        QVERIFY(QFile::setPermissions(home.path() + QStringLiteral("/run"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "RIBBOTA3_APPDATA",
                                 "RIBBOTA3_NO_DEMO", "QT_QPA_PLATFORM", "FIREBIRD_LOCK"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("RIBBOTA3_RUN_NO_BUILD"), QStringLiteral("1"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(TestEnv::sourceDir() + QStringLiteral("/scripts/run.sh"), {});
        QVERIFY(run.waitForStarted(10000));

        // Up to the demonstration's call: display, simulator and program are running.
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("から着信します") && t.elapsed() < 90000 &&
               run.state() == QProcess::Running) {
            run.waitForReadyRead(500);
            out += run.readAll();
        }
        QVERIFY2(out.contains("から着信します"), out.constData());
        // It says how it ends; the demonstration's own configuration says the caller aloud
        // where espeak-ng's voices are installed.
        QVERIFY2(out.contains("デモモードを終了するには、この端末で Ctrl+C を押してください。"),
                 out.constData());
        QFile ini(home.path() +
                  QStringLiteral("/data/ribbota3-demo/kanterra/ribbota3/ribbota3.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const bool voices = espeakVoicesInstalled();
        QCOMPARE(ini.readAll().contains("[SPEAK]\r\nENABLED=1\r\n"), voices);
        QStringList names;
        const QList<qint64> started = childrenOf(run.processId());
        for (qint64 pid : started)
            names << nameOf(pid);
        for (const char* wanted : {"Xvfb", "phone-sim", "ribbota3"})
            QVERIFY2(names.contains(QLatin1String(wanted)), qPrintable(names.join(' ')));

        QCOMPARE(::kill(static_cast<pid_t>(run.processId()), sig), 0);
        QVERIFY(run.waitForFinished(60000));
        out += run.readAll();
        QCOMPARE(run.exitCode(), 128 + sig);
        for (qint64 pid : started) {
            // A process that has ended may still be reported while nobody reaped it; its
            // parent (the script) is gone, so it is reaped at once by the system.
            QTRY_VERIFY2_WITH_TIMEOUT(nameOf(pid).isEmpty() || ::kill(pid_t(pid), 0) != 0,
                                      qPrintable(QStringLiteral("still running: ") + nameOf(pid)),
                                      30000); // the program's own shutdown, on a busy machine
        }
    }
};

QTEST_GUILESS_MAIN(TstRunScript)
#include "tst_runscript.moc"
