#pragma once

#include <QUrl>

// The shell's "open" of a URL (web page, map, mailto:): the desktop's handler through
// QDesktopServices. On a platform without desktop services (offscreen, minimal) the URL goes to
// xdg-open, which is what the desktop itself runs on Linux. False when nothing could be started.
namespace ShellOpen {

bool openUrl(const QUrl& url);

} // namespace ShellOpen
