#pragma once

#include "calls/SpeechEngine.h"

#include <QString>
#include <memory>

struct Config;

// The program's speech announcement: one engine, created on demand, and the two speaking
// operations. Without an engine nothing is spoken.
class Speaker
{
public:
    explicit Speaker(std::unique_ptr<SpeechEngine> engine);
    ~Speaker();

    // Creates the engine once; a failure is logged and speech stays silent.
    bool createSpeechEngine();
    bool speechEngineCreated() const { return m_created; }
    void release();

    // Speaks a sentence with every half- and full-width space removed.
    void Speech(const QString& sentence);
    // Speaks a reading followed by FOOT1 (the phone book's test button).
    void SpeechTest(const QString& reading);
    // Speaks a sentence at the given speed (the settings window's sample, before the speed
    // is stored).
    void SpeechSample(const QString& sentence, int speed);

    // The announcement of an incoming call: by INDEX1 and INDEX2, the caller's reading (1) or
    // the receiving phone's reading (2), each followed by its foot text.
    static QString buildSentence(const Config& config, const QString& callerReading,
                                 const QString& phoneReading);
    static QString withoutSpaces(QString text);

    SpeechEngine* engine() const { return m_engine.get(); }

private:
    std::unique_ptr<SpeechEngine> m_engine;
    bool m_created = false;
};
