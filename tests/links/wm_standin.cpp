// A stand-in for a window manager that keeps the EWMH client list and closes windows on
// _NET_CLOSE_WINDOW, as desktops do: it announces _NET_SUPPORTED (_NET_CLIENT_LIST,
// _NET_CLOSE_WINDOW), maps the windows that ask to be mapped and lists them, and answers a
// close request by writing "NET_CLOSE_WINDOW source=<n>" to the log and sending the window
// WM_DELETE_WINDOW. Prints "READY" once it manages the display; ends when its standard
// input closes, removing what it announced on the root window.
//
// wm-standin --display NAME --log FILE
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    const char* display = nullptr;
    const char* logPath = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--display")
            display = argv[++i];
        else if (a == "--log")
            logPath = argv[++i];
    }
    xcb_connection_t* c = xcb_connect(display, nullptr);
    if (!logPath || xcb_connection_has_error(c))
        return 2;
    FILE* log = std::fopen(logPath, "a");
    if (!log)
        return 2;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = s->root;
    const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    if (xcb_generic_error_t* e = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, mask))) {
        std::free(e);
        std::fprintf(stderr, "another window manager runs\n");
        return 1;
    }
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t closeWindow = atom(c, "_NET_CLOSE_WINDOW");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    const xcb_atom_t announced[] = {clientList, closeWindow};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 2, announced);
    std::vector<xcb_window_t> clients;
    const auto publish = [&] {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32,
                            clients.size(), clients.data());
        xcb_flush(c);
    };
    publish();
    std::printf("READY\n");
    std::fflush(stdout);

    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            switch (ev->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const auto* m = reinterpret_cast<xcb_map_request_event_t*>(ev);
                xcb_map_window(c, m->window);
                if (std::find(clients.begin(), clients.end(), m->window) == clients.end())
                    clients.push_back(m->window);
                publish();
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
                clients.erase(std::remove(clients.begin(), clients.end(), d->window),
                              clients.end());
                publish();
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* cm = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (cm->type == closeWindow) {
                    std::fprintf(log, "NET_CLOSE_WINDOW source=%u\n", cm->data.data32[1]);
                    std::fflush(log);
                    xcb_client_message_event_t del;
                    std::memset(&del, 0, sizeof del);
                    del.response_type = XCB_CLIENT_MESSAGE;
                    del.format = 32;
                    del.window = cm->window;
                    del.type = protocols;
                    del.data.data32[0] = deleteWindow;
                    xcb_send_event(c, 0, cm->window, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char*>(&del));
                    xcb_flush(c);
                }
                break;
            }
            default:
                break;
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(c))
            break;
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[64];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0)
                break; // the test is done with it
        }
    }
    xcb_delete_property(c, root, supported);
    xcb_delete_property(c, root, clientList);
    // A round trip: the server has done both before this process ends.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::fclose(log);
    xcb_disconnect(c);
    return 0;
}
