// scripts/lan-server.sh on a machine of its own: private mount, network and process namespaces
// with copies of Debian's Firebird folders, an interface with a default route, and passwords
// made of every character a shell, sed or SQL could trip over. The script runs once; each
// case checks one thing it must have done. Needs root and Debian's Firebird server; skips
// otherwise.
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// Written into app.pw and sysdba.pw; the script must carry these exact bytes through to the
// server.
const QByteArray kAppPassword = "a&b/c'd\"e$f\\g h";
const QByteArray kSysdbaPassword = "S y&s/d'b\"a$\\z";


// Creates or truncates the file, writes the bytes and sets the mode; returns false when opening or
// setting the mode fails.
bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(bytes);
    f.close();
    return f.setPermissions(mode);
}

} // namespace

class TstLanServer : public QObject
{
    Q_OBJECT
    QString m_skip;
    // Results the stage script printed as key=value lines; a check passes only when its value is
    // "ok".
    QMap<QString, QString> m_results;
    // The script's whole merged output, printed with any failed check.
    QString m_output;

private Q_SLOTS:
    void initTestCase()
    {
        // Without root m_skip is set and every case skips with that reason instead of failing.
        if (::geteuid() != 0) {
            m_skip = QStringLiteral("needs root (namespaces, the Firebird folders)");
            return;
        }
        for (const char* p : {"/usr/sbin/fbguard", "/usr/bin/isql-fb", "/usr/bin/gbak",
                              "/usr/bin/unshare", "/etc/init.d/firebird3.0"}) {
            if (!QFileInfo(QString::fromLatin1(p)).isExecutable()) {
                m_skip = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(p));
                return;
            }
        }
        TestEnv env;
        QTemporaryDir dir;
        const QString t = dir.path();
        // A fresh database named office.fdb in the temporary folder, for the script to work on.
        QCOMPARE(FreshDatabase::make(t + QStringLiteral("/office.fdb")), QString());
        const auto copy = [](const QString& from, const QString& to) {
            QProcess p;
            // "cp -a" of "from/." copies the folder's contents, hidden files included, with their
            // modes and owners.
            p.start(QStringLiteral("cp"), {QStringLiteral("-a"), from + QStringLiteral("/."), to});
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        QVERIFY(QDir().mkpath(t + QStringLiteral("/etc")));
        QVERIFY(QDir().mkpath(t + QStringLiteral("/var")));
        // The script runs on copies of Debian's Firebird folders, placed in the temporary folder.
        QVERIFY(copy(QStringLiteral("/etc/firebird/3.0"), t + QStringLiteral("/etc")));
        QVERIFY(copy(QStringLiteral("/var/lib/firebird/3.0"), t + QStringLiteral("/var")));
        // Debian's default: the server on localhost, a SYSDBA password of the installation.
        QVERIFY(writeFile(t + QStringLiteral("/app.pw"), kAppPassword + "\n",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(writeFile(t + QStringLiteral("/sysdba.pw"), kSysdbaPassword + "\n",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Every program the script might hand a password to records its arguments.
        QVERIFY(QDir().mkpath(t + QStringLiteral("/shims")));
        const QByteArray argvLog = QFile::encodeName(t + QStringLiteral("/argv.log"));
        // Each shim appends "$0 $*" to argv.log and then runs the real program with the same
        // arguments; tools not found on this machine get no shim.
        for (const char* tool : {"isql-fb", "gbak", "sed", "install", "cp", "mv", "grep", "awk",
                                 "gsec", "tr", "head"}) {
            const QString real = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            if (real.isEmpty())
                continue;
            QVERIFY(writeFile(t + QStringLiteral("/shims/") + QString::fromLatin1(tool),
                              "#!/bin/sh\nprintf '%s\\n' \"$0 $*\" >>" + argvLog + "\nexec " +
                                  real.toUtf8() + " \"$@\"\n",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner));
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // New mount, network and process namespaces; with --fork and --mount-proc bash runs as the
        // first process over a /proc of its own, and the stage script gets the temporary folder
        // and the source folder.
        p.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--net"), QStringLiteral("--pid"),
                 QStringLiteral("--fork"), QStringLiteral("--mount-proc"), QStringLiteral("bash"),
                 TestEnv::sourceDir() + QStringLiteral("/tests/data/lanserver-stage.sh"), t,
                 TestEnv::sourceDir()});
        // The script is given up to 240 seconds.
        QVERIFY(p.waitForFinished(240000));
        m_output = QString::fromUtf8(p.readAll());
        for (const QString& line : m_output.split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Only lines with a key before "=" that has no blank count; "script=ok" gives key
            // script with value ok, while "a b=c" is ignored.
            if (eq > 0 && !line.left(eq).contains(QLatin1Char(' ')))
                m_results.insert(line.left(eq), line.mid(eq + 1));
        }
    }

    void administratorsSetUp_data()
    {
        QTest::addColumn<QString>("check");
        // One row for each key the stage script reports.
        for (const char* c :
             {"script", "app_reads_and_writes", "not_on_loopback", "sysdba_from_file",
              "sysdba_file_private", "app_not_elsewhere", "app_not_admin", "bound_to_default_route",
              "wire_crypt_required", "printed_user", "printed_password", "printed_path",
              "no_password_in_argv"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void administratorsSetUp()
    {
        QFETCH(QString, check);
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        // A key the script never printed reads as an empty value and fails like any other value
        // but "ok".
        QVERIFY2(m_results.value(check) == QLatin1String("ok"),
                 qPrintable(check + QStringLiteral(": ") + m_results.value(check) +
                            QStringLiteral("\n") + m_output));
    }
};

QTEST_GUILESS_MAIN(TstLanServer)
#include "tst_lanserver.moc"
