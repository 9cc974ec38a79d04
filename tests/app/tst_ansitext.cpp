#include "app/AnsiText.h"

#include <QTest>

// Strict CP932 conversion keeps telling good text from bad however many bad texts came before:
// a character without a CP932 form is never taken with a substitute.
class TstAnsiText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeStrictSequence_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("encodable");
        const QString kanji = QStringLiteral("～－①髙﨑ﾀﾞﾐｰ");
        const QString yoshi = QStringLiteral("𠮷野家");
        const QString emoji = QStringLiteral("電話📞");
        QTest::newRow("bad after bad")
            << QStringList{yoshi, emoji, yoshi} << QList<bool>{false, false, false};
        QTest::newRow("good between bad")
            << QStringList{emoji, kanji, emoji, kanji} << QList<bool>{false, true, false, true};
        QTest::newRow("good first") << QStringList{kanji, yoshi, QStringLiteral("abc"), emoji}
                                    << QList<bool>{true, false, true, false};
    }
    void encodeStrictSequence()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, encodable);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QByteArray out;
            QString bad;
            QCOMPARE(AnsiText::encodeStrict(texts.at(i), out, &bad), encodable.at(i));
            if (encodable.at(i))
                QCOMPARE(AnsiText::decode(out), texts.at(i));
            else
                QVERIFY(!bad.isEmpty() && texts.at(i).contains(bad));
        }
    }

    // Undecodable bytes give U+FFFD each time, not only the first time.
    void decodeStrictSequence()
    {
        const QByteArray cut("\x82", 1); // a lead byte without its trail byte
        const QByteArray good = AnsiText::encode(QStringLiteral("髙﨑"));
        for (int round = 0; round < 3; ++round) {
            QVERIFY(AnsiText::decodeStrict(cut).contains(QChar::ReplacementCharacter));
            QCOMPARE(AnsiText::decodeStrict(good), QStringLiteral("髙﨑"));
        }
    }
};

QTEST_GUILESS_MAIN(TstAnsiText)
#include "tst_ansitext.moc"
