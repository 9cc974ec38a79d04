// Benchmarks of the data output on the benchmark database, beside isql-fb in the same run.
//
//   bench-output PATH [--isql PROGRAM] [--rounds N] [--only NAME] [--keep DIR]
//
// PATH is a database made by "datagen PATH --scale bench". Sections:
//   csv-calls       the CSV export of every call (DataExport, the window's code) against isql-fb
//                   printing the same select to a file; rows per second and the peak memory
//   xlsx-customers  the .xlsx export of every customer (time)
//   totals          the call totals over a year, per number and per customer, beside isql-fb
//                   running the same statements (TotalsBench)
// Each section is a function of the table in main(); a new one is one more line there.

#include "IsqlRunner.h"
#include "TotalsBench.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"
#include "output/DataExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// What every section gets.
struct BenchContext
{
    QString path; // the database
    QString isql; // isql-fb
    QString dir;  // where the files go
    int rounds = 2;
    QTextStream& out;
};

// The process's peak resident memory (VmHWM) in kB, and its reset to the current size.
qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

int csvCalls(BenchContext& c)
{
    ExportChoice choice;
    choice.kind = ExportKind::Calls;
    choice.path = c.dir + QStringLiteral("/calls.csv");
    qint64 rows = 0;
    IsqlRunner::Target target;
    {
        TdmCmn dm(c.path);
        const FbResult span = dm.connection().select(
            QStringLiteral("select min(DT_FROM) F, max(DT_FROM) T, count(*) N from LOG"));
        choice.from = span.dateTime(0, QStringLiteral("F")).date();
        choice.to = span.dateTime(0, QStringLiteral("T")).date();
        rows = span.value(0, QStringLiteral("N")).toLongLong();
        target = IsqlRunner::target(c.isql, dm.connection());
    }
    const QString isqlFile = c.dir + QStringLiteral("/calls-isql.txt");
    const QString script = target.header() + QStringLiteral("OUTPUT ") + isqlFile +
                           QStringLiteral(";\n") + DataExport::dataSql(choice) +
                           QStringLiteral(";\nOUTPUT;\nQUIT;\n");
    c.out << "CSV 出力: 通話履歴 " << rows << " 件 (" << choice.from.toString(Qt::ISODate) << " ～ "
          << choice.to.toString(Qt::ISODate) << ")" << Qt::endl;

    QList<double> mine, theirs;
    qint64 peak = 0, written = 0, isqlBytes = 0;
    // Alternating rounds: the embedded engine lets one process open the file at a time, and
    // the machine's load then weighs on both sides alike.
    for (int round = 0; round < c.rounds; ++round) {
        QString output, error;
        QFile::remove(isqlFile);
        const double us = IsqlRunner::run(target, script, &output, &error);
        if (!error.isEmpty()) {
            c.out << "isql-fb: " << error << Qt::endl;
            return 1;
        }
        theirs << us / 1e6;
        isqlBytes = QFileInfo(isqlFile).size();
        QFile::remove(isqlFile);

        resetPeak();
        QElapsedTimer t;
        t.start();
        ExportOutcome o;
        {
            TdmCmn dm(c.path);
            o = DataExport(dm).run(choice);
        }
        mine << static_cast<double>(t.nsecsElapsed()) / 1e9;
        peak = std::max(peak, peakKb());
        if (o.status != ExportOutcome::Status::Written) {
            c.out << "export: " << o.message << Qt::endl;
            return 1;
        }
        written = o.rows;
        c.out << "  第" << round + 1 << "回: 本プログラム " << mine.last() << " 秒, isql-fb "
              << theirs.last() << " 秒" << Qt::endl;
    }
    const double m = median(mine), i = median(theirs);
    c.out << "  本プログラム: " << written << " 行, " << QFileInfo(choice.path).size() / 1048576
          << " MB, 中央値 " << m << " 秒 (" << qRound64(written / m) << " 行/秒), 最大メモリ "
          << peak / 1024 << " MB" << Qt::endl;
    c.out << "  isql-fb: 同じ select を OUTPUT でファイルへ, " << isqlBytes / 1048576
          << " MB, 中央値 " << i << " 秒 (" << qRound64(rows / i) << " 行/秒)" << Qt::endl;
    c.out << "  比 (本プログラム/isql-fb の時間): " << m / i << Qt::endl;
    return 0;
}

int xlsxCustomers(BenchContext& c)
{
    ExportChoice choice;
    choice.kind = ExportKind::Customers;
    choice.path = c.dir + QStringLiteral("/customers.xlsx");
    QList<double> times;
    qint64 rows = 0, peak = 0;
    for (int round = 0; round < c.rounds; ++round) {
        resetPeak();
        QElapsedTimer t;
        t.start();
        TdmCmn dm(c.path);
        ExportHooks hooks;
        hooks.replaceExisting = [] { return true; };
        const ExportOutcome o = DataExport(dm).run(choice, hooks);
        times << static_cast<double>(t.nsecsElapsed()) / 1e9;
        peak = std::max(peak, peakKb());
        if (o.status != ExportOutcome::Status::Written) {
            c.out << "export: " << o.message << Qt::endl;
            return 1;
        }
        rows = o.rows;
    }
    c.out << "xlsx 出力: 顧客 " << rows << " 件, " << QFileInfo(choice.path).size() / 1048576
          << " MB, 中央値 " << median(times) << " 秒, 最大メモリ " << peak / 1024 << " MB"
          << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The sections, in the order they run.
    const std::vector<std::pair<QString, std::function<int(BenchContext&)>>> sections = {
        {QStringLiteral("csv-calls"), csvCalls},
        {QStringLiteral("xlsx-customers"), xlsxCustomers},
        {QStringLiteral("totals"),
         [](BenchContext& c) {
             c.out.flush();
             return runTotalsBench(c.path, std::max(3, c.rounds));
         }},
    };

    const QStringList args = app.arguments().mid(1);
    QString path, only, keep;
    QString isql = QStringLiteral("isql-fb");
    int rounds = 2;
    bool ok = true;
    for (int i = 0; i < args.size() && ok; ++i) {
        const QString a = args.at(i);
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("--isql") && more)
            isql = args.at(++i);
        else if (a == QLatin1String("--rounds") && more)
            rounds = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--only") && more)
            only = args.at(++i);
        else if (a == QLatin1String("--keep") && more)
            keep = args.at(++i);
        else if (!a.startsWith(QLatin1String("--")) && path.isEmpty())
            path = a;
        else
            ok = false;
    }
    if (!ok || path.isEmpty() || !QFileInfo::exists(path)) {
        err << "使い方: bench-output PATH [--isql PROGRAM] [--rounds N] [--only NAME] [--keep "
               "DIR]\n"
               "  PATH は datagen PATH --scale bench で作成したデータベース\n"
               "  NAME:";
        for (const auto& s : sections)
            err << ' ' << s.first;
        err << Qt::endl;
        return 2;
    }

    QTemporaryDir appData;
    qputenv("RIBBOTA3_APPDATA", QFile::encodeName(appData.path()));
    QTemporaryDir files(QFileInfo(path).absolutePath() + QStringLiteral("/bench-output-XXXXXX"));
    try {
        createFolders();
        loadSettings();
        detailedLogging = false;
        ScriptedPrompter quiet;
        PrompterScope scope(&quiet);
        BenchContext c{path, isql, keep.isEmpty() ? files.path() : keep, rounds, out};
        out << "データベース: " << path << Qt::endl;
        {
            // The schema as the program brings it at its start (a database made before a
            // later step, such as the ranking rows' connection column, gets it now).
            TdmCmn dm(path);
            QString why;
            if (!dm.InitTables(&why)) {
                err << why << Qt::endl;
                return 1;
            }
        }
        int status = 0;
        for (const auto& [name, run] : sections) {
            if (only.isEmpty() || only == name)
                status = std::max(status, run(c));
        }
        return status;
    } catch (const RibbotaError& e) {
        err << e.message() << Qt::endl;
        return 1;
    }
}
