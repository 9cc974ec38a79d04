#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The local command channel between instances and other programs of the same user.
// A Unix socket in the runtime folder, named after the executable, private to the user.
// One connection carries one message: a 4-byte little-endian dwData followed by the text
// bytes (UTF-8, normally ending with one zero byte). The sender closes after writing.
class CommandChannel : public QObject
{
    Q_OBJECT
public:
    // Largest message accepted; anything longer is dropped.
    static constexpr qint64 kMaxMessage = 1024 * 1024 + 8;

    explicit CommandChannel(const QString& exeName, QObject* parent = nullptr);
    ~CommandChannel() override;

    // Starts listening (removes a stale socket left by a dead instance first).
    bool listen();
    QString socketPath() const;

    // Messages that arrive while the channel is held are kept, in their order, and delivered
    // by release(); from then on each message is delivered as it arrives. The program holds
    // its channel from the start until its main window is ready.
    void hold();
    void release();
    bool held() const { return m_holding; }

    // Sends one message to the running instance; false when nobody listens or it fails.
    static bool send(const QString& exeName, quint32 dwData, const QByteArray& data,
                     int timeoutMs = 3000);

Q_SIGNALS:
    // dwData and the text bytes as sent (terminating zero included when the sender sent it).
    void received(quint32 dwData, const QByteArray& data);

private:
    void onNewConnection();
    void finish(QLocalSocket* socket);

    void deliver(quint32 dwData, const QByteArray& data);

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
    bool m_holding = false;
    QList<QPair<quint32, QByteArray>> m_held;
};
