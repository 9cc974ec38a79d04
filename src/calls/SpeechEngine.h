#pragma once

#include <QString>

// A speech engine: created once, plays a kana text at a speed without waiting, released at
// the end. Implementations: espeak-ng (the program), a recording engine (tests).
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;
    // False when the engine cannot be used on this machine.
    virtual bool create() = 0;
    // Starts speaking and returns at once; a new text may start while the last one plays.
    virtual void play(const QString& kana, int speed) = 0;
    virtual void release() = 0;
};
