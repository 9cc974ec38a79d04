/*
 * Receives the link protocol's X11 ClientMessage events through a native event filter on the
 * application's xcb connection. A request message is forwarded at once as three numbers. A copy is
 * announced by a 32-bit begin message with its tag, size and sender. It then arrives in 8-bit
 * messages holding the sender id and a piece of data, which collect per sender in m_pending until
 * the announced size is reached. Without an X11 connection, no atoms are interned and the filter
 * is never installed.
 */
#include "platform/X11MessageReceiver.h"

#include "platform/LinkProtocol.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

quint32 internAtom(xcb_connection_t* conn, const char* name)
{
    // A blocking round trip to the server; with only_if_exists 0 the atom is created when missing.
    // xcb allocates the reply with malloc, so it is released with free(), and no reply gives atom
    // 0.
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const quint32 atom = r ? r->atom : 0;
    std::free(r);
    return atom;
}

} // namespace

X11MessageReceiver::X11MessageReceiver(QObject* parent) : QObject(parent)
{
    // Null on a platform other than X11, which leaves the receiver inactive.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn)
        return;
    m_request = internAtom(conn, LinkProtocol::kRequestAtom);
    m_copyBegin = internAtom(conn, LinkProtocol::kCopyBeginAtom);
    m_copyData = internAtom(conn, LinkProtocol::kCopyDataAtom);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_active = true;
}

X11MessageReceiver::~X11MessageReceiver()
{
    if (m_active && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11MessageReceiver::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client, so it is masked off.
    if ((ev->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* cm = static_cast<const xcb_client_message_event_t*>(message);
    if (cm->type == m_request && cm->format == 32) {
        Q_EMIT requestReceived(cm->data.data32[0], cm->data.data32[1], cm->data.data32[2]);
        return true;
    }
    if (cm->type == m_copyBegin && cm->format == 32) {
        const quint32 sender = cm->data.data32[2];
        const quint32 size = cm->data.data32[1];
        // A new begin from the same sender discards any copy it left unfinished.
        m_pending.remove(sender);
        // An oversize copy is dropped, yet the event is still reported as handled so Qt does not
        // process it.
        if (size > LinkProtocol::kCopyMax)
            return true;
        if (size == 0) {
            Q_EMIT copyDataReceived(cm->data.data32[0], QByteArray());
            return true;
        }
        Pending& p = m_pending[sender];
        p.dwData = cm->data.data32[0];
        p.size = size;
        return true;
    }
    if (cm->type == m_copyData && cm->format == 8) {
        quint32 sender = 0;
        // The sender id is the first four bytes, least significant first: bytes 01 00 00 00 give
        // 1.
        for (int i = 0; i < 4; ++i)
            sender |= static_cast<quint32>(cm->data.data8[i]) << (8 * i);
        const auto it = m_pending.find(sender);
        if (it == m_pending.end())
            return true; // a piece without its beginning
        // A full chunk is taken until less than a chunk remains, then only the remainder, so
        // padding in the last message is never appended.
        const qsizetype want =
            std::min<qsizetype>(LinkProtocol::kCopyChunk, it->size - it->data.size());
        it->data.append(reinterpret_cast<const char*>(cm->data.data8 + 4), want);
        if (it->data.size() >= static_cast<qsizetype>(it->size)) {
            // Copied out before erase() invalidates the iterator, so the emitted data stays valid.
            const Pending done = *it;
            m_pending.erase(it);
            Q_EMIT copyDataReceived(done.dwData, done.data);
        }
        return true;
    }
    return false;
}
