#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Other programs' top-level windows on the X display: found by their exact title, asked to
// close, and sent the link messages of LinkProtocol. The display connection is made on the
// first use; without an X display (a Wayland session without X11, no DISPLAY) available() is
// false and no window is ever found.
class X11Windows
{
public:
    // display: an X display name such as ":1"; empty uses DISPLAY.
    explicit X11Windows(const QString& display = {});
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool available();
    // The first top-level window whose title (_NET_WM_NAME, else WM_NAME) equals title; 0 when
    // none. The window manager's client list is searched first, then the window tree.
    quint32 findWindow(const QString& title);
    // The first descendant of window whose WM_CLASS class is className, searched breadth
    // first; 0 when none.
    quint32 findChildByClass(quint32 window, const QString& className);
    // Asks the window to close: _NET_CLOSE_WINDOW through the window manager when it supports
    // it, else WM_DELETE_WINDOW when the window takes it. False when neither was possible.
    bool closeWindow(quint32 window);
    // A request (message number with its two parameters), posted.
    bool postRequest(quint32 window, quint32 message, quint32 wParam, quint32 lParam);
    // A text with its dwData; sender is the window the receiver may answer (0 for none).
    bool sendCopyData(quint32 window, quint32 sender, quint32 dwData, const QByteArray& data);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
