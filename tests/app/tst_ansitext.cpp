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

    // The JIS forms Linux input methods give take the bytes of their CP932 (Microsoft) form, as
    // Windows writes them; the character named as bad is the one that has no form at all.
    void windowsForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("bad");
        QTest::newRow("wave dash") << QStringLiteral("〜") << QByteArray("\x81\x60") << QString();
        QTest::newRow("minus, double line")
            << QStringLiteral("−‖") << QByteArray("\x81\x7C\x81\x61") << QString();
        QTest::newRow("cent, pound, not, em dash")
            << QStringLiteral("¢£¬—") << QByteArray("\x81\x91\x81\x92\x81\xCA\x81\x5C")
            << QString();
        QTest::newRow("broken bar, overline")
            << QStringLiteral("¦‾") << QByteArray("\xFA\x55\x81\x50") << QString();
        QTest::newRow("Microsoft forms unchanged")
            << QStringLiteral("～－∥￠￡￢―")
            << QByteArray("\x81\x60\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C") << QString();
        QTest::newRow("bad after a JIS form")
            << QStringLiteral("〜𠮷") << QByteArray() << QStringLiteral("𠮷");
    }
    void windowsForms()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, bad);
        QByteArray out;
        QString firstBad;
        QCOMPARE(AnsiText::encodeStrict(text, out, &firstBad), bad.isEmpty());
        QCOMPARE(firstBad, bad);
        if (bad.isEmpty()) {
            QCOMPARE(out, bytes);
            QCOMPARE(AnsiText::encode(text), bytes);
            QCOMPARE(AnsiText::byteLength(text), bytes.size());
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
