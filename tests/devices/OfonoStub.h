#pragma once

#include "fixtures/TestEnv.h"

#include <QProcess>
#include <QString>
#include <QtTest>

// The oFono stand-in (ofono_stub.py, python-dbusmock's ofono template) on the test's private
// session bus, driven line by line. The program under test finds it through
// RIBBOTA3_OFONO_BUS=session, which the constructor sets.
class OfonoStub
{
public:
    // A hands-free phone's modem path and the Bluetooth address it stands for.
    static QString path(const QString& address)
    {
        QString dev = address;
        dev.replace(QLatin1Char(':'), QLatin1Char('_'));
        return QStringLiteral("/hfp/org/bluez/hci0/dev_") + dev;
    }

    OfonoStub() { qputenv("RIBBOTA3_OFONO_BUS", "session"); }
    ~OfonoStub() { stop(); }

    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {TestEnv::sourceDir() + QStringLiteral("/tests/devices/ofono_stub.py")});
        if (!m_process.waitForStarted(10000))
            return false;
        return readLine(20000).startsWith("READY");
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Runs one command; the answer's data (after "OK "), or a failed check for "ERR".
    QString command(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        const QByteArray answer = readLine(20000);
        if (!answer.startsWith("OK")) {
            qWarning("oFono stand-in: %s => %s", qPrintable(line), answer.constData());
            m_failed = true;
            return {};
        }
        return QString::fromUtf8(answer.mid(3));
    }
    bool failed() const { return m_failed; }

private:
    QByteArray readLine(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < timeoutMs)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
    bool m_failed = false;
};
