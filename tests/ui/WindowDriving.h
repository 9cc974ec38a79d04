#pragma once

// Driving windows as a user would, for the window tests.
#include <QApplication>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

// Types text into a field as a user would: key presses for ASCII, the input method's commit
// for Japanese.
inline void type(QWidget* field, const QString& text)
{
    field->setFocus();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent e;
    e.setCommitString(text);
    QCoreApplication::sendEvent(field, &e);
}

// Runs action on the next modal window once it is open.
inline void whenModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Runs action on the window of type T as soon as it is the active modal window (another modal
// window before it is passed over).
template <class T> void whenModalOf(std::function<void(T*)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

// Runs action on the next question box that opens, while the returned timer lives: a case
// that ends without one leaves nothing behind to act on a later case's window.
inline std::unique_ptr<QTimer> onQuestionBox(std::function<void(QMessageBox*)> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, action] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            t->stop();
            action(box);
        }
    });
    t->start();
    return timer;
}

// Saves the window as a picture when RIBBOTA_SHOTS names a folder.
inline void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("RIBBOTA_SHOTS");
    if (dir.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A window manager for the rows that want frames; it ends with the row.
class WindowManager
{
public:
    explicit WindowManager(bool wanted)
    {
        if (!wanted)
            return;
        m_proc.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        m_proc.waitForStarted(5000);
        // Ready once it has announced itself on the root window (EWMH).
        for (int i = 0; i < 100 && !announced(); ++i)
            QTest::qWait(100);
    }
    static bool announced()
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(3000);
        return xprop.readAllStandardOutput().contains("window id");
    }
    ~WindowManager()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
    }

private:
    QProcess m_proc;
};

// Shows the window and waits until the window manager has framed and placed it.
inline void showSettled(QWidget* w, bool frames)
{
    w->show();
    // Exposure is waited for, not required: a busy window manager may be late, and the
    // placement below is what counts.
    static_cast<void>(QTest::qWaitForWindowExposed(w, 10000));
    // The frame comes when the window manager has taken the window (not checked: a slow
    // machine may take longer, and the placement below is what counts).
    for (int i = 0; frames && i < 30 && w->frameGeometry() == w->geometry(); ++i)
        QTest::qWait(100);
    // Placement may come in more than one step: wait until it stays put.
    QRect last;
    for (int i = 0; i < 20 && last != w->frameGeometry(); ++i) {
        last = w->frameGeometry();
        QTest::qWait(100);
    }
}
