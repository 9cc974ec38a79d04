#pragma once

#include <functional>

class QWidget;

// Enter (or the keypad's Enter) in the field runs the action instead of moving the focus on:
// the search boxes search. Install it after EnterFocusFilter::install, so it sees the key first.
// An open drop-down list of a combo box still takes Enter as its choice.
void installEnterAction(QWidget* field, std::function<void()> action);
