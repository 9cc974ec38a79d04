#pragma once

#include <QString>
#include <functional>

// Waits for the phones that keep the event loop running, as the program's waits do.
namespace DeviceWait {

// Lets pending events run 20 times with a 10 ms sleep after each, about 200 ms.
void pause();

// Waits up to rounds × sleepMs ms, letting pending events run at least every 10 ms, and stops
// as soon as done() is true. Returns done() at the end.
bool waitFor(const std::function<bool()>& done, int rounds = 20, int sleepMs = 100);

// True when text is a whole 64-bit integer: an optional sign and decimal digits only.
bool isInt64(const QString& text);

} // namespace DeviceWait
