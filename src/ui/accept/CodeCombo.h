#pragma once

#include <QStringList>

struct CodeList;
class QComboBox;

// A combo of reception types, results or staff, filled from a master cache list: the names
// are shown, the IDs kept beside them; entry 0 is the empty entry ("none").
namespace CodeCombo {

// Fills the combo from the list (only the empty entry without one) and keeps its IDs in ids.
void fill(QComboBox* combo, const CodeList* list, QStringList& ids);
// Selects the entry of an ID: entry 0 for an empty ID, none when the list lacks it.
void select(QComboBox* combo, const QStringList& ids, const QString& id);
// The ID of the chosen entry; empty for entry 0 or no choice.
QString idOf(const QComboBox* combo, const QStringList& ids);

} // namespace CodeCombo
