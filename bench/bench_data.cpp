// Times the record operations the program runs on every call and in its main lists, on a
// large database, beside the same statements run by isql-fb in the same run.
//
//   bench-data PATH [--repeat N] [--isql PROGRAM] [--index-only] [--json]
//
// The search index (SearchIndex) is timed beside isql-fb's LIKE scan of the same query: a
// customer search for two characters of a name and the reception search without a period.
// The process's resident memory is printed before and after the index is read, and, for
// queries without foldable characters, whether the index finds the same rows as the
// statement. --index-only runs only that part; --json prints the figures as one JSON object.
//
// PATH is a database made by "datagen PATH --scale bench" (1,000,000 calls, 100,000 customers
// and phone book entries, 50,000 reception records), of this program (UTF8) or kept in Shift-JIS
// ("--encoding sjis"): the database says which, and isql-fb attaches with the same character set as
// the program. The database is opened embedded, so isql-fb runs while this program has it closed.
// The call inserts add rows to the database.

#include "IsqlRunner.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CallLog.h"
#include "data/FbConnection.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "data/TextSearch.h"
#include "records/AcceptRecord.h"
#include "records/CustomerGrids.h"
#include "records/SearchDefinition.h"
#include "records/SearchFold.h"
#include "records/SearchIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <malloc.h>
#include <set>
#include <unistd.h>

namespace {

struct Operation
{
    QString name;
    // Runs the operation for key i the way the program does.
    std::function<void(int)> run;
    // The statements isql-fb runs for key i (each ends with ";").
    std::function<QString(int)> sql;
    // Part of the search index's figures (run with --index-only too).
    bool index = false;
};

struct Timing
{
    double mean = 0;
    double median = 0;
};

Timing timeIt(const std::function<void(int)>& run, int warmUp, int n)
{
    for (int i = 0; i < warmUp; ++i)
        run(i);
    std::vector<double> us;
    us.reserve(static_cast<size_t>(n));
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        run(warmUp + i);
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    Timing r;
    for (double v : us)
        r.mean += v;
    r.mean /= n;
    std::sort(us.begin(), us.end());
    r.median = us[us.size() / 2];
    return r;
}

struct IsqlTiming
{
    double statementMean = 0;   // from SET STATS "Elapsed time", per measured statement
    double statementMedian = 0; // the same, the middle one
    double wallMean = 0;        // the whole isql run less the run without the measured statements
    qint64 rows = 0;            // rows the measured statements returned or changed
    QString error;
};

IsqlTiming timeIsql(const IsqlRunner::Target& target, const Operation& op, int warmUp, int n)
{
    QString warm = target.header();
    for (int i = 0; i < warmUp; ++i)
        warm += op.sql(i) + QLatin1Char('\n');
    QString measured = QStringLiteral("SET STATS ON;\nSET COUNT ON;\n");
    for (int i = 0; i < n; ++i)
        measured += op.sql(warmUp + i) + QLatin1Char('\n');
    IsqlTiming r;
    QString out;
    const double base = IsqlRunner::run(target, warm + QStringLiteral("QUIT;\n"), &out, &r.error);
    if (!r.error.isEmpty())
        return r;
    const double all =
        IsqlRunner::run(target, warm + measured + QStringLiteral("QUIT;\n"), &out, &r.error);
    if (!r.error.isEmpty())
        return r;
    r.wallMean = (all - base) / n;
    static const QRegularExpression elapsed(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)"));
    double sum = 0;
    std::vector<double> each;
    for (auto it = elapsed.globalMatch(out); it.hasNext();) {
        each.push_back(it.next().captured(1).toDouble() * 1e6);
        sum += each.back();
    }
    r.statementMean = sum / n;
    std::sort(each.begin(), each.end());
    // The warm-up statements print no statistics; the measured ones are the last n.
    if (!each.empty())
        r.statementMedian = each[each.size() / 2];
    static const QRegularExpression affected(QStringLiteral("Records affected:\\s*([0-9]+)"));
    for (auto it = affected.globalMatch(out); it.hasNext();)
        r.rows += it.next().captured(1).toLongLong();
    return r;
}

QStringList column(TdmCmn& dm, const QString& sql)
{
    const FbResult r = dm.query(sql);
    QStringList out;
    out.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, r.columns().first());
    return out;
}

// n keys drawn from the list (with repeats when it is short).
QStringList sample(const QStringList& all, int n)
{
    QStringList out;
    if (all.isEmpty())
        return out;
    for (int i = 0; i < n; ++i)
        out << all.at(QRandomGenerator::global()->bounded(static_cast<int>(all.size())));
    return out;
}

QString fixed(double v, int width)
{
    return QStringLiteral("%1").arg(v, width, 'f', 1);
}

// Resident memory of this process in kB (/proc/self/statm).
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) / 1024 : -1;
}

// Two consecutive ideographs of a text (no character that folding changes), or "".
QString ideographPair(const QString& text)
{
    const auto ideograph = [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; };
    QList<int> starts;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (ideograph(text.at(i)) && ideograph(text.at(i + 1)))
            starts << i;
    }
    if (starts.isEmpty())
        return {};
    return text.mid(starts.at(QRandomGenerator::global()->bounded(static_cast<int>(starts.size()))),
                    2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    int repeat = 1000;
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    QString path;
    bool indexOnly = false;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--index-only"))
            indexOnly = true;
        else if (args.at(i) == QLatin1String("--json"))
            json = true;
        else if (args.at(i) == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(10, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--isql") && i + 1 < args.size())
            isql = args.at(++i);
        else if (!args.at(i).startsWith(QLatin1String("--")) && path.isEmpty())
            path = args.at(i);
        else
            path.clear(), i = static_cast<int>(args.size());
    }
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        err << "使い方: bench-data PATH [--repeat N] [--isql PROGRAM] [--index-only] [--json]\n"
               "  PATH は datagen PATH --scale bench で作成したデータベース\n";
        return 2;
    }

    // With --json the readable report goes to standard error, the object alone to the output.
    QTextStream out(json ? stderr : stdout);
    QJsonObject report;
    QJsonArray figures;
    int status = 0;

    QTemporaryDir appData;
    qputenv("RIBBOTA3_APPDATA", QFile::encodeName(appData.path()));
    try {
        createFolders();
        loadSettings();
        // Measures the data layer, not the log file.
        detailedLogging = false;
        ScriptedPrompter quiet;
        PrompterScope scope(&quiet);
        TdmCmn dm(path);

        const IsqlRunner::Target isqlTarget = IsqlRunner::target(isql, dm.connection());
        out << "データベース: " << path << " (文字コード " << dm.connection().characterSet()
            << ", isql-fb の接続文字コード " << isqlTarget.charset() << ")" << Qt::endl;
        for (const char* t : {"LOG", "TELS", "CUSTOMER", "ACCEPT_T"}) {
            out << "  " << t << ": "
                << dm.query(QStringLiteral("select count(*) as N from ") + QLatin1String(t))
                       .toInt(0, QStringLiteral("N"))
                << " 件" << Qt::endl;
        }

        const int warmUp = std::max(10, repeat / 10);
        const int n = repeat;
        const int keys = warmUp + n;
        const QStringList tels =
            sample(column(dm, QStringLiteral("select TEL_NO from TELS")), keys);
        const QStringList custKeys =
            sample(column(dm, QStringLiteral("select CUST_TEL_NON from CUSTOMER")), keys);
        const QStringList acts =
            sample(column(dm, QStringLiteral("select ACT_NO from ACCEPT_T")), keys);
        const QStringList days = sample(
            column(dm, QStringLiteral("select DT_FROM from LOG where mod(LOG_NO, 997) = 0")), keys);
        const QStringList callers = sample(
            column(dm, QStringLiteral("select TEL_NO from LOG where mod(LOG_NO, 499) = 0")), keys);
        if (tels.isEmpty() || custKeys.isEmpty() || acts.isEmpty() || days.isEmpty()) {
            err << "データが足りません。datagen で作成してください。" << Qt::endl;
            return 1;
        }
        const auto day = [&days](int i) {
            return QDateTime::fromString(days.at(i), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        };
        // The rows of the operations whose answers both sides count (the day view, the name
        // search), by key, on our side.
        std::vector<int> rowsByKey(static_cast<size_t>(keys), -1);
        // Name searches: two characters of a customer's name, in any case. On a database kept
        // in Shift-JIS the engine's candidates are checked again on the decoded names, so
        // isql-fb may count more rows than the program keeps.
        QStringList needles;
        for (const QString& name :
             sample(column(dm, QStringLiteral("select CUST_NAME from CUSTOMER")), keys)) {
            const qsizetype at =
                name.size() > 2
                    ? QRandomGenerator::global()->bounded(static_cast<int>(name.size() - 1))
                    : 0;
            needles << name.mid(at, 2);
        }
        const FbTextCodec codec = dm.connection().codec();
        const auto nameSearch = [&needles](int i) {
            return TextSearch(needles.at(i), TextSearch::Match::Contains, Qt::CaseInsensitive);
        };
        const auto nameSearchSql = [&](int i) {
            return QStringLiteral(
                       "select CUST_TEL_NON, CUST_NAME, CUST_KANA from CUSTOMER where ") +
                   nameSearch(i).condition(codec, QStringLiteral("CUST_NAME")) +
                   QStringLiteral(" order by CUST_NAME");
        };

        // Customer pages: the customer and its three lists (numbers, calls, reception records),
        // as the page reads them when it opens.
        std::vector<int> custNos;
        custNos.reserve(static_cast<size_t>(keys));
        for (const QString& k : custKeys) {
            TCust c;
            dm.GetCustData(k, c);
            custNos.push_back(c.CUST_NO);
        }
        // The search window's customer search by a part of the name, rechecked on the decoded
        // names as the window does.
        const SearchDefinition customerSearch =
            SearchDefinition::forMode(SearchDefinition::kCustomers, gConfig);
        const int nameItem =
            static_cast<int>(customerSearch.itemFields.indexOf(QStringLiteral("CUST_NAME")));
        const auto customerSearchSql = [&](int i) {
            return customerSearch.searchSql(nameItem, needles.at(i), true);
        };
        // The index's customer search: two ideographs of a name (no character that folding
        // changes, so the index and the statement must find the same rows).
        QStringList pairs;
        for (const QString& name :
             sample(column(dm, QStringLiteral("select CUST_NAME from CUSTOMER")), keys * 4)) {
            const QString pair = ideographPair(name);
            if (!pair.isEmpty() && pairs.size() < keys)
                pairs << pair;
        }
        while (!pairs.isEmpty() && pairs.size() < keys)
            pairs << pairs.at(pairs.size() % pairs.size());
        const auto pairSearchSql = [&](int i) {
            return customerSearch.searchSql(nameItem, pairs.value(i), true);
        };

        // Reception records: the reception page's list of a day, and the reception search for
        // two characters of a record's content, in the subject or the content, over 30 days and
        // over all records.
        const QStringList actDays = sample(
            column(dm, QStringLiteral("select ACT_DT from ACCEPT_T where mod(ACT_NO, 97) = 0")),
            keys);
        const auto actDay = [&actDays](int i) {
            return QDateTime::fromString(actDays.at(i), QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                .date();
        };
        QStringList actNeedles;
        for (const QString& text : sample(
                 column(dm,
                        QStringLiteral("select CONTENT from ACCEPT_T where mod(ACT_NO, 89) = 0")),
                 keys)) {
            const qsizetype at =
                text.size() > 2
                    ? QRandomGenerator::global()->bounded(static_cast<int>(text.size() - 1))
                    : 0;
            actNeedles << text.mid(at, 2);
        }
        const auto actFilter = [&](int i) {
            AcceptRecord::SearchFilter f;
            f.from = actDay(i);
            f.to = actDay(i).addDays(29);
            f.text = actNeedles.at(i);
            return f;
        };
        const auto actAnyTime = [&](int i) {
            AcceptRecord::SearchFilter f = actFilter(i);
            f.from.reset();
            f.to.reset();
            return f;
        };

        // The search index, with the process's resident memory before and after.
        malloc_trim(0);
        const qint64 before = residentKb();
        SearchIndex index(dm);
        QElapsedTimer loading;
        loading.start();
        index.load();
        const qint64 loadMs = loading.elapsed();
        const qint64 after = residentKb();
        out << Qt::endl
            << "検索インデックス: 顧客 " << index.customerCount() << " 件, 電話帳 "
            << index.phoneBookCount() << " 件, 対応履歴 " << index.acceptCount() << " 件を "
            << loadMs << " ms で読み込み" << Qt::endl
            << "  常駐メモリ: 読み込み前 " << before / 1024.0 << " MB, 後 " << after / 1024.0
            << " MB, 差 " << (after - before) / 1024.0 << " MB (インデックス自身の確保 "
            << index.memoryBytes() / 1048576.0 << " MB)" << Qt::endl;
        QJsonObject memory;
        memory.insert(QStringLiteral("resident_before_kb"), before);
        memory.insert(QStringLiteral("resident_after_kb"), after);
        memory.insert(QStringLiteral("index_kb"), after - before);
        memory.insert(QStringLiteral("load_ms"), loadMs);
        report.insert(QStringLiteral("index_memory"), memory);

        // The same rows as the statement, for queries without foldable characters.
        {
            int same = 0;
            int checked = 0;
            for (int i = 0; i < std::min<int>(keys, 200) && !pairs.isEmpty(); ++i) {
                FbResult r = dm.query(pairSearchSql(i));
                std::multiset<int> sql;
                for (int k = 0; k < r.rowCount(); ++k)
                    sql.insert(r.toInt(k, QStringLiteral("CUST_NO")));
                const std::vector<int> found = index.customerNos(nameItem, pairs.at(i), true);
                const std::multiset<int> ours(found.begin(), found.end());
                ++checked;
                if (ours == sql)
                    ++same;
                else if (checked - same <= 3)
                    out << "  不一致: \"" << pairs.at(i) << "\" インデックス " << ours.size()
                        << " 行, 文 " << sql.size() << " 行" << Qt::endl;
            }
            out << "  折りたたみのない検索語 " << checked
                << " 個で、インデックスと SQL の検索の行が"
                << (same == checked ? "すべて一致" : "一致しないものあり") << " (" << same << "/"
                << checked << ")" << Qt::endl;
            report.insert(QStringLiteral("same_rows_as_sql"), same == checked && checked > 0);
            report.insert(QStringLiteral("same_rows_checked"), checked);
            if (same != checked || checked == 0)
                status = 1;
        }

        TLog call;
        call.TEL_TYPE = QStringLiteral("着信");
        call.TEL_TERM = QStringLiteral("0:00:00");
        call.PORT_NO = 5678;

        const QList<Operation> ops{
            {QStringLiteral("GetTels (TELS.TEL_NO)"),
             [&](int i) {
                 TTels t;
                 dm.GetTels(tels.at(i), t);
             },
             [&](int i) {
                 return QStringLiteral("select * from TELS where TEL_NO =") + QuoteSql(tels.at(i)) +
                        QLatin1Char(';');
             }},
            {QStringLiteral("GetCustTelNon (TELS+CUSTOMER)"),
             [&](int i) {
                 QString k;
                 dm.GetCustTelNon(tels.at(i), k);
             },
             [&](int i) {
                 return QStringLiteral("select c.CUST_TEL_NON from CUSTOMER c, TELS t where "
                                       "t.TEL_NO =") +
                        QuoteSql(tels.at(i)) +
                        QStringLiteral(" and t.CUST_TEL_NON = c.CUST_TEL_NON;");
             }},
            {QStringLiteral("GetCustData (CUSTOMER.CUST_TEL_NON)"),
             [&](int i) {
                 TCust c;
                 dm.GetCustData(custKeys.at(i), c);
             },
             [&](int i) {
                 return QStringLiteral("select * from CUSTOMER where CUST_TEL_NON =") +
                        QuoteSql(custKeys.at(i)) + QLatin1Char(';');
             }},
            {QStringLiteral("GetCustInfo (CUSTOMER.CUST_TEL_NON)"),
             [&](int i) {
                 QString a, b;
                 dm.GetCustInfo(custKeys.at(i), a, b);
             },
             [&](int i) {
                 return QStringLiteral("select CUST_TEL_NON, CUST_NAME, CUST_KANA from CUSTOMER "
                                       "where CUST_TEL_NON = ") +
                        QuoteSql(custKeys.at(i)) + QLatin1Char(';');
             }},
            {QStringLiteral("電話番号一覧 (TELS.CUST_TEL_NON)"),
             [&](int i) {
                 dm.query(QStringLiteral("select * from TELS where CUST_TEL_NON = ") +
                          QuoteSql(custKeys.at(i)));
             },
             [&](int i) {
                 return QStringLiteral("select * from TELS where CUST_TEL_NON = ") +
                        QuoteSql(custKeys.at(i)) + QLatin1Char(';');
             }},
            {QStringLiteral("GetAcceptData (ACCEPT_T.ACT_NO)"),
             [&](int i) {
                 TAccept a;
                 dm.GetAcceptData(acts.at(i).toInt(), a);
             },
             [&](int i) {
                 return QStringLiteral("select * from ACCEPT_T where ACT_NO =") + acts.at(i) +
                        QLatin1Char(';');
             }},
            {QStringLiteral("番号の通話履歴 (LOG.TEL_NO)"),
             [&](int i) {
                 dm.query(QStringLiteral("select * from LOG where TEL_NO = ") +
                          QuoteSql(callers.at(i)) + QStringLiteral(" order by DT_FROM desc"));
             },
             [&](int i) {
                 return QStringLiteral("select * from LOG where TEL_NO = ") +
                        QuoteSql(callers.at(i)) + QStringLiteral(" order by DT_FROM desc;");
             }},
            {QStringLiteral("1日の通話履歴 (電話履歴の文と表の行)"),
             [&](int i) {
                 rowsByKey[static_cast<size_t>(i)] =
                     CallLog::loadDay(dm, day(i).date(), CallLog::All, false).rowCount();
             },
             [&](int i) {
                 return CallLog::makeLogGridSql(day(i).date(), CallLog::All) + QLatin1Char(';');
             }},
            {QStringLiteral("顧客名の部分一致 (大文字小文字を区別しない)"),
             [&](int i) {
                 FbResult r = dm.query(nameSearchSql(i));
                 nameSearch(i).keepMatching(r, codec, {QStringLiteral("CUST_NAME")});
                 rowsByKey[static_cast<size_t>(i)] = r.rowCount();
             },
             [&](int i) { return nameSearchSql(i) + QLatin1Char(';'); }},
            {QStringLiteral("顧客ページを開く (顧客と3つの一覧)"),
             [&](int i) {
                 TCust c;
                 dm.GetCustData(custKeys.at(i), c);
                 CustomerGrids::loadTels(dm, custKeys.at(i));
                 CustomerGrids::loadHistory(dm, custKeys.at(i), true);
                 CustomerGrids::loadAccepts(dm, c.CUST_NO);
             },
             [&](int i) {
                 return QStringLiteral("select * from CUSTOMER where CUST_TEL_NON =") +
                        QuoteSql(custKeys.at(i)) + QStringLiteral(";\n") +
                        CustomerGrids::telsSql(custKeys.at(i)) + QStringLiteral(";\n") +
                        CustomerGrids::historySql(custKeys.at(i)) + QStringLiteral(";\n") +
                        CustomerGrids::acceptSql(custNos.at(static_cast<size_t>(i))) +
                        QLatin1Char(';');
             }},
            {QStringLiteral("顧客検索画面 (顧客名の部分一致)"),
             [&](int i) {
                 FbResult r = dm.query(customerSearchSql(i));
                 TextSearch(needles.at(i), TextSearch::Match::Contains)
                     .keepMatching(r, codec, {QStringLiteral("CUST_NAME")});
                 rowsByKey[static_cast<size_t>(i)] = r.rowCount();
             },
             [&](int i) { return customerSearchSql(i) + QLatin1Char(';'); }},
            {QStringLiteral("対応履歴の1日分 (対応履歴タブの文と表の行)"),
             [&](int i) {
                 rowsByKey[static_cast<size_t>(i)] =
                     static_cast<int>(AcceptRecord::loadDay(dm, actDay(i)).size());
             },
             [&](int i) { return AcceptRecord::daySql(actDay(i)) + QLatin1Char(';'); }},
            {QStringLiteral("対応履歴検索 (30日間、件名・内容の部分一致)"),
             [&](int i) {
                 rowsByKey[static_cast<size_t>(i)] =
                     static_cast<int>(AcceptRecord::search(dm, actFilter(i)).size());
             },
             [&](int i) {
                 return AcceptRecord::searchSql(actFilter(i), codec) + QLatin1Char(';');
             }},
            {QStringLiteral("対応履歴検索 (期間なし、件名・内容の部分一致)"),
             [&](int i) {
                 rowsByKey[static_cast<size_t>(i)] =
                     static_cast<int>(AcceptRecord::search(dm, actAnyTime(i)).size());
             },
             [&](int i) {
                 return AcceptRecord::searchSql(actAnyTime(i), codec) + QLatin1Char(';');
             }},
            {QStringLiteral("インデックス: 顧客名の部分一致 (漢字2文字)"),
             [&](int i) {
                 rowsByKey[static_cast<size_t>(i)] =
                     static_cast<int>(index.customers(nameItem, pairs.value(i), true).size());
             },
             [&](int i) { return pairSearchSql(i) + QLatin1Char(';'); }, true},
            {QStringLiteral("インデックス: 対応履歴検索 (期間なし、件名・内容の部分一致)"),
             [&](int i) {
                 rowsByKey[static_cast<size_t>(i)] =
                     static_cast<int>(index.accepts(actAnyTime(i)).size());
             },
             [&](int i) {
                 return AcceptRecord::searchSql(actAnyTime(i), codec) + QLatin1Char(';');
             },
             true},
            {QStringLiteral("InsertLog (着信の記録)"),
             [&](int i) {
                 call.DT_FROM = QDateTime::currentDateTime();
                 call.TEL_NO = tels.at(i);
                 dm.InsertLog(call);
             },
             [&](int i) {
                 return QStringLiteral("insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, "
                                       "TEL_TERM, TEL_MEMO, TEL_TIME, PORT_NO) values "
                                       "(gen_id(SEQ_LOG_NO, 1), ") +
                        sqlDateTime(QDateTime::currentDateTime()) + QStringLiteral(", ") +
                        QuoteSql(tels.at(i)) +
                        QStringLiteral(", '着信', null, '0:00:00', '', 0, 5678);\nCOMMIT;");
             }},
        };

        out << Qt::endl
            << "各操作 " << n << " 回 (準備 " << warmUp << " 回の後)。単位はマイクロ秒。"
            << Qt::endl
            << "  本プログラム: TdmCmn の操作 (文の組み立て、実行、コミット、値の読み出し)"
            << Qt::endl
            << "  isql 文: 同じ文を isql-fb で実行したときの SET STATS の Elapsed time" << Qt::endl
            << "  isql 全体: isql-fb の実行時間の差 (出力の整形を含む)" << Qt::endl
            << Qt::endl;
        out << "    本プログラム          isql-fb\n"
               "      平均    中央値        文      全体  操作"
            << Qt::endl;
        for (const Operation& op : ops) {
            if (indexOnly && !op.index)
                continue;
            const Timing ours = timeIt(op.run, warmUp, n);
            QJsonObject figure;
            figure.insert(QStringLiteral("operation"), op.name);
            figure.insert(QStringLiteral("median_us"), ours.median);
            dm.disconnect(); // isql-fb opens the file embedded too
            QString isqlText = QStringLiteral("   (isql-fb なし)");
            QString isqlWall;
            qint64 isqlRows = 0;
            if (!isql.isEmpty()) {
                const IsqlTiming t = timeIsql(isqlTarget, op, warmUp, n);
                if (t.error.isEmpty()) {
                    isqlText = fixed(t.statementMean, 10);
                    isqlWall = fixed(t.wallMean, 10);
                    isqlRows = t.rows;
                    figure.insert(QStringLiteral("isql_median_us"), t.statementMedian);
                    figure.insert(QStringLiteral("isql_mean_us"), t.statementMean);
                } else {
                    isqlText = QStringLiteral("   isql-fb エラー: ") + t.error.simplified() +
                               QLatin1Char('\n');
                }
            }
            out << fixed(ours.mean, 10) << fixed(ours.median, 10) << isqlText << isqlWall << "  "
                << op.name << Qt::endl;
            if (rowsByKey[static_cast<size_t>(warmUp)] >= 0) {
                // Both sides ran the same statement on the same keys: the rows of the measured
                // runs on each side.
                qint64 ourRows = 0;
                for (int i = warmUp; i < keys; ++i)
                    ourRows += rowsByKey[static_cast<size_t>(i)];
                out << "                                            計測 " << n
                    << " 回の行数: 本プログラム " << ourRows << ", isql-fb " << isqlRows
                    << Qt::endl;
                figure.insert(QStringLiteral("rows"), ourRows);
                figure.insert(QStringLiteral("isql_rows"), isqlRows);
                std::fill(rowsByKey.begin(), rowsByKey.end(), -1);
                // A measurement that read nothing measured nothing.
                if (ourRows == 0 || (!isql.isEmpty() && isqlRows == 0)) {
                    out << "エラー: 行を読んでいません。この計測は何も測っていません。" << Qt::endl;
                    status = 1;
                }
            }
            if (op.index) {
                const double ratio = figure.value(QStringLiteral("isql_median_us")).toDouble() /
                                     std::max(1.0, ours.median);
                out << "                                            中央値: インデックス "
                    << fixed(ours.median / 1000.0, 1) << " ms, isql-fb の LIKE "
                    << fixed(figure.value(QStringLiteral("isql_median_us")).toDouble() / 1000.0, 1)
                    << " ms (" << fixed(ratio, 1) << " 倍)" << Qt::endl;
            }
            figures.append(figure);
        }
    } catch (const RibbotaError& e) {
        err << "エラー: " << e.message() << Qt::endl;
        return 1;
    }
    if (json) {
        report.insert(QStringLiteral("database"), path);
        report.insert(QStringLiteral("operations"), figures);
        QTextStream(stdout) << QJsonDocument(report).toJson(QJsonDocument::Indented);
    }
    return status;
}
