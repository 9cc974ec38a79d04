/*
 * Implements the reception-record rules over TdmCmn. save() checks the customer and the field
 * lengths before it touches the database, then inserts or updates; the day list and the search
 * build SELECT text over ACCEPT_T left-joined to staff, type and result, inner-joined to customers
 * that are not deleted, and turn the result into ListRow values with rowsOf. The search filters
 * text matches twice: in the SQL condition and again on the fetched rows with the same TextSearch
 * and codec. The history functions keep search texts in the configuration as comma text.
 */
#include "records/AcceptRecord.h"
#include "app/DateText.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "calls/LanLink.h"
#include "data/FbResult.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "data/TextSearch.h"

namespace AcceptRecord {

namespace {

// Ends each added search condition, so the logged statement shows one condition per line.
const QString kCrLf = QStringLiteral("\r\n");

// Column indexes are looked up once by name and reused for every row.
QList<ListRow> rowsOf(const FbResult& r)
{
    QList<ListRow> out;
    out.reserve(r.rowCount());
    const int actDt = r.columnIndex(QStringLiteral("ACT_DT"));
    const int custName = r.columnIndex(QStringLiteral("CUST_NAME"));
    const int title = r.columnIndex(QStringLiteral("TITLE"));
    const int type = r.columnIndex(QStringLiteral("TYPE_NAME"));
    const int result = r.columnIndex(QStringLiteral("RESULT_NAME"));
    const int staff = r.columnIndex(QStringLiteral("USERNM"));
    const int actNo = r.columnIndex(QStringLiteral("ACT_NO"));
    const int custNo = r.columnIndex(QStringLiteral("CUST_NO"));
    const int custTelNon = r.columnIndex(QStringLiteral("CUST_TEL_NON"));
    const int content = r.columnIndex(QStringLiteral("CONTENT"));
    for (int i = 0; i < r.rowCount(); ++i) {
        ListRow a;
        a.when = r.value(i, actDt).toDateTime();
        a.custName = r.value(i, custName).toString();
        a.title = r.value(i, title).toString();
        a.type = r.value(i, type).toString();
        a.result = r.value(i, result).toString();
        a.staff = r.value(i, staff).toString();
        a.actNo = r.value(i, actNo).toInt();
        a.custNo = r.value(i, custNo).toInt();
        a.custTelNon = r.value(i, custTelNon).toString();
        a.content = r.value(i, content).toString();
        out << a;
    }
    return out;
}

// The day at midnight as an SQL date literal, used as the inclusive lower or exclusive upper bound
// of a range.
QString dateText(const QDate& d)
{
    return sqlDate(QDateTime(d, QTime(0, 0)));
}

} // namespace

QDateTime actDateTime(const QDate& date, const QTime& time)
{
    // Drops the milliseconds of the time picker.
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()));
}

QString caption(int actNo, bool editing)
{
    const QString head =
        actNo < 0 ? QStringLiteral(" 新 規") : QStringLiteral("No.") + QString::number(actNo);
    // For actNo 42 this gives "No.42" padded with ten blanks to 15 characters, then 'E' or 'B';
    // longer heads are cut at 15.
    return (head + QString(15, QLatin1Char(' '))).left(15) +
           (editing ? QLatin1Char('E') : QLatin1Char('B'));
}

QString refusal(SaveResult result)
{
    switch (result) {
    case SaveResult::NoCustomer:
        return QStringLiteral("顧客情報が未登録のため登録できません。顧客情報を先に保存してください"
                              "。");
    case SaveResult::TooLong:
        return QStringLiteral("件名は%1文字以内、内容は%2文字以内で入力してください。")
            .arg(kTitleLength)
            .arg(kContentLength);
    case SaveResult::Gone:
        return QStringLiteral("この対応履歴は削除されているため保存できません。");
    case SaveResult::Saved:
        break;
    }
    // Saved has no message and gives an empty string.
    return {};
}

SaveResult save(TdmCmn& db, TAccept& accept, int custNo, const QString& logNo)
{
    if (custNo < 0)
        return SaveResult::NoCustomer;
    // Both checks run before any database call, so a refused save writes nothing; sizes count
    // QString characters.
    if (accept.TITLE.size() > kTitleLength || accept.CONTENT.size() > kContentLength)
        return SaveResult::TooLong;
    // Set before the existence check, so accept carries the customer number even when the save
    // returns Gone.
    accept.CUST_NO = QString::number(custNo);
    if (accept.ACT_NO < 0) {
        writeLog(QStringLiteral("TfraAccept.btnSaveClick FLogNo=") + logNo);
        bool isNumber = false;
        // LOG_NO is kept only when the trimmed call number parses as an integer: " 123 " gives
        // "123", "abc" or an empty text gives a null string.
        logNo.trimmed().toInt(&isNumber);
        accept.LOG_NO = isNumber ? logNo.trimmed() : QString();
        writeLog(QStringLiteral("TfraAccept.btnSaveClick Accept.LogNo=") + accept.LOG_NO);
        // ACT_NO takes the new number, so saving the same record again goes the update path.
        accept.ACT_NO = db.InsertAccept(accept);
    } else {
        // An update of a row that is gone would change nothing and look like a success.
        if (!db.RecordExists(QStringLiteral("ACCEPT_T"), QStringLiteral("ACT_NO"),
                             QString::number(accept.ACT_NO)))
            return SaveResult::Gone;
        db.UpdateAccept(accept);
    }
    return SaveResult::Saved;
}

void remove(TdmCmn& db, int actNo)
{
    db.DeleteRecords(QStringLiteral("ACCEPT_T"), QStringLiteral("ACT_NO"), QString::number(actNo));
}

QString ListRow::whenText() const
{
    return DateText::dateTime(when);
}

QString daySql(const QDate& day)
{
    // The range ACT_DT >= day and ACT_DT < next day covers the whole day, its last second
    // included, whatever the time of day.
    return QStringLiteral("select a.*, c.CUST_NAME, c.CUST_TEL_NON, u.USERNM, t.TYPE_NAME, "
                          "r.RESULT_NAME from ACCEPT_T a  left join USER_M u on u.USERID = "
                          "a.USERID  left join ACCEPT_TYPE t on t.TYPE_ID = a.TYPE_ID  left join "
                          "ACCEPT_RESULT r on r.RESULT_ID = a.RESULT_ID  , CUSTOMER c where "
                          "a.CUST_NO = c.CUST_NO and c.DEL_DT is null  and a.ACT_DT >= ") +
           dateText(day) + QStringLiteral(" and a.ACT_DT < ") + dateText(day.addDays(1)) +
           QStringLiteral(" order by a.ACT_DT desc");
}

QList<ListRow> loadDay(TdmCmn& db, const QDate& day)
{
    writeLog(QStringLiteral("TfrmMain.MakeAcceptGrid"));
    const QString sql = daySql(day);
    writeLog(QStringLiteral("strSql=") + sql);
    return rowsOf(db.query(sql));
}

QString searchSql(const SearchFilter& f, const FbTextCodec& codec)
{
    QString sql = QStringLiteral(
        "select a.*, c.CUST_NAME, c.CUST_TEL_NON, u.USERNM ,t.TYPE_NAME, r.RESULT_NAME \r\n"
        " from ACCEPT_T a\r\n"
        " left join USER_M u on u.USERID = a.USERID\r\n"
        " left join ACCEPT_TYPE t on t.TYPE_ID = a.TYPE_ID\r\n"
        " left join ACCEPT_RESULT r on r.RESULT_ID = a.RESULT_ID\r\n"
        " , CUSTOMER c where c.CUST_NO = a.CUST_NO and c.DEL_DT is null ");
    // Each condition text begins with a blank, so "and" + " a.CUST_NO = 5" reads "and a.CUST_NO =
    // 5".
    const auto add = [&sql](const QString& condition) {
        sql += QStringLiteral("and") + condition + kCrLf;
    };
    if (f.from)
        add(QStringLiteral(" a.ACT_DT >= ") + dateText(*f.from));
    if (f.to)
        add(QStringLiteral(" a.ACT_DT < ") + dateText(f.to->addDays(1)));
    if (f.custNo >= 0)
        add(QStringLiteral(" a.CUST_NO = ") + QString::number(f.custNo));
    if (!f.text.isEmpty() && (f.inTitle || f.inContent)) {
        // The text is taken literally: "50%" finds "50%", not "50" followed by anything.
        const TextSearch text(f.text, TextSearch::Match::Contains);
        QStringList columns;
        if (f.inContent)
            columns << QStringLiteral("a.CONTENT");
        if (f.inTitle)
            columns << QStringLiteral("a.TITLE");
        // One column uses the single-column form of the condition; two columns use the form over
        // the list.
        add(QLatin1Char(' ') + (columns.size() == 1 ? text.condition(codec, columns.first())
                                                    : text.condition(codec, columns)));
    }
    // The IDs are quoted with QuoteSql; an empty ID adds no condition.
    if (!f.typeId.isEmpty())
        add(QStringLiteral(" a.TYPE_ID = ") + QuoteSql(f.typeId));
    if (!f.resultId.isEmpty())
        add(QStringLiteral(" a.RESULT_ID = ") + QuoteSql(f.resultId));
    if (!f.userId.isEmpty())
        add(QStringLiteral(" a.USERID = ") + QuoteSql(f.userId));
    sql += QStringLiteral(" order by a.ACT_DT desc");
    return sql;
}

QList<ListRow> search(TdmCmn& db, const SearchFilter& f)
{
    const FbTextCodec& codec = db.connection().codec();
    const QString sql = searchSql(f, codec);
    writeLog(QStringLiteral("strSql=") + sql);
    FbResult r = db.query(sql);
    // The same check as in searchSql, so rows are re-filtered exactly when the statement has a
    // text condition; result columns carry no table alias, hence "CONTENT" and "TITLE".
    if (!f.text.isEmpty() && (f.inTitle || f.inContent)) {
        QStringList columns;
        if (f.inContent)
            columns << QStringLiteral("CONTENT");
        if (f.inTitle)
            columns << QStringLiteral("TITLE");
        TextSearch(f.text, TextSearch::Match::Contains).keepMatching(r, codec, columns);
    }
    return rowsOf(r);
}

QStringList pushHistory(QStringList history, const QString& text)
{
    // A text already present keeps its place rather than moving to the end.
    if (!text.isEmpty() && !history.contains(text))
        history << text;
    // The oldest entries are dropped from the front: a full list of 20 with one new text reaches
    // 21 and loses its first entry.
    while (history.size() > kHistorySize)
        history.removeFirst();
    return history;
}

QString joinCommaText(const QStringList& items)
{
    QStringList out;
    for (const QString& item : items) {
        // An empty item is quoted, so it survives as "" rather than vanishing between commas.
        bool quote = item.isEmpty();
        for (const QChar c : item) {
            // Any character up to code 32 (blank or control) forces quotes, as do commas and
            // quotes: a b, x"y and z give "a b","x""y",z.
            if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
                quote = true;
                break;
            }
        }
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << item;
        }
    }
    return out.join(QLatin1Char(','));
}

QStringList readHistory()
{
    // The key name stands as the configuration stores it.
    return LanLink::splitCommaText(
        readSetting(QStringLiteral("SEARCH"), QStringLiteral("CONENT_STRING")));
}

void writeHistory(const QStringList& history)
{
    // The configuration file strips one pair of quotes around a whole value: a text that
    // begins and ends with one gets another pair, so it comes back as written.
    QString text = joinCommaText(history);
    // A single item "a b" gives "\"a b\"", which is wrapped again so the stripping leaves the
    // quoted item.
    if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    writeSetting(QStringLiteral("SEARCH"), QStringLiteral("CONENT_STRING"), text);
}

} // namespace AcceptRecord
