#pragma once

class QFont;

namespace DateColumn {

// The width a column needs for a date and time in `font` ("0000/00/00 00:00:00" and its
// margins), so that no date is cut off whatever the font and the list's contents.
int width(const QFont& font);

} // namespace DateColumn
