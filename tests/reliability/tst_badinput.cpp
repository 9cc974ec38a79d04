// Bad input: what users type (quotes, backslashes, wildcards, control characters, the longest
// memo and one byte more, nothing at all) through every write of the data module and the phone
// names; malformed messages on the command channel; a configuration file with garbage and
// duplicate keys; picture blobs that are no pictures. Each is stored exactly as typed, or gets
// its documented message, or is ignored; nothing crashes and nothing stored is damaged.
#include "CallRig.h"
#include "app/AnsiText.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "calls/CallCenter.h"
#include "calls/CallJournal.h"
#include "calls/MemoRules.h"
#include "data/FbResult.h"
#include "data/Picture.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "devices/MobileNames.h"
#include "platform/AppPaths.h"
#include "platform/CommandChannel.h"

#include <QBuffer>
#include <QFile>
#include <QLocalSocket>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// The value cut to a column's width.
QString fit(const QString& value, int width)
{
    return value.left(width);
}

QByteArray message(quint32 dwData, const QByteArray& text)
{
    QByteArray m(4, '\0');
    qToLittleEndian<quint32>(dwData, m.data());
    return m + text;
}

// Sends raw bytes on the command channel as another program would (from a thread of its own,
// so this thread's event loop receives meanwhile), and closes.
bool sendRaw(const QString& socketPath, const QByteArray& bytes)
{
    std::atomic<int> result{-1};
    std::thread sender([&] {
        QLocalSocket s;
        s.connectToServer(socketPath);
        bool ok = s.waitForConnected(5000);
        if (ok) {
            s.write(bytes);
            while (ok && s.bytesToWrite() > 0)
                ok = s.waitForBytesWritten(10000);
            s.disconnectFromServer();
            if (s.state() != QLocalSocket::UnconnectedState)
                s.waitForDisconnected(5000);
        }
        result = ok ? 1 : 0;
    });
    while (result < 0)
        QTest::qWait(5);
    sender.join();
    return result == 1;
}

QByteArray jpegBytes()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter(&img).fillRect(0, 0, 32, 48, Qt::red);
    return Picture::jpegOf(img).bytes();
}

// A JPEG header (SOI, quantisation and Huffman tables of a real file) that claims a picture of
// width x height, followed by a few bytes of scan data: what a decoder trusting the header would
// allocate is far beyond any real customer picture.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray b = jpegBytes();
    const qsizetype sof = b.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return {};
    // SOF0: marker, length (2), precision (1), height (2), width (2).
    qToBigEndian<quint16>(height, b.data() + sof + 5);
    qToBigEndian<quint16>(width, b.data() + sof + 7);
    const qsizetype sos = b.indexOf(QByteArray("\xff\xda", 2));
    return b.left(sos + 40);
}

} // namespace

class TstBadInput : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallRig> m_rig;

    TdmCmn& db() { return m_rig->db(); }
    FbResult rows(const QString& sql) { return db().query(sql); }

    // Every write with the typed text, read back.
    void storeAndReadBack(const QString& v)
    {
        gLoginUser.USERID = fit(v, 8);
        // Phone book.
        const TTels tels{fit(QStringLiteral("03-") + v, 100), fit(v, 40), fit(v, 100),
                         fit(v + QStringLiteral("よみ"), 100)};
        db().InsertTels(tels);
        TTels got;
        QVERIFY(db().GetTels(tels.TEL_NO, got));
        QCOMPARE(got.TEL_NO, tels.TEL_NO);
        QCOMPARE(got.CUST_TEL_NON, tels.CUST_TEL_NON);
        QCOMPARE(got.CALLER, tels.CALLER);
        QCOMPARE(got.READ_NAME, tels.READ_NAME);
        const TTels changed{tels.TEL_NO, fit(v + v, 40), fit(QStringLiteral("変更") + v, 100),
                            fit(v, 100)};
        db().UpdateTels(changed);
        QVERIFY(db().GetTels(tels.TEL_NO, got));
        QCOMPARE(got.CUST_TEL_NON, changed.CUST_TEL_NON);
        QCOMPARE(got.CALLER, changed.CALLER);
        QCOMPARE(got.READ_NAME, changed.READ_NAME);

        // Customer with its option values, inserted and updated.
        TCust c;
        c.CUST_TEL = fit(QStringLiteral("03-1111-") + v, 40);
        c.CUST_NAME = fit(v, 100);
        c.CUST_KANA = fit(v, 100);
        c.FAX_NO = fit(QStringLiteral("03-2222-") + v, 40);
        c.ZIP_CD = fit(v, 10);
        c.ADDRESS = fit(QStringLiteral("東京都") + v, 200);
        c.MAP_URL = fit(QStringLiteral("https://example.jp/?q=") + v, 600);
        c.EMAIL = fit(v + QStringLiteral("@example.jp"), 100);
        c.HP_URL = fit(v, 200);
        c.OTHERS = v + QStringLiteral("\r\n") + v;
        c.USERID = fit(v, 8);
        for (int k = 0; k < 20; ++k)
            c.OPTION[static_cast<size_t>(k)] = fit(QString::number(k) + v, 100);
        const int custNo = db().InsertCustData(c);
        const auto sameCustomer = [&](const TCust& want) {
            TCust out;
            QVERIFY(db().GetCustData(withoutSeparators(want.CUST_TEL), out));
            QCOMPARE(out.CUST_NO, custNo);
            QCOMPARE(out.CUST_TEL, want.CUST_TEL);
            QCOMPARE(out.CUST_TEL_NON, withoutSeparators(want.CUST_TEL));
            QCOMPARE(out.CUST_NAME, want.CUST_NAME);
            QCOMPARE(out.CUST_KANA, want.CUST_KANA);
            QCOMPARE(out.FAX_NO, want.FAX_NO);
            QCOMPARE(out.FAX_NO_NON, withoutSeparators(want.FAX_NO));
            QCOMPARE(out.ZIP_CD, want.ZIP_CD);
            QCOMPARE(out.ADDRESS, want.ADDRESS);
            QCOMPARE(out.MAP_URL, want.MAP_URL);
            QCOMPARE(out.EMAIL, want.EMAIL);
            QCOMPARE(out.HP_URL, want.HP_URL);
            QCOMPARE(out.OTHERS, want.OTHERS);
            QCOMPARE(out.USERID, want.USERID);
            QCOMPARE(out.OPTION, want.OPTION);
        };
        sameCustomer(c);
        if (QTest::currentTestFailed())
            return;
        TCust u = c;
        u.CUST_NO = custNo;
        u.CUST_NAME = fit(QStringLiteral("更新") + v, 100);
        u.OPTION[19] = fit(v + v, 100);
        db().UpdateCustData(u);
        sameCustomer(u);
        if (QTest::currentTestFailed())
            return;

        // Call history: the number as reported and the memo.
        TLog log;
        log.DT_FROM = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        log.TEL_NO = fit(v, 100);
        log.TEL_TYPE = QStringLiteral("着信");
        log.TEL_TERM = QStringLiteral("0:00:00");
        log.TEL_MEMO = v;
        log.PORT_NO = 1234;
        const int logNo = db().InsertLog(log);
        FbResult r = rows(QStringLiteral("select * from LOG where LOG_NO = %1").arg(logNo));
        QCOMPARE(r.text(0, QStringLiteral("TEL_NO")), log.TEL_NO);
        QCOMPARE(r.text(0, QStringLiteral("TEL_MEMO")), v);
        db().UpdateTelMemo(logNo, QStringLiteral("メモ") + v);
        r = rows(QStringLiteral("select TEL_MEMO from LOG where LOG_NO = %1").arg(logNo));
        QCOMPARE(r.text(0, QStringLiteral("TEL_MEMO")), QStringLiteral("メモ") + v);

        // Reception record.
        TAccept a;
        a.ACT_DT = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
        a.USERID = fit(v, 8);
        a.TYPE_ID = fit(v, 4);
        a.RESULT_ID = fit(v, 4);
        a.TITLE = fit(v, 100);
        a.CONTENT = fit(v + QStringLiteral("\r\n") + v, 400);
        a.LOG_NO = QString::number(logNo);
        const int actNo = db().InsertAccept(a);
        TAccept ga;
        QVERIFY(db().GetAcceptData(actNo, ga));
        QCOMPARE(ga.USERID, a.USERID);
        QCOMPARE(ga.TYPE_ID, a.TYPE_ID);
        QCOMPARE(ga.RESULT_ID, a.RESULT_ID);
        QCOMPARE(ga.TITLE, a.TITLE);
        QCOMPARE(ga.CONTENT, a.CONTENT);
        a.ACT_NO = actNo;
        a.TITLE = fit(QStringLiteral("更新") + v, 100);
        db().UpdateAccept(a);
        QVERIFY(db().GetAcceptData(actNo, ga));
        QCOMPARE(ga.TITLE, a.TITLE);
        QCOMPARE(rows(QStringLiteral("select UPUSERID from ACCEPT_T")).text(0, "UPUSERID"),
                 gLoginUser.USERID);
        // A number field holding typed text is refused before any statement runs.
        if (!v.trimmed().isEmpty()) {
            TAccept bad = a;
            bad.CUST_NO = v;
            QVERIFY_THROWS_EXCEPTION(RibbotaError, db().InsertAccept(bad));
        }

        // Call totals work table.
        db().InsertPrint({fit(v, 100), fit(v, 100), 3});
        r = rows(QStringLiteral("select * from PRINT1"));
        QCOMPARE(r.text(0, QStringLiteral("TEL_NO")), fit(v, 100));
        QCOMPARE(r.text(0, QStringLiteral("CALLER")), fit(v, 100));

        // Lookups with the typed text: no error, nothing found that is not it.
        db().execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) values "
                                    "('tst''er', '試験', 'secret', 1)"));
        TUser user;
        QVERIFY(!db().CheckUser(v, v, user));
        QVERIFY(!db().CheckUser(QStringLiteral("tst'er"), v, user));
        QCOMPARE(db().GetUserName(v), QStringLiteral("該当者なし"));
        QCOMPARE(db().GetZipAddress(v), QString());
        QVERIFY(!db().GetTels(v + QStringLiteral("x"), got));
        QString name, kana;
        QVERIFY(!db().GetCustInfo(v + QStringLiteral("x"), name, kana));

        // Nothing else changed on the way.
        QCOMPARE(rows(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"), 1);
        QCOMPARE(rows(QStringLiteral("select count(*) as N from CUSTOMER")).toInt(0, "N"), 1);
        QCOMPARE(rows(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"), 1);
        QCOMPARE(rows(QStringLiteral("select count(*) as N from ACCEPT_T")).toInt(0, "N"), 1);

        // The phone names (one-line fields) keep the text too.
        if (!v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r'))) {
            MobileNames::write(QStringLiteral("09012345678"), v, v + QStringLiteral("よみ"));
            const TMobileName n = MobileNames::read(QStringLiteral("09012345678"));
            QCOMPARE(n.name, v);
            QCOMPARE(n.read, v + QStringLiteral("よみ"));
        }
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<TUpTable>(); }
    void init()
    {
        m_rig = std::make_unique<CallRig>();
        const QString why = m_rig->start({});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    void cleanup()
    {
        m_rig.reset();
        gLoginUser = TUser();
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("v");
        QTest::newRow("single quotes") << "O'Brien's 'shop'";
        QTest::newRow("only quotes") << "''";
        QTest::newRow("statement text") << "x'); delete from TELS; --";
        QTest::newRow("double quotes") << "\"山田\" \"商店\"";
        QTest::newRow("backslashes") << "C:\\work\\\\x\\";
        QTest::newRow("percent and underscore") << "100%_OFF %% __";
        QTest::newRow("control characters")
            << QStringLiteral("a\tb") + QChar(1) + QChar(0x1f) + QChar(0x7f) + QStringLiteral("c");
        QTest::newRow("line breaks") << "一行目\r\n二行目\n三行目\r";
        QTest::newRow("blanks around") << "  前後に空白\t ";
        QTest::newRow("empty") << "";
        QTest::newRow("Japanese with everything") << "株式会社'ｶﾀｶﾅ'\"全角％＿\"\\%_";
    }

    // Every write of the data module stores the typed text exactly; lookups with it find
    // nothing that is not it; the phone names keep it too.
    void typedValues()
    {
        QFETCH(QString, v);
        try {
            storeAndReadBack(v);
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("refused: ") + exceptionMessage(e)));
        }
    }

    // The memo holds 4000 bytes in the Windows Japanese code page: 2000 full-width characters
    // are stored as typed; one byte more gets the documented message.
    void memoOfTheLongestLength()
    {
        const QString longest(2000, QChar(0x3042)); // あ
        QCOMPARE(AnsiText::byteLength(longest), 4000);
        QVERIFY(MemoRules::fits(longest));
        TLog log;
        log.DT_FROM = QDateTime::currentDateTime();
        log.TEL_NO = QStringLiteral("0312345678");
        log.TEL_TYPE = QStringLiteral("着信");
        log.TEL_TERM = QStringLiteral("0:00:00");
        const int logNo = db().InsertLog(log);
        db().UpdateTelMemo(logNo, longest);
        QCOMPARE(rows(QStringLiteral("select TEL_MEMO from LOG")).text(0, "TEL_MEMO"), longest);
        const QString oneMore = longest + QLatin1Char('a');
        QCOMPARE(AnsiText::byteLength(oneMore), 4001);
        QVERIFY(!MemoRules::fits(oneMore));
        QCOMPARE(MemoRules::kTooLong,
                 QStringLiteral("文字数が規定範囲を超えています。(最大半角4000文字)"));
        QCOMPARE(rows(QStringLiteral("select TEL_MEMO from LOG")).text(0, "TEL_MEMO"), longest);
    }

    // Malformed messages on the command channel: the channel and the call centre ignore what
    // is no message, take the rest as documented, and the next call is recorded as usual.
    void commandChannelMessages_data()
    {
        QTest::addColumn<QByteArray>("raw");     // as sent on the socket
        QTest::addColumn<QStringList>("calls");  // simulated calls handled
        QTest::addColumn<QStringList>("stored"); // and stored in the call history
        const QString binary = QString::fromUtf8("\xff\xfe\x80\x01\x02\x1b[0m");
        QTest::newRow("binary bytes")
            << message(1, QByteArray("\xff\xfe\x80\x01\x02\x1b[0m\0tail", 14))
            << QStringList{binary} << QStringList{binary};
        QTest::newRow("no zero byte")
            << message(1, "0312345678") << QStringList{"0312345678"} << QStringList{"0312345678"};
        QTest::newRow("text after the zero byte")
            << message(1, QByteArray("0312345678\0ribbota:dial?telno=1", 31))
            << QStringList{"0312345678"} << QStringList{"0312345678"};
        // Taken as the number of a simulated call, which the call history cannot hold: shown,
        // not stored, and no hindrance to the calls after it.
        const QByteArray megabyte(1024 * 1024 - 1, '7');
        QTest::newRow("1 MB of text")
            << message(1, megabyte + '\0') << QStringList{QString::fromLatin1(megabyte)}
            << QStringList{};
        QTest::newRow("more than the channel takes")
            << message(1, QByteArray(CommandChannel::kMaxMessage, '7')) << QStringList{}
            << QStringList{};
        QTest::newRow("wrong dwData")
            << message(2, QByteArray("0312345678\0", 11)) << QStringList{} << QStringList{};
        QTest::newRow("dwData cut short")
            << QByteArray("\x01\x00", 2) << QStringList{} << QStringList{};
        QTest::newRow("unknown command")
            << message(1, QByteArray("ribbota:format?c=1\0", 19)) << QStringList{} << QStringList{};
    }
    void commandChannelMessages()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, stored);
        CallCenter& center = m_rig->center();
        CommandChannel channel(QStringLiteral("ribbota3"));
        QVERIFY(channel.listen());
        connect(&channel, &CommandChannel::received, &center, &CallCenter::OnDemoActivate);
        QStringList handled;
        connect(&center, &CallCenter::callHandled, this,
                [&handled](const QString& telNo, int) { handled << telNo; });

        QVERIFY(sendRaw(channel.socketPath(), raw));
        // A good call after it: the channel and the call handling still work.
        QVERIFY(sendRaw(channel.socketPath(), message(1, QByteArray("0399999999\0", 11))));
        QTRY_VERIFY_WITH_TIMEOUT(handled.contains(QStringLiteral("0399999999")), 20000);
        QTest::qWait(100);
        QCOMPARE(handled, calls + QStringList{QStringLiteral("0399999999")});
        QCOMPARE(m_rig->prompter().texts(), QStringList());
        const FbResult log = rows(QStringLiteral("select TEL_NO from LOG order by LOG_NO"));
        QStringList got;
        for (int i = 0; i < log.rowCount(); ++i)
            got << log.text(i, QStringLiteral("TEL_NO"));
        QCOMPARE(got, stored + QStringList{QStringLiteral("0399999999")});
        QVERIFY(center.journal().pending().isEmpty());
    }

    // A call whose number the call history cannot hold (a phone's garbled presentation line,
    // or one kept in the journal while the database was away) is logged and left out; it must
    // not hold up the calls after it.
    void callTheDatabaseRefuses()
    {
        const QString tooLong(60, QLatin1Char('9'));
        // From the journal, in front of a good call.
        {
            CallJournal journal;
            const QDateTime when = QDateTime::currentDateTime().addSecs(-30);
            journal.append({CallJournal::newId(), when, tooLong, QStringLiteral("着信"), 1, {}});
            journal.append({CallJournal::newId(),
                            when.addSecs(1),
                            QStringLiteral("0311112222"),
                            QStringLiteral("着信"),
                            1,
                            {}});
        }
        QVERIFY(m_rig->center().flushJournal());
        QVERIFY(!QFile::exists(CallJournal::defaultPath()));
        FbResult log = rows(QStringLiteral("select TEL_NO from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0311112222"));

        // From a phone, as it rings.
        m_rig.reset();
        m_rig = std::make_unique<CallRig>();
        CallRig::Options o;
        o.ownNumbers = QStringList{QStringLiteral("09044440001")};
        const QString why = m_rig->start(o);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QStringList handled;
        connect(&m_rig->center(), &CallCenter::callHandled, this,
                [&handled](const QString& telNo, int) { handled << telNo; });
        m_rig->phone(0).send("\r\nRING\r\n\r\n+CLIP: \"" + tooLong.toLatin1() +
                             "\",129\r\n\r\nRING\r\n\r\n+CLIP: \"0322223333\",129\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, 10000);
        QCOMPARE(handled, QStringList({tooLong, QStringLiteral("0322223333")}));
        log = rows(QStringLiteral("select TEL_NO from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_NO")), QStringLiteral("0322223333"));
        QVERIFY(m_rig->center().journal().pending().isEmpty());
        QVERIFY(CallRig::opLogText().contains(
            QStringLiteral("call not stored, the database refuses it: 着信 ") + tooLong.left(40)));
    }

    // A configuration file with garbage lines and duplicate keys and sections: the first of
    // each counts, the rest is ignored, and a setting written later keeps every other line.
    void configurationWithGarbage()
    {
        QByteArray ini;
        ini += QByteArray("\xef\xbb\xbf"); // byte order mark
        ini += QByteArray("\x01\x02\xff\xfe garbage\n");
        ini += "[MOBILE]\n";
        ini += "CHECK_INTERVAL=7\n";
        ini += "no equals sign here\n";
        ini += "=value without a key\n";
        ini += "CHECK_INTERVAL=99\n";
        ini += "[CALLER\n";
        ini += "UNKNOWN_NAME=unclosed section\n";
        ini += "[caller]\n";
        ini += "unknown_name=  \"不明な発信者\"  \n";
        ini += "[CALLER]\n";
        ini += "UNKNOWN_NAME=second section\n";
        ini += "UNKNOWN_KANA=ふめい\n";
        ini += QByteArray(100000, 'x') + "\n";
        ini += "[SPEAK]\nSPEED=150\nSPEED=fast\n";
        ini += QByteArray("\0\0\0", 3) + "\n";
        QFile f(AppPaths::iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
        f.close();

        try {
            m_rig->env().loadAll();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(exceptionMessage(e)));
        }
        QCOMPARE(gConfig.checkInterval, 7);
        QCOMPARE(gConfig.unknownName, QStringLiteral("不明な発信者"));
        // A key of a later section of the same name is not seen (the first section counts).
        QCOMPARE(gConfig.unknownKana, QStringLiteral("はっしんしゃふめい"));
        QCOMPARE(gConfig.speakSpeed, 150);
        QCOMPARE(m_rig->prompter().texts(), QStringList());

        writeSetting(QStringLiteral("MOBILE"), QStringLiteral("CHECK_INTERVAL"), 5);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        f.close();
        QCOMPARE(readSetting(QStringLiteral("MOBILE"), QStringLiteral("CHECK_INTERVAL")),
                 QStringLiteral("5"));
        // Every other line is still there as it was (the garbage line's bytes that are no
        // UTF-8 text read as replacement characters).
        QByteArray expected = ini;
        expected.replace("CHECK_INTERVAL=7\n", "CHECK_INTERVAL=5\n");
        QCOMPARE(after.split('\n').size(), expected.split('\n').size());
        for (const QByteArray& line : expected.split('\n').mid(1))
            QVERIFY2(after.contains(line), line.left(60).constData());
        QVERIFY(after.contains(" garbage"));

        // A number key whose first value is no number stops the start with the documented
        // conversion error.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(ini).replace("SPEED=150\n", "SPEED=fast\nSPEED=150\n"));
        f.close();
        try {
            m_rig->env().loadAll();
            QFAIL("loaded");
        } catch (const EConvertError& e) {
            QVERIFY2(
                e.message().startsWith(QStringLiteral("'fast' は有効な整数値ではありません。")),
                qPrintable(e.message()));
        }
    }

    // Picture blobs that are no pictures (or claim to be huge) read as no picture, quickly and
    // without taking memory; the customer row is untouched.
    void corruptPictureBlob_data()
    {
        QTest::addColumn<QByteArray>("blob");
        const QByteArray good = jpegBytes();
        QTest::newRow("random bytes") << [] {
            QByteArray b(5000, Qt::Uninitialized);
            for (char& c : b)
                c = static_cast<char>(QRandomGenerator::global()->bounded(256));
            b[0] = 'x';
            return b;
        }();
        QTest::newRow("bitmap header only") << QByteArray("BM\x36\x00\x0c\x00", 6);
        QTest::newRow("bitmap claiming 30000 x 30000") << [] {
            QByteArray b(54, '\0');
            b[0] = 'B';
            b[1] = 'M';
            qToLittleEndian<quint32>(54, b.data() + 10);   // pixel data offset
            qToLittleEndian<quint32>(40, b.data() + 14);   // header size
            qToLittleEndian<qint32>(30000, b.data() + 18); // width
            qToLittleEndian<qint32>(30000, b.data() + 22); // height
            qToLittleEndian<quint16>(1, b.data() + 26);
            qToLittleEndian<quint16>(24, b.data() + 28);
            return b;
        }();
        QTest::newRow("jpeg start only") << QByteArray("\xff\xd8\xff\xe0garbage", 11);
        QTest::newRow("jpeg cut in half") << good.left(good.size() / 2);
        QTest::newRow("jpeg claiming 60000 x 60000") << jpegClaiming(60000, 60000);
    }
    void corruptPictureBlob()
    {
        QFETCH(QByteArray, blob);
        QVERIFY(!blob.isEmpty());
        TCust c;
        c.CUST_TEL = QStringLiteral("03-5555-6666");
        c.CUST_NAME = QStringLiteral("写真の客");
        const int no = db().InsertCustData(c);
        db().execute(QStringLiteral("update CUSTOMER set AVATER = ? where CUST_NO = %1").arg(no),
                     {blob});
        const qint64 rssBefore = CallRig::rssKiB();
        QElapsedTimer clock;
        clock.start();
        Picture picture = Picture::bmpOf(QImage(4, 4, QImage::Format_RGB32));
        const bool loaded =
            db().LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                                   QStringLiteral("CUST_NO"), QString::number(no), picture);
        const qint64 ms = clock.elapsed();
        const qint64 grown = CallRig::rssKiB() - rssBefore;
        // A picture cut short may still show what was there; anything else is no picture.
        QVERIFY(loaded == !picture.isNull());
        if (loaded)
            QVERIFY(picture.image().width() <= 64 && picture.image().height() <= 48);
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
        TCust out;
        QVERIFY(db().GetCustData(QStringLiteral("0355556666"), out));
        QCOMPARE(out.CUST_NAME, c.CUST_NAME);
        QCOMPARE(rows(QStringLiteral("select AVATER from CUSTOMER")).bytes(0, "AVATER"), blob);
    }
};

QTEST_GUILESS_MAIN(TstBadInput)
#include "tst_badinput.moc"
