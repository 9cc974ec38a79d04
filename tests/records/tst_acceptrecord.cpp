// The reception record's rules without windows: the save (refusals, the call number of a new
// record, the writing staff member), the day list, the search statement with its conditions
// and literal text, and the search-text history.

#include "DataSandbox.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "records/AcceptRecord.h"

#include <QtTest>
#include <memory>

namespace {

// Inserts a customer with only a phone number and name, returning the number InsertCustData
// assigns; records refer to that number.
int addCustomer(TdmCmn& db, const QString& tel, const QString& name)
{
    TCust c;
    c.CUST_TEL = tel;
    c.CUST_NAME = name;
    return db.InsertCustData(c);
}

// Type, result and staff default to empty strings; the customer number is stored as text in
// CUST_NO.
int addAccept(TdmCmn& db, int custNo, const QDateTime& when, const QString& title,
              const QString& content, const QString& type = {}, const QString& result = {},
              const QString& user = {})
{
    TAccept a;
    a.ACT_DT = when;
    a.TITLE = title;
    a.CONTENT = content;
    a.TYPE_ID = type;
    a.RESULT_ID = result;
    a.USERID = user;
    a.CUST_NO = QString::number(custNo);
    return db.InsertAccept(a);
}

// Reduces rows to titles so each case compares both which records were found and their order.
QStringList titles(const QList<AcceptRecord::ListRow>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.title;
    return out;
}

// Every fixture time falls in June 2024; minutes and seconds default to zero.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, 6, day), QTime(hour, minute, second));
}

} // namespace

class TstAcceptRecord : public QObject
{
    Q_OBJECT

private:
    // The sandbox owns the database files, and the connection is opened from it; cleanupTestCase
    // closes the connection before removing the sandbox.
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;
    // Customer numbers filled in by initTestCase; m_gone is the customer soft-deleted at its end.
    int m_yamada = 0;
    int m_gone = 0;

private Q_SLOTS:
    // One database for every case: two customers (one of them soft-deleted later) and
    // records on three days.
    void initTestCase()
    {
        m_box = std::make_unique<DataSandbox>();
        m_db = m_box->openUpgraded();
        TdmCmn& db = *m_db;
        m_yamada = addCustomer(db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        m_gone = addCustomer(db, QStringLiteral("0455556666"), QStringLiteral("閉店"));
        // Day 1 has records at 00:00:00 and 23:59:59, the exact edges of the day list.
        addAccept(db, m_yamada, at(1, 0, 0, 0), QStringLiteral("朝一番"), QStringLiteral("開店前"));
        // The only record with type, result and staff all set; dayList reads its names and the
        // staff search finds it.
        addAccept(db, m_yamada, at(1, 9), QStringLiteral("値引き50%"), QStringLiteral("承諾"),
                  QStringLiteral("0001"), QStringLiteral("0001"), QStringLiteral("admin"));
        addAccept(db, m_yamada, at(1, 23, 59, 59), QStringLiteral("値引き500円"),
                  QStringLiteral("検討中"), QStringLiteral("0002"));
        // A_1 and AB1 differ where a LIKE underscore would match any character, so only literal
        // matching keeps them apart.
        addAccept(db, m_yamada, at(2, 10), QStringLiteral("A_1 型番"), QStringLiteral("在庫確認"),
                  {}, QStringLiteral("0002"));
        // Its content holds "50%", while another title holds "500"; a percent wildcard would also
        // match the latter.
        addAccept(db, m_yamada, at(2, 11), QStringLiteral("AB1 型番"), QStringLiteral("50%引き"));
        // An apostrophe in the content checks that the search text is quoted correctly in the
        // statement.
        addAccept(db, m_yamada, at(3, 0), QStringLiteral("翌月"), QStringLiteral("O'Brien様"));
        addAccept(db, m_gone, at(1, 12), QStringLiteral("閉店前"), QStringLiteral("値引き"));
        // The customer is soft-deleted through DEL_DT after its record exists, so lists and
        // searches must filter by customer state, not only by record.
        db.execute(QStringLiteral("update CUSTOMER set DEL_DT = '2024/06/05' where CUST_NO = ") +
                   QString::number(m_gone));
    }

    void cleanupTestCase()
    {
        m_db.reset();
        m_box.reset();
    }

    // A day lists its own records, newest first, from 00:00:00 to 23:59:59, without those
    // of deleted customers.
    void dayList()
    {
        // Day 1 holds four records; the deleted customer's is left out, and the rest come newest
        // first.
        const auto rows = AcceptRecord::loadDay(*m_db, QDate(2024, 6, 1));
        QCOMPARE(titles(rows),
                 (QStringList{QStringLiteral("値引き500円"), QStringLiteral("値引き50%"),
                              QStringLiteral("朝一番")}));
        // Index 1 is the 09:00 record, the one with type, result and staff set.
        const AcceptRecord::ListRow& r = rows.at(1);
        QCOMPARE(r.whenText(), QStringLiteral("2024/06/01 09:00:00"));
        QCOMPARE(r.custName, QStringLiteral("山田商店"));
        QCOMPARE(r.custTelNon, QStringLiteral("0311112222"));
        QCOMPARE(r.custNo, m_yamada);
        // The row shows the type and result names looked up for id 0001, not the ids themselves.
        QCOMPARE(r.type, QStringLiteral("区分１(ﾀﾞﾐｰ)"));
        QCOMPARE(r.result, QStringLiteral("結果１(ﾀﾞﾐｰ)"));
        QCOMPARE(r.content, QStringLiteral("承諾"));
        // The day before holds no records, so midnight on day 1 does not leak into May 31.
        QVERIFY(AcceptRecord::loadDay(*m_db, QDate(2024, 5, 31)).isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inTitle");
        QTest::addColumn<bool>("inContent");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("onlyYamada");
        QTest::addColumn<QStringList>("found");
        // An invalid date stands for no bound; search() sets the filter's dates only when valid.
        const QDate none;
        // Every record of the living customer, newest first; the deleted customer's record is
        // never among them.
        const QStringList all{"翌月", "AB1 型番", "A_1 型番", "値引き500円", "値引き50%", "朝一番"};
        QTest::newRow("everything, deleted customer left out")
            << "" << true << true << none << none << ""
            << ""
            << "" << false << all;
        // "50%" finds one title and one content but not the title with "500", so the percent sign
        // is taken literally.
        QTest::newRow("percent is a character")
            << "50%" << true << true << none << none << ""
            << ""
            << "" << false << QStringList{"AB1 型番", "値引き50%"};
        QTest::newRow("percent in the subject only") << "50%" << true << false << none << none << ""
                                                     << ""
                                                     << "" << false << QStringList{"値引き50%"};
        QTest::newRow("percent in the content only") << "50%" << false << true << none << none << ""
                                                     << ""
                                                     << "" << false << QStringList{"AB1 型番"};
        QTest::newRow("underscore is a character") << "A_1" << true << true << none << none << ""
                                                   << ""
                                                   << "" << false << QStringList{"A_1 型番"};
        QTest::newRow("quote in the text") << "O'Brien" << true << true << none << none << ""
                                           << ""
                                           << "" << false << QStringList{"翌月"};
        // With neither column chosen the text is ignored, even one that matches nothing.
        QTest::newRow("no text column: text ignored")
            << "存在しない" << false << false << none << none << ""
            << ""
            << "" << false << all;
        // An end date alone still includes the 23:59:59 record, so the bound runs to the end of
        // that day.
        QTest::newRow("end date only: up to the end of that day")
            << "" << true << true << none << QDate(2024, 6, 1) << ""
            << ""
            << "" << false << QStringList{"値引き500円", "値引き50%", "朝一番"};
        QTest::newRow("period of one day")
            << "" << true << true << QDate(2024, 6, 2) << QDate(2024, 6, 2) << ""
            << ""
            << "" << false << QStringList{"AB1 型番", "A_1 型番"};
        QTest::newRow("start date only") << "" << true << true << QDate(2024, 6, 3) << none << ""
                                         << ""
                                         << "" << false << QStringList{"翌月"};
        // Type 0002 is set on only one record.
        QTest::newRow("type") << "" << true << true << none << none << "0002"
                              << ""
                              << "" << false << QStringList{"値引き500円"};
        QTest::newRow("result") << "" << true << true << none << none << ""
                                << "0002"
                                << "" << false << QStringList{"A_1 型番"};
        QTest::newRow("staff") << "" << true << true << none << none << ""
                               << ""
                               << "admin" << false << QStringList{"値引き50%"};
        // Restricting to one customer plus text leaves its two titles containing that word.
        QTest::newRow("customer and text") << "値引き" << true << true << none << none << ""
                                           << ""
                                           << "" << true << QStringList{"値引き500円", "値引き50%"};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, inTitle);
        QFETCH(bool, inContent);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, type);
        QFETCH(QString, result);
        QFETCH(QString, user);
        QFETCH(bool, onlyYamada);
        QFETCH(QStringList, found);
        // Each column goes into the filter; the customer number is set only for rows that restrict
        // to one customer.
        AcceptRecord::SearchFilter f;
        f.text = text;
        f.inTitle = inTitle;
        f.inContent = inContent;
        if (from.isValid())
            f.from = from;
        if (to.isValid())
            f.to = to;
        f.typeId = type;
        f.resultId = result;
        f.userId = user;
        if (onlyYamada)
            f.custNo = m_yamada;
        QCOMPARE(titles(AcceptRecord::search(*m_db, f)), found);
    }

    // The save: refused without a stored customer, with texts the table cannot hold, or for a
    // record deleted meanwhile; a new record keeps the call it was opened for when that is a
    // number; every write names the logged-in staff member; an update leaves the call alone.
    void save()
    {
        TdmCmn& db = *m_db;
        // The logged-in user's id is what save writes to UPUSERID.
        gLoginUser.USERID = QStringLiteral("u01");
        // Reads UPUSERID and LOG_NO straight from the table, since these are checked below the
        // record type's own reader.
        const auto upUser = [&db](int actNo) {
            return db.query(
                QStringLiteral("select UPUSERID, LOG_NO from ACCEPT_T where ACT_NO = ") +
                QString::number(actNo));
        };
        TAccept a;
        // ACT_NO -1 marks a new record; a successful save replaces it with the assigned number.
        a.ACT_NO = -1;
        a.ACT_DT = at(4, 8, 30, 15);
        a.TITLE = QStringLiteral("折り返し");
        // Customer number -1 means no stored customer, so the save is refused before anything
        // else.
        QCOMPARE(AcceptRecord::save(db, a, -1, QStringLiteral("7")),
                 AcceptRecord::SaveResult::NoCustomer);
        // One character over the title limit; the next check does the same for the content.
        a.TITLE = QString(AcceptRecord::kTitleLength + 1, QChar(u'あ'));
        QCOMPARE(AcceptRecord::save(db, a, m_yamada, QStringLiteral("7")),
                 AcceptRecord::SaveResult::TooLong);
        a.TITLE = QString(AcceptRecord::kTitleLength, QChar(u'あ'));
        a.CONTENT = QString(AcceptRecord::kContentLength + 1, QChar(u'い'));
        QCOMPARE(AcceptRecord::save(db, a, m_yamada, QStringLiteral("7")),
                 AcceptRecord::SaveResult::TooLong);
        // Refused saves leave the record number at -1, so nothing was inserted.
        QCOMPARE(a.ACT_NO, -1);

        // Texts exactly at their limits are accepted.
        a.CONTENT = QString(AcceptRecord::kContentLength, QChar(u'い'));
        QCOMPARE(AcceptRecord::save(db, a, m_yamada, QStringLiteral("7")),
                 AcceptRecord::SaveResult::Saved);
        QVERIFY(a.ACT_NO > 0);
        TAccept back;
        QVERIFY(db.GetAcceptData(a.ACT_NO, back));
        QCOMPARE(back.ACT_DT, at(4, 8, 30, 15));
        QCOMPARE(back.TITLE, a.TITLE);
        QCOMPARE(back.CONTENT, a.CONTENT);
        // The call "7" was a number, so the new record keeps it as LOG_NO.
        QCOMPARE(back.LOG_NO, QStringLiteral("7"));
        QCOMPARE(upUser(a.ACT_NO).text(0, QStringLiteral("UPUSERID")), QStringLiteral("u01"));

        // An update by another user with another call changes UPUSERID but leaves LOG_NO at 7.
        gLoginUser.USERID = QStringLiteral("u02");
        a.TITLE = QStringLiteral("再連絡");
        QCOMPARE(AcceptRecord::save(db, a, m_yamada, QStringLiteral("99")),
                 AcceptRecord::SaveResult::Saved);
        QCOMPARE(upUser(a.ACT_NO).text(0, QStringLiteral("UPUSERID")), QStringLiteral("u02"));
        QCOMPARE(upUser(a.ACT_NO).text(0, QStringLiteral("LOG_NO")), QStringLiteral("7"));

        TAccept other;
        other.ACT_NO = -1;
        other.ACT_DT = at(4, 9);
        // "no call" is not a number, so the new record's LOG_NO stays null.
        QCOMPARE(AcceptRecord::save(db, other, m_yamada, QStringLiteral("no call")),
                 AcceptRecord::SaveResult::Saved);
        QVERIFY(upUser(other.ACT_NO).isNull(0, QStringLiteral("LOG_NO")));

        AcceptRecord::remove(db, a.ACT_NO);
        AcceptRecord::remove(db, other.ACT_NO);
        QVERIFY(!db.GetAcceptData(a.ACT_NO, back));
        // Deleted meanwhile elsewhere: the save says so instead of changing nothing.
        QCOMPARE(AcceptRecord::save(db, a, m_yamada, QString()), AcceptRecord::SaveResult::Gone);
        QVERIFY(!db.GetAcceptData(a.ACT_NO, back));
        // Resets the global login user so later tests start without one.
        gLoginUser = TUser();
    }

    // The history keeps the 20 newest distinct texts; it goes through the configuration and
    // comes back the same, blanks, commas and quotes included.
    void history()
    {
        // Fills the history to its full size with text1 up to text20, each pushed at the end.
        QStringList h;
        for (int i = 1; i <= AcceptRecord::kHistorySize; ++i)
            h = AcceptRecord::pushHistory(h, QStringLiteral("text%1").arg(i));
        QCOMPARE(h.size(), AcceptRecord::kHistorySize);
        // Pushing a text already present returns the list unchanged, and so does an empty text.
        QCOMPARE(AcceptRecord::pushHistory(h, QStringLiteral("text5")), h);
        QCOMPARE(AcceptRecord::pushHistory(h, QString()), h);
        // A new text at full size drops the oldest from the front: text1 goes, text21 becomes
        // last.
        const QStringList next = AcceptRecord::pushHistory(h, QStringLiteral("text21"));
        QCOMPARE(next.size(), AcceptRecord::kHistorySize);
        QCOMPARE(next.first(), QStringLiteral("text2"));
        QCOMPARE(next.last(), QStringLiteral("text21"));

        // A blank, a comma, quotes and a percent sign each survive the round trip through the
        // configuration.
        const QStringList odd{QStringLiteral("見積 依頼"), QStringLiteral("a,b"),
                              QStringLiteral("say \"hi\""), QStringLiteral("50%")};
        AcceptRecord::writeHistory(odd);
        QCOMPARE(AcceptRecord::readHistory(), odd);
        // A single entry and then an empty list read back exactly, so nothing from an earlier
        // write lingers.
        AcceptRecord::writeHistory({QStringLiteral("見積 依頼")});
        QCOMPARE(AcceptRecord::readHistory(), QStringList{QStringLiteral("見積 依頼")});
        AcceptRecord::writeHistory({});
        QCOMPARE(AcceptRecord::readHistory(), QStringList());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstAcceptRecord)
#include "tst_acceptrecord.moc"
