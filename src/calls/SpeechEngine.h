#pragma once

#include <QString>

// A speech engine: created once, plays a kana text at a speed without waiting, released at
// the end. Implementations: espeak-ng (the program), a silent one (below), recording engines
// (tests).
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

// An engine that is always there and says nothing, at once: benchmarks and tests of the call
// path that are not about speech.
class SilentSpeechEngine : public SpeechEngine
{
public:
    bool create() override { return true; }
    void play(const QString&, int) override {}
    void release() override {}
};
