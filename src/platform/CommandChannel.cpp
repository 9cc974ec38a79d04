/*
 * Carries one-shot messages between processes of the same user over a local socket in the runtime
 * folder. listen() runs in the receiving instance. Each accepted connection is read only when the
 * sender disconnects, and its first four bytes are taken as dwData. The result then goes through
 * deliver(), which queues it while the channel is held and otherwise emits received(). send() is
 * the sending side: a blocking connect, write and close that needs no CommandChannel object.
 */
#include "platform/CommandChannel.h"

#include "platform/AppPaths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

namespace {

QString serverName(const QString& exeName)
{
    return AppPaths::runtimeDir() + QLatin1Char('/') + exeName + QStringLiteral(".cmd");
}

} // namespace

CommandChannel::CommandChannel(const QString& exeName, QObject* parent)
    : QObject(parent), m_name(serverName(exeName))
{
}

CommandChannel::~CommandChannel() = default;

QString CommandChannel::socketPath() const
{
    return m_name;
}

bool CommandChannel::listen()
{
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left behind by a dead instance would make listen() fail.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server.get(), &QLocalServer::newConnection, this, &CommandChannel::onNewConnection);
    return true;
}

void CommandChannel::onNewConnection()
{
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        s->setParent(this);
        // Allowing one byte more than the limit lets bytesAvailable() show that a message is too
        // long.
        s->setReadBufferSize(kMaxMessage + 1);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (s->bytesAvailable() > kMaxMessage) {
                // Oversized: dropped without being read.
                s->disconnect(this);
                s->abort();
                s->deleteLater();
            }
        });
        connect(s, &QLocalSocket::disconnected, this, [this, s] { finish(s); });
    }
}

void CommandChannel::finish(QLocalSocket* socket)
{
    const QByteArray all = socket->readAll();
    socket->deleteLater();
    // Fewer than four bytes cannot hold dwData, so such a connection is dropped without a word.
    if (all.size() < 4 || all.size() > kMaxMessage)
        return;
    const quint32 dwData = qFromLittleEndian<quint32>(all.constData());
    deliver(dwData, all.mid(4));
}

void CommandChannel::deliver(quint32 dwData, const QByteArray& data)
{
    if (m_holding)
        m_held.append({dwData, data});
    else
        Q_EMIT received(dwData, data);
}

void CommandChannel::hold()
{
    m_holding = true;
}

void CommandChannel::release()
{
    m_holding = false;
    // A handler may hold the channel again; what is left waits for the next release.
    while (!m_held.isEmpty() && !m_holding) {
        const auto [dwData, data] = m_held.takeFirst();
        Q_EMIT received(dwData, data);
    }
}

bool CommandChannel::send(const QString& exeName, quint32 dwData, const QByteArray& data,
                          int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(serverName(exeName));
    if (!s.waitForConnected(timeoutMs))
        return false;
    QByteArray msg(4, '\0');
    qToLittleEndian<quint32>(dwData, msg.data());
    msg += data;
    s.write(msg);
    // Returns true only after the whole message has left. A write that stalls longer than
    // timeoutMs fails the send.
    while (s.bytesToWrite() > 0) {
        if (!s.waitForBytesWritten(timeoutMs))
            return false;
    }
    s.disconnectFromServer();
    if (s.state() != QLocalSocket::UnconnectedState)
        s.waitForDisconnected(timeoutMs);
    return true;
}
