// A stand-in for a linked program: opens a top-level window with the given title on an X
// display and writes every link message it receives as one line to a file, decoded as
// docs/protocols.md describes them (independently of the program's own receiver):
//   REQUEST <message> <wParam> <lParam> to=<main|form>
//   COPYDATA <dwData> sender=<window> bytes=<count> text=<text up to the zero> to=<main|form>
//   CLOSE                       (WM_DELETE_WINDOW; the program then ends)
// With --access the window holds a child of class "MDIClient" with a child of class "OForm"
// ("form"), as an Access database shows its forms. Prints "READY <window>" once mapped.
//
// link-recorder --title TITLE --log FILE [--display NAME] [--access]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <xcb/xcb.h>

namespace {

// Interns the name with only_if_exists set to 0, so the server creates the atom if it is new; a
// failed request yields XCB_ATOM_NONE instead of a null dereference.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Creates a 200x100 window that listens only for structure events. Client messages still arrive,
// because they are delivered regardless of the event mask.
xcb_window_t window(xcb_connection_t* c, xcb_screen_t* s, xcb_window_t parent, const char* cls)
{
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_EVENT_MASK;
    const uint32_t events[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, mask, events);
    if (cls) {
        // WM_CLASS holds two strings, instance then class, each ending in a zero byte, so "OForm"
        // becomes "recorder\0OForm\0". A class lookup reads the second string.
        std::string v = std::string("recorder") + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            v.size(), v.data());
    }
    return w;
}

// Collects one copy-data transfer from a single sender: dwData and the announced byte count come
// from the begin message, and data grows piece by piece until it reaches size.
struct Pending
{
    uint32_t dwData = 0;
    uint32_t size = 0;
    std::string data;
};

} // namespace

int main(int argc, char** argv)
{
    const char* display = nullptr;
    const char* title = nullptr;
    const char* logPath = nullptr;
    bool access = false;
    // Unknown arguments are skipped. An option that takes a value but is last on the line is
    // ignored, so its setting stays null.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--display" && i + 1 < argc)
            display = argv[++i];
        else if (a == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (a == "--log" && i + 1 < argc)
            logPath = argv[++i];
        else if (a == "--access")
            access = true;
    }
    // Exits with 2 for bad usage and with 1 when the display or the log cannot be opened.
    if (!title || !logPath) {
        std::fprintf(stderr, "usage: link-recorder --title TITLE --log FILE [--display NAME] "
                             "[--access]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    FILE* log = std::fopen(logPath, "a");
    if (!log)
        return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t main = window(c, s, s->root, "Recorder");
    xcb_window_t form = XCB_WINDOW_NONE;
    if (access) {
        // The MDIClient and OForm children are mapped before the main window, so the whole tree
        // shows up at once when main is mapped.
        const xcb_window_t mdi = window(c, s, main, "MDIClient");
        form = window(c, s, mdi, "OForm");
        xcb_map_window(c, form);
        xcb_map_window(c, mdi);
    }
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t request = atom(c, "_RIBBOTA_REQUEST");
    const xcb_atom_t copyBegin = atom(c, "_RIBBOTA_COPYDATA_BEGIN");
    const xcb_atom_t copyData = atom(c, "_RIBBOTA_COPYDATA");
    // The title is set both as UTF-8 _NET_WM_NAME and as WM_NAME, so a search by either property
    // matches.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, main, netName, utf8, 8, std::strlen(title),
                        title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, main, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::strlen(title), title);
    // Announcing WM_DELETE_WINDOW makes a close request arrive as a client message that the loop
    // below can log, instead of the connection being dropped.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, main, protocols, XCB_ATOM_ATOM, 32, 1,
                        &deleteWindow);
    xcb_map_window(c, main);
    xcb_flush(c);
    // Printed only after the flush, so the window exists on the server once a waiting test sees
    // READY.
    std::printf("READY %u\n", main);
    std::fflush(stdout);

    // Unfinished transfers, keyed by the sender window id taken from the begin message. A second
    // begin from the same sender replaces the first.
    std::map<uint32_t, Pending> pending;
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        // The mask clears the high bit that the server sets on events produced by SendEvent;
        // without it, messages sent by other clients would never match.
        if ((ev->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            std::free(ev);
            continue;
        }
        const auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
        // Messages for any window other than main or the form are logged with to=other.
        const char* to = cm->window == main ? "main" : cm->window == form ? "form" : "other";
        if (cm->type == protocols && cm->data.data32[0] == deleteWindow) {
            std::fprintf(log, "CLOSE\n");
            std::fflush(log);
            std::free(ev);
            break;
        }
        if (cm->type == request && cm->format == 32) {
            std::fprintf(log, "REQUEST %u %u %u to=%s\n", cm->data.data32[0], cm->data.data32[1],
                         cm->data.data32[2], to);
        } else if (cm->type == copyBegin && cm->format == 32) {
            // Begin message: data32 holds dwData, the total size and the sender id, in that order.
            Pending& p = pending[cm->data.data32[2]];
            p = Pending{cm->data.data32[0], cm->data.data32[1], {}};
        } else if (cm->type == copyData && cm->format == 8) {
            // The first four bytes carry the sender id, least significant byte first; bytes 4 to
            // 19 are payload.
            uint32_t sender = 0;
            for (int i = 0; i < 4; ++i)
                sender |= uint32_t(cm->data.data8[i]) << (8 * i);
            auto it = pending.find(sender);
            if (it != pending.end()) {
                Pending& p = it->second;
                // Takes at most 16 bytes and never more than is still missing. With size 11 a
                // single piece completes the text; with size 40 the pieces are 16, 16 and 8.
                const size_t n = std::min<size_t>(16, p.size - p.data.size());
                p.data.append(reinterpret_cast<const char*>(cm->data.data8 + 4), n);
                // c_str() stops at the first zero, so the terminating zero (10 digits plus zero
                // gives bytes=11) does not show up in text=.
                if (p.data.size() >= p.size) {
                    std::fprintf(log, "COPYDATA %u sender=%u bytes=%u text=%s to=%s\n", p.dwData,
                                 sender, p.size, p.data.c_str(), to);
                    pending.erase(it);
                }
            }
        } else {
            // Any other message type is still logged, so an unexpected message makes the
            // comparison in the tests fail.
            std::fprintf(log, "OTHER type=%u to=%s\n", cm->type, to);
        }
        std::fflush(log);
        std::free(ev);
    }
    std::fclose(log);
    xcb_disconnect(c);
    return 0;
}
