/*
 * Times the call totals over the last year of calls, once per number and once per customer, in the
 * program and in isql-fb. Within each round it alternates the two sides, because the embedded
 * engine lets only one process open the file at a time. Each round times the program's whole
 * totals run and then the statement alone. It then disconnects and runs the same statements
 * through isql-fb, reading the times from the SET STATS lines and the row count from the last
 * "Records affected" line. Medians over the rounds are printed. The status becomes 1 when either
 * side counted no rows or the two counts differ.
 */
#include "TotalsBench.h"

#include "IsqlRunner.h"
#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "output/CallTotals.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // Sorts a copy and takes the upper middle. For example, {3, 1, 2, 4} sorts to 1, 2, 3, 4 and
    // index 2 gives 3. An empty list gives 0.
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Elapsed time of isql's SET STATS lines, summed, in milliseconds.
double statsMs(const QString& output)
{
    static const QRegularExpression elapsed(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)"));
    double sum = 0;
    // Adds up every statement's figure, in seconds. For example, 0.012 and 0.340 give 352 ms.
    for (auto it = elapsed.globalMatch(output); it.hasNext();)
        sum += it.next().captured(1).toDouble();
    return sum * 1000;
}

} // namespace

int runTotalsBench(const QString& dbPath, int rounds)
{
    int status = 0;
    QTextStream out(stdout);
    // Detailed logging is turned off so the timings measure the data layer, not log writing.
    detailedLogging = false;
    ScriptedPrompter quiet;
    PrompterScope scope(&quiet);
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));

    TdmCmn dm(dbPath);
    const QDate last =
        dm.query(QStringLiteral("select max(DT_FROM) as D from LOG")).dateTime(0, "D").date();
    TotalsChoice choice;
    choice.kubun = 2;
    choice.to = last;
    // The period ends at the latest call's date and starts the day after the same date a year
    // earlier, so it spans one full year of days.
    choice.from = last.addYears(-1).addDays(1);
    const IsqlRunner::Target target = IsqlRunner::target(isql, dm.connection());
    out << "集計: " << choice.from.toString(Qt::ISODate) << " ～ "
        << choice.to.toString(Qt::ISODate) << " (発着信とも、上位表示なし、" << rounds
        << " 回の中央値)" << Qt::endl;
    out << "                 プログラム全体  うち文のみ  isql-fb 同じ文  isql-fb 文のみ  比  行数"
        << Qt::endl;

    for (const int item : {0, 1}) {
        choice.item = item;
        CallTotals totals(dm);
        // The same statement text feeds the program's totals run, the bare query and both isql-fb
        // scripts, so every column times the same SQL.
        const QString sql = totals.GetSqlStr(choice).sql;
        QList<double> whole, bare, isqlSame, isqlBare;
        int rows = 0;
        QString isqlRows;
        for (int r = 0; r < rounds; ++r) {
            // The embedded engine opens the file for one process: each round the program's
            // share, then isql's with the connection closed.
            dm.connection(); // attached before the clock starts, as isql's figures begin
            QElapsedTimer t;
            t.start();
            totals.TotalTops(sql, 0);
            rows = static_cast<int>(totals.ranking().size());
            whole << t.nsecsElapsed() / 1e6;
            t.restart();
            dm.query(sql);
            bare << t.nsecsElapsed() / 1e6;
            // Closing the connection here lets isql-fb open the embedded database file.
            dm.disconnect();

            QString output;
            QString error;
            const QString same =
                target.header() + QStringLiteral("SET STATS ON;\nSET COUNT ON;\n") +
                CallTotals::tidySql() + QStringLiteral(";\nCOMMIT;\n") + CallTotals::emptySql() +
                QStringLiteral(";\n") + CallTotals::fillSql(sql) + QStringLiteral(";\nCOMMIT;\n") +
                CallTotals::rankingSql() + QStringLiteral(";\nQUIT;\n");
            IsqlRunner::run(target, same, &output, &error);
            isqlSame << statsMs(output);
            static const QRegularExpression affected(
                QStringLiteral("Records affected:\\s*([0-9]+)"));
            QRegularExpressionMatch m;
            // SET COUNT ON prints a count for each statement in the script. Only the last match is
            // kept, which belongs to the final ranking select.
            for (auto it = affected.globalMatch(output); it.hasNext();)
                m = it.next();
            isqlRows = m.captured(1);
            IsqlRunner::run(target,
                            target.header() + QStringLiteral("SET STATS ON;\n") + sql +
                                QStringLiteral(";\nQUIT;\n"),
                            &output, &error);
            isqlBare << statsMs(output);
            // `error` is shared by both isql-fb runs of the round and is never cleared, so a
            // failure from either run is reported here.
            if (!error.isEmpty())
                out << "isql-fb: " << error << Qt::endl;
        }
        // The floor of 0.001 ms keeps the ratio finite when isql-fb reported no elapsed time.
        const double ratio = median(whole) / std::max(0.001, median(isqlSame));
        out << (item == 0 ? "番号別        " : "顧客別        ")
            << QStringLiteral("%1 ms %2 ms %3 ms %4 ms %5  %6 / isql %7")
                   .arg(median(whole), 12, 'f', 1)
                   .arg(median(bare), 8, 'f', 1)
                   .arg(median(isqlSame), 12, 'f', 1)
                   .arg(median(isqlBare), 12, 'f', 1)
                   .arg(ratio, 5, 'f', 2)
                   .arg(rows)
                   .arg(isqlRows)
            << Qt::endl;
        // An empty `isqlRows` (no count found) converts to 0 and lands in this branch.
        if (rows == 0 || isqlRows.toInt() == 0) {
            out << "エラー: 集計した行がありません (本プログラム " << rows << " 行, isql-fb "
                << (isqlRows.isEmpty() ? QStringLiteral("0") : isqlRows)
                << " 行)。この計測は何も測っていません。" << Qt::endl;
            status = 1;
        } else if (QString::number(rows) != isqlRows) {
            out << "エラー: 行数が isql-fb と違います。" << Qt::endl;
            status = 1;
        }
    }
    return status;
}
