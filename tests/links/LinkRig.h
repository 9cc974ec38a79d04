#pragma once

// What the tests of the linked programs share: a private X server (Xvfb), a linked program
// that already runs (link-recorder), a window manager (wm-standin), and reading the files
// they write.
#include "fixtures/TestEnv.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace LinkRig {

// The private X server of this test process (started before the application object).
inline QProcess* gXvfb = nullptr;
inline QString gDisplay;

inline bool startXvfb(const QString& screen = QStringLiteral("800x600x24"))
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return false;
    gXvfb = new QProcess;
    gXvfb->setProcessChannelMode(QProcess::SeparateChannels);
    gXvfb->start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
    if (!gXvfb->waitForStarted(10000))
        return false;
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        gXvfb->waitForReadyRead(100);
        out += gXvfb->readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return false;
    gDisplay = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    return true;
}

inline QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A linked program that already runs: a window with a title that records its messages.
class Recorder
{
public:
    Recorder(const QString& title, const QString& log, bool access)
    {
        QStringList args{QStringLiteral("--display"), gDisplay, QStringLiteral("--title"), title,
                         QStringLiteral("--log"),     log};
        if (access)
            args << QStringLiteral("--access");
        m_proc.start(TestEnv::buildDir() + QStringLiteral("/tests/link-recorder"), args);
    }
    ~Recorder()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            m_proc.waitForFinished(3000);
        }
    }
    bool ready()
    {
        for (int i = 0; i < 100 && !m_out.contains("READY"); ++i) {
            m_proc.waitForReadyRead(100);
            m_out += m_proc.readAllStandardOutput();
        }
        return m_out.contains("READY");
    }

private:
    QProcess m_proc;
    QByteArray m_out;
};

// A window manager that keeps the client list and closes windows on request; it removes
// what it announced on the root window when it ends.
class WindowManager
{
public:
    explicit WindowManager(const QString& log)
    {
        m_proc.start(TestEnv::buildDir() + QStringLiteral("/tests/wm-standin"),
                     {QStringLiteral("--display"), gDisplay, QStringLiteral("--log"), log});
    }
    ~WindowManager()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
    }
    bool ready()
    {
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains("READY"); ++i) {
            m_proc.waitForReadyRead(100);
            out += m_proc.readAllStandardOutput();
        }
        return out.contains("READY");
    }

private:
    QProcess m_proc;
};

// Runs the test object on an application object (a QGuiApplication unless told) connected to
// a private Xvfb (the platform "xcb"), then ends the server. Without Xvfb the tests skip
// (gDisplay stays empty).
template <typename Test, typename App = QGuiApplication>
int runOnPrivateDisplay(int argc, char** argv, const QString& screen = QStringLiteral("800x600x24"))
{
    if (startXvfb(screen)) {
        qputenv("DISPLAY", gDisplay.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int rc = 0;
    {
        App app(argc, argv);
        Test test;
        rc = QTest::qExec(&test, argc, argv);
    }
    if (gXvfb) {
        gXvfb->terminate();
        gXvfb->waitForFinished(5000);
        delete gXvfb;
        gXvfb = nullptr;
    }
    return rc;
}

} // namespace LinkRig
