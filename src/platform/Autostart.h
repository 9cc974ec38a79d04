#pragma once

#include <QString>

// The start-up shortcut: an XDG autostart entry ~/.config/autostart/ribbota3.desktop.
namespace Autostart {

QString entryPath();
bool exists();
// Creates the entry starting exePath in workDir; false on failure.
bool create(const QString& exePath, const QString& workDir);
bool remove();

} // namespace Autostart
