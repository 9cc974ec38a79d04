#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QObject>

// Receives the link messages of LinkProtocol that other programs send to this program's
// windows, on the X connection of the GUI (platform "xcb"); on any other platform it stays
// idle. Texts are put together from their pieces per sender and handed on whole.
class X11MessageReceiver : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11MessageReceiver(QObject* parent = nullptr);
    ~X11MessageReceiver() override;

    // Whether the filter is installed (the GUI runs on X11).
    bool active() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // A whole text with its dwData, as the command channel delivers it (terminating zero
    // included when the sender sent it).
    void copyDataReceived(quint32 dwData, const QByteArray& data);
    void requestReceived(quint32 message, quint32 wParam, quint32 lParam);

private:
    struct Pending
    {
        quint32 dwData = 0;
        quint32 size = 0;
        QByteArray data;
    };
    bool m_active = false;
    quint32 m_request = 0;
    quint32 m_copyBegin = 0;
    quint32 m_copyData = 0;
    QHash<quint32, Pending> m_pending; // by sender window
};
