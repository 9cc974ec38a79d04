// The call path on a large database: the time from the phone writing its "+CLIP:" line to the
// LOG row being committed and the caller signal emitted, and the time to fill the call log of
// a day with 300 calls; each beside the bare SQL work run by isql-fb in the same run.
//
//   bench-calls PATH [--calls N] [--isql PROGRAM]
//
// PATH is a database made by "datagen PATH --scale bench", of this program (UTF8) or kept in
// Shift-JIS ("--encoding sjis"): the database says which, and isql-fb attaches with the same
// character set as the program. The benchmark adds calls to it.
#include "IsqlRunner.h"
#include "PhoneSimulator.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/CallLog.h"
#include "data/TdmCmn.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "platform/AppPaths.h"
#include "ui/main/LogGridModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

QString ms(double us)
{
    return QStringLiteral("%1 ms").arg(us / 1000.0, 8, 'f', 2);
}

QString callNumber(int i)
{
    return QStringLiteral("0398%1").arg(i, 6, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    int calls = 200;
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--calls") && i + 1 < args.size())
            calls = std::max(10, args[++i].toInt());
        else if (args[i] == QLatin1String("--isql") && i + 1 < args.size())
            isql = args[++i];
        else
            path = args[i];
    }
    if (path.isEmpty() || !QFile::exists(path)) {
        err << "使い方: bench-calls PATH [--calls N] [--isql PROGRAM]" << Qt::endl;
        return 2;
    }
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
    writeSetting(QStringLiteral("MOBILE"), QStringLiteral("PORT_NO_S"), QStringLiteral("\"1\""));
    loadSettings();
    detailedLogging = false; // as a site running without the detailed log

    const QDate day(2031, 1, 15); // a day of its own: exactly 300 calls
    const QString daySql = CallLog::makeLogGridSql(day, CallLog::All);

    TdmCmn db(path);
    if (!db.InitTables()) {
        err << "database: could not open " << path << Qt::endl;
        return 1;
    }
    // Exactly 300 calls on the chosen day, in place before either side reads it.
    db.execute(QStringLiteral("delete from LOG where DT_FROM >= '2031/01/15' and DT_FROM < "
                              "'2031/01/16'"));
    for (int i = 0; i < 300; ++i) {
        TLog log;
        log.DT_FROM = QDateTime(day, QTime(8, 0)).addSecs(i * 120);
        log.TEL_NO = QStringLiteral("0396%1").arg(i, 6, 10, QLatin1Char('0'));
        log.TEL_TYPE = i % 3 ? QStringLiteral("着信") : QStringLiteral("発信");
        log.TEL_TERM = QStringLiteral("0:00:00");
        log.PORT_NO = 1234;
        db.InsertLog(log);
    }
    for (const char* prefix : {"0397", "0398"}) {
        db.execute(QStringLiteral("delete from TELS where TEL_NO starting with '%1'")
                       .arg(QLatin1String(prefix)));
        db.execute(QStringLiteral("delete from LOG where TEL_NO starting with '%1'")
                       .arg(QLatin1String(prefix)));
    }
    const IsqlRunner::Target isqlTarget = IsqlRunner::target(isql, db.connection());
    const QString charset = db.connection().characterSet();
    // The embedded engine lets one process open the file at a time: isql-fb runs now.
    db.disconnect();

    // ---- baselines: the same statements through isql-fb, in rounds that alternate with the
    // program's own, so that the load of the machine weighs on both alike.
    constexpr int kRounds = 4;
    constexpr int kDayRuns = 10; // per round and side
    QString isqlError = isql.isEmpty() ? QStringLiteral("isql-fb not found") : QString();
    std::vector<double> isqlCalls;
    std::vector<double> isqlDays;
    int isqlDayRows = -1;
    if (isqlError.isEmpty())
        isqlDayRows = IsqlRunner::rowCount(isqlTarget, daySql, &isqlError);
    const auto isqlRound = [&](int round, int n) {
        if (!isqlError.isEmpty())
            return;
        db.disconnect(); // the embedded engine lets one process open the file at a time
        // The statements one incoming call of an unknown number runs, as the program words
        // them: phone-book lookup, customer lookup, the phone-book insert, the key and the
        // call insert, then one commit.
        QString perCall = QStringLiteral(
            "select * from TELS where TEL_NO ='PFX%N';\n"
            "select CUST_TEL_NON, CUST_NAME, CUST_KANA from CUSTOMER where CUST_TEL_NON = "
            "'PFX%N';\n"
            "insert into TELS ( TEL_NO, CUST_TEL_NON, CALLER, READ_NAME, UPDT) values ('PFX%N', "
            "'PFX%N', '発信者不明', 'はっしんしゃふめい',  CURRENT_TIMESTAMP );\n"
            "select gen_id(SEQ_LOG_NO,1) as GENID FROM RDB$DATABASE;\n"
            "insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, TEL_TERM, TEL_MEMO, "
            "TEL_TIME, PORT_NO) values (gen_id(SEQ_LOG_NO, 1), 'now', 'PFX%N', '着信', null, "
            "'0:00:00', '', 0, 1234);\ncommit;\n");
        perCall.replace(QStringLiteral("PFX"), QStringLiteral("0397%1").arg(round));
        isqlCalls.push_back(IsqlRunner::meanPerRepetition(isqlTarget, {}, perCall, n, &isqlError));
        if (isqlError.isEmpty())
            isqlDays.push_back(IsqlRunner::meanPerRepetition(
                isqlTarget, QStringLiteral("SET LIST OFF;\n"), daySql + QStringLiteral(";\n"),
                kDayRuns, &isqlError));
    };

    // ---- the program's path.
    MobileNames::write(QStringLiteral("09012341234"), QStringLiteral("ベンチ"),
                       QStringLiteral("べんち"));
    PhoneSimulator phone({1, QStringLiteral("09012341234"), true});
    std::mutex lock;
    std::map<QString, Clock::time_point> clipSent;
    phone.trace = [&](const QString& text) {
        // ">> " and the bytes written, escaped; the +CLIP line may follow RING in one write.
        const qsizetype at = text.indexOf(QStringLiteral("+CLIP: \""));
        if (!text.startsWith(QStringLiteral(">> ")) || at < 0)
            return;
        const QString number = text.mid(at + 8).section(QLatin1Char('"'), 0, 0);
        std::lock_guard g(lock);
        clipSent.emplace(number, Clock::now());
    };
    QString simError;
    if (!phone.start(&simError)) {
        err << "phone simulator: " << simError << Qt::endl;
        return 1;
    }
    CallCenter center(db, std::make_unique<SilentSpeechEngine>());
    center.supervisor().InitMobileCom();
    {
        QElapsedTimer wait;
        wait.start();
        while (!(center.supervisor().phone(0) && center.supervisor().phone(0)->Active) &&
               wait.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!center.supervisor().phone(0) || !center.supervisor().phone(0)->Active) {
            err << "the simulated phone did not answer" << Qt::endl;
            return 1;
        }
    }

    std::vector<double> committed;
    std::vector<double> shown;
    Clock::time_point shownAt;
    QObject::connect(&center, &CallCenter::callerShown, &app,
                     [&](const QString&, const QString&) { shownAt = Clock::now(); });
    LogGridModel model;
    std::vector<double> fill;
    int dayRows = 0;
    // Where the day view's time goes: the load into the grid without the model, and the
    // statement alone (prepared anew, rows read into QVariants).
    std::vector<double> statementOnly;
    std::vector<double> loadOnly;
    for (int i = 0; i < calls; ++i) {
        const int round = i * kRounds / calls;
        if (i == 0 || (i - 1) * kRounds / calls != round)
            isqlRound(round, std::max(1, calls / kRounds));
        const QString number = callNumber(i);
        QEventLoop loop;
        Clock::time_point handledAt;
        int logNo = 0;
        const auto c = QObject::connect(&center, &CallCenter::callHandled, &loop,
                                        [&](const QString& telNo, int no) {
                                            if (telNo == number) {
                                                handledAt = Clock::now();
                                                logNo = no;
                                                loop.quit();
                                            }
                                        });
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        phone.ring(number, 1, 10);
        loop.exec();
        QObject::disconnect(c);
        Clock::time_point sent;
        {
            std::lock_guard g(lock);
            const auto it = clipSent.find(number);
            if (it == clipSent.end() || logNo == 0) {
                err << "call " << number << " was not handled" << Qt::endl;
                return 1;
            }
            sent = it->second;
        }
        using us = std::chrono::duration<double, std::micro>;
        committed.push_back(us(handledAt - sent).count());
        shown.push_back(us(shownAt - sent).count());
        // The phone reports the same number again only after its repeat window; distinct
        // numbers need no pause, but let the phone settle.
        QCoreApplication::processEvents();
        if (i + 1 == calls || (i + 1) * kRounds / calls != round) {
            // The end of a round: the call log of the day, as the main window loads it.
            for (int r = 0; r < kDayRuns; ++r) {
                QElapsedTimer t;
                t.start();
                model.setRows(CallLog::loadDay(db, day, CallLog::All, false));
                fill.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
                dayRows = model.rowCount();
                t.restart();
                const CallLog::Grid grid = CallLog::loadDay(db, day, CallLog::All, false);
                loadOnly.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
                t.restart();
                const FbResult plain = db.query(daySql);
                statementOnly.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
            }
        }
    }

    center.supervisor().FreeMobileCom();

    const double callMedian = percentile(committed, 0.5);
    const double dayMedian = percentile(fill, 0.5);
    const double isqlCall = percentile(isqlCalls, 0.5);
    const double isqlDay = percentile(isqlDays, 0.5);
    out << "着信の処理時間 (" << calls << " 件, " << path << ", 文字コード " << charset
        << ", isql-fb の接続文字コード " << isqlTarget.charset() << ")" << Qt::endl;
    out << "  +CLIP 送信 → LOG 確定       中央値 " << ms(callMedian) << "   99% "
        << ms(percentile(committed, 0.99)) << Qt::endl;
    out << "  +CLIP 送信 → 発信者表示     中央値 " << ms(percentile(shown, 0.5)) << "   99% "
        << ms(percentile(shown, 0.99)) << Qt::endl;
    out << "電話履歴の表示 (" << day.toString(Qt::ISODate) << ", 文と表のモデル)  中央値 "
        << ms(dayMedian) << "   99% " << ms(percentile(fill, 0.99)) << "   " << dayRows << " 行"
        << Qt::endl;
    out << "  内訳: 読み込みのみ (モデルなし) 中央値 " << ms(percentile(loadOnly, 0.5))
        << "   文のみ (毎回準備、QVariant の行) 中央値 " << ms(percentile(statementOnly, 0.5))
        << Qt::endl;
    out << "  文: " << daySql << Qt::endl;
    if (isqlError.isEmpty()) {
        out << "比較 (isql-fb, 同じ実行内、同じ文; " << kRounds
            << " 回に分けて交互に計測した各回の平均の中央値):" << Qt::endl;
        out << "  1 件分の SQL (検索 2 + 登録 2 + commit 1)  平均 " << ms(isqlCall)
            << QStringLiteral("   本プログラム/isql %1 倍").arg(callMedian / isqlCall, 0, 'f', 2)
            << Qt::endl;
        out << "  同じ日の電話履歴の select                  平均 " << ms(isqlDay) << "   "
            << isqlDayRows << " 行"
            << QStringLiteral("   本プログラム/isql %1 倍").arg(dayMedian / isqlDay, 0, 'f', 2)
            << Qt::endl;
    } else {
        out << "isql-fb: " << isqlError << Qt::endl;
    }
    if (dayRows != 300 || (isqlError.isEmpty() && isqlDayRows != dayRows)) {
        err << "the day lists " << dayRows << " calls (isql-fb " << isqlDayRows << "), not 300"
            << Qt::endl;
        return 1;
    }
    return 0;
}
