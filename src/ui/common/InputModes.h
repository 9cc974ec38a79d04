#pragma once

#include "records/SearchDefinition.h"

class QWidget;

// Asks the input method for the way a field is typed: off (numbers, addresses of the web),
// hiragana, or kana in the reading form of COMMON KANA_TYPE. Input methods treat these as
// hints; the user can always switch.
void applyInputMode(QWidget* field, SearchInput mode, int kanaType);
