#pragma once

class QColor;
class QWidget;

// The background of a frame's text inputs (line edits, combo boxes, date and time edits, text
// edits): one colour behind black text, another behind the input holding the cursor. Done with
// palettes: a style sheet on a page gives each widget below it a style object of its own, which
// made a customer page cost 2 MB and a tenth of a second to open.
namespace InputColours {

// Paints the inputs below root (and root itself when it is one); calling it again repaints
// them, for a frame switching between reading and editing.
void paint(QWidget* root, const QColor& base, const QColor& focus);

} // namespace InputColours
