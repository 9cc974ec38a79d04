// Record access: lookups, writes and generic helpers of the data module on a fresh, upgraded
// database, with the values users type (Japanese text, apostrophes) and the edge cases of
// numbers, dates, users and pictures.

#include "DataSandbox.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/FbError.h"
#include "data/JpegCodec.h"
#include "data/Picture.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

#include <QFile>
#include <QPainter>
#include <QtTest>
#include <memory>

namespace {

// Texts that must be stored exactly as typed.
const QStringList kTyped = {
    QStringLiteral("O'Brien"),
    QStringLiteral("山田 太郎（ﾔﾏﾀﾞ）やまだ"),
    QStringLiteral("x'); delete from TELS; --"),
    QStringLiteral("''"),
    QStringLiteral("末尾の'"),
};

// Fills every customer field from one text. CUST_TEL and FAX_NO contain hyphens, so tests can
// check the separator-free keys 0312345678 and 0312349999. EMAIL always holds an apostrophe, and
// the twenty OPTION entries are text followed by 1 to 20.
TCust sampleCustomer(const QString& text)
{
    TCust c;
    c.CUST_TEL = QStringLiteral("03-1234-5678");
    c.CUST_NAME = text;
    c.CUST_KANA = text + QStringLiteral("かな");
    c.FAX_NO = QStringLiteral("03-1234-9999");
    c.ZIP_CD = QStringLiteral("123-4567");
    c.ADDRESS = text + QStringLiteral(" 東京都");
    c.MAP_URL = QStringLiteral("https://example.jp/map?q=") + text;
    c.EMAIL = QStringLiteral("o'brien@example.jp");
    c.HP_URL = QStringLiteral("https://example.jp/");
    // Midnight, so a stored date-only value compares equal after reading it back.
    c.BIRTH_DT = QDateTime(QDate(1980, 1, 2), QTime(0, 0));
    c.SEX = 2;
    c.OTHERS = text + QStringLiteral("\r\n二行目");
    c.USERID = QStringLiteral("admin");
    for (int k = 0; k < 20; ++k)
        c.OPTION[static_cast<size_t>(k)] = text + QString::number(k + 1);
    return c;
}

// A 40x30 white image whose left half is filled with (200, 30, 30). pictures samples one pixel in
// each half to check that both halves survive the blob round trip.
QImage sampleImage()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, 20, 30, QColor(200, 30, 30));
    return img;
}

} // namespace

// For each test function, init() makes a new sandbox database, a TdmCmn on it after InitTables,
// and a logged-in user admin. cleanup() clears the global user again so it does not carry over to
// the next test.
class TestRecordAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void quoteSql_data();
    void quoteSql();
    void nullOrValue();

    void phoneBookRoundTrip_data();
    void phoneBookRoundTrip();
    void customerRoundTrip_data();
    void customerRoundTrip();
    void customerNumbersWithoutSeparators_data();
    void customerNumbersWithoutSeparators();
    void birthday_data();
    void birthday();
    void customerLookups();
    void callLogRoundTrip_data();
    void callLogRoundTrip();
    void receptionRecords_data();
    void receptionRecords();
    void receptionNumberNotANumber();
    void printAndPortRows();
    void interfaceInfo();
    void getGenIdCounts();
    void getUserName();
    void getUserNameOfBlanksRunsNoStatement_data();
    void getUserNameOfBlanksRunsNoStatement();
    void checkUser_data();
    void checkUser();
    void zipAddress_data();
    void zipAddress();
    void genericHelpers();
    void pictures_data();
    void pictures();
    void pictureMissing();
    void filesInBlobs();
    void getCustInfoSwallowsErrors();
    void writesAreLogged();

private:
    static QString logText() { return DataSandbox::logText(); }
    std::unique_ptr<DataSandbox> m_box;
    // Reset before m_box in cleanup, so the module is gone before the sandbox that holds its file.
    std::unique_ptr<TdmCmn> m_dm;
};

void TestRecordAccess::init()
{
    m_box = std::make_unique<DataSandbox>();
    const QString why = m_box->makeDatabase();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    m_dm = std::make_unique<TdmCmn>(m_box->file());
    QVERIFY(m_dm->InitTables());
    // Global login user; writes take UPUSERID from it, as receptionRecords shows.
    gLoginUser = TUser{QStringLiteral("admin"), QStringLiteral("管理者"), QString(), 9999};
}

void TestRecordAccess::cleanup()
{
    m_dm.reset();
    m_box.reset();
    gLoginUser = TUser();
}

// QuoteSql wraps the text in apostrophes and doubles every apostrophe inside. For example, the
// two-character '' becomes six characters.
void TestRecordAccess::quoteSql_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "abc"
                           << "'abc'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("apostrophe doubled") << "O'Brien"
                                        << "'O''Brien'";
    QTest::newRow("only quotes") << "''"
                                 << "''''''";
}

void TestRecordAccess::quoteSql()
{
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    QCOMPARE(QuoteSql(value), quoted);
    // Whatever the text, the database reads back exactly the value.
    QCOMPARE(m_dm->query(QStringLiteral("select ") + QuoteSql(value) +
                         QStringLiteral(" as V from RDB$DATABASE"))
                 .text(0, QStringLiteral("V")),
             value);
}

// Blank or null text becomes the literal null and digits pass through unchanged. Anything that is
// not a number throws RibbotaError, so text can never reach a statement unquoted through this
// helper.
void TestRecordAccess::nullOrValue()
{
    QCOMPARE(NullOrValue(QString()), QStringLiteral("null"));
    QCOMPARE(NullOrValue(QStringLiteral("  ")), QStringLiteral("null"));
    QCOMPARE(NullOrValue(QStringLiteral("15")), QStringLiteral("15"));
    QVERIFY_THROWS_EXCEPTION(RibbotaError, NullOrValue(QStringLiteral("1); delete from LOG")));
    QVERIFY_THROWS_EXCEPTION(RibbotaError, NullOrValue(QStringLiteral("abc")));
}

// The typed texts serve both as row names and as values; the customer and call-log tests reuse
// these rows.
void TestRecordAccess::phoneBookRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    for (const QString& t : kTyped)
        QTest::newRow(qPrintable(t)) << t;
}

void TestRecordAccess::phoneBookRoundTrip()
{
    QFETCH(QString, text);
    // TTels fields in order: TEL_NO, CUST_TEL_NON, CALLER, READ_NAME. The key number itself
    // contains an apostrophe.
    const TTels in{QStringLiteral("090'1234"), QStringLiteral("0312345678"), text,
                   text + QStringLiteral("よみ")};
    m_dm->InsertTels(in);
    TTels out;
    QVERIFY(m_dm->GetTels(in.TEL_NO, out));
    QCOMPARE(out.TEL_NO, in.TEL_NO);
    QCOMPARE(out.CUST_TEL_NON, in.CUST_TEL_NON);
    QCOMPARE(out.CALLER, text);
    QCOMPARE(out.READ_NAME, in.READ_NAME);

    TTels changed{in.TEL_NO, text, QStringLiteral("変更 ") + text, text};
    m_dm->UpdateTels(changed);
    QVERIFY(m_dm->GetTels(in.TEL_NO, out));
    QCOMPARE(out.CALLER, changed.CALLER);
    QCOMPARE(out.CUST_TEL_NON, text);
    // UpdateTels changed the existing row rather than adding one: TELS still has exactly one row.
    QCOMPARE(m_dm->query(QStringLiteral("select count(*) as N from TELS")).toInt(0, "N"), 1);

    // A lookup that finds nothing returns false and clears the output, so no values from an
    // earlier lookup remain.
    QVERIFY(!m_dm->GetTels(QStringLiteral("0000"), out));
    QCOMPARE(out.CALLER, QString()); // emptied
}

void TestRecordAccess::customerRoundTrip_data()
{
    phoneBookRoundTrip_data();
}

void TestRecordAccess::customerRoundTrip()
{
    QFETCH(QString, text);
    const TCust in = sampleCustomer(text);
    // Returns the new CUST_NO, positive.
    const int no = m_dm->InsertCustData(in);
    QVERIFY(no > 0);
    TCust out;
    // Customers are found by the number without separators, not by the typed 03-1234-5678.
    QVERIFY(m_dm->GetCustData(QStringLiteral("0312345678"), out));
    QCOMPARE(out.CUST_NO, no);
    QCOMPARE(out.CUST_NAME, in.CUST_NAME);
    QCOMPARE(out.CUST_KANA, in.CUST_KANA);
    QCOMPARE(out.ADDRESS, in.ADDRESS);
    QCOMPARE(out.MAP_URL, in.MAP_URL);
    QCOMPARE(out.EMAIL, in.EMAIL);
    QCOMPARE(out.OTHERS, in.OTHERS);
    QCOMPARE(out.ZIP_CD, in.ZIP_CD);
    QCOMPARE(out.SEX, qint16(2));
    QCOMPARE(out.BIRTH_DT.date(), QDate(1980, 1, 2));
    QCOMPARE(out.USERID, in.USERID);
    QCOMPARE(out.OPTION, in.OPTION);

    // The update changes the telephone number, so the old key no longer finds the customer and the
    // new key 0611112222 does.
    TCust upd = sampleCustomer(QStringLiteral("更新'") + text);
    upd.CUST_NO = no;
    upd.CUST_TEL = QStringLiteral("06-1111-2222");
    // An invalid QDateTime is stored as null and reads back invalid.
    upd.BIRTH_DT = QDateTime();
    upd.SEX = 0;
    m_dm->UpdateCustData(upd);
    QVERIFY(!m_dm->GetCustData(QStringLiteral("0312345678"), out));
    QVERIFY(m_dm->GetCustData(QStringLiteral("0611112222"), out));
    QCOMPARE(out.CUST_NAME, upd.CUST_NAME);
    QCOMPARE(out.OPTION[19], upd.OPTION[19]);
    QVERIFY(!out.BIRTH_DT.isValid());
    // The update also derives FAX_NO_NON: 03-1234-9999 becomes 0312349999.
    QCOMPARE(out.FAX_NO_NON, QStringLiteral("0312349999"));
}

// Only the ASCII hyphen is removed from the keys; the full-width dash stays. So 090-1234－5678
// becomes 0901234－5678.
void TestRecordAccess::customerNumbersWithoutSeparators_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::newRow("ascii hyphens removed") << "03-1234-5678"
                                           << "0312345678";
    QTest::newRow("full-width dash stays") << "03－1234－5678"
                                           << "03－1234－5678";
    QTest::newRow("mixed") << "090-1234－5678"
                           << "0901234－5678";
    QTest::newRow("no separators") << "0312345678"
                                   << "0312345678";
}

void TestRecordAccess::customerNumbersWithoutSeparators()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    TCust c = sampleCustomer(QStringLiteral("番号"));
    c.CUST_TEL = typed;
    c.FAX_NO = typed;
    // The given CUST_TEL_NON is ignored: the insert derives the key from CUST_TEL.
    c.CUST_TEL_NON = QStringLiteral("ignored");
    const int no = m_dm->InsertCustData(c);
    const FbResult r = m_dm->query(
        QStringLiteral("select CUST_TEL, CUST_TEL_NON, FAX_NO_NON from CUSTOMER where CUST_NO = ") +
        QString::number(no));
    QCOMPARE(r.text(0, QStringLiteral("CUST_TEL")), typed);
    QCOMPARE(r.text(0, QStringLiteral("CUST_TEL_NON")), key);
    QCOMPARE(r.text(0, QStringLiteral("FAX_NO_NON")), key);
}

// No birthday becomes the literal null in the statement. A date becomes a quoted yyyy/MM/dd
// literal, and any time part is dropped.
void TestRecordAccess::birthday_data()
{
    QTest::addColumn<QDateTime>("birth");
    QTest::addColumn<QString>("text");
    QTest::newRow("none is null") << QDateTime() << "null";
    QTest::newRow("1980-01-02") << QDateTime(QDate(1980, 1, 2), QTime(0, 0)) << "'1980/01/02'";
    QTest::newRow("time part dropped")
        << QDateTime(QDate(2001, 12, 31), QTime(23, 59, 59)) << "'2001/12/31'";
}

void TestRecordAccess::birthday()
{
    QFETCH(QDateTime, birth);
    QFETCH(QString, text);
    TCust c = sampleCustomer(QStringLiteral("誕生日"));
    c.BIRTH_DT = birth;
    const int no = m_dm->InsertCustData(c);
    // In the logged insert, the birthday literal comes right before the SEX value 2, which makes
    // it the checked field.
    QVERIFY2(logText().contains(QStringLiteral(", ") + text + QStringLiteral(", 2, ")),
             qPrintable(text));
    const FbResult r = m_dm->query(
        QStringLiteral("select BIRTH_DT from CUSTOMER where CUST_NO = ") + QString::number(no));
    if (birth.isValid())
        QCOMPARE(r.dateTime(0, QStringLiteral("BIRTH_DT")), birth.date().startOfDay());
    else
        QVERIFY(r.isNull(0, QStringLiteral("BIRTH_DT")));
}

// GetCustTelNon maps a phone-book number to its customer key. It returns false with an empty key
// for an entry without a customer, and false for an unknown number. GetCustInfo accepts only the
// separator-free key and clears both outputs when nothing is found.
void TestRecordAccess::customerLookups()
{
    TCust c = sampleCustomer(QStringLiteral("佐藤"));
    m_dm->InsertCustData(c);
    m_dm->InsertTels({QStringLiteral("09011112222"), QStringLiteral("0312345678"),
                      QStringLiteral("佐藤携帯"), QStringLiteral("さとう")});
    m_dm->InsertTels({QStringLiteral("09033334444"), QString(), QStringLiteral("単独"), QString()});
    QString key;
    QVERIFY(m_dm->GetCustTelNon(QStringLiteral("09011112222"), key));
    QCOMPARE(key, QStringLiteral("0312345678"));
    QVERIFY(!m_dm->GetCustTelNon(QStringLiteral("09033334444"), key)); // no customer
    QVERIFY(key.isEmpty());
    QVERIFY(!m_dm->GetCustTelNon(QStringLiteral("0000"), key));

    QString name, kana;
    QVERIFY(m_dm->GetCustInfo(QStringLiteral("0312345678"), name, kana));
    QCOMPARE(name, QStringLiteral("佐藤"));
    QCOMPARE(kana, QStringLiteral("佐藤かな"));
    QVERIFY(!m_dm->GetCustInfo(QStringLiteral("03-1234-5678"), name, kana));
    QVERIFY(name.isEmpty() && kana.isEmpty());
    // A number with an apostrophe is a lookup like any other.
    QVERIFY(!m_dm->GetCustInfoBase(QStringLiteral("03'1"), name, kana));
}

void TestRecordAccess::callLogRoundTrip_data()
{
    phoneBookRoundTrip_data();
}

// Two inserts from one TLog. The first has no DT_TO and no TEL_TIME set; the second sets both.
// InsertLog returns each new LOG_NO, and UpdateTelMemo rewrites the memo of the second row only.
void TestRecordAccess::callLogRoundTrip()
{
    QFETCH(QString, text);
    TLog log;
    log.DT_FROM = QDateTime(QDate(2024, 3, 9), QTime(8, 5, 7));
    log.TEL_NO = QStringLiteral("09012345678");
    log.TEL_TYPE = QStringLiteral("着信");
    log.TEL_TERM = QStringLiteral("0:00:00");
    log.TEL_MEMO = text;
    log.PORT_NO = 5678;
    const int first = m_dm->InsertLog(log);
    log.DT_TO = QDateTime(QDate(2024, 3, 9), QTime(8, 6, 0));
    log.TEL_TIME = 1.5;
    const int second = m_dm->InsertLog(log);
    // LOG_NO values are consecutive: the second call returns the first plus 1.
    QCOMPARE(second, first + 1);
    m_dm->UpdateTelMemo(second, QStringLiteral("メモ ") + text);

    const FbResult r = m_dm->query(QStringLiteral("select * from LOG order by LOG_NO"));
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.dateTime(0, QStringLiteral("DT_FROM")), log.DT_FROM);
    QVERIFY(r.isNull(0, QStringLiteral("DT_TO")));
    QCOMPARE(r.text(0, QStringLiteral("TEL_TYPE")), QStringLiteral("着信"));
    QCOMPARE(r.text(0, QStringLiteral("TEL_MEMO")), text);
    // TEL_TIME, not set before the first insert, reads back as 0.
    QCOMPARE(r.toDouble(0, QStringLiteral("TEL_TIME")), 0.0);
    QCOMPARE(r.toInt(0, QStringLiteral("PORT_NO")), 5678);
    QCOMPARE(r.dateTime(1, QStringLiteral("DT_TO")), log.DT_TO);
    QCOMPARE(r.toDouble(1, QStringLiteral("TEL_TIME")), 1.5);
    QCOMPARE(r.text(1, QStringLiteral("TEL_MEMO")), QStringLiteral("メモ ") + text);
    // Timestamps are logged as quoted yyyy/MM/dd hh:mm:ss literals.
    QVERIFY(logText().contains(QStringLiteral("'2024/03/09 08:05:07'")));
}

// LOG_NO and CUST_NO come as text. Blank text becomes null; " 7 " is trimmed and stored as 7.
void TestRecordAccess::receptionRecords_data()
{
    QTest::addColumn<QString>("logNo");
    QTest::addColumn<QString>("custNo");
    QTest::addColumn<QString>("text");
    QTest::newRow("no call, no customer") << ""
                                          << "" << kTyped.at(0);
    QTest::newRow("call 15") << "15"
                             << "3" << kTyped.at(1);
    QTest::newRow("injection text") << " 7 "
                                    << "" << kTyped.at(2);
}

void TestRecordAccess::receptionRecords()
{
    QFETCH(QString, logNo);
    QFETCH(QString, custNo);
    QFETCH(QString, text);
    TAccept a;
    a.ACT_DT = QDateTime(QDate(2024, 4, 1), QTime(13, 0, 0));
    a.USERID = QStringLiteral("admin");
    a.TYPE_ID = QStringLiteral("0001");
    a.RESULT_ID = QStringLiteral("0002");
    a.TITLE = text;
    a.CONTENT = text + QStringLiteral("\r\n内容");
    a.LOG_NO = logNo;
    a.CUST_NO = custNo;
    const int act = m_dm->InsertAccept(a);
    QVERIFY(act > 0);
    const FbResult r = m_dm->query(QStringLiteral("select * from ACCEPT_T"));
    QCOMPARE(r.rowCount(), 1);
    // LOG_NO is null exactly when the text is blank after trimming.
    QCOMPARE(r.isNull(0, QStringLiteral("LOG_NO")), logNo.trimmed().isEmpty());
    if (!logNo.trimmed().isEmpty())
        QCOMPARE(r.toInt(0, QStringLiteral("LOG_NO")), logNo.trimmed().toInt());
    QCOMPARE(r.isNull(0, QStringLiteral("CUST_NO")), custNo.isEmpty());
    // The insert also stamps UPUSERID from the login user and sets UPDT.
    QCOMPARE(r.text(0, QStringLiteral("UPUSERID")), QStringLiteral("admin"));
    QVERIFY(!r.isNull(0, QStringLiteral("UPDT")));

    TAccept out;
    QVERIFY(m_dm->GetAcceptData(act, out));
    QCOMPARE(out.ACT_NO, act);
    QCOMPARE(out.ACT_DT, a.ACT_DT);
    QCOMPARE(out.TITLE, a.TITLE);
    QCOMPARE(out.CONTENT, a.CONTENT);
    QCOMPARE(out.LOG_NO, logNo.trimmed());
    // GetAcceptData does not read CUST_NO, so it comes back empty.
    QCOMPARE(out.CUST_NO, QString()); // not read

    // An update never changes LOG_NO.
    gLoginUser.USERID = QStringLiteral("u'2");
    out.TITLE = QStringLiteral("更新 ") + text;
    out.LOG_NO = QStringLiteral("999");
    out.CUST_NO = QStringLiteral("42");
    m_dm->UpdateAccept(out);
    const FbResult u = m_dm->query(QStringLiteral("select * from ACCEPT_T"));
    QCOMPARE(u.text(0, QStringLiteral("TITLE")), out.TITLE);
    QCOMPARE(u.toInt(0, QStringLiteral("CUST_NO")), 42);
    // The update wrote TITLE and CUST_NO, but LOG_NO keeps its inserted value despite the 999.
    QCOMPARE(u.text(0, QStringLiteral("LOG_NO")), logNo.trimmed());
    QCOMPARE(u.text(0, QStringLiteral("UPUSERID")), QStringLiteral("u'2"));
    QVERIFY(!m_dm->GetAcceptData(act + 100, out));
}

void TestRecordAccess::receptionNumberNotANumber()
{
    // A LOG_NO that is no number never reaches the statement unquoted.
    TAccept a;
    a.ACT_DT = QDateTime::currentDateTime();
    a.LOG_NO = QStringLiteral("1, null, null, null, null); --");
    // The insert throws RibbotaError before any row is written, so ACCEPT_T stays empty.
    QVERIFY_THROWS_EXCEPTION(RibbotaError, m_dm->InsertAccept(a));
    QCOMPARE(m_dm->query(QStringLiteral("select count(*) as N from ACCEPT_T")).toInt(0, "N"), 0);
}

void TestRecordAccess::printAndPortRows()
{
    // Fields in order: telephone number, caller and total.
    m_dm->InsertPrint({QStringLiteral("0312345678"), QStringLiteral("O'Brien 商店"), 12});
    const FbResult p = m_dm->query(QStringLiteral("select * from PRINT1"));
    QCOMPARE(p.text(0, QStringLiteral("CALLER")), QStringLiteral("O'Brien 商店"));
    QCOMPARE(p.toInt(0, QStringLiteral("TOTAL")), 12);
    m_dm->InsertPort(5678);
    // RecordExists takes the key as an SQL literal: numbers go in bare, text quoted with QuoteSql,
    // as in genericHelpers.
    QVERIFY(m_dm->RecordExists(QStringLiteral("PORT_T"), QStringLiteral("PORT_NO"),
                               QStringLiteral("5678")));
}

// GetInterfaceInfo takes IF_NO as text. A missing number returns false and resets the output
// fields. Text that is not a number throws RibbotaError rather than running.
void TestRecordAccess::interfaceInfo()
{
    m_dm->execute(QStringLiteral(
        "insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE, EXEC_PATH, TEXT_PATH, COMMAND, CAPTION, "
        "START_REQ, END_REQ, EVERY_CLOSE, TEXT_PORT, TEXT_DT) values (3, '販売管理', 'TXT', "
        "'/usr/bin/x', '/tmp/tel.txt', '-n', 'X', 10, 11, '1', '1', '0')"));
    TInterface info;
    QVERIFY(m_dm->GetInterfaceInfo(QStringLiteral("3"), info));
    QCOMPARE(info.IF_NAME, QStringLiteral("販売管理"));
    QCOMPARE(info.IF_TYPE, QStringLiteral("TXT"));
    QCOMPARE(info.START_REQ, 10);
    QCOMPARE(info.END_REQ, 11);
    QCOMPARE(info.EVERY_CLOSE, QStringLiteral("1"));
    QCOMPARE(info.TEXT_PORT, QStringLiteral("1"));
    QCOMPARE(info.TEXT_DT, QStringLiteral("0"));
    QVERIFY(!m_dm->GetInterfaceInfo(QStringLiteral("4"), info));
    QCOMPARE(info.IF_NAME, QString());
    QCOMPARE(info.START_REQ, 0);
    QVERIFY_THROWS_EXCEPTION(RibbotaError,
                             m_dm->GetInterfaceInfo(QStringLiteral("3 or 1=1"), info));
}

// Each GetGenId call advances the generator by one. SEQ_ACCEPT_NO returns 1 on its first use in a
// fresh database.
void TestRecordAccess::getGenIdCounts()
{
    const int a = m_dm->GetGenId(QStringLiteral("SEQ_CUST_NO"));
    QCOMPARE(m_dm->GetGenId(QStringLiteral("SEQ_CUST_NO")), a + 1);
    QCOMPARE(m_dm->GetGenId(QStringLiteral("SEQ_ACCEPT_NO")), 1);
}

// A user with DEL_DT set still yields a name, and an unknown id yields 該当者なし. With detailedLogging
// off, the UserId, USERNM and end lines are still written, but no strSql line is.
void TestRecordAccess::getUserName()
{
    m_dm->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, DEL_DT) values "
                                 "('gone', '退職者', 'x', 1, CURRENT_TIMESTAMP)"));
    detailedLogging = false; // its three lines are written regardless
    const qsizetype before = logText().size();
    QCOMPARE(m_dm->GetUserName(QStringLiteral("admin")), QStringLiteral("管理者"));
    QCOMPARE(m_dm->GetUserName(QStringLiteral("gone")), QStringLiteral("退職者"));
    QCOMPARE(m_dm->GetUserName(QStringLiteral("nobody'")), QStringLiteral("該当者なし"));
    const QString log = logText().mid(before);
    QVERIFY(log.contains(QStringLiteral(" TdmCmn.GetUserName UserId=admin\r\n")));
    QVERIFY(log.contains(QStringLiteral(" USERNM=管理者\r\n")));
    QVERIFY(log.contains(QStringLiteral(" USERNM=退職者\r\n")));
    // One end line for each of the three calls.
    QCOMPARE(log.count(QStringLiteral(" TdmCmn.GetUserName end\r\n")), 3);
    QVERIFY(!log.contains(QStringLiteral("strSql=")));
    // Turns detailed logging back on.
    detailedLogging = true;
}

void TestRecordAccess::getUserNameOfBlanksRunsNoStatement_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("tab") << "\t";
}

// A blank id returns 該当者なし without any statement: the module on a file that does not exist never
// connects.
void TestRecordAccess::getUserNameOfBlanksRunsNoStatement()
{
    QFETCH(QString, id);
    // On a database that cannot be opened: any statement would fail.
    TdmCmn broken(m_box->env().root() + QStringLiteral("/missing.fdb"));
    QCOMPARE(broken.GetUserName(id), QStringLiteral("該当者なし"));
    QVERIFY(!broken.connected());
}

// FROMDT and TODT are yyyy/MM/dd strings computed at run time, or empty for null. A login is valid
// from FROMDT on, but not on the TODT day itself. The password must match in case, quoting does
// not bypass the check, and a deleted user is refused.
void TestRecordAccess::checkUser_data()
{
    QTest::addColumn<QString>("fromDt");
    QTest::addColumn<QString>("toDt");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("valid");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy/MM/dd"));
    const QString yesterday =
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy/MM/dd"));
    QTest::newRow("no limits") << ""
                               << ""
                               << "Pa'ss" << false << true;
    QTest::newRow("from today") << today << ""
                                << "Pa'ss" << false << true;
    QTest::newRow("from tomorrow") << tomorrow << ""
                                   << "Pa'ss" << false << false;
    QTest::newRow("to today") << "" << today << "Pa'ss" << false << false;
    QTest::newRow("to tomorrow") << yesterday << tomorrow << "Pa'ss" << false << true;
    QTest::newRow("wrong case") << ""
                                << ""
                                << "pa'ss" << false << false;
    QTest::newRow("quote trick") << ""
                                 << ""
                                 << "x' or '1'='1" << false << false;
    QTest::newRow("deleted") << ""
                             << ""
                             << "Pa'ss" << true << false;
}

void TestRecordAccess::checkUser()
{
    QFETCH(QString, fromDt);
    QFETCH(QString, toDt);
    QFETCH(QString, password);
    QFETCH(bool, deleted);
    QFETCH(bool, valid);
    const auto dateOrNull = [](const QString& d) {
        return d.isEmpty() ? QStringLiteral("null") : QuoteSql(d);
    };
    // The SQL literal 'Pa''ss' stores the password Pa'ss.
    m_dm->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, FROMDT, TODT, "
                                 "DEL_DT) values ('tanaka', '田中', 'Pa''ss', 1, %1, %2, %3)")
                      .arg(dateOrNull(fromDt), dateOrNull(toDt),
                           deleted ? QStringLiteral("CURRENT_TIMESTAMP") : QStringLiteral("null")));
    // Filled with placeholder values to show that CheckUser overwrites the output on success and
    // clears it on failure (empty USERID, AUTH 0).
    TUser user{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), 5};
    QCOMPARE(m_dm->CheckUser(QStringLiteral("tanaka"), password, user), valid);
    if (valid) {
        QCOMPARE(user.USERID, QStringLiteral("tanaka"));
        QCOMPARE(user.USERNM, QStringLiteral("田中"));
        QCOMPARE(user.PASSWD, QStringLiteral("Pa'ss"));
        QCOMPARE(user.AUTH, 1);
    } else {
        QCOMPARE(user.USERID, QString());
        QCOMPARE(user.AUTH, 0);
    }
    // The password never reaches the log.
    QVERIFY(!logText().contains(password));
}

// Unlike telephone numbers, postal codes lose both the hyphen and the full-width dash before
// lookup. The address joins prefecture, city and town names. Unknown codes and codes with an
// apostrophe give an empty string.
void TestRecordAccess::zipAddress_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("address");
    QTest::newRow("hyphen") << "123-4567"
                            << "東京都千代田区丸の内";
    QTest::newRow("full-width dash") << "123－4567"
                                     << "東京都千代田区丸の内";
    QTest::newRow("plain") << "1234567"
                           << "東京都千代田区丸の内";
    QTest::newRow("unknown") << "999-9999"
                             << "";
    QTest::newRow("quote") << "12'3"
                           << "";
}

void TestRecordAccess::zipAddress()
{
    QFETCH(QString, code);
    QFETCH(QString, address);
    // Postal master rows inserted by position, with POST_M linking to the city and prefecture
    // codes.
    m_dm->execute(QStringLiteral("insert into PREF_M values ('13', '東京都')"));
    m_dm->execute(QStringLiteral("insert into CITY_M values ('13101', '千代田区')"));
    m_dm->execute(QStringLiteral("insert into POST_M values ('1234567', '丸の内', '13101', '13')"));
    QCOMPARE(m_dm->GetZipAddress(code), address);
}

// RecordExists, CheckDeleted and DeleteRecords take table, key column and an SQL literal.
// CheckDeleted returns 0 for a live row, 1 for a row with DEL_DT set and -1 when there is no row.
// Type 0001 is in ACCEPT_TYPE from the start.
void TestRecordAccess::genericHelpers()
{
    m_dm->execute(QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, DEL_DT) values "
                                 "('0003', 'x', CURRENT_TIMESTAMP)"));
    const QString t = QStringLiteral("ACCEPT_TYPE");
    const QString k = QStringLiteral("TYPE_ID");
    QVERIFY(m_dm->RecordExists(t, k, QuoteSql(QStringLiteral("0001"))));
    QVERIFY(!m_dm->RecordExists(t, k, QuoteSql(QStringLiteral("9999"))));
    QCOMPARE(m_dm->CheckDeleted(t, k, QuoteSql(QStringLiteral("0001"))), 0);
    QCOMPARE(m_dm->CheckDeleted(t, k, QuoteSql(QStringLiteral("0003"))), 1);
    QCOMPARE(m_dm->CheckDeleted(t, k, QuoteSql(QStringLiteral("9999"))), -1);
    // An empty key asks nothing (a broken table name would fail otherwise).
    QCOMPARE(m_dm->CheckDeleted(QStringLiteral("NO_TABLE"), k, QString()), -1);
    // Even on a table that does not exist, these key values give -1 rather than an exception.
    QCOMPARE(m_dm->CheckDeleted(QStringLiteral("NO_TABLE"), k, QStringLiteral("'")), -1);
    QCOMPARE(m_dm->CheckDeleted(QStringLiteral("NO_TABLE"), k, QuoteSql(QString())), -1);
    m_dm->DeleteRecords(t, k, QuoteSql(QStringLiteral("0003")));
    QVERIFY(!m_dm->RecordExists(t, k, QuoteSql(QStringLiteral("0003"))));
    // ExecSql runs any given statement; here it empties the table.
    m_dm->ExecSql(QStringLiteral("delete from ACCEPT_TYPE"));
    QVERIFY(!m_dm->RecordExists(t, k, QuoteSql(QStringLiteral("0001"))));
}

void TestRecordAccess::pictures_data()
{
    QTest::addColumn<bool>("bmp");
    QTest::newRow("bitmap") << true;
    QTest::newRow("jpeg") << false;
}

void TestRecordAccess::pictures()
{
    QFETCH(bool, bmp);
    const int no = m_dm->InsertCustData(sampleCustomer(QStringLiteral("写真")));
    // bmpOf and jpegOf encode the image; a BMP's bytes begin with "BM".
    const Picture in = bmp ? Picture::bmpOf(sampleImage()) : Picture::jpegOf(sampleImage());
    QVERIFY(!in.isNull());
    QCOMPARE(in.bytes().startsWith("BM"), bmp);
    // Arguments: table, blob column, key column, key value and picture.
    m_dm->SaveImageToBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                          QStringLiteral("CUST_NO"), QString::number(no), in);
    Picture out;
    QVERIFY(m_dm->LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                                    QStringLiteral("CUST_NO"), QString::number(no), out));
    QCOMPARE(out.bytes(), in.bytes());
    // The format read back is found from the stored bytes, which are unchanged.
    QCOMPARE(out.format(), bmp ? Picture::Format::Bmp : Picture::Format::Jpeg);
    QCOMPARE(out.image().size(), QSize(40, 30));
    const QColor left = out.image().pixelColor(5, 15);
    const QColor right = out.image().pixelColor(35, 15);
    // The tolerance of 16 allows for JPEG loss. The right half must stay near white.
    QVERIFY(qAbs(left.red() - 200) < 16 && qAbs(left.green() - 30) < 16);
    QVERIFY(right.red() > 235 && right.green() > 235 && right.blue() > 235);
    // The customer's other columns are untouched by the customer update.
    TCust c = sampleCustomer(QStringLiteral("写真2"));
    c.CUST_NO = no;
    // UpdateCustData leaves AVATER as it was, so the picture still loads afterwards.
    m_dm->UpdateCustData(c);
    QVERIFY(m_dm->LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                                    QStringLiteral("CUST_NO"), QString::number(no), out));
}

void TestRecordAccess::pictureMissing()
{
    const int no = m_dm->InsertCustData(sampleCustomer(QStringLiteral("写真なし")));
    // The output starts out non-null, to show that a failed load clears it.
    Picture out = Picture::bmpOf(sampleImage());
    QVERIFY(!m_dm->LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                                     QStringLiteral("CUST_NO"), QString::number(no), out));
    QVERIFY(out.isNull());
    QVERIFY(!m_dm->LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                                     QStringLiteral("CUST_NO"), QStringLiteral("-1"), out));
    // Bytes that are no picture read as none.
    m_dm->execute(QStringLiteral("update CUSTOMER set AVATER = ? where CUST_NO = ") +
                      QString::number(no),
                  {QByteArray("not a picture")});
    QVERIFY(!m_dm->LoadImageFromBlob(QStringLiteral("CUSTOMER"), QStringLiteral("AVATER"),
                                     QStringLiteral("CUST_NO"), QString::number(no), out));
    // Nine bytes that form no complete image decode to a null image, without an exception.
    QVERIFY(JpegCodec::decode(QByteArray("\xff\xd8garbage", 9)).isNull());
}

void TestRecordAccess::filesInBlobs()
{
    // The target row must exist, since SaveFileToBlob writes into the row with that key.
    m_dm->execute(QStringLiteral("insert into OUT_FILE_M (FILE_ID, FILE_NAME) values (1, 'a')"));
    const QString src = m_box->env().root() + QStringLiteral("/message.wav");
    // 70000 bytes, more than 65535. Because 7 is odd, i*7 cycles through all 256 byte values.
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString t = QStringLiteral("OUT_FILE_M"), c = QStringLiteral("OUT_FILE"),
                  k = QStringLiteral("FILE_ID");
    m_dm->SaveFileToBlob(t, c, k, QStringLiteral("1"), src);
    const QString dst = m_box->env().root() + QStringLiteral("/copy.wav");
    {
        QFile old(dst);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'x')); // replaced, not appended to
    }
    QVERIFY(m_dm->LoadBlobToFile(t, c, k, QStringLiteral("1"), dst));
    QFile f(dst);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    // A file that does not exist empties the column.
    m_dm->SaveFileToBlob(t, c, k, QStringLiteral("1"),
                         m_box->env().root() + QStringLiteral("/none"));
    QVERIFY(!m_dm->LoadBlobToFile(t, c, k, QStringLiteral("1"), dst));
    // No row with key 2, so the load returns false.
    QVERIFY(!m_dm->LoadBlobToFile(t, c, k, QStringLiteral("2"), dst));
}

// GetCustInfo catches the connection error, returns false and clears both outputs. GetCustInfoBase
// lets the FbError through.
void TestRecordAccess::getCustInfoSwallowsErrors()
{
    TdmCmn broken(m_box->env().root() + QStringLiteral("/missing.fdb"));
    QString name = QStringLiteral("x"), kana = QStringLiteral("y");
    QVERIFY(!broken.GetCustInfo(QStringLiteral("0312345678"), name, kana));
    QVERIFY(name.isEmpty() && kana.isEmpty());
    QVERIFY_THROWS_EXCEPTION(FbError,
                             broken.GetCustInfoBase(QStringLiteral("0312345678"), name, kana));
}

// The log holds the method name and the exact statement: apostrophes doubled, and the null
// CUST_TEL_NON and READ_NAME written as ''.
void TestRecordAccess::writesAreLogged()
{
    m_dm->InsertTels({QStringLiteral("0120'1"), QString(), QStringLiteral("名"), QString()});
    const QString log = logText();
    QVERIFY(log.contains(QStringLiteral(" TdmCmn.InsertTels\r\n")));
    QVERIFY(log.contains(QStringLiteral(" strSql=insert into TELS ( TEL_NO, CUST_TEL_NON, CALLER, "
                                        "READ_NAME, UPDT) values ('0120''1', '', '名', '',  "
                                        "CURRENT_TIMESTAMP )\r\n")));
    m_dm->UpdateTelMemo(1, QStringLiteral("a"));
    // A numeric key appears in the logged update without quotes.
    QVERIFY(logText().contains(
        QStringLiteral("strSql=update LOG set  TEL_MEMO = 'a' where LOG_NO = 1")));
}

QTEST_GUILESS_MAIN(TestRecordAccess)
#include "tst_recordaccess.moc"
