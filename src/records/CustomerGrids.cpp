/*
 * Builds the SQL for a customer page's three lists and turns each result into rows: the phone-book
 * entries of a customer key, the calls of those entries, and the reception records of a customer
 * number. Each loader first logs a fixed label and then the statement text. It returns nothing
 * without querying when the key is empty or the number is negative. The history statement goes to
 * CallLog::loadGrid, which reads its own rows; the other two loaders read their rows here by
 * column name.
 */
#include "records/CustomerGrids.h"
#include "app/DateText.h"

#include "app/OpLog.h"
#include "data/FbResult.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

namespace CustomerGrids {

QString telsSql(const QString& custTelNon)
{
    // The key goes into the statement as quoted text through QuoteSql, not as a bound parameter.
    return QStringLiteral("select TEL_NO, CALLER, READ_NAME from TELS where CUST_TEL_NON = ") +
           QuoteSql(custTelNon) + QStringLiteral(" order by TEL_NO");
}

QString historySql(const QString& custTelNon)
{
    // The inner select pairs each LOG row with its TELS entry under this customer key. The outer
    // left join adds ACT_NO, which is null for a call without a reception record; a call linked to
    // several ACCEPT_T rows appears once per row.
    return QStringLiteral("select g2.*, a.ACT_NO from ( select g.*, t.CUST_TEL_NON, t.CALLER, "
                          "t.READ_NAME from TELS t, LOG g where g.TEL_NO = t.TEL_NO and "
                          "t.CUST_TEL_NON = ") +
           QuoteSql(custTelNon) +
           QStringLiteral(" ) g2 left join ACCEPT_T a on a.LOG_NO = g2.LOG_NO order by "
                          "g2.DT_FROM desc");
}

QString acceptSql(int custNo)
{
    // The left joins keep a record whose staff, type or result ID has no master row; those names
    // then come back null. custNo is a number, so it is written in without quoting.
    return QStringLiteral("select a.*, u.USERNM, t.TYPE_NAME, r.RESULT_NAME from ACCEPT_T a  "
                          "left join USER_M u on u.USERID = a.USERID  left join ACCEPT_TYPE t "
                          "on t.TYPE_ID = a.TYPE_ID  left join ACCEPT_RESULT r on r.RESULT_ID "
                          "= a.RESULT_ID  where a.CUST_NO = ") +
           QString::number(custNo) + QStringLiteral(" order by a.ACT_DT desc");
}

QList<TTels> loadTels(TdmCmn& db, const QString& custTelNon)
{
    writeLog(QStringLiteral("TfraCust.MakeMainGrid"));
    QList<TTels> out;
    if (custTelNon.isEmpty())
        return out;
    const QString sql = telsSql(custTelNon);
    writeLog(QStringLiteral("strSql=") + sql);
    const FbResult r = db.query(sql);
    for (int i = 0; i < r.rowCount(); ++i) {
        TTels t;
        t.TEL_NO = r.text(i, QStringLiteral("TEL_NO"));
        // The key is copied from the argument rather than selected, since every returned row
        // matched it.
        t.CUST_TEL_NON = custTelNon;
        t.CALLER = r.text(i, QStringLiteral("CALLER"));
        t.READ_NAME = r.text(i, QStringLiteral("READ_NAME"));
        out << t;
    }
    return out;
}

CallLog::Grid loadHistory(TdmCmn& db, const QString& custTelNon, bool withReception)
{
    writeLog(QStringLiteral("TfraCust.MakeMainGrid"));
    if (custTelNon.isEmpty())
        return {};
    const QString sql = historySql(custTelNon);
    writeLog(QStringLiteral("strSql=") + sql);
    return CallLog::loadGrid(db, sql, withReception);
}

QList<AcceptRow> loadAccepts(TdmCmn& db, int custNo)
{
    writeLog(QStringLiteral("TfraCust.MakeAcceptGrid"));
    QList<AcceptRow> out;
    // A negative number marks a customer not yet stored, which cannot have reception records.
    if (custNo < 0)
        return out;
    const QString sql = acceptSql(custNo);
    writeLog(QStringLiteral("strSql=") + sql);
    const FbResult r = db.query(sql);
    for (int i = 0; i < r.rowCount(); ++i) {
        AcceptRow a;
        const QDateTime when = r.dateTime(i, QStringLiteral("ACT_DT"));
        // ACT_DT is turned into display text here, so AcceptRow holds only strings and the caller
        // never sees the QDateTime.
        a.when = DateText::dateTime(when);
        a.title = r.text(i, QStringLiteral("TITLE"));
        a.type = r.text(i, QStringLiteral("TYPE_NAME"));
        a.result = r.text(i, QStringLiteral("RESULT_NAME"));
        a.staff = r.text(i, QStringLiteral("USERNM"));
        a.actNo = r.toInt(i, QStringLiteral("ACT_NO"));
        a.content = r.text(i, QStringLiteral("CONTENT"));
        out << a;
    }
    return out;
}

} // namespace CustomerGrids
