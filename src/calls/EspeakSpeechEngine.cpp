/*
 * Drives espeak-ng through its C interface when the build flag is set. Without it, create() always
 * fails and play() does nothing.
 */
#include "calls/EspeakSpeechEngine.h"

#include <algorithm>
#include <cmath>

#ifdef RIBBOTA_HAVE_ESPEAK
#include <espeak-ng/speak_lib.h>
#endif

EspeakSpeechEngine::~EspeakSpeechEngine()
{
    release();
}

int EspeakSpeechEngine::wordsPerMinute(int speed)
{
    // Speeds below 1 count as 1, which falls under the floor of 80. A speed of 200 gives 175 ×
    // 2^0.6 ≈ 265.
    const double s = std::max(speed, 1) / 100.0;
    const int wpm = static_cast<int>(std::lround(175.0 * std::pow(s, 0.6)));
    return std::clamp(wpm, 80, 450);
}

bool EspeakSpeechEngine::create()
{
#ifdef RIBBOTA_HAVE_ESPEAK
    if (m_ready)
        return true;
    // Returns early once ready, so repeated calls are harmless. A voice failure terminates the
    // library again, so a later create starts clean.
    if (espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) < 0)
        return false;
    if (espeak_SetVoiceByName("ja") != EE_OK) {
        espeak_Terminate();
        return false;
    }
    m_ready = true;
    return true;
#else
    return false;
#endif
}

void EspeakSpeechEngine::play(const QString& kana, int speed)
{
#ifdef RIBBOTA_HAVE_ESPEAK
    if (!m_ready)
        return;
    espeak_SetParameter(espeakRATE, wordsPerMinute(speed), 0);
    const QByteArray text = kana.toUtf8();
    // The length counts the terminating zero. The rate is set before each call, so each text uses
    // its own speed.
    espeak_Synth(text.constData(), static_cast<size_t>(text.size()) + 1, 0, POS_CHARACTER, 0,
                 espeakCHARS_UTF8, nullptr, nullptr);
#else
    Q_UNUSED(kana);
    Q_UNUSED(speed);
#endif
}

void EspeakSpeechEngine::release()
{
#ifdef RIBBOTA_HAVE_ESPEAK
    if (m_ready) {
        // Cancel stops any ongoing speech before termination. Setting m_ready to false lets create
        // initialise again.
        espeak_Cancel();
        espeak_Terminate();
        m_ready = false;
    }
#endif
}
