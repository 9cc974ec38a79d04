// The call totals without windows: the statement and its checks, the ranking with the top rows
// and "その他", totals per customer, the period from 00:00:00 to 23:59:59, the call list, the
// names beside the typed numbers, and two workstations totalling at the same time.

#include "DataSandbox.h"
#include "app/Config.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "output/CallTotals.h"

#include <QtTest>
#include <memory>

namespace {

// The one day every fixture call falls on, apart from the edge calls on the day before and after;
// dayChoice uses it as both ends of the period.
const QDate kDay(2024, 6, 10);

// Zero-pads i to two digits behind a fixed prefix, so number(1) gives "0300000001" and number(10)
// gives "0300000010", and all fixture numbers keep the same length.
QString number(int i)
{
    return QStringLiteral("03000000%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Flattens a ranking into "TEL_NO|CALLER|TOTAL" strings, so a whole ranking compares in one
// QCOMPARE and a mismatch prints readable rows.
QStringList rows(const QList<TPrint>& ranking)
{
    QStringList out;
    for (const TPrint& p : ranking)
        out << p.TEL_NO + QLatin1Char('|') + p.CALLER + QLatin1Char('|') + QString::number(p.TOTAL);
    return out;
}

// The base choice for one day. With kubun 2 both call types are counted, which is why number 2
// ranks with 10 and number 9 with 3 in the first ranking row. Kubun 0 limits the count to incoming
// calls (着信) and kubun 1 to outgoing calls (発信), as the statements below show.
TotalsChoice dayChoice()
{
    TotalsChoice c;
    c.from = kDay;
    c.to = kDay;
    c.kubun = 2;
    return c;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry TotalsChoice values in the data rows.
Q_DECLARE_METATYPE(TotalsChoice)

class TstCallTotals : public QObject
{
    Q_OBJECT

private:
    // Both members live for the whole test case, so the rows inserted in initTestCase stay visible
    // to every test function; twoConnectionsKeepTheirRankings opens a second connection on the
    // same file.
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;

    // Inserts one log row with only the fields the checks look at; by default the call is
    // incoming, with no memo and port 0, so it never matches the port-1234 condition.
    void addCall(const QString& tel, const QDateTime& when, const QString& type = "着信",
                 const QString& memo = {}, int port = 0)
    {
        TLog log;
        log.DT_FROM = when;
        log.TEL_NO = tel;
        log.TEL_TYPE = type;
        log.TEL_MEMO = memo;
        log.PORT_NO = port;
        m_db->InsertLog(log);
    }

private Q_SLOTS:
    // Ten numbers in the phone book with 10, 9, ... 1 incoming calls on the day. Numbers 1 to 3
    // belong to customer 0300000001, 4 and 5 to 0300000004, the rest to no customer. Calls
    // just outside the day, outgoing calls and calls of a number nobody entered come beside.
    void initTestCase()
    {
        m_box = std::make_unique<DataSandbox>();
        m_db = m_box->openUpgraded();
        // Number i gets 11 - i calls at hour k and minute i: number 1 gets 10 calls, from 00:01 to
        // 09:01, and number 10 gets a single call at 00:10.
        for (int i = 1; i <= 10; ++i) {
            TTels t;
            t.TEL_NO = number(i);
            // The customer key of numbers 1 to 3 is number(1) and that of 4 and 5 is number(4); an
            // empty key groups the remaining numbers together in the per-customer ranking.
            t.CUST_TEL_NON = i <= 3 ? number(1) : i <= 5 ? number(4) : QString();
            t.CALLER = QStringLiteral("番号%1").arg(i);
            m_db->InsertTels(t);
            for (int k = 0; k < 11 - i; ++k)
                addCall(number(i), QDateTime(kDay, QTime(k, i)));
        }
        // Customer records exist only for the keys number(1) and number(4), so number(6) and
        // number(7) are in the phone book but belong to no customer.
        for (const int i : {1, 4}) {
            TCust c;
            c.CUST_TEL = number(i);
            c.CUST_TEL_NON = number(i);
            c.CUST_NAME = i == 1 ? QStringLiteral("山田商店") : QStringLiteral("鈴木工務店");
            m_db->InsertCustData(c);
        }
        // The first and last second of the day count and the seconds just outside it do not:
        // number 1 totals 10 + 2 = 12 for the day and 14 over three days.
        addCall(number(1), QDateTime(kDay, QTime(0, 0, 0)));
        addCall(number(1), QDateTime(kDay, QTime(23, 59, 59)));
        addCall(number(1), QDateTime(kDay.addDays(-1), QTime(23, 59, 59)));
        addCall(number(1), QDateTime(kDay.addDays(1), QTime(0, 0, 0)));
        // The only call on port 1234; its memo mixes CR LF and a bare LF, which the call list must
        // join into one line.
        addCall(number(2), QDateTime(kDay, QTime(12, 0)), QStringLiteral("発信"),
                QStringLiteral("折り返し\r\n見積もり\n送付"), 1234);
        addCall(number(9), QDateTime(kDay, QTime(13, 0)), QStringLiteral("発信"), {}, 5678);
        // Twenty calls of a number with no phone-book row; at 20 it would top every ranking if the
        // join to tels let it through.
        for (int k = 0; k < 20; ++k)
            addCall(QStringLiteral("0999999999"), QDateTime(kDay, QTime(9, k)));
    }

    // The expected texts pin down GetSqlStr's exact output. Dates are written as MM/DD/YY, so kDay
    // becomes '06/10/24', and the end of the period gets 23:59:59 appended.
    void statementText_data()
    {
        QTest::addColumn<TotalsChoice>("choice");
        QTest::addColumn<QString>("sql");
        // Because the port panel is shown and checked, the condition g.PORT_NO=1234 is added after
        // the call-type condition.
        TotalsChoice perNumber = dayChoice();
        perNumber.kubun = 0;
        perNumber.portShown = true;
        perNumber.portChecked = true;
        perNumber.port = QStringLiteral("1234");
        QTest::newRow("count per number, incoming, one port")
            << perNumber
            << "select t.TEL_NO, max(t.CALLER) CALLER, \r\ncount(g.TEL_NO) TOTAL\r\n"
               "from log g, tels t\r\nwhere g.TEL_NO=t.TEL_NO\r\n"
               "and g.DT_FROM between '06/10/24' and '06/10/24 23:59:59'\r\n"
               "and g.TEL_TYPE='着信'\r\nand g.PORT_NO=1234\r\n"
               "group by t.TEL_NO\r\norder by count(g.LOG_NO) desc\r\n";
        // Item 1 groups by the customer key and custAll false adds it as a condition. The period
        // runs to kDay + 30, so its end is written '07/10/24 23:59:59'.
        TotalsChoice oneCustomer = dayChoice();
        oneCustomer.item = 1;
        oneCustomer.kubun = 1;
        oneCustomer.custAll = false;
        oneCustomer.custTel = number(1);
        oneCustomer.to = kDay.addDays(30);
        QTest::newRow("count for one customer, outgoing")
            << oneCustomer
            << "select t.CUST_TEL_NON, max(t.CALLER) CALLER, \r\ncount(g.TEL_NO) TOTAL\r\n"
               "from log g, tels t\r\nwhere g.TEL_NO=t.TEL_NO\r\n"
               "and g.DT_FROM between '06/10/24' and '07/10/24 23:59:59'\r\n"
               "and t.CUST_TEL_NON='0300000001'\r\nand g.TEL_TYPE='発信'\r\n"
               "group by t.CUST_TEL_NON\r\norder by count(g.LOG_NO) desc\r\n";
        // Value 0 switches to the plain list statement, ordered by LOG_NO; telAll false adds the
        // chosen number as a condition.
        TotalsChoice list = dayChoice();
        list.value = 0;
        list.telAll = false;
        list.telTel = number(2);
        list.portChecked = true; // the port panel is hidden: no condition
        list.port = QStringLiteral("x");
        QTest::newRow("list of one number's calls")
            << list
            << "select g.*, t.CALLER\r\nfrom log g, tels t\r\nwhere g.TEL_NO=t.TEL_NO\r\n"
               "and g.DT_FROM between '06/10/24' and '06/10/24 23:59:59'\r\n"
               "and g.TEL_NO='0300000002'\r\norder by g.LOG_NO\r\n";
    }
    // GetSqlStr only builds the text; st.message is printed when ok() is false, before the text is
    // compared.
    void statementText()
    {
        QFETCH(TotalsChoice, choice);
        QFETCH(QString, sql);
        CallTotals totals(*m_db);
        const CallTotals::Statement st = totals.GetSqlStr(choice);
        QVERIFY2(st.ok(), qPrintable(st.message));
        QCOMPARE(st.sql, sql);
    }

    // Each row gives the warning text and the Field that btnPrintClick must report for it.
    void refusedChoices_data()
    {
        QTest::addColumn<TotalsChoice>("choice");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        using F = CallTotals::Field;
        TotalsChoice c = dayChoice();
        c.telAll = false;
        QTest::newRow("number: none typed")
            << c << "発着信電話番号を指定してください。" << int(F::TelTel);
        // This row keeps the c of the previous row, so telAll stays false; 0999999999 has calls
        // but no phone-book row.
        c.telTel = QStringLiteral("0999999999");
        QTest::newRow("number: not in the phone book")
            << c << "登録されている電話番号を指定してください。" << int(F::TelTel);
        c = dayChoice();
        c.telNum = 0;
        QTest::newRow("number: top 0 with the box cleared")
            << c << "上位表示件数を１以上で設定してください。" << int(F::TelNum);
        c = dayChoice();
        c.item = 1;
        c.custAll = false;
        QTest::newRow("customer: none typed") << c << "顧客を指定してください。" << int(F::CustTel);
        c.custTel = number(6); // in the phone book, but no customer
        QTest::newRow("customer: not a customer")
            << c << "登録されている顧客を指定してください。" << int(F::CustTel);
        // The top count is only checked for customers once custTop is set, unlike the number row
        // above, which leaves the box cleared.
        c = dayChoice();
        c.item = 1;
        c.custNum = 0;
        c.custTop = true;
        QTest::newRow("customer: top 0")
            << c << "上位表示件数を１以上で設定してください。" << int(F::CustNum);
        c = dayChoice();
        // The port text is only validated when the panel is both shown and checked; compare the
        // list row in statementText_data, where a hidden panel ignores "x".
        c.portShown = true;
        c.portChecked = true;
        c.port = QStringLiteral("12a");
        QTest::newRow("port not a number")
            << c << "自携帯番号(下4桁)には数値を入力してください。" << int(F::Port);
    }
    // The prompter is cleared first so that texts() holds only this run's prompts; exactly one
    // warning must be shown per refused choice.
    void refusedChoices()
    {
        QFETCH(TotalsChoice, choice);
        QFETCH(QString, message);
        QFETCH(int, field);
        auto& p = m_box->prompter();
        p.clear();
        CallTotals totals(*m_db);
        TotalsReport report;
        // Starts as None so that a check which refuses without naming its field fails the
        // comparison.
        CallTotals::Field bad = CallTotals::Field::None;
        QVERIFY(!totals.btnPrintClick(choice, report, &bad));
        QCOMPARE(int(bad), field);
        QCOMPARE(p.texts(), QStringList{message});
        QCOMPARE(p.shown.first().icon, PromptIcon::Warning);
    }

    void ranking_data()
    {
        QTest::addColumn<TotalsChoice>("choice");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("noLabel");

        // The incoming counts: number 1 has 12 from its ten calls and the two edge calls, and
        // number i has 11 - i.
        QStringList all;
        all << "0300000001|番号1|12";
        for (int i = 2; i <= 10; ++i)
            all << QStringLiteral("%1|番号%2|%3").arg(number(i)).arg(i).arg(11 - i);
        QTest::newRow("every number, incoming and outgoing")
            << dayChoice()
            << QStringList(all)
                   .replaceInStrings("0300000002|番号2|9", "0300000002|番号2|10")
                   .replaceInStrings("0300000009|番号9|2", "0300000009|番号9|3")
            << "電話番号";
        // Incoming only, with the top three kept; the seven numbers below them are folded into one
        // "その他" row with "-" as its number.
        TotalsChoice top3 = dayChoice();
        top3.kubun = 0;
        top3.telTop = true;
        top3.telNum = 3;
        // The rest is 7 + 6 + ... + 1 = 28, more than any ranked row: it stands first.
        QTest::newRow("top 3 and the rest")
            << top3 << QStringList{"-|その他|28", all[0], all[1], all[2]} << "電話番号";
        // When the top count equals the number of rows, nothing is left over, so no "その他" row
        // appears.
        TotalsChoice top10 = top3;
        top10.telNum = 10;
        QTest::newRow("top 10 of 10: no rest") << top10 << all << "電話番号";
        // With telTop false the value 3 in telNum is ignored.
        TotalsChoice box = top3;
        box.telTop = false;
        QTest::newRow("top value without its box: every row") << box << all << "電話番号";
        // Per customer, incoming only: 12 + 9 + 8 = 29 for number(1), 7 + 6 = 13 for number(4),
        // and 5 + 4 + 3 + 2 + 1 = 15 for the empty key, shown as a full-width space. CALLER is
        // max(t.CALLER), so the empty-key group shows 番号9, which sorts above 番号10 as a string.
        TotalsChoice perCustomer = dayChoice();
        perCustomer.kubun = 0;
        perCustomer.item = 1;
        QTest::newRow("per customer, no number as full-width space")
            << perCustomer
            << QStringList{"0300000001|番号3|29", "　|番号9|15", "0300000004|番号5|13"}
            << "代表電話番号";
        TotalsChoice outgoing = dayChoice();
        outgoing.kubun = 1;
        QTest::newRow("outgoing only")
            << outgoing << QStringList{"0300000002|番号2|1", "0300000009|番号9|1"} << "電話番号";
        // Over three days both edge calls of the neighbouring days join the day's 12, giving 14.
        TotalsChoice three = dayChoice();
        three.kubun = 0;
        three.from = kDay.addDays(-1);
        three.to = kDay.addDays(1);
        three.telAll = false;
        three.telTel = number(1);
        QTest::newRow("three days take the calls at both edges")
            << three << QStringList{"0300000001|番号1|14"} << "電話番号";
    }
    // Runs the full print path, with its checks, and reads the ranking from the report; the title
    // follows item and noLabel names the first column.
    void ranking()
    {
        QFETCH(TotalsChoice, choice);
        QFETCH(QStringList, expected);
        QFETCH(QString, noLabel);
        CallTotals totals(*m_db);
        TotalsReport report;
        QVERIFY(totals.btnPrintClick(choice, report));
        QCOMPARE(report.kind, TotalsReport::Kind::Ranking);
        QStringList got = rows(report.ranking);
        // Equal totals may come in any order.
        if (expected.size() > 1 && got.size() == expected.size() && got != expected) {
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
        }
        QCOMPARE(got, expected);
        QCOMPARE(report.noLabel, noLabel);
        QCOMPARE(report.title,
                 choice.item == 1 ? QStringLiteral("顧客別") : QStringLiteral("発着信電話番号別"));
    }

    // The list: calls of numbers in the phone book, in call order, memo on one line.
    void callList()
    {
        // Value 0 gives the call list and kubun 1 keeps only the two outgoing calls; the twenty
        // calls of the unlisted number are left out by the join.
        TotalsChoice c = dayChoice();
        c.value = 0;
        c.kubun = 1;
        CallTotals totals(*m_db);
        TotalsReport report;
        QVERIFY(totals.btnPrintClick(c, report));
        QCOMPARE(report.kind, TotalsReport::Kind::CallList);
        QCOMPARE(report.calls.size(), 2);
        const TotalsCall& first = report.calls[0];
        // The list is in LOG_NO order, which here is insertion order: number 2 at 12:00 comes
        // before number 9 at 13:00.
        QCOMPARE(first.DT_FROM, QDateTime(kDay, QTime(12, 0)));
        QCOMPARE(first.TEL_NO, number(2));
        QCOMPARE(first.CALLER, QStringLiteral("番号2"));
        QCOMPARE(first.TEL_TYPE, QStringLiteral("発信"));
        // The port comes back as text, and the memo's CR LF and LF are removed without any
        // separator.
        QCOMPARE(first.PORT_NO, QStringLiteral("1234"));
        QCOMPARE(first.TEL_MEMO, QStringLiteral("折り返し見積もり送付"));
        QCOMPARE(report.calls[1].TEL_NO, number(9));
    }

    // telName reads the phone-book name. custName gives the customer's name when the number's
    // customer key has a record, falls back to the phone-book name, and gives an empty string for
    // an unknown or empty number.
    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("telName");
        QTest::addColumn<QString>("custName");
        QTest::newRow("customer") << number(1) << "番号1"
                                  << "山田商店";
        QTest::newRow("phone book only") << number(7) << "番号7"
                                         << "番号7";
        QTest::newRow("nobody") << "0999999999"
                                << ""
                                << "";
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "";
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, telName);
        QFETCH(QString, custName);
        CallTotals totals(*m_db);
        QCOMPARE(totals.telName(typed), telName);
        QCOMPARE(totals.custName(typed), custName);
    }

    // With the link on, the customer's name comes from the linked database.
    void linkedCustomerName()
    {
        // A second database file; FreshDatabase::make returns an empty string when it succeeds.
        const QString other = m_box->env().root() + QStringLiteral("/linked.fdb");
        QCOMPARE(FreshDatabase::make(other), QString());
        {
            TdmCmn linked(other);
            QString why;
            QVERIFY2(linked.InitTables(&why), qPrintable(why));
            TCust c;
            c.CUST_TEL = number(7);
            c.CUST_TEL_NON = number(7);
            c.CUST_NAME = QStringLiteral("外部の顧客");
            linked.InsertCustData(c);
        }
        // gConfig is global, so the statement is built while the link is on, and the setting is
        // reset and the link closed before any QCOMPARE can leave the function early.
        gConfig.custDbLink = true;
        gConfig.linkDbPath = other;
        CallTotals totals(*m_db);
        // Number 7 has no customer in the sandbox database, so this name can only come from the
        // linked file.
        const QString viaLink = totals.custName(number(7));
        TotalsChoice c = dayChoice();
        c.item = 1;
        c.custAll = false;
        c.custTel = number(7);
        const CallTotals::Statement st = totals.GetSqlStr(c);
        gConfig.custDbLink = false;
        m_db->CloseCustDbLink();
        QCOMPARE(viaLink, QStringLiteral("外部の顧客"));
        QVERIFY2(st.ok(), qPrintable(st.message));
    }

    // Two workstations on one database total at the same time: each reads its own ranking,
    // and rows of a connection that has ended are removed by the next run.
    void twoConnectionsKeepTheirRankings()
    {
        // A second connection on the same database file stands for the other workstation.
        auto other = std::make_unique<TdmCmn>(m_box->file());
        CallTotals mine(*m_db);
        CallTotals theirs(*other);
        TotalsChoice top3 = dayChoice();
        top3.kubun = 0;
        top3.telTop = true;
        top3.telNum = 3;
        TotalsChoice perCustomer = dayChoice();
        perCustomer.kubun = 0;
        perCustomer.item = 1;

        // The second argument is the top count; 0 keeps every customer row, as in the ranking
        // test.
        mine.TotalTops(mine.GetSqlStr(top3).sql, 3);
        theirs.TotalTops(theirs.GetSqlStr(perCustomer).sql, 0);
        const QStringList myRanking{"-|その他|28", "0300000001|番号1|12", "0300000002|番号2|9",
                                    "0300000003|番号3|8"};
        const QStringList theirRanking{"0300000001|番号3|29", "　|番号9|15", "0300000004|番号5|13"};
        QCOMPARE(rows(mine.ranking()), myRanking);
        QCOMPARE(rows(theirs.ranking()), theirRanking);
        // A second run of mine empties only my rows.
        mine.TotalTops(mine.GetSqlStr(top3).sql, 3);
        QCOMPARE(rows(theirs.ranking()), theirRanking);
        QCOMPARE(rows(mine.ranking()), myRanking);

        // Closing the other connection ends it, so the next run of mine removes its rows; PRINT1
        // is then left with mine's three ranked rows and "その他", four in all.
        other.reset();
        mine.TotalTops(mine.GetSqlStr(top3).sql, 3);
        QCOMPARE(m_db->query(QStringLiteral("select count(*) as N from PRINT1")).toInt(0, "N"), 4);
    }
};

QTEST_GUILESS_MAIN(TstCallTotals)
#include "tst_calltotals.moc"
