#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "output/ExportWriters.h"

class RowSink;
class TdmCmn;

// The data export: the call history or the reception records of a period, the customer list or
// the phone book, written to a text file (CSV in CP932, CR LF) or to an .xlsx workbook. Shared
// by the export window and the command-line tool; the questions go to the caller's hooks.
//
// Rows are streamed from the cursor into a temporary file in the target folder, which replaces
// the target only when everything was written: a cancelled or failed run leaves an existing file
// as it was, and memory does not grow with the number of rows.
enum class ExportKind
{
    Calls,
    Accepts,
    Customers,
    PhoneBook
};

struct ExportChoice
{
    ExportKind kind = ExportKind::Calls;
    QString path;   // as typed or chosen
    QDate from, to; // the period of the calls and the reception records
    bool delCrlf = true;
    bool utf8 = false; // a text file in UTF-8 from the start, without asking
    QDateTime now;     // the creation time in a workbook's title (null: the current time)
};

struct ExportHooks
{
    // The customer list and the phone book ask before they replace an existing file.
    std::function<bool()> replaceExisting;
    // Some values have no CP932 form (first: the first of them): true writes the text in
    // UTF-8 with a byte-order mark, false ends the run.
    std::function<bool(qint64 values, const QList<UnrepresentableValue>& first)> useUtf8;
    // Rows written so far of about total; false cancels the run.
    std::function<bool(qint64 done, qint64 total)> progress;
};

struct ExportOutcome
{
    enum class Status
    {
        Written,
        Cancelled, // by a question or the progress hook; nothing was changed
        Refused,   // a warning: the path or the row limit (nothing written)
        Failed     // an error while writing (nothing changed)
    };
    Status status = Status::Written;
    QString message;          // the text to show (completion, warning or error)
    bool pathProblem = false; // the focus belongs in the path field
    QString file;             // the file written, as an absolute path
    qint64 rows = 0;
    qint64 unrepresentable = 0; // values without a CP932 form
    QList<UnrepresentableValue> firstUnrepresentable;
    bool utf8 = false;
};

class DataExport
{
public:
    explicit DataExport(TdmCmn& db);

    // Runs one export. Database errors are thrown (FbError); everything else is the outcome.
    ExportOutcome run(const ExportChoice& choice, const ExportHooks& hooks = {});

    // The sheet's rows: 1,048,576, of which three are above the data. Tests lower it.
    int sheetRows = 1048576;

    // ---- The parts of a run, also used by the benchmark and the tests ----
    // The warning for a path that cannot be written to, empty when it is fine.
    static QString checkPath(const QString& path);
    // A name ending in ".xls" or ".xlsx" (any case) goes to a workbook.
    static bool isSpreadsheet(const QString& path);
    // The file a run writes, as an absolute path: the path, or for a workbook the path with the
    // extension ".xlsx".
    static QString outputPath(const QString& path);
    // The period condition of the call history ("g.DT_FROM") or the reception records
    // ("a.ACT_DT"): from the from day's midnight to before the midnight after the to day.
    static QString periodCondition(const QString& field, const QDate& from, const QDate& to);
    static QString countSql(const ExportChoice& choice);
    // The data statement of the calls, the reception records and the phone book (the
    // customers' statements depend on the option items: customerBlocks).
    static QString dataSql(const ExportChoice& choice);
    // The customer statements, one per block of 10,000 customer numbers; selectHead is the
    // select list with the joins of the option items.
    static QStringList customerBlocks(const QString& selectHead, int maxCustNo);
    // The header line of the text file (customers: with the option items' titles).
    static QString headerLine(ExportKind kind, const QStringList& optionTitles = {});

    // Where the first values without a CP932 form are: "データの2行目「名前」の「𠮷」、…"
    static QString unrepresentablePlaces(const QList<UnrepresentableValue>& first, qint64 values);
    // The question before a text file is written in UTF-8.
    static QString utf8Question(qint64 values, const QList<UnrepresentableValue>& first);
    static QString rowLimitWarning(int sheetRows);

    static inline const QString kDone = QStringLiteral("ファイル出力完了しました。");

private:
    struct Plan;
    Plan plan(const ExportChoice& choice);
    // Runs the data statements into the sink; false when the progress hook cancelled.
    bool stream(const Plan& p, RowSink& sink, const ExportHooks& hooks, qint64& rows);

    TdmCmn& m_db;
};
