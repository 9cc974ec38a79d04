/*
 * Checks how readings (kana spellings of names) are made and recognised, each part through data
 * tables. KanaForms turns text into katakana, hiragana or half-width kana and decides whether a
 * text is a reading at all. ReadingTracker takes input-method events one at a time and hands out
 * the reading of each committed text. ReadingGenerator reads names from a morphological
 * dictionary, and its cases are skipped where none is installed. Each tracker row replays its
 * events in order on a new tracker, because the tracker carries what it saw between calls.
 */
#include "records/KanaForms.h"
#include "records/ReadingGenerator.h"
#include "records/ReadingTracker.h"

#include <QtTest>

// One input-method event: the pre-edit text after it and the committed text.
struct ImEvent
{
    // The composition text the input method shows after the event. Empty means the composition
    // ended or was abandoned.
    QString preedit;
    // The text committed by the event, or empty when nothing was committed.
    QString commit;
};
// Registers the event list as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<ImEvent>)

class TstReadings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Form 0 is katakana, 1 is hiragana and 2 is half-width kana. In the half-width form the
    // voiced marks become marks of their own and the full-width blank becomes an ASCII blank.
    void forms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("katakana");
        QTest::addColumn<QString>("hiragana");
        QTest::addColumn<QString>("halfWidth");
        QTest::newRow("hiragana") << "やまだ　たろう"
                                  << "ヤマダ　タロウ"
                                  << "やまだ　たろう"
                                  << "ﾔﾏﾀﾞ ﾀﾛｳ";
        QTest::newRow("voiced and half-voiced") << "がっこうぱん"
                                                << "ガッコウパン"
                                                << "がっこうぱん"
                                                << "ｶﾞｯｺｳﾊﾟﾝ";
        QTest::newRow("half-width in") << "ｶﾞｯｺｳﾊﾟﾝ"
                                       << "ガッコウパン"
                                       << "がっこうぱん"
                                       << "ｶﾞｯｺｳﾊﾟﾝ";
        // The half-width ｳ followed by its voiced mark joins into one letter in the full-width
        // forms: ヴ in katakana and ゔ in hiragana.
        QTest::newRow("vu and long vowel") << "ｳﾞｨｰﾅｽ"
                                           << "ヴィーナス"
                                           << "ゔぃーなす"
                                           << "ｳﾞｨｰﾅｽ";
        // Letters and kanji pass through every form unchanged.
        QTest::newRow("not kana stays") << "ABC商事"
                                        << "ABC商事"
                                        << "ABC商事"
                                        << "ABC商事";
    }
    void forms()
    {
        QFETCH(QString, katakana);
        QFETCH(QString, hiragana);
        QFETCH(QString, halfWidth);
        QFETCH(QString, text);
        QCOMPARE(KanaForms::inForm(text, 0), katakana);
        QCOMPARE(KanaForms::inForm(text, 1), hiragana);
        QCOMPARE(KanaForms::inForm(text, 2), halfWidth);
    }

    // A reading is kana of any width, blanks allowed. A pending romaji letter of either width, a
    // kanji or an empty text is not a reading.
    void isReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reading");
        QTest::newRow("hiragana") << "やまだ" << true;
        QTest::newRow("katakana with blank") << "ヤマダ　タロウ" << true;
        QTest::newRow("half-width") << "ﾔﾏﾀﾞ" << true;
        QTest::newRow("romaji pending") << "やまd" << false;
        QTest::newRow("full-width romaji pending") << "やまｄ" << false;
        QTest::newRow("converted") << "山田" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isReading()
    {
        QFETCH(bool, reading);
        QFETCH(QString, text);
        QCOMPARE(KanaForms::isReading(text), reading);
    }

    // Event sequences as a kana-kanji input method sends them while a name is typed; the
    // readings given out, in order, joined by "|".
    void tracker_data()
    {
        QTest::addColumn<QList<ImEvent>>("events");
        QTest::addColumn<QString>("readings");
        QTest::addColumn<bool>("unread");
        using L = QList<ImEvent>;
        // The reading is the last all-kana composition before conversion, やまだ rather than やまｄ. It
        // is handed out once, at the commit.
        QTest::newRow("typed, converted, committed")
            << L{{"ｙ", ""},     {"や", ""},   {"やま", ""}, {"やまｄ", ""},
                 {"やまだ", ""}, {"山田", ""}, {"", "山田"}}
            << "やまだ" << false;
        // Switching between conversion candidates does not change the reading that was taken
        // before conversion.
        QTest::newRow("two segments converted and committed together") << L{{"やまだたろう", ""},
                                                                            {"山田太郎", ""},
                                                                            {"山田多郎", ""},
                                                                            {"山田太郎", ""},
                                                                            {"", "山田太郎"}}
                                                                       << "やまだたろう" << false;
        // Committing the first part hands out its reading at that moment. The kana still left in
        // the composition becomes the next part's reading when 太郎 is committed.
        QTest::newRow("first segment committed, rest still kana") << L{{"やまだたろう", ""},
                                                                       {"山田たろう", ""},
                                                                       {"たろう", "山田"},
                                                                       {"太郎", ""},
                                                                       {"", "太郎"}}
                                                                  << "やまだ|たろう" << false;
        // When the rest is already converted at the first commit, no kana is left to split on, so
        // the whole reading comes out as one.
        QTest::newRow("first segment committed, rest converted")
            << L{{"やまだたろう", ""}, {"山田太郎", ""}, {"太郎", "山田"}, {"", "太郎"}}
            << "やまだたろう" << false;
        // The blank committed between the two names is handed out as a reading of its own.
        QTest::newRow("two compositions with a blank between")
            << L{{"すずき", ""}, {"鈴木", ""}, {"", "鈴木"}, {"", "　"},
                 {"はなこ", ""}, {"花子", ""}, {"", "花子"}}
            << "すずき|　|はなこ" << false;
        QTest::newRow("kana committed without conversion")
            << L{{"さくら", ""}, {"", "さくら"}} << "さくら" << false;
        QTest::newRow("converted to katakana")
            << L{{"さくら", ""}, {"サクラ", ""}, {"", "サクラ"}} << "サクラ" << false;
        // Clearing the composition without a commit discards やまだ. The later commit of 鈴木, which
        // had no kana shown, gives nothing and leaves the last commit unread.
        QTest::newRow("abandoned composition leaves nothing behind")
            << L{{"やまだ", ""}, {"", ""}, {"", "鈴木"}} << "" << true;
        QTest::newRow("kanji committed by an input method that showed no kana")
            << L{{"", "山田"}} << "" << true;
    }
    // feed returns the reading for each event or an empty string. The empty ones are dropped so
    // only the readings handed out are compared.
    void tracker()
    {
        QFETCH(QString, readings);
        QFETCH(bool, unread);
        QFETCH(QList<ImEvent>, events);
        ReadingTracker t;
        QStringList given;
        for (const ImEvent& e : events) {
            const QString r = t.feed(e.preedit, e.commit);
            if (!r.isEmpty())
                given << r;
        }
        QCOMPARE(given.join(QLatin1Char('|')), readings);
        // After the last event, lastCommitUnread tells whether the latest commit got no reading.
        QCOMPARE(t.lastCommitUnread(), unread);
    }

    // Common names only: the dictionary's reading of unusual names is not something to rely on.
    void generator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("reading");
        QTest::newRow("family and given name") << "山田　太郎" << 1 << "やまだ　たろう";
        QTest::newRow("katakana form") << "鈴木　花子" << 0 << "スズキ　ハナコ";
        QTest::newRow("half-width form") << "田中" << 2 << "ﾀﾅｶ";
        // The legal-form word 株式会社 is left out of the reading.
        QTest::newRow("company without its legal form") << "株式会社田中" << 1 << "たなか";
        QTest::newRow("letters stay") << "ABC" << 1 << "ABC";
        // A name of only a full-width blank gives an empty reading.
        QTest::newRow("blank") << "　" << 1 << "";
    }
    void generator()
    {
        QFETCH(int, form);
        QFETCH(QString, reading);
        // Skips rather than fails on a machine without the dictionary.
        if (!ReadingGenerator::available())
            QSKIP("MeCab with a dictionary is not installed");
        QFETCH(QString, name);
        QCOMPARE(ReadingGenerator::reading(name, form), reading);
    }
};

QTEST_GUILESS_MAIN(TstReadings)
#include "tst_readings.moc"
