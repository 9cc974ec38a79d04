/*
 * Implements X11Windows over one xcb connection kept in a private Impl, which is opened on the
 * first call and kept until the object is destroyed; after a failed open every later call gives up
 * at once. Lookups read window properties and the window tree, one round trip each. Closing goes
 * through the window manager's _NET_CLOSE_WINDOW when it is listed in _NET_SUPPORTED, else through
 * a WM_PROTOCOLS client message. Link messages are client messages typed with the LinkProtocol
 * atoms: a request carries three 32-bit values, and a text goes as a begin message (dwData, size,
 * sender) followed by pieces of at most kCopyChunk bytes, each prefixed with the sender's window
 * id.
 */
#include "platform/X11Windows.h"

#include "platform/LinkProtocol.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

// xcb replies are allocated with malloc and must be released with free; XcbReply frees them on
// every return path, including early returns.
template <typename T> struct FreeDeleter
{
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

struct X11Windows::Impl
{
    QByteArray display;
    // Set by the first open(), so a missing display is tried once and not reconnected on each
    // call.
    bool tried = false;
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;
    // Valid only while ewmhReady is true; without it the title falls back to WM_NAME, and
    // clientList() and supports() report false.
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t copyBegin = XCB_ATOM_NONE;
    xcb_atom_t copyData = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmDelete = XCB_ATOM_NONE;

    // The EWMH table is wiped before the disconnect because it refers to the connection.
    ~Impl()
    {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (conn)
            xcb_disconnect(conn);
    }

    // only_if_exists is 0, so the server creates the atom when it does not exist yet; a failed
    // reply gives XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name)
    {
        XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    bool open()
    {
        // A later call reports only whether a connection exists, without checking the screen
        // again.
        if (tried)
            return conn != nullptr;
        tried = true;
        // xcb_connect fills in the screen number taken from the display name (":0.1" gives 1), and
        // the loop walks the roots to that screen.
        int screenNo = 0;
        xcb_connection_t* c =
            xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNo);
        // xcb_connect can hand back a connection that is in an error state; it still has to be
        // disconnected, and conn stays null.
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            return false;
        }
        conn = c;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenNo && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.data;
        // EWMH is optional: a failed init only leaves ewmhReady false, and the open still
        // succeeds.
        ewmhReady =
            xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(conn, &ewmh), nullptr) != 0;
        request = atom(LinkProtocol::kRequestAtom);
        copyBegin = atom(LinkProtocol::kCopyBeginAtom);
        copyData = atom(LinkProtocol::kCopyDataAtom);
        wmProtocols = atom("WM_PROTOCOLS");
        wmDelete = atom("WM_DELETE_WINDOW");
        return screen != nullptr;
    }

    // Reads at most 4096 32-bit units of the property. A null QByteArray means that the reply
    // failed or the window lacks the property, which callers use to tell an absent title from an
    // empty one.
    QByteArray property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
    {
        XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, w, prop, type, 0, 4096), nullptr));
        if (!r || r->type == XCB_ATOM_NONE)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    }

    // _NET_WM_NAME (UTF-8) when set, else WM_NAME (Latin-1 or compound text, read as UTF-8
    // when valid); a null string when the window has neither.
    QString title(xcb_window_t w)
    {
        if (ewmhReady) {
            const QByteArray net = property(w, ewmh._NET_WM_NAME, ewmh.UTF8_STRING);
            if (!net.isNull())
                return QString::fromUtf8(net);
        }
        const QByteArray plain = property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        if (plain.isNull())
            return {};
        return QString::fromUtf8(plain);
    }

    // Children in the order the server lists them; empty when the query fails, for example for a
    // window that no longer exists.
    QList<xcb_window_t> children(xcb_window_t w)
    {
        QList<xcb_window_t> out;
        XcbReply<xcb_query_tree_reply_t> r(
            xcb_query_tree_reply(conn, xcb_query_tree(conn, w), nullptr));
        if (!r)
            return out;
        const xcb_window_t* c = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i)
            out << c[i];
        return out;
    }

    // Appends to out; false without EWMH or when the root has no readable _NET_CLIENT_LIST.
    bool clientList(QList<xcb_window_t>& out)
    {
        if (!ewmhReady)
            return false;
        xcb_ewmh_get_windows_reply_t list;
        if (!xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &list,
                                            nullptr))
            return false;
        for (uint32_t i = 0; i < list.windows_len; ++i)
            out << list.windows[i];
        xcb_ewmh_get_windows_reply_wipe(&list);
        return true;
    }

    // Looks what up in _NET_SUPPORTED of screen 0; the loop stops at the first match.
    bool supports(xcb_atom_t what)
    {
        if (!ewmhReady)
            return false;
        xcb_ewmh_get_atoms_reply_t supported;
        if (!xcb_ewmh_get_supported_reply(&ewmh, xcb_ewmh_get_supported(&ewmh, 0), &supported,
                                          nullptr))
            return false;
        bool found = false;
        for (uint32_t i = 0; i < supported.atoms_len && !found; ++i)
            found = supported.atoms[i] == what;
        xcb_ewmh_get_atoms_reply_wipe(&supported);
        return found;
    }

    // A checked send with an empty event mask, delivered to the client that created w; waiting for
    // the check makes the result reflect whether the server accepted the event, at the cost of a
    // round trip.
    bool send(xcb_window_t w, const xcb_client_message_event_t& ev)
    {
        xcb_void_cookie_t ck = xcb_send_event_checked(conn, 0, w, XCB_EVENT_MASK_NO_EVENT,
                                                      reinterpret_cast<const char*>(&ev));
        XcbReply<xcb_generic_error_t> err(xcb_request_check(conn, ck));
        return !err;
    }

    static xcb_client_message_event_t message(xcb_window_t w, xcb_atom_t type, uint8_t format)
    {
        // Zeroed so that data bytes the caller leaves unset go out as zeros.
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = format;
        ev.window = w;
        ev.type = type;
        return ev;
    }
};

X11Windows::X11Windows(const QString& display) : d(std::make_unique<Impl>())
{
    // Stored for xcb_connect, which opens it on the first use.
    d->display = display.toLocal8Bit();
}

X11Windows::~X11Windows() = default;

bool X11Windows::available()
{
    return d->open();
}

quint32 X11Windows::findWindow(const QString& title)
{
    if (!d->open())
        return 0;
    // The window manager's client list first; then the root's children and one level below
    // them (frames holding the client window), which also serves without a window manager
    // or with one whose list is out of date.
    QList<xcb_window_t> candidates;
    // The result is ignored: without EWMH the tree walk below still runs. A window can appear
    // twice in candidates; the first match in this order wins.
    d->clientList(candidates);
    const QList<xcb_window_t> top = d->children(d->screen->root);
    candidates << top;
    for (xcb_window_t w : top)
        candidates << d->children(w);
    for (xcb_window_t w : candidates) {
        // A null title (no name property) never matches, not even an empty title argument.
        const QString t = d->title(w);
        if (!t.isNull() && t == title)
            return w;
    }
    return 0;
}

quint32 X11Windows::findChildByClass(quint32 window, const QString& className)
{
    if (!window || !d->open())
        return 0;
    // window itself is not tested, only its descendants, level by level.
    QList<xcb_window_t> queue = d->children(window);
    while (!queue.isEmpty()) {
        const xcb_window_t w = queue.takeFirst();
        // WM_CLASS holds the instance name and the class name, each ending with a zero byte.
        const QList<QByteArray> parts =
            d->property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        if (parts.size() >= 2 && QString::fromLatin1(parts.at(1)) == className)
            return w;
        queue << d->children(w);
    }
    return 0;
}

bool X11Windows::closeWindow(quint32 window)
{
    if (!window || !d->open())
        return false;
    if (d->ewmhReady && d->supports(d->ewmh._NET_CLOSE_WINDOW)) {
        // Source indication 2: a direct request, as from a pager.
        xcb_ewmh_request_close_window(&d->ewmh, 0, window, XCB_CURRENT_TIME,
                                      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        // Nothing is waited for, so true only means the connection is still sound, not that the
        // window closed.
        xcb_flush(d->conn);
        return !xcb_connection_has_error(d->conn);
    }
    const QByteArray protocols = d->property(window, d->wmProtocols, XCB_ATOM_ATOM);
    bool takesDelete = false;
    // WM_PROTOCOLS is a list of 32-bit atoms; a trailing partial value is ignored.
    for (int i = 0; i + 4 <= protocols.size(); i += 4) {
        xcb_atom_t a;
        std::memcpy(&a, protocols.constData() + i, 4);
        takesDelete = takesDelete || a == d->wmDelete;
    }
    if (!takesDelete)
        return false;
    // The ICCCM form: data32[0] names the protocol, data32[1] is the timestamp.
    xcb_client_message_event_t ev = Impl::message(window, d->wmProtocols, 32);
    ev.data.data32[0] = d->wmDelete;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    return d->send(window, ev);
}

bool X11Windows::postRequest(quint32 window, quint32 message, quint32 wParam, quint32 lParam)
{
    if (!window || !d->open())
        return false;
    // Format 32 with message, wParam and lParam in the first three of the five data words.
    xcb_client_message_event_t ev = Impl::message(window, d->request, 32);
    ev.data.data32[0] = message;
    ev.data.data32[1] = wParam;
    ev.data.data32[2] = lParam;
    return d->send(window, ev);
}

bool X11Windows::sendCopyData(quint32 window, quint32 sender, quint32 dwData,
                              const QByteArray& data)
{
    // The size is checked before anything is sent, so an oversized text leaves the receiver with
    // no begin message.
    if (!window || !d->open() || static_cast<quint64>(data.size()) > LinkProtocol::kCopyMax)
        return false;
    xcb_client_message_event_t begin = Impl::message(window, d->copyBegin, 32);
    begin.data.data32[0] = dwData;
    // The size announced here tells the receiver when the text is complete, since the last piece
    // is padded with zeros.
    begin.data.data32[1] = static_cast<uint32_t>(data.size());
    begin.data.data32[2] = sender;
    if (!d->send(window, begin))
        return false;
    // With a chunk of n bytes, a text of 2n+3 bytes goes in three pieces of n, n and 3 bytes; an
    // empty text sends only the begin message.
    for (qsizetype at = 0; at < data.size(); at += LinkProtocol::kCopyChunk) {
        xcb_client_message_event_t piece = Impl::message(window, d->copyData, 8);
        // The sender's id, least significant byte first, fills the first four bytes of each piece
        // so the receiver can add it to that sender's pending text.
        for (int i = 0; i < 4; ++i)
            piece.data.data8[i] = static_cast<uint8_t>((sender >> (8 * i)) & 0xff);
        const qsizetype n = std::min<qsizetype>(LinkProtocol::kCopyChunk, data.size() - at);
        std::memcpy(piece.data.data8 + 4, data.constData() + at, static_cast<size_t>(n));
        // A failed piece ends the transfer; the pieces already sent are not withdrawn.
        if (!d->send(window, piece))
            return false;
    }
    return true;
}
