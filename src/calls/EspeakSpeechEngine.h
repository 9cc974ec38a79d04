#pragma once

#include "calls/SpeechEngine.h"

// espeak-ng with the Japanese voice "ja", played on the default sound device.
//
// The configured speed (100 = a normal speaking rate) maps to espeak's words per minute as
// 175 * (speed / 100)^0.6, limited to 80..450: 50 → 115, 100 → 175, 140 → 214, 300 → 338,
// so the whole configurable range stays intelligible.
class EspeakSpeechEngine : public SpeechEngine
{
public:
    ~EspeakSpeechEngine() override;
    bool create() override;
    void play(const QString& kana, int speed) override;
    void release() override;

    static int wordsPerMinute(int speed);

private:
    bool m_ready = false;
};
