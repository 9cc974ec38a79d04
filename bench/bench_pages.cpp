// The memory of the program after calls from numbers nobody knows, each opening a customer
// page: with the customer pages kept to a number (the settings' default, 10) beside the same
// calls with every page kept open, each run in a process of its own on a fresh database.
//
//   bench-pages [--calls N] [--pages N]
//
// The figures are the resident set (VmRSS) of the process after its main window was shown
// and after the last call, as a user's system monitor shows them.
#include "app/Config.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "data/BaseDatabase.h"
#include "data/TdmCmn.h"
#include "platform/AppPaths.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/customers/CustPages.h"
#include "ui/main/TfrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// The resident set of this process in KiB.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+)"),
                                        QRegularExpression::MultilineOption);
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLong();
}

// One run: prints "start=<KiB> end=<KiB> pages=<n> ms=<n>".
int child(int calls, int pages)
{
    QTemporaryDir sandbox;
    qputenv("RIBBOTA3_APPDATA", QFile::encodeName(sandbox.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.path() + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sandbox.path()));
    ScriptedPrompter prompts;
    prompts.hasDefault = true;
    prompts.defaultAnswer = PromptAnswer::No;
    setPrompter(&prompts);
    gComputerName = QStringLiteral("BENCH");
    createFolders();
    writeSetting(QStringLiteral("BASIC"), QStringLiteral("AUTO_CUST_INFO"), true);
    writeSetting(QStringLiteral("CUST_FRAME"), QStringLiteral("MAX_PAGES"), pages);
    loadSettings();
    detailedLogging = false;

    const QString path = sandbox.path() + QStringLiteral("/RIBBODB.FDB");
    BaseDatabase::create(path);
    TdmCmn db(path);
    if (!db.InitTables()) {
        QTextStream(stderr) << "database: could not open " << path << Qt::endl;
        return 1;
    }
    CallCenter center(db, std::make_unique<SilentSpeechEngine>());
    TfrmMain w(center, {});
    w.resize(1366, 768);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    QApplication::processEvents();
    const long start = residentKiB();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i) {
        center.TelReceiveProc(QStringLiteral("0299%1").arg(i, 6, 10, QLatin1Char('0')), {}, 1, {});
        // Pages closed for room go at the next turn of the event loop, as in the program.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const qint64 ms = timer.elapsed();
    QTextStream(stdout) << "start=" << start << " end=" << residentKiB()
                        << " pages=" << w.custPages()->pageCount() << " ms=" << ms << Qt::endl;
    return 0;
}

struct Run
{
    long start = -1;
    long end = -1;
    int pages = -1;
    int ms = -1;
};

Run runChild(const QString& self, int calls, int pages, QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, {QStringLiteral("--child"), QStringLiteral("--calls"), QString::number(calls),
                   QStringLiteral("--pages"), QString::number(pages)});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode()) {
        *error = QStringLiteral("a run failed (pages %1)").arg(pages);
        return {};
    }
    static const QRegularExpression line(
        QStringLiteral("start=(\\d+) end=(\\d+) pages=(\\d+) ms=(\\d+)"));
    const auto m = line.match(QString::fromLatin1(p.readAllStandardOutput()));
    if (!m.hasMatch()) {
        *error = QStringLiteral("a run printed no figures (pages %1)").arg(pages);
        return {};
    }
    return {m.captured(1).toLong(), m.captured(2).toLong(), m.captured(3).toInt(),
            m.captured(4).toInt()};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RibbotaApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int calls = 50;
    int pages = 10;
    bool isChild = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--calls") && i + 1 < args.size())
            calls = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
            pages = std::clamp(args[++i].toInt(), 1, kMaxCustPagesLimit);
        else if (args[i] == QLatin1String("--child"))
            isChild = true;
        else {
            QTextStream(stderr) << "使い方: bench-pages [--calls N] [--pages N]" << Qt::endl;
            return 2;
        }
    }
    if (isChild)
        return child(calls, pages);

    QTextStream out(stdout);
    QString error;
    const QString self = QCoreApplication::applicationFilePath();
    // The baseline keeps every page: as many pages allowed as there are calls.
    const Run kept = runChild(self, calls, std::min(calls + 1, kMaxCustPagesLimit), &error);
    const Run limited = error.isEmpty() ? runChild(self, calls, pages, &error) : Run();
    if (!error.isEmpty()) {
        QTextStream(stderr) << "bench-pages: " << error << Qt::endl;
        return 1;
    }
    const auto mb = [](long kib) { return QString::number(kib / 1024.0, 'f', 1) + " MB"; };
    out << calls << " calls from numbers nobody knows, a customer page opened for each\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("pages kept"), -22)
               .arg(QStringLiteral("open"), 6)
               .arg(QStringLiteral("before"), 10)
               .arg(QStringLiteral("after"), 10)
               .arg(QStringLiteral("time"), 9);
    const auto row = [&](const QString& name, const Run& r) {
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(name, -22)
                   .arg(r.pages, 6)
                   .arg(mb(r.start), 10)
                   .arg(mb(r.end), 10)
                   .arg(QString::number(r.ms) + " ms", 9);
    };
    row(QStringLiteral("every page (baseline)"), kept);
    row(QStringLiteral("at most %1").arg(pages), limited);
    return 0;
}
