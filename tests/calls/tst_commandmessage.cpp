/*
 * Tests three behaviours. Command parsing accepts a case-insensitive prefix only at the very
 * start, lowercases the command name and the parameter keys, keeps the first of repeated
 * parameters and always keeps the raw text. A message body ends at its first zero byte and is
 * decoded as UTF-8. The memo length rule counts characters by width.
 */
#include "calls/CommandMessage.h"
#include "calls/MemoRules.h"

#include <QtTest>

class TstCommandMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isCommand");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("telno");
        // Each row gives the input, whether it is a command, the expected lowercase command name
        // and the expected telno value, which is empty when absent.
        QTest::newRow("dial") << "ribbota:dial?telno=0312345678" << true << "dial"
                              << "0312345678";
        QTest::newRow("all capitals") << "RIBBOTA:DIAL?TELNO=0312345678" << true << "dial"
                                      << "0312345678";
        QTest::newRow("dial without number") << "ribbota:Dial" << true << "dial"
                                             << "";
        QTest::newRow("more parameters")
            << "ribbota:dial?x=1&TelNo=09011112222&y=2" << true << "dial"
            << "09011112222";
        // With a repeated key, the first value, 1, is the one kept.
        QTest::newRow("first TelNo wins") << "ribbota:dial?telno=1&telno=2" << true << "dial"
                                          << "1";
        QTest::newRow("digits only: a call") << "0312345678" << false << ""
                                             << "";
        QTest::newRow("prefix not at the start") << "x ribbota:dial?telno=1" << false << ""
                                                 << "";
        // Any name after the prefix counts as a command, including ones the program may not act
        // on.
        QTest::newRow("unknown command") << "ribbota:hangup" << true << "hangup"
                                         << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, isCommand);
        QFETCH(QString, command);
        QFETCH(QString, telno);
        const CommandMessage m = CommandMessage::parse(text);
        QCOMPARE(m.isCommand, isCommand);
        QCOMPARE(m.text, text);
        QCOMPARE(m.command, command);
        // value() yields an empty string for a missing key, which matches the rows that expect no
        // telno.
        QCOMPARE(m.params.value(QStringLiteral("telno")), telno);
    }

    void bodyEndsAtFirstZero_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The explicit lengths keep the embedded zero bytes in the array.
        QTest::newRow("terminated") << QByteArray("0312\0", 5) << "0312";
        QTest::newRow("no zero byte") << QByteArray("0312") << "0312";
        QTest::newRow("text after the zero") << QByteArray("03\0junk", 7) << "03";
        // Each of the two characters is three UTF-8 bytes, so 6 bytes plus the zero gives 7.
        QTest::newRow("Japanese") << QByteArray("電話\0", 7) << QString::fromUtf8("電話");
        QTest::newRow("empty") << QByteArray("\0", 1) << "";
    }
    void bodyEndsAtFirstZero()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(CommandMessage::textOf(body), text);
    }

    void memoLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        // Full-width characters count two each, so 2000 of them reach the 4000 limit exactly.
        const QString wide = QString(2000, QChar(0x3042)); // あ
        QTest::newRow("4000 half-width") << QString(4000, QLatin1Char('a')) << true;
        QTest::newRow("4001 half-width") << QString(4001, QLatin1Char('a')) << false;
        QTest::newRow("2000 full-width") << wide << true;
        // A line break counts at least one, so this row goes over the limit. Since 3998 plus a
        // break still fits, a break counts at most two.
        QTest::newRow("2000 full-width and a line break") << wide + QLatin1Char('\n') << false;
        QTest::newRow("3998 and a line break")
            << QString(3998, QLatin1Char('a')) + QLatin1Char('\n') << true;
        // Half-width katakana count one each, like ASCII.
        QTest::newRow("half-width katakana count 1") << QString(4000, QChar(0xFF71)) << true;
        QTest::newRow("empty") << QString() << true;
    }
    void memoLimit()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QCOMPARE(MemoRules::fits(text), fits);
    }
};

QTEST_GUILESS_MAIN(TstCommandMessage)
#include "tst_commandmessage.moc"
