/*
 * Checks CallerId::dialString against a table in which each row gives what was typed, whether it
 * is accepted and the exact string a phone would be asked to dial. In the accepted rows,
 * separators (hyphens, spaces, brackets and the long vowel mark) are dropped and full-width digits
 * become ASCII. The marks '+', '*' and '#' are kept, and the pause letters p and w turn into
 * commas. In the refused rows, any CR, LF, semicolon, letter or NUL character rejects the whole
 * input, and so does input left empty once separators are removed.
 */
#include "devices/CallerId.h"

#include <QtTest>

// What a phone is asked to dial, from what a user typed or another program handed over.
class TstCallerId : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dialString_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("dialled");
        QTest::newRow("digits") << QStringLiteral("0312345678") << true
                                << QStringLiteral("0312345678");
        QTest::newRow("hyphens and spaces")
            << QStringLiteral("03-1234 5678") << true << QStringLiteral("0312345678");
        QTest::newRow("brackets") << QStringLiteral("(03)1234-5678") << true
                                  << QStringLiteral("0312345678");
        QTest::newRow("full width")
            << QStringLiteral("０３－１２３４（５６７８）") << true << QStringLiteral("0312345678");
        QTest::newRow("long vowel mark as a dash")
            << QStringLiteral("03ー1234ー5678") << true << QStringLiteral("0312345678");
        QTest::newRow("international")
            << QStringLiteral("+81 90 1234 5678") << true << QStringLiteral("+819012345678");
        QTest::newRow("service codes")
            << QStringLiteral("*31#0312345678") << true << QStringLiteral("*31#0312345678");
        // Trace: p before 123 becomes ',', w before 4 becomes ',', and the comma already there
        // stays, which gives 0312345678,123,4,5.
        QTest::newRow("pauses") << QStringLiteral("0312345678p123w4,5") << true
                                << QStringLiteral("0312345678,123,4,5");
        QTest::newRow("CR and a command")
            << QStringLiteral("0311\rAT+CCFC=0,3") << false << QString();
        QTest::newRow("LF") << QStringLiteral("0311\n") << false << QString();
        QTest::newRow("semicolon") << QStringLiteral("0311;H") << false << QString();
        QTest::newRow("letters") << QStringLiteral("03ABCD") << false << QString();
        QTest::newRow("zero byte")
            << QStringLiteral("0311") + QChar(0) + QStringLiteral("1") << false << QString();
        QTest::newRow("separators only") << QStringLiteral("- ( )") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }
    void dialString()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, dialled);
        // Seeded with text so that the refused rows show the output is set to an empty string, not
        // left as it was.
        QString out = QStringLiteral("left over");
        QCOMPARE(CallerId::dialString(typed, &out), ok);
        QCOMPARE(out, dialled);
    }
};

QTEST_GUILESS_MAIN(TstCallerId)
#include "tst_callerid.moc"
