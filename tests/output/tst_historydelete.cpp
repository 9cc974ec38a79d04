// Deleting the call history by whole months: the bounds of the range, open ends, the checks of
// the typed fields, the question, and a large range deleted in steps.

#include "DataSandbox.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "output/HistoryDelete.h"

#include <QtTest>
#include <memory>

namespace {

// Calls just inside and just outside the month boundaries the cases use.
const QStringList kCalls{
    "2009/12/15 10:00:00", "2010/03/31 23:59:59", "2010/04/01 00:00:00", "2010/06/30 23:59:59",
    "2010/07/01 00:00:00", "2010/12/31 23:59:59", "2011/01/01 00:00:00", "2012/05/05 12:00:00",
};

} // namespace

// Fixture for the history deletion tests: one sandbox database serves every test function, and
// each case refills the LOG table itself, so no case depends on what an earlier one deleted.
class TstHistoryDelete : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so m_db, which was opened from the sandbox, goes
    // before m_box.
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;

    // Empties LOG first so the table holds exactly the given times; every row gets the same number
    // and type, so only DT_FROM tells the rows apart.
    void fillCalls(const QStringList& times)
    {
        m_db->execute(QStringLiteral("delete from LOG"));
        for (const QString& t : times) {
            TLog log;
            // The format matches the strings in kCalls; a string in any other shape gives an
            // invalid QDateTime.
            log.DT_FROM = QDateTime::fromString(t, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            log.TEL_NO = QStringLiteral("0311112222");
            log.TEL_TYPE = QStringLiteral("着信");
            m_db->InsertLog(log);
        }
    }

    // Reads the calls back in time order, formatted like kCalls, so the result compares directly
    // with a list built from kCalls, which is already in ascending order.
    QStringList remaining()
    {
        const FbResult r = m_db->query(QStringLiteral("select DT_FROM from LOG order by DT_FROM"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.dateTime(i, QStringLiteral("DT_FROM"))
                       .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        return out;
    }

private Q_SLOTS:
    // Runs once before all test functions, so the database lives across every case and data row.
    void initTestCase()
    {
        m_box = std::make_unique<DataSandbox>();
        m_db = m_box->openUpgraded();
    }

    // Each row gives the four typed fields, the SQL plan must produce (empty when the range is
    // refused), the calls that must disappear, the warning (empty when the range is accepted) and
    // the field the check points at.
    void deletesWholeMonths_data()
    {
        QTest::addColumn<QStringList>("fields"); // from year, from month, to year, to month
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("badField");

        // Fields are stored as ints in the table and compared as ints.
        const int none = int(HistoryDelete::Field::None);
        const int from = int(HistoryDelete::Field::FromYear);
        const int to = int(HistoryDelete::Field::ToYear);
        // The end bound is the first day of the month after the end month, and it is exclusive:
        // 2010/06/30 23:59:59 goes, 2010/07/01 00:00:00 stays.
        QTest::newRow("April to June 2010")
            << QStringList{"2010", "04", "2010", "06"}
            << "delete from log\r\nwhere DT_FROM >= '2010/04/01'\r\nand DT_FROM < '2010/07/01'\r\n"
            << QStringList{"2010/04/01 00:00:00", "2010/06/30 23:59:59"} << QString() << none;
        // The month after December rolls the year over, so the bound is 2011/01/01, not a month
        // 13.
        QTest::newRow("December up to the new year")
            << QStringList{"2010", "12", "2010", "12"}
            << "delete from log\r\nwhere DT_FROM >= '2010/12/01'\r\nand DT_FROM < '2011/01/01'\r\n"
            << QStringList{"2010/12/31 23:59:59"} << QString() << none;
        QTest::newRow("month without leading zero")
            << QStringList{"2010", "4", "2010", "4"}
            << "delete from log\r\nwhere DT_FROM >= '2010/04/01'\r\nand DT_FROM < '2010/05/01'\r\n"
            << QStringList{"2010/04/01 00:00:00"} << QString() << none;
        // With an empty start the >= condition is left out and the where clause holds only the end
        // bound.
        QTest::newRow("empty start: everything before the end")
            << QStringList{"", "", "2010", "06"}
            << "delete from log\r\nwhere DT_FROM < '2010/07/01'\r\n"
            << QStringList{"2009/12/15 10:00:00", "2010/03/31 23:59:59", "2010/04/01 00:00:00",
                           "2010/06/30 23:59:59"}
            << QString() << none;
        QTest::newRow("empty end: everything from the start")
            << QStringList{"2010", "12", "", ""}
            << "delete from log\r\nwhere DT_FROM >= '2010/12/01'\r\n"
            << QStringList{"2010/12/31 23:59:59", "2011/01/01 00:00:00", "2012/05/05 12:00:00"}
            << QString() << none;
        // With both ends empty there is no where clause at all, so every row in kCalls is deleted.
        QTest::newRow("both ends empty: the whole history")
            << QStringList{"", "", "", ""} << "delete from log\r\n"
            << kCalls << QString() << none;
        // The range is still turned into SQL, but no row can meet both conditions, so the run ends
        // as a normal deletion of zero rows.
        QTest::newRow("start after the end deletes nothing")
            << QStringList{"2011", "01", "2010", "06"}
            << "delete from log\r\nwhere DT_FROM >= '2011/01/01'\r\nand DT_FROM < '2010/07/01'\r\n"
            << QStringList{} << QString() << none;
        // A fault anywhere in the start is reported against the start year and a fault in the end
        // against the end year; plan gives no SQL for these.
        QTest::newRow("start year abc") << QStringList{"abc", "04", "2010", "06"} << QString()
                                        << QStringList{} << HistoryDelete::kBadFrom << from;
        QTest::newRow("start month 13") << QStringList{"2010", "13", "2010", "06"} << QString()
                                        << QStringList{} << HistoryDelete::kBadFrom << from;
        QTest::newRow("start year without month")
            << QStringList{"2010", "", "2010", "06"} << QString() << QStringList{}
            << HistoryDelete::kBadFrom << from;
        QTest::newRow("end month abc") << QStringList{"2010", "04", "2010", "ab"} << QString()
                                       << QStringList{} << HistoryDelete::kBadTo << to;
        // An empty start is allowed, so only the end is at fault here: a month without a year.
        QTest::newRow("end month without year") << QStringList{"", "", "", "06"} << QString()
                                                << QStringList{} << HistoryDelete::kBadTo << to;
    }
    // Checks plan's SQL on its own first, then runs the whole deletion against a freshly filled
    // LOG with Yes as the answer.
    void deletesWholeMonths()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, sql);
        QFETCH(QStringList, deleted);
        QFETCH(QString, warning);
        QFETCH(int, badField);
        // Field order is from year, from month, to year, to month.
        const HistoryDelete::Range range{fields[0], fields[1], fields[2], fields[3]};
        QCOMPARE(HistoryDelete::plan(range).sql, sql);

        fillCalls(kCalls);
        auto& p = m_box->prompter();
        p.clear();
        // Yes is queued for the question even in refused rows, because the fields are checked only
        // after the question.
        p.answers = {PromptAnswer::Yes};
        HistoryDelete del(*m_db);
        HistoryDelete::Field field = HistoryDelete::Field::None;
        // No progress callback is passed; field receives the field that failed its check.
        const auto outcome = del.run(range, {}, &field);

        // removeOne drops only the first match, which is enough because kCalls has no duplicates.
        QStringList kept = kCalls;
        for (const QString& d : deleted)
            kept.removeOne(d);
        QCOMPARE(remaining(), kept);
        QCOMPARE(int(field), badField);
        const QString last = warning.isEmpty() ? HistoryDelete::kDone : warning;
        // Exactly two prompts appear: the question, then either kDone or the warning.
        QCOMPARE(p.texts(), (QStringList{HistoryDelete::kQuestion, last}));
        QCOMPARE(p.shown.last().icon,
                 warning.isEmpty() ? PromptIcon::Information : PromptIcon::Warning);
        QCOMPARE(outcome, warning.isEmpty() ? HistoryDelete::Outcome::Deleted
                                            : HistoryDelete::Outcome::Refused);
        // Only an executed deletion is logged; the logged text must equal plan's SQL.
        if (warning.isEmpty())
            QVERIFY(
                DataSandbox::logText().contains(QStringLiteral("dmCmn.sqlWork2.SQL.Text=") + sql));
    }

    // No is the answer: nothing is checked or deleted, even with a wrong field.
    void declinedDeletesNothing()
    {
        fillCalls(kCalls);
        auto& p = m_box->prompter();
        p.clear();
        p.answers = {PromptAnswer::No};
        HistoryDelete del(*m_db);
        QCOMPARE(del.run({"abc", "", "", ""}), HistoryDelete::Outcome::Declined);
        // Only the question is shown: no warning about "abc", because the answer ends the run
        // before the fields are checked.
        QCOMPARE(p.texts(), QStringList{HistoryDelete::kQuestion});
        QCOMPARE(remaining(), kCalls);
    }

    // A range larger than one step goes in steps, each reported, and leaves the rest alone.
    void largeRangeGoesInSteps()
    {
        // 23 calls, 2010/05/01 to 2010/05/23, plus one call on June 1 that lies outside the May
        // range.
        QStringList times;
        for (int i = 0; i < 23; ++i)
            times << QStringLiteral("2010/05/%1 09:00:00").arg(i + 1, 2, 10, QLatin1Char('0'));
        times << QStringLiteral("2010/06/01 00:00:00");
        fillCalls(times);
        m_box->prompter().answers = {PromptAnswer::Yes};
        HistoryDelete del(*m_db);
        // With 5 rows per step the 23 rows go as 5, 5, 5, 5 and 3; the callback reports 0 before
        // the first step and the running total after each, giving 0, 5, 10, 15, 20, 23.
        del.setChunkRows(5);
        QList<qint64> seen;
        QCOMPARE(del.run({"2010", "05", "2010", "05"},
                         [&](qint64 done, qint64 total) {
                             // The total is counted once for the range and stays 23 in every
                             // report; the June call is not counted.
                             QCOMPARE(total, qint64(23));
                             seen << done;
                         }),
                 HistoryDelete::Outcome::Deleted);
        QCOMPARE(seen, (QList<qint64>{0, 5, 10, 15, 20, 23}));
        QCOMPARE(del.deletedRows(), qint64(23));
        // The June 1 call survives because the end bound is < 2010/06/01.
        QCOMPARE(remaining(), QStringList{"2010/06/01 00:00:00"});
    }
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication only.
QTEST_GUILESS_MAIN(TstHistoryDelete)
#include "tst_historydelete.moc"
