/*
 * Tests the speech path. buildSentence turns two configured slot codes, the caller's reading and
 * the phone's reading into one sentence. Speaker passes each sentence to a SpeechEngine with
 * spaces removed and at the configured speed. A failed engine creation is logged once and silences
 * all later speech. EspeakSpeechEngine maps the speed setting to words per minute. RecordingEngine
 * stands in for a real engine, writing each played text as "text@speed" into a list the test owns,
 * so assertions see exactly what reached the engine.
 */
#include "app/Config.h"
#include "app/OpLog.h"
#include "calls/EspeakSpeechEngine.h"
#include "calls/Speaker.h"
#include "fixtures/TestEnv.h"

#include <QFile>
#include <QtTest>

namespace {

// Records what it is asked to say.
class RecordingEngine : public SpeechEngine
{
public:
    // works decides what create() reports. said is not owned and must outlive the engine.
    explicit RecordingEngine(bool works, QStringList* said) : m_works(works), m_said(said) {}
    bool create() override { return m_works; }
    void play(const QString& kana, int speed) override
    {
        *m_said << kana + QLatin1Char('@') + QString::number(speed);
    }
    void release() override { *m_said << QStringLiteral("<released>"); }

private:
    bool m_works;
    QStringList* m_said;
};

} // namespace

class TstSpeech : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Code 1 is the caller and code 2 the phone, in the order index1 then index2. The first part
    // is followed by "から" and the second by "え、でんわです". A zero second code drops the second part; a
    // zero or unknown first code gives an empty sentence.
    void sentence_data()
    {
        QTest::addColumn<int>("index1");
        QTest::addColumn<int>("index2");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << 1 << 2 << "やまだ"
                                  << "えいぎょう"
                                  << "やまだからえいぎょうえ、でんわです";
        QTest::newRow("unknown caller") << 1 << 0 << "はっしんしゃふめい"
                                        << ""
                                        << "はっしんしゃふめいから";
        QTest::newRow("both none") << 0 << 0 << "やまだ"
                                   << "えいぎょう"
                                   << "";
        // An empty phone reading still keeps the particles that follow it.
        QTest::newRow("phone without reading") << 1 << 2 << "やまだ"
                                               << ""
                                               << "やまだからえ、でんわです";
        QTest::newRow("phone first") << 2 << 1 << "やまだ"
                                     << "でもしょっぷ"
                                     << "でもしょっぷからやまだえ、でんわです";
        QTest::newRow("other codes say nothing") << 3 << -1 << "やまだ"
                                                 << "x"
                                                 << "";
    }
    void sentence()
    {
        QFETCH(int, index1);
        QFETCH(int, index2);
        QFETCH(QString, caller);
        QFETCH(QString, phone);
        QFETCH(QString, expected);
        Config c;
        c.speakIndex1 = index1;
        c.speakIndex2 = index2;
        QCOMPARE(Speaker::buildSentence(c, caller, phone), expected);
    }

    void speechRemovesBothKindsOfSpaces()
    {
        TestEnv env;
        env.loadAll();
        // The speed set here is what appears after '@' in every recorded play.
        gConfig.speakSpeed = 120;
        QStringList said;
        Speaker s(std::make_unique<RecordingEngine>(true, &said));
        QVERIFY(s.createSpeechEngine());
        // Both the full-width and the ASCII spaces are removed. SpeechTest also appends "から" to
        // the name it is given.
        s.Speech(QStringLiteral("やまだ　たろう から えいぎょう"));
        s.SpeechTest(QStringLiteral("すずき　はなこ"));
        QCOMPARE(said, (QStringList{QStringLiteral("やまだたろうからえいぎょう@120"),
                                    QStringLiteral("すずきはなこから@120")}));
        s.Speech(QString());
        QCOMPARE(said.last(), QStringLiteral("@120")); // an empty sentence still reaches the engine
        s.release();
        QCOMPARE(said.last(), QStringLiteral("<released>"));
    }

    void failedCreationIsLoggedOnceAndSilent()
    {
        TestEnv env;
        env.loadAll();
        QStringList said;
        Speaker s(std::make_unique<RecordingEngine>(false, &said));
        // After a failed create neither Speech nor SpeechTest reaches the engine. The single log
        // line shows the later calls do not log the failure again.
        QVERIFY(!s.createSpeechEngine());
        s.Speech(QStringLiteral("やまだから"));
        s.SpeechTest(QStringLiteral("やまだ"));
        QVERIFY(said.isEmpty());
        QFile log(OpLog::currentLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll())
                     .count(QStringLiteral("音声合成エンジンの作成に失敗しました。")),
                 1);
    }

    // Speeds outside the expected range still yield a rate: -5 gives 80 and 100000 gives 450 words
    // per minute.
    void espeakRate_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("wpm");
        QTest::newRow("normal") << 100 << 175;
        QTest::newRow("slow end") << 50 << 115;
        QTest::newRow("default 140") << 140 << 214;
        QTest::newRow("fast end") << 300 << 338;
        QTest::newRow("nonsense low") << -5 << 80;
        QTest::newRow("nonsense high") << 100000 << 450;
    }
    void espeakRate()
    {
        QFETCH(int, speed);
        QFETCH(int, wpm);
        QCOMPARE(EspeakSpeechEngine::wordsPerMinute(speed), wpm);
    }
};

QTEST_GUILESS_MAIN(TstSpeech)
#include "tst_speech.moc"
