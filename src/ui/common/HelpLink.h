#pragma once

#include <QString>
#include <functional>

class QWidget;

// The user manual: the pages of help/ next to the executable, shown by the desktop's browser.
// Every window names its page once (attach); F1 then opens it. The page is also kept as the
// window's "helpPage" property.
namespace HelpLink {

// The manual's contents.
inline constexpr const char* contentsPage = "index.html";

// F1 in window (or any of its controls) opens page.
void attach(QWidget* window, const QString& page);
// F1 opens the page that pageNow names at the moment of the key (a window whose tabs have
// pages of their own).
void attach(QWidget* window, std::function<QString()> pageNow);

// The file of a page: <executable folder>/help/<page>.
QString pathOf(const QString& page);

// Opens a page. A missing file is told to the user; a browser that cannot be started (no
// xdg-open, or xdg-open finding no program for the page) is told with the file's path, so the
// page can still be opened by hand; that message may come once xdg-open has ended. False when
// it is known at once that nothing will be shown.
bool open(const QString& page);

} // namespace HelpLink
