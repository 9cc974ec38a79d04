/*
 * Exports calls, accepts, customers or the phone book to a text file or a spreadsheet. plan runs a
 * counting statement, which gives the total for progress and the spreadsheet row limit and, for
 * customers, the highest CUST_NO. It then prepares the data statements and the header. run checks
 * the path, may ask before replacing, and writes into a hidden temporary file next to the target.
 * stream feeds the rows to the chosen sink. If a text pass finds values the sink cannot encode,
 * run can ask the caller and then rewrite the file in UTF-8. At the end the finished file is
 * synced and renamed over the target.
 */
#include "output/DataExport.h"

#include "app/OpLog.h"
#include "data/FbConnection.h"
#include "data/FbStatement.h"
#include "data/FbTransaction.h"
#include "data/TdmCmn.h"
#include "output/ExportWriters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends the lines of the generated SQL and of the result messages.
const QString kCrLf = QStringLiteral("\r\n");

// The date form used inside SQL literals.
QString day(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

// The date form used in spreadsheet titles.
QString titleDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy'年'MM'月'dd'日'"));
}

// Pads the option number to two digits, so 3 becomes "03" and builds names like OPTION_03 and d03.
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Thrown from inside the fetch callback to leave fetch early when progress reports a cancel;
// stream catches it.
struct Cancelled
{
};

// Makes the written file durable before it takes the target's place.
void syncFile(const QString& path)
{
    // If the file cannot be opened, the sync is skipped without any error.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The permissions of the file replaced, or those a new file gets.
QFile::Permissions permissionsFor(const QString& target)
{
    const QFileInfo existing(target);
    if (existing.exists())
        return existing.permissions();
    // umask can only be read by setting it, so the old mask is restored right away. With a mask of
    // 022 the mode is 0644: owner read and write, group and others read. The execute bits are
    // never set because the base is 0666.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    const std::pair<mode_t, QFile::Permission> bits[] = {
        {S_IRUSR, QFile::ReadOwner},  {S_IWUSR, QFile::WriteOwner}, {S_IRGRP, QFile::ReadGroup},
        {S_IWGRP, QFile::WriteGroup}, {S_IROTH, QFile::ReadOther},  {S_IWOTH, QFile::WriteOther}};
    for (const auto& [bit, perm] : bits) {
        if (mode & bit)
            p |= perm;
    }
    return p;
}

} // namespace

// Everything run needs to write one export, as worked out by plan from the counting statement.
struct DataExport::Plan
{
    QStringList statements; // the data statements, run one after the other
    qint64 total = 0;       // rows by the counting statement
    QString header;         // of the text file
    SheetLayout sheet;
    // The column, counted from 0, that the text sink receives as the memo; -1 when there is none,
    // as for the phone book.
    int memoColumn = -1;
    // The number of header fields, including the customer option titles; each row is passed to the
    // sink with this width.
    int columns = 0;
};

DataExport::DataExport(TdmCmn& db) : m_db(db) {}

// Returns the first problem in order, or an empty string when the path is usable. A path ending in
// a separator gives an empty file name, and "report" with no extension is refused.
QString DataExport::checkPath(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("出力先を入力してください。");
    const QFileInfo fi(path);
    if (!QFileInfo(fi.path()).isDir())
        return QStringLiteral("出力先ディレクトリが見つかりません。");
    if (fi.fileName().isEmpty())
        return QStringLiteral("ファイル名を入力してください。");
    if (fi.suffix().isEmpty())
        return QStringLiteral("拡張子を入力してください。");
    return {};
}

bool DataExport::isSpreadsheet(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    return ext == QLatin1String("XLS") || ext == QLatin1String("XLSX");
}

// Only a .xls suffix, in any case, is changed: "a.XLS" becomes "a.xlsx". Dropping just the suffix
// characters keeps the dot. Any other suffix stays as it is.
QString DataExport::outputPath(const QString& path)
{
    const QFileInfo fi(path);
    const QString absolute = QDir::cleanPath(fi.absoluteFilePath());
    if (fi.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0)
        return absolute;
    return absolute.left(absolute.size() - fi.suffix().size()) + QStringLiteral("xlsx");
}

// The range is half-open, from the start of from up to but not including the day after to. This
// covers the whole last day, including fractions of a second after 23:59:59.
QString DataExport::periodCondition(const QString& field, const QDate& from, const QDate& to)
{
    return QStringLiteral("where ") + field + QStringLiteral(" >= '") + day(from) +
           QStringLiteral("'") + kCrLf + QStringLiteral("and ") + field + QStringLiteral(" < '") +
           day(to.addDays(1)) + QStringLiteral("'") + kCrLf;
}

// The customer count also returns MAX_CUST_NO so the read can be split into blocks. Deleted
// customers are not counted, and the phone book counts every entry.
QString DataExport::countSql(const ExportChoice& c)
{
    switch (c.kind) {
    case ExportKind::Calls:
        return QStringLiteral("select count(LOG_NO) CNT from log g") + kCrLf +
               periodCondition(QStringLiteral("g.DT_FROM"), c.from, c.to);
    case ExportKind::Accepts:
        return QStringLiteral("select count(ACT_NO) CNT from ACCEPT_T a") + kCrLf +
               periodCondition(QStringLiteral("a.ACT_DT"), c.from, c.to);
    case ExportKind::Customers:
        return QStringLiteral("select count(CUST_NO) CNT, max(CUST_NO) MAX_CUST_NO from CUSTOMER "
                              "where DEL_DT is null") +
               kCrLf;
    case ExportKind::PhoneBook:
        return QStringLiteral("select count(TEL_NO) CNT from TELS") + kCrLf;
    }
    return {};
}

// Calls left-join the phone book, so calls with no entry still appear with an empty CALLER.
// Customers return nothing here because plan builds their statements.
QString DataExport::dataSql(const ExportChoice& c)
{
    switch (c.kind) {
    case ExportKind::Calls:
        return QStringLiteral("select g.DT_FROM,g.TEL_NO,g.TEL_TYPE,g.PORT_NO,t.CALLER,g.DT_TO,"
                              "g.TEL_MEMO from log g left join tels t on g.TEL_NO = t.TEL_NO") +
               kCrLf + periodCondition(QStringLiteral("g.DT_FROM"), c.from, c.to) +
               QStringLiteral(" order by g.LOG_NO");
    case ExportKind::Accepts:
        return QStringLiteral(
                   "select c.CUST_NAME, c.CUST_TEL, g.TEL_NO, a.ACT_DT, t.TYPE_NAME, "
                   "r.RESULT_NAME, u.USERNM, a.TITLE, a.CONTENT from ACCEPT_T a  left join "
                   "CUSTOMER c on c.CUST_NO = a.CUST_NO  left join LOG g on g.LOG_NO = a.LOG_NO  "
                   "left join USER_M u on u.USERID = a.USERID  left join ACCEPT_TYPE t on "
                   "t.TYPE_ID = a.TYPE_ID  left join ACCEPT_RESULT r on r.RESULT_ID = "
                   "a.RESULT_ID ") +
               kCrLf + periodCondition(QStringLiteral("a.ACT_DT"), c.from, c.to) +
               QStringLiteral(" order by a.ACT_NO");
    case ExportKind::PhoneBook:
        return QStringLiteral(
            "select TEL_NO, CUST_TEL_NON, CALLER, READ_NAME from TELS order by TEL_NO");
    case ExportKind::Customers:
        break;
    }
    return {};
}

// Splits the read into ranges of 10000 customer numbers. For example, a maximum of 25000 gives
// three blocks: 0–9999, 10000–19999 and 20000 and above. A maximum of 0 or less gives no
// statements. The last block has no upper bound, and a single block has no range at all.
QStringList DataExport::customerBlocks(const QString& selectHead, int maxCustNo)
{
    QStringList out;
    const int blocks = maxCustNo > 0 ? (maxCustNo + 9999) / 10000 : 0;
    if (blocks == 1) {
        out << selectHead + QStringLiteral(" where c.DEL_DT is null order by c.CUST_NO");
        return out;
    }
    for (int k = 0; k < blocks; ++k) {
        const int low = k * 10000;
        if (k < blocks - 1)
            out << selectHead +
                       QStringLiteral(" where c.DEL_DT is null and c.CUST_NO between %1 and %2 "
                                      "order by c.CUST_NO")
                           .arg(low)
                           .arg(low + 9999);
        else
            out << selectHead + QStringLiteral(" where c.DEL_DT is null and c.CUST_NO >= %1 "
                                               "order by c.CUST_NO")
                                    .arg(low);
    }
    return out;
}

QString DataExport::headerLine(ExportKind kind, const QStringList& optionTitles)
{
    switch (kind) {
    case ExportKind::Calls:
        return QStringLiteral("発着信日時,電話番号,発着信区分,ポート,顧客名,通話終了日時,メモ");
    case ExportKind::Accepts:
        return QStringLiteral("顧客名,代表番号,着信番号,日時,区分,結果,対応者,件名,内容");
    case ExportKind::Customers: {
        QString h = QStringLiteral("顧客名,顧客カナ,生年月日,性別,代表番号,FAX番号,郵便番号,住所,"
                                   "地図URL,電子メール,ＨＰ,担当,備考");
        for (const QString& t : optionTitles)
            h += QLatin1Char(',') + t;
        return h;
    }
    case ExportKind::PhoneBook:
        return QStringLiteral("電話番号,代表電話番号,名前,音声読上名");
    }
    return {};
}

// Row 0 refers to the header line. " ほか" is added when more values were found than are listed. An
// empty list gives an empty string.
QString DataExport::unrepresentablePlaces(const QList<UnrepresentableValue>& first, qint64 values)
{
    QStringList places;
    for (const UnrepresentableValue& v : first) {
        const QString where =
            v.row == 0 ? QStringLiteral("見出し行") : QStringLiteral("データの%1行目").arg(v.row);
        places << QStringLiteral("%1「%2」の「%3」").arg(where, v.field, v.character);
    }
    QString out = places.join(QStringLiteral("、"));
    if (values > first.size() && !first.isEmpty())
        out += QStringLiteral(" ほか");
    return out;
}

QString DataExport::utf8Question(qint64 values, const QList<UnrepresentableValue>& first)
{
    QString places = unrepresentablePlaces(first, values);
    if (!places.isEmpty())
        places = QStringLiteral("（") + places + QStringLiteral("）\r\n");
    // values is the count of values that could not be represented, not the number of characters,
    // and it is shown before the places.
    return QStringLiteral("Shift-JISで表せない文字を含む値が%1件あります。\r\n").arg(values) +
           places +
           QStringLiteral("UTF-8（BOM付き）で出力してよろしいですか？\r\n"
                          "（キャンセルすると出力を中止します。）");
}

QString DataExport::rowLimitWarning(int sheetRows)
{
    return QStringLiteral("最大行数(%1行)に収まりません。ＣＳＶファイルとして出力してください。\r\n"
                          "(出力先ファイルの拡張子を.xlsxから.csvに変更してください。)")
        .arg(sheetRows);
}

// A counting statement that returns no row gives a total of 0. A valid c.now fixes the creation
// time shown in the title; otherwise the current time is used.
DataExport::Plan DataExport::plan(const ExportChoice& c)
{
    Plan p;
    FbConnection& db = m_db.connection();
    const QString count = countSql(c);
    writeLog(QStringLiteral("dmCmn.sqlWork2.SQL.Text=") + count);
    const FbResult counted = db.select(count);
    p.total = counted.isEmpty() ? 0 : counted.value(0, 0).toLongLong();
    const QString now = (c.now.isValid() ? c.now : QDateTime::currentDateTime())
                            .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    const QString period = titleDay(c.from) + QStringLiteral("～") + titleDay(c.to);
    QStringList optionTitles;
    switch (c.kind) {
    case ExportKind::Calls:
        p.statements << dataSql(c);
        // memoColumn counts from 0 (6 is メモ, the seventh header field), while textColumns and the
        // widths keys count from 1 in header order (2 is 電話番号).
        p.memoColumn = 6;
        p.sheet.title =
            QStringLiteral("発着信履歴データ（") + period + QStringLiteral("）   作成日時：") + now;
        p.sheet.textColumns = {2};
        p.sheet.widths = {{1, 16}, {2, 14}, {5, 20}, {7, 30}};
        break;
    case ExportKind::Accepts:
        p.statements << dataSql(c);
        p.memoColumn = 8;
        p.sheet.title =
            QStringLiteral("対応履歴データ（") + period + QStringLiteral("）   作成日時：") + now;
        p.sheet.textColumns = {2, 3};
        p.sheet.widths = {{1, 15}, {2, 14}, {3, 14}, {4, 16}, {5, 17},
                          {6, 17}, {7, 17}, {8, 23}, {9, 50}};
        break;
    case ExportKind::Customers: {
        // Options 1 to 20 that are not deleted, in ID order. Their titles and columns are appended
        // after the fixed customer columns in that same order, so the header and the rows stay
        // aligned.
        const FbResult items = db.select(
            QStringLiteral("select OPTION_ID, DESP_NAME, FIELD_TYPE from OPTION_M where DEL_DT "
                           "is null and OPTION_ID between 1 and 20 order by OPTION_ID"));
        QString select = QStringLiteral(
            "select c.CUST_NAME, c.CUST_KANA, c.BIRTH_DT, CASE c.SEX WHEN 0 then '不明' WHEN 1 "
            "then '男' WHEN 2 then '女' ELSE '' END AS SEX_NAME, c.CUST_TEL, c.FAX_NO, c.ZIP_CD, "
            "c.ADDRESS, c.MAP_URL, c.EMAIL, c.HP_URL, u.USERNM, c.OTHERS");
        QString joins =
            QStringLiteral(" from CUSTOMER c left join USER_M u on u.USERID = c.USERID");
        for (int r = 0; r < items.rowCount(); ++r) {
            const int id = items.toInt(r, QStringLiteral("OPTION_ID"));
            const QString nn = twoDigits(id);
            const QString name = items.text(r, QStringLiteral("DESP_NAME"));
            // An option without a display name is titled 項目 with its two-digit number, for example
            // 項目03.
            optionTitles << (name.isEmpty() ? QStringLiteral("項目") + nn : name);
            // Options of FIELD_TYPE m are shown through OPTION_D_M's DNAME for the stored value.
            // Other options export the customer's column as it is.
            if (items.text(r, QStringLiteral("FIELD_TYPE")) == QLatin1String("m")) {
                select += QStringLiteral(", d%1.DNAME as OPTION_%1").arg(nn);
                joins += QStringLiteral(" left join OPTION_D_M d%1 on d%1.OPTION_ID = %2 and "
                                        "d%1.DID = c.OPTION_%1")
                             .arg(nn)
                             .arg(id);
            } else {
                select += QStringLiteral(", c.OPTION_") + nn;
            }
        }
        const int maxCustNo =
            counted.isEmpty() ? 0 : counted.toInt(0, QStringLiteral("MAX_CUST_NO"));
        p.statements = customerBlocks(select + joins, maxCustNo);
        p.memoColumn = 12;
        p.sheet.title = QStringLiteral("顧客リスト  作成日時：") + now;
        p.sheet.textColumns = {5, 6};
        p.sheet.widths = {{1, 15}, {2, 15}, {3, 11},  {4, 6},   {5, 14},  {6, 14}, {7, 9},
                          {8, 25}, {9, 14}, {10, 14}, {11, 14}, {12, 12}, {13, 80}};
        break;
    }
    case ExportKind::PhoneBook:
        p.statements << dataSql(c);
        p.sheet.title = QStringLiteral("電話帳リスト  作成日時：") + now;
        p.sheet.textColumns = {1, 2};
        p.sheet.widths = {{1, 14}, {2, 14}, {3, 20}, {4, 20}};
        break;
    }
    // Only the customer and phone book statements are logged here.
    if (c.kind == ExportKind::Customers || c.kind == ExportKind::PhoneBook) {
        for (const QString& s : std::as_const(p.statements))
            writeLog(QStringLiteral("dmCmn.sqlWork2.SQL.Text2=") + s);
    }
    p.header = headerLine(c.kind, optionTitles);
    p.sheet.headers = p.header.split(QLatin1Char(','));
    p.columns = static_cast<int>(p.sheet.headers.size());
    return p;
}

// All statements share one read-only transaction, so the customer blocks are read consistently
// with each other. Progress is reported every 256 rows, and again once after the commit. max(rows,
// total) keeps the done count from going past the total when more rows arrive than were counted. A
// false from progress at either point returns false.
bool DataExport::stream(const Plan& p, RowSink& sink, const ExportHooks& hooks, qint64& rows)
{
    rows = 0;
    FbTransaction tr(m_db.connection(), FbTransaction::Access::ReadOnly);
    try {
        for (const QString& sql : p.statements) {
            FbStatement st(tr, sql);
            st.fetch(tr, {}, [&](const FbRowView& r) {
                sink.row(r, p.columns);
                ++rows;
                if ((rows & 255) == 0 && hooks.progress &&
                    !hooks.progress(rows, std::max(rows, p.total)))
                    throw Cancelled{};
            });
        }
    } catch (const Cancelled&) {
        return false;
    }
    tr.commit();
    return !hooks.progress || hooks.progress(rows, std::max(rows, p.total));
}

ExportOutcome DataExport::run(const ExportChoice& choice, const ExportHooks& hooks)
{
    using Status = ExportOutcome::Status;
    ExportOutcome out;
    const bool asksFirst =
        choice.kind == ExportKind::Customers || choice.kind == ExportKind::PhoneBook;
    writeLog(choice.kind == ExportKind::PhoneBook ? QStringLiteral("TfrmExport.OutTels")
                                                  : QStringLiteral("TfrmExport.btnOkClick"));
    const QString problem = checkPath(choice.path);
    if (!problem.isEmpty()) {
        out.status = Status::Refused;
        out.message = problem;
        out.pathProblem = true;
        return out;
    }
    const bool sheet = isSpreadsheet(choice.path);
    out.file = outputPath(choice.path);
    out.utf8 = choice.utf8;
    const bool existed = QFileInfo::exists(out.file);
    // Only customer and phone book exports ask before replacing, and only when the output file
    // already exists and a replaceExisting hook is set.
    if (asksFirst && existed && hooks.replaceExisting && !hooks.replaceExisting()) {
        out.status = Status::Cancelled;
        return out;
    }
    const Plan p = plan(choice);
    // The spreadsheet row limit is checked against the count before anything is written.
    if (sheet && p.total > SheetSink::dataRows(sheetRows)) {
        out.status = Status::Refused;
        out.message = rowLimitWarning(sheetRows);
        return out;
    }

    const QFileInfo target(out.file);
    // The temporary file sits in the target's directory, so the final rename stays on one file
    // system. Its name starts with a dot, and QTemporaryFile replaces the XXXXXX.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                       QStringLiteral(".XXXXXX"));
    const auto fail = [&](const QString& lead, const QString& why) {
        out.status = Status::Failed;
        out.message = lead + kCrLf + out.file + (why.isEmpty() ? QString() : kCrLf + why);
        return out;
    };
    if (!tmp.open())
        return fail(QStringLiteral("出力先ファイルを作成できませんでした。"), tmp.errorString());
    QString why;
    if (sheet) {
        // The temporary file is closed so SheetSink can open it by name. The QTemporaryFile object
        // keeps that name and still removes the file if run leaves early.
        tmp.close();
        SheetSink sink(tmp.fileName(), p.sheet);
        if (!sink.ok(&why))
            return fail(QStringLiteral("出力先ファイルを作成できませんでした。"), why);
        if (!stream(p, sink, hooks, out.rows)) {
            out.status = Status::Cancelled;
            return out;
        }
        if (!sink.finish(&why))
            return fail(QStringLiteral("ファイルの書き込みに失敗しました。"), why);
    } else {
        // The loop runs at most twice: after the switch to UTF-8, the unrepresentable check no
        // longer applies.
        for (;;) {
            TextSink sink(tmp, out.utf8, p.header, p.memoColumn, choice.delCrlf);
            if (!stream(p, sink, hooks, out.rows)) {
                out.status = Status::Cancelled;
                return out;
            }
            // If there is no useUtf8 hook, the export switches to UTF-8 without asking.
            if (!out.utf8 && sink.unrepresentable() > 0) {
                out.unrepresentable = sink.unrepresentable();
                out.firstUnrepresentable = sink.firstUnrepresentable();
                if (hooks.useUtf8 &&
                    !hooks.useUtf8(out.unrepresentable, out.firstUnrepresentable)) {
                    out.status = Status::Cancelled;
                    return out;
                }
                out.utf8 = true;
                // Truncates and rewinds the file so the UTF-8 pass writes it from the beginning;
                // stream sets the row count back to zero.
                tmp.resize(0);
                tmp.seek(0);
                continue;
            }
            if (!sink.finish(&why))
                return fail(QStringLiteral("ファイルの書き込みに失敗しました。"), why);
            break;
        }
        tmp.close();
    }

    // The finished file takes the target's place in one step.
    syncFile(tmp.fileName());
    // The new file gets the permissions of the file it replaces, or those a new file would get
    // under the current umask.
    tmp.setPermissions(permissionsFor(out.file));
    // On failure the temporary file is still set to auto-remove, so it is deleted when tmp goes
    // out of scope. An export that was asked to replace an existing file reports that the old file
    // could not be removed.
    if (::rename(QFile::encodeName(tmp.fileName()).constData(),
                 QFile::encodeName(out.file).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (asksFirst && existed) {
            out.status = Status::Failed;
            out.message = QStringLiteral("同名のファイルを削除できませんでした。パソコンを再起動"
                                         "してみてください。");
            return out;
        }
        return fail(QStringLiteral("ファイルの書き込みに失敗しました。"), reason);
    }
    // The file now lives at the target path, so the temporary file's destructor is told to leave
    // it alone.
    tmp.setAutoRemove(false);
    out.status = Status::Written;
    out.message = kDone + kCrLf + out.file;
    if (out.utf8)
        out.message += QStringLiteral("（UTF-8）");
    return out;
}
