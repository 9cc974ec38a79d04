/*
 * Wraps a speech engine that must be created once before anything is spoken. Until creation
 * succeeds, the three play methods only log. Each plays its text with half-width and full-width
 * spaces removed. The call sentence comes from two configured slots, each giving the caller's or
 * the phone's reading followed by its footer.
 */
#include "calls/Speaker.h"

#include "app/Config.h"
#include "app/OpLog.h"

Speaker::Speaker(std::unique_ptr<SpeechEngine> engine) : m_engine(std::move(engine)) {}

Speaker::~Speaker()
{
    release();
}

bool Speaker::createSpeechEngine()
{
    if (m_created)
        return true;
    // With no engine or a failed create nothing is remembered, so a later call tries to create
    // again.
    if (m_engine && m_engine->create()) {
        m_created = true;
        return true;
    }
    writeLogAlways(QStringLiteral("音声合成エンジンの作成に失敗しました。"));
    return false;
}

void Speaker::release()
{
    // Release reaches the engine only after a successful create; the flag is cleared either way.
    if (m_created && m_engine)
        m_engine->release();
    m_created = false;
}

QString Speaker::withoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    return text;
}

void Speaker::Speech(const QString& sentence)
{
    writeLog(QStringLiteral("TfrmMain.Speech strMsg=") + sentence);
    if (m_created)
        m_engine->play(withoutSpaces(sentence), gConfig.speakSpeed);
}

void Speaker::SpeechTest(const QString& reading)
{
    writeLog(QStringLiteral("TfrmMain.SpeechTest"));
    // The test appends the first slot's footer and uses the configured speed; SpeechSample takes
    // its speed from the caller.
    if (m_created)
        m_engine->play(withoutSpaces(reading + gConfig.speakFoot1), gConfig.speakSpeed);
}

void Speaker::SpeechSample(const QString& sentence, int speed)
{
    writeLog(QStringLiteral("TfrmSet.SpeechSample strMsg=") + sentence);
    if (m_created)
        m_engine->play(withoutSpaces(sentence), speed);
}

QString Speaker::buildSentence(const Config& config, const QString& callerReading,
                               const QString& phoneReading)
{
    const auto part = [&](int index) -> QString {
        if (index == 1)
            return callerReading;
        if (index == 2)
            return phoneReading;
        return {};
    };
    QString s;
    // A slot whose index is neither 1 nor 2 adds nothing, not even its footer. For example,
    // indexes 2 and 1 give phoneReading + speakFoot1 + callerReading + speakFoot2.
    if (config.speakIndex1 == 1 || config.speakIndex1 == 2)
        s += part(config.speakIndex1) + config.speakFoot1;
    if (config.speakIndex2 == 1 || config.speakIndex2 == 2)
        s += part(config.speakIndex2) + config.speakFoot2;
    return s;
}
