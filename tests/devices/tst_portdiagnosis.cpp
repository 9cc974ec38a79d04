#include "PseudoTerminal.h"
#include "fixtures/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// A port that cannot be opened says why on a second line: a pseudo-terminal whose permissions
// refuse the user, and one held in exclusive mode by another process. The opening side runs as
// user nobody (a process of root may open anything), through the helper port-tool.
class TstPortDiagnosis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to try the device as user nobody");
        m_runuser = QStandardPaths::findExecutable(
            QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (m_runuser.isEmpty())
            QSKIP("runuser is not installed");
        // The build folder may be out of that user's reach: the helper runs from a copy.
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                QStringLiteral("/ribbota-port-XXXXXX"));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7755)));
        m_tool = m_dir->path() + QStringLiteral("/port-tool");
        QVERIFY(QFile::copy(TestEnv::buildDir() + QStringLiteral("/tests/port-tool"), m_tool));
        QProcess probe;
        probe.start(m_runuser,
                    {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                     QStringLiteral("test"), QStringLiteral("-x"), m_tool});
        QVERIFY(probe.waitForFinished(10000));
        if (probe.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("user nobody cannot reach ") + QDir::tempPath()));
        // Under the sanitizers the tool reads the leak suppressions, which lie in the checkout
        // (perhaps a folder only its owner may enter): nobody gets a copy.
        if (const QString lsan = TestEnv::leakOptionsFor(m_dir->path()); !lsan.isEmpty())
            qputenv("LSAN_OPTIONS", lsan.toLocal8Bit());
    }

    void secondLineSaysWhy_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("unwanted");
        QTest::newRow("not in the device's group")
            << "group"
            << QStringList{"dialout グループに入っていない", "ユーザー「nobody」",
                           "sudo usermod -aG dialout nobody", "ログインし直して"}
            << QStringList{};
        QTest::newRow("held by a process the user may inspect")
            << "held by nobody"
            << QStringList{"他のプログラム port-tool (PID ", "がポートを使用しています",
                           "終了してから"}
            << QStringList{};
        // Another user's descriptors cannot be read: no name is made up.
        QTest::newRow("held by a process of another user")
            << "held by root" << QStringList{"他のプログラムがポートを使用しています。"}
            << QStringList{"port-tool"};
    }
    void secondLineSaysWhy()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, unwanted);
        PseudoTerminal pty;
        QString error;
        QVERIFY2(pty.open(&error), qPrintable(error));
        const QByteArray slave = QFile::encodeName(pty.slavePath());
        if (situation == QLatin1String("group")) {
            const group* dialout = ::getgrnam("dialout");
            if (!dialout)
                QSKIP("this system has no dialout group");
            QCOMPARE(::chown(slave.constData(), 0, dialout->gr_gid), 0);
            QCOMPARE(::chmod(slave.constData(), 0660), 0);
        } else {
            QCOMPARE(::chmod(slave.constData(), 0666), 0);
        }
        QProcess holder;
        qint64 holderId = 0;
        if (situation.startsWith(QLatin1String("held by"))) {
            const bool asNobody = situation.endsWith(QLatin1String("nobody"));
            startTool(holder, asNobody, {QStringLiteral("hold"), pty.slavePath()});
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readLine().trimmed(), QByteArrayLiteral("held"));
            holderId = asNobody ? childOf(holder.processId()) : holder.processId();
        }
        QProcess opener;
        startTool(opener, true, {QStringLiteral("open"), pty.slavePath()});
        QVERIFY(opener.waitForFinished(20000));
        const QString message = QString::fromUtf8(opener.readAllStandardOutput());
        holder.closeWriteChannel();
        if (holder.state() != QProcess::NotRunning)
            QVERIFY(holder.waitForFinished(10000));

        const QStringList lines = message.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2);
        // The fixed message stays as it was, first.
        QCOMPARE(lines.at(0), QStringLiteral("ポートをオープンできませんでした"));
        for (const QString& w : wanted)
            QVERIFY2(lines.at(1).contains(w), qPrintable(lines.at(1)));
        for (const QString& u : unwanted)
            QVERIFY2(!lines.at(1).contains(u), qPrintable(lines.at(1)));
        if (situation == QLatin1String("held by nobody")) {
            const QString pid = QString::number(holderId);
            QVERIFY2(lines.at(1).contains(QStringLiteral("(PID ") + pid + QLatin1Char(')')),
                     qPrintable(lines.at(1) + QStringLiteral(" / ") + pid));
        }
    }

private:
    void startTool(QProcess& p, bool asNobody, const QStringList& args)
    {
        if (asNobody)
            p.start(m_runuser, QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                           QStringLiteral("--"), m_tool} +
                                   args);
        else
            p.start(m_tool, args);
        QVERIFY(p.waitForStarted(10000));
    }
    // The helper's own process: runuser runs it as a child of its own.
    static qint64 childOf(qint64 pid)
    {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly)) {
            const QByteArray first = children.readAll().trimmed().split(' ').value(0);
            if (!first.isEmpty())
                return first.toLongLong();
        }
        return pid;
    }

    QString m_runuser;
    QString m_tool;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TstPortDiagnosis)
#include "tst_portdiagnosis.moc"
