/*
 * Builds the call totals from the totals window's choices: GetSqlStr checks the typed number or
 * customer against the database and returns either the SQL or the field to correct, and
 * btnPrintClick turns that into a report. In count mode, TotalTops fills the shared work table
 * PRINT1 with this connection's rows, tagged by CURRENT_CONNECTION, and ranking reads them back.
 * In list mode, callList reads the calls directly. TotalsChoice keeps the window's settings in the
 * TOTAL section of the configuration between runs.
 */
#include "output/CallTotals.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/FbStatement.h"
#include "data/FbTransaction.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

namespace {

// Every generated SQL line ends with CR LF, so the statements written to the log keep their line
// breaks.
const QString kCrLf = QStringLiteral("\r\n");
// The configuration section that load and save both use.
const QString kSection = QStringLiteral("TOTAL");
// The key printed for the group of phone book entries without a representative number.
const QString kEmptyKey = QStringLiteral("　");

// Booleans are stored as the text 1 or 0.
QString boolText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool readBool(const QString& key)
{
    return iniBool(readSetting(kSection, key));
}

int readInt(const QString& key, int fallback)
{
    return lenientInt(readSetting(kSection, key), fallback);
}

// Both characters are removed without putting anything in their place, so a memo "a\r\nb" becomes
// "ab".
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

// from and to are left as default, invalid QDates, and port is left empty; the caller has to fill
// these in before GetSqlStr is called.
TotalsChoice TotalsChoice::load()
{
    TotalsChoice c;
    c.value = readInt(QStringLiteral("VALUE"), 1);
    c.item = readInt(QStringLiteral("ITEM"), 0);
    c.kubun = readInt(QStringLiteral("KUBUN"), 0);
    c.custAll = readBool(QStringLiteral("CUST_ALL"));
    c.telAll = readBool(QStringLiteral("TEL_ALL"));
    c.custTop = readBool(QStringLiteral("CUST_TOP"));
    c.telTop = readBool(QStringLiteral("TEL_TOP"));
    c.custNum = readInt(QStringLiteral("CUST_NUM"), 10);
    c.telNum = readInt(QStringLiteral("TEL_NUM"), 10);
    return c;
}

// Writes the same nine keys that load reads, so a save followed by a load gives back these fields.
void TotalsChoice::save() const
{
    writeSetting(kSection, QStringLiteral("VALUE"), value);
    writeSetting(kSection, QStringLiteral("ITEM"), item);
    writeSetting(kSection, QStringLiteral("KUBUN"), kubun);
    writeSetting(kSection, QStringLiteral("CUST_ALL"), boolText(custAll));
    writeSetting(kSection, QStringLiteral("TEL_ALL"), boolText(telAll));
    writeSetting(kSection, QStringLiteral("CUST_TOP"), boolText(custTop));
    writeSetting(kSection, QStringLiteral("TEL_TOP"), boolText(telTop));
    writeSetting(kSection, QStringLiteral("CUST_NUM"), custNum);
    writeSetting(kSection, QStringLiteral("TEL_NUM"), telNum);
}

// Adds into a qint64, so the sum of many int totals does not overflow int.
qint64 TotalsReport::sum() const
{
    qint64 s = 0;
    for (const TPrint& p : ranking)
        s += p.TOTAL;
    return s;
}

CallTotals::CallTotals(TdmCmn& db) : m_db(db) {}

QString CallTotals::titleFor(int item)
{
    return item == 1 ? QStringLiteral("顧客別") : QStringLiteral("発着信電話番号別");
}

// An empty number skips the lookup. A number that is not in the phone book gives an empty name.
QString CallTotals::telName(const QString& telNo)
{
    TTels tels;
    return !telNo.isEmpty() && m_db.GetTels(telNo, tels) ? tels.CALLER : QString();
}

// When no customer matches, the name falls back to the phone book's name for the same number.
QString CallTotals::custName(const QString& custTel)
{
    if (custTel.isEmpty())
        return {};
    QString name;
    QString kana;
    if (m_db.GetCustInfo(custTel, name, kana))
        return name;
    return telName(custTel);
}

// The statement is built in three parts: the select head, the joins and period, then the number or
// customer filters, call direction, port, and finally the order or grouping. The first check that
// fails returns through refuse, which clears the SQL, so ok() is false and the caller gets no
// partial statement.
CallTotals::Statement CallTotals::GetSqlStr(const TotalsChoice& c)
{
    writeLog(QStringLiteral("TfrmTotal.GetSqlStr"));
    Statement st;
    const auto refuse = [&st](Field field, const QString& message) {
        st.badField = field;
        st.message = message;
        st.sql.clear();
        return st;
    };
    // Only value 1 counts calls and only item 1 groups by customer; any other value gives the call
    // list or the per-number grouping.
    const bool count = c.value == 1;
    const bool perCustomer = c.item == 1;
    QString sql;
    if (!count)
        sql = QStringLiteral("select g.*, t.CALLER") + kCrLf;
    else
        sql = (perCustomer ? QStringLiteral("select t.CUST_TEL_NON, max(t.CALLER) CALLER, ")
                           : QStringLiteral("select t.TEL_NO, max(t.CALLER) CALLER, ")) +
              kCrLf + QStringLiteral("count(g.TEL_NO) TOTAL") + kCrLf;
    sql += QStringLiteral("from log g, tels t") + kCrLf;
    sql += QStringLiteral("where g.TEL_NO=t.TEL_NO") + kCrLf;
    // The period is written as month/day/year. The upper bound is the to date at 23:59:59, so
    // calls made during the last day are included.
    sql += QStringLiteral("and g.DT_FROM between '") + c.from.toString(QStringLiteral("MM/dd/yy")) +
           QStringLiteral("' and '") + c.to.toString(QStringLiteral("MM/dd/yy")) +
           QStringLiteral(" 23:59:59'") + kCrLf;

    const QString topMessage = QStringLiteral("上位表示件数を１以上で設定してください。");
    // When all numbers are chosen, telNum must be at least 1 even if telTop is off; a zero or
    // negative count is refused either way. The customer branch applies the same rule to custNum.
    if (!perCustomer) {
        if (!c.telAll) {
            if (c.telTel.isEmpty())
                return refuse(Field::TelTel, QStringLiteral("発着信電話番号を指定してください。"));
            TTels tels;
            if (!m_db.GetTels(c.telTel, tels))
                return refuse(Field::TelTel,
                              QStringLiteral("登録されている電話番号を指定してください。"));
            // The typed number is passed through QuoteSql before it goes into the statement text.
            // It is only added after the phone book lookup has confirmed it.
            sql += QStringLiteral("and g.TEL_NO=") + QuoteSql(c.telTel) + kCrLf;
        } else if (c.telNum <= 0) {
            return refuse(Field::TelNum, topMessage);
        }
    } else {
        if (!c.custAll) {
            if (c.custTel.isEmpty())
                return refuse(Field::CustTel, QStringLiteral("顧客を指定してください。"));
            QString name;
            QString kana;
            if (!m_db.GetCustInfo(c.custTel, name, kana))
                return refuse(Field::CustTel,
                              QStringLiteral("登録されている顧客を指定してください。"));
            sql += QStringLiteral("and t.CUST_TEL_NON=") + QuoteSql(c.custTel) + kCrLf;
        } else if (c.custNum <= 0) {
            return refuse(Field::CustNum, topMessage);
        }
    }

    // A kubun of 2, or any other value, adds no TEL_TYPE filter, so calls in both directions are
    // counted.
    if (c.kubun == 0)
        sql += QStringLiteral("and g.TEL_TYPE='着信'") + kCrLf;
    else if (c.kubun == 1)
        sql += QStringLiteral("and g.TEL_TYPE='発信'") + kCrLf;

    // The port filter is applied only when the field is both shown and checked. The text is
    // trimmed first, so " 12 " becomes PORT_NO=12; text that is not a number is refused.
    if (c.portShown && c.portChecked) {
        bool ok = false;
        const int port = c.port.trimmed().toInt(&ok);
        if (!ok)
            return refuse(Field::Port,
                          QStringLiteral("自携帯番号(下4桁)には数値を入力してください。"));
        sql += QStringLiteral("and g.PORT_NO=") + QString::number(port) + kCrLf;
    }

    // The list keeps log order. The count groups by the same key it selects, which puts the total
    // in column 2, and orders by that count with the highest first.
    if (!count)
        sql += QStringLiteral("order by g.LOG_NO") + kCrLf;
    else
        sql += (perCustomer ? QStringLiteral("group by t.CUST_TEL_NON")
                            : QStringLiteral("group by t.TEL_NO")) +
               kCrLf + QStringLiteral("order by count(g.LOG_NO) desc") + kCrLf;
    st.sql = sql;
    return st;
}

// Clears out stale rows, then empties and refills this connection's PRINT1 rows in a single
// transaction. That means ranking, which runs after the commit, sees either the complete new
// ranking or nothing from this run.
void CallTotals::TotalTops(const QString& sql, int limit)
{
    writeLog(QStringLiteral("TfrmTotal.TotalTops"));
    FbConnection& con = m_db.connection();
    // Rows of workstations that have closed their connection since: nobody reads them again.
    // Another run may be removing the same rows; then they are left to it.
    try {
        // The tidy runs in its own transaction, and a failure there is only logged, so a clash
        // with another workstation's tidy does not stop this run.
        FbTransaction tidy(con);
        tidy.execute(tidySql());
        tidy.commit();
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("TfrmTotal.TotalTops tidy: ") + QString::fromUtf8(e.what()));
    }

    FbTransaction tr(con);
    const QString own = emptySql();
    writeLog(QStringLiteral("strSql=") + own);
    tr.execute(own);
    // A limit of zero or less copies every row with one INSERT … SELECT, and no rows pass through
    // the client.
    if (limit <= 0) {
        // Every row: the database copies the result itself.
        const QString fill = fillSql(sql);
        writeLog(QStringLiteral("strSql=") + fill);
        tr.execute(fill);
        tr.commit();
        return;
    }
    // The first rows in the statement's order (ties as the database returns them), then the
    // sum of the rest.
    QList<TPrint> top;
    qint64 rest = 0;
    {
        FbStatement select(tr, sql);
        QString total;
        // Column 0 is the key, column 1 is the caller and column 2 is the count. For example, with
        // limit 3 and counts 9, 7, 5, 4, 2, the rows 9, 7 and 5 are kept and rest becomes 6.
        select.fetch(tr, {}, [&](const FbRowView& row) {
            total.clear();
            row.appendText(2, total);
            // An empty key gets kEmptyKey here, the same substitution fillSql makes, so both paths
            // store that group in the same way.
            if (top.size() < limit) {
                TPrint p;
                row.appendText(0, p.TEL_NO);
                if (p.TEL_NO.isEmpty())
                    p.TEL_NO = kEmptyKey;
                row.appendText(1, p.CALLER);
                p.TOTAL = total.toInt();
                top << p;
            } else {
                rest += total.toLongLong();
            }
        });
    }
    // The "その他" row is added only when some rows fell outside the limit and their counts add up to
    // more than zero.
    if (rest > 0) {
        TPrint p;
        p.TEL_NO = QStringLiteral("-");
        p.CALLER = kOther;
        p.TOTAL = static_cast<int>(rest);
        top << p;
    }
    // The statement is prepared once and then executed for each kept row. CURRENT_CONNECTION tags
    // each row with this attachment.
    FbStatement insert(tr, QStringLiteral("insert into PRINT1 (TEL_NO, CALLER, TOTAL, CONN_ID) "
                                          "values (?, ?, ?, CURRENT_CONNECTION)"));
    for (const TPrint& p : top) {
        writeLog(QStringLiteral("TdmCmn.InsertPrint"));
        insert.execute(tr, {p.TEL_NO, p.CALLER, p.TOTAL});
    }
    tr.commit();
}

// Uses the Firebird monitoring table to remove rows with no CONN_ID and rows whose attachment is
// no longer connected.
QString CallTotals::tidySql()
{
    return QStringLiteral("delete from PRINT1 where CONN_ID is null or CONN_ID not in "
                          "(select MON$ATTACHMENT_ID from MON$ATTACHMENTS)");
}

QString CallTotals::emptySql()
{
    return QStringLiteral("delete from PRINT1 where CONN_ID = CURRENT_CONNECTION");
}

// The statement is wrapped as a derived table named r with the columns K, CALLER and TOTAL, so it
// must return exactly three columns, as the count form of GetSqlStr does. An empty or null key
// becomes kEmptyKey.
QString CallTotals::fillSql(const QString& sql)
{
    return QStringLiteral("insert into PRINT1 (TEL_NO, CALLER, TOTAL, CONN_ID)") + kCrLf +
           QStringLiteral("select iif(coalesce(r.K, '') = '', '") + kEmptyKey +
           QStringLiteral("', r.K), r.CALLER, r.TOTAL, CURRENT_CONNECTION") + kCrLf +
           QStringLiteral("from (") + kCrLf + sql + QStringLiteral(") r (K, CALLER, TOTAL)");
}

// Rows with equal totals come back in whatever order the database returns them.
QString CallTotals::rankingSql()
{
    return QStringLiteral("select TEL_NO, CALLER, TOTAL from PRINT1 where CONN_ID = "
                          "CURRENT_CONNECTION order by TOTAL desc");
}

// Reads only this attachment's rows in a read-only transaction. The result is only meaningful
// after TotalTops has committed on the same connection.
QList<TPrint> CallTotals::ranking()
{
    const QString sql = rankingSql();
    writeLog(QStringLiteral("strSql=") + sql);
    FbTransaction tr(m_db.connection(), FbTransaction::Access::ReadOnly);
    FbStatement select(tr, sql);
    QList<TPrint> rows;
    QString total;
    select.fetch(tr, {}, [&](const FbRowView& row) {
        TPrint p;
        row.appendText(0, p.TEL_NO);
        row.appendText(1, p.CALLER);
        total.clear();
        row.appendText(2, total);
        p.TOTAL = total.toInt();
        rows << p;
    });
    return rows;
}

// Columns are looked up by name because the list statement selects g.* plus CALLER, which leaves
// their positions unfixed.
QList<TotalsCall> CallTotals::callList(const QString& sql)
{
    FbTransaction tr(m_db.connection(), FbTransaction::Access::ReadOnly);
    FbStatement select(tr, sql);
    const int cDate = select.columnIndex(QStringLiteral("DT_FROM"));
    const int cTel = select.columnIndex(QStringLiteral("TEL_NO"));
    const int cCaller = select.columnIndex(QStringLiteral("CALLER"));
    const int cType = select.columnIndex(QStringLiteral("TEL_TYPE"));
    const int cPort = select.columnIndex(QStringLiteral("PORT_NO"));
    const int cMemo = select.columnIndex(QStringLiteral("TEL_MEMO"));
    QList<TotalsCall> calls;
    select.fetch(tr, {}, [&](const FbRowView& row) {
        TotalsCall c;
        QDate d;
        QTime t;
        // When the timestamp cannot be read, DT_FROM is left as an invalid QDateTime.
        if (row.timestamp(cDate, d, t))
            c.DT_FROM = QDateTime(d, t);
        row.appendText(cTel, c.TEL_NO);
        row.appendText(cCaller, c.CALLER);
        row.appendText(cType, c.TEL_TYPE);
        row.appendText(cPort, c.PORT_NO);
        row.appendText(cMemo, c.TEL_MEMO);
        c.TEL_MEMO = withoutLineBreaks(c.TEL_MEMO);
        calls << c;
    });
    return calls;
}

// Resets *badField to None first, so on success the caller never sees the field from an earlier
// failed attempt.
bool CallTotals::btnPrintClick(const TotalsChoice& c, TotalsReport& report, Field* badField)
{
    writeLog(QStringLiteral("TfrmTotal.btnPrintClick"));
    if (badField)
        *badField = Field::None;
    const Statement st = GetSqlStr(c);
    if (!st.ok()) {
        prompter().warn(st.message);
        if (badField)
            *badField = st.badField;
        return false;
    }
    writeLog(QStringLiteral("strSql=") + st.sql);
    // The report is cleared before it is filled, so lists and labels from an earlier run do not
    // carry over.
    report = TotalsReport{};
    report.title = titleFor(c.item);
    if (c.value == 1) {
        const bool top = c.item == 1 ? c.custTop : c.telTop;
        // The limit is the top count for the chosen item only when its top box is ticked.
        // Otherwise it is 0, which puts every row in the ranking.
        TotalTops(st.sql, top ? (c.item == 1 ? c.custNum : c.telNum) : 0);
        report.kind = TotalsReport::Kind::Ranking;
        report.noLabel = c.item == 1 ? QStringLiteral("代表電話番号") : QStringLiteral("電話番号");
        report.nameLabel = c.item == 1 ? QStringLiteral("顧客名") : QStringLiteral("名前");
        report.valueLabel = QStringLiteral("通話回数[回]");
        report.ranking = ranking();
    } else {
        report.kind = TotalsReport::Kind::CallList;
        report.calls = callList(st.sql);
    }
    return true;
}
