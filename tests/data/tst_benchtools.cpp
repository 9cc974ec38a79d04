// The data generator and the benchmarks as a person runs them: the generated calls end today,
// a benchmark that reads no rows says so and fails, and bench-data's JSON carries both sides'
// figures with the index finding the statement's rows.

#include "DataSandbox.h"
#include "TestEnv.h"
#include "data/TdmCmn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

namespace {

// Result of one tool run; code stays -1 when the run timed out or did not exit normally.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs a tool from the build folder and waits up to four minutes; on timeout it kills the tool,
// waits for it and returns code -1 with err "timed out".
Run run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(TestEnv::buildDir() + QLatin1Char('/') + tool, args);
    Run r;
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // A crash gives -1 rather than whatever exit code Qt reports.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TstBenchTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void generatedCallsEndToday();
    void noRowsFails_data();
    void noRowsFails();
    void indexFiguresAsJson();

private:
    // A small database made by the generator (calls over the last years).
    void generate();
    // A fresh sandbox database for each test, made in init and dropped in cleanup.
    std::unique_ptr<DataSandbox> m_box;
};

void TstBenchTools::init()
{
    m_box = std::make_unique<DataSandbox>();
    const QString why = m_box->makeDatabase();
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TstBenchTools::cleanup()
{
    m_box.reset();
}

void TstBenchTools::generate()
{
    // 300 customers, 300 numbers, 3000 calls and 200 reception records over five years; a nonzero
    // exit fails the test with both outputs.
    const Run r = run(QStringLiteral("datagen"),
                      {m_box->file(), QStringLiteral("--customers"), QStringLiteral("300"),
                       QStringLiteral("--tels"), QStringLiteral("300"), QStringLiteral("--calls"),
                       QStringLiteral("3000"), QStringLiteral("--accepts"), QStringLiteral("200"),
                       QStringLiteral("--years"), QStringLiteral("5")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
}

void TstBenchTools::generatedCallsEndToday()
{
    generate();
    TdmCmn db(m_box->file());
    const FbResult calls =
        db.query(QStringLiteral("select min(DT_FROM) as F, max(DT_FROM) as T from LOG"));
    const FbResult records = db.query(QStringLiteral("select max(ACT_DT) as A from ACCEPT_T"));
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime last = calls.dateTime(0, QStringLiteral("T"));
    // The last call is at most now and within the last 30 days; the first no earlier than five
    // years and a day back.
    QVERIFY2(last <= now && last > now.addDays(-30), qPrintable(last.toString(Qt::ISODate)));
    QVERIFY(calls.dateTime(0, QStringLiteral("F")) >= now.addYears(-5).addDays(-1));
    // A reception record follows its call within the hour.
    QVERIFY(records.dateTime(0, QStringLiteral("A")) <= now.addSecs(3600));
}

void TstBenchTools::noRowsFails_data()
{
    QTest::addColumn<bool>("withCalls");
    QTest::addColumn<int>("code");
    // An empty database must exit with 1 and print the no-rows message; with generated calls, exit
    // 0 and no message.
    QTest::newRow("no calls: measured nothing") << false << 1;
    QTest::newRow("a year of calls") << true << 0;
}

void TstBenchTools::noRowsFails()
{
    QFETCH(bool, withCalls);
    QFETCH(int, code);
    // Skipped without isql-fb.
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        QSKIP("isql-fb is not installed");
    if (withCalls)
        generate();
    // Only the totals benchmark, one round, so the run stays short.
    const Run r = run(QStringLiteral("bench-output"),
                      {m_box->file(), QStringLiteral("--only"), QStringLiteral("totals"),
                       QStringLiteral("--rounds"), QStringLiteral("1")});
    QVERIFY2(r.code == code, qPrintable(r.out + r.err));
    QCOMPARE(r.out.contains(QStringLiteral("集計した行がありません")), !withCalls);
}

void TstBenchTools::indexFiguresAsJson()
{
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        QSKIP("isql-fb is not installed");
    generate();
    const Run r = run(QStringLiteral("bench-data"),
                      {m_box->file(), QStringLiteral("--index-only"), QStringLiteral("--repeat"),
                       QStringLiteral("10"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // Output that is not a JSON object yields an empty object, which the next check catches and
    // prints.
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QVERIFY2(!o.isEmpty(), qPrintable(r.out));
    QVERIFY(o.value(QStringLiteral("same_rows_as_sql")).toBool());
    QVERIFY(o.value(QStringLiteral("index_memory"))
                .toObject()
                .contains(QStringLiteral("resident_after_kb")));
    const QJsonArray ops = o.value(QStringLiteral("operations")).toArray();
    // Both operations must find rows, and the same number of rows as isql reports for them.
    QCOMPARE(ops.size(), 2);
    for (const QJsonValue& v : ops) {
        const QJsonObject op = v.toObject();
        QVERIFY(op.value(QStringLiteral("median_us")).toDouble() > 0);
        QVERIFY(op.value(QStringLiteral("isql_median_us")).toDouble() >= 0);
        QVERIFY(op.value(QStringLiteral("rows")).toInteger() > 0);
        QCOMPARE(op.value(QStringLiteral("rows")).toInteger(),
                 op.value(QStringLiteral("isql_rows")).toInteger());
    }
}

QTEST_GUILESS_MAIN(TstBenchTools)
#include "tst_benchtools.moc"
