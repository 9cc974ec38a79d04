#include "calls/CallLog.h"

#include "data/FbResult.h"

namespace CallLog {

QString makeLogGridSql(const QDate& day, int kind)
{
    QString filter;
    if (kind == Incoming)
        filter = QStringLiteral(" and g.TEL_TYPE = '着信'");
    else if (kind == Outgoing)
        filter = QStringLiteral(" and g.TEL_TYPE = '発信'");
    const QString from = day.toString(QStringLiteral("yyyy/MM/dd"));
    const QString to = day.addDays(1).toString(QStringLiteral("yyyy/MM/dd"));
    return QStringLiteral("select g.*, t.CUST_TEL_NON, t.CALLER, t.READ_NAME, a.ACT_NO from LOG g "
                          "left join TELS t on t.TEL_NO = g.TEL_NO left join ACCEPT_T a on "
                          "a.LOG_NO = g.LOG_NO where g.DT_FROM >= '%1' and g.DT_FROM < '%2'%3 "
                          "order by g.DT_FROM desc")
        .arg(from, to, filter);
}

QVector<Row> rowsFrom(const FbResult& r, bool withReception)
{
    QVector<Row> rows;
    rows.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        Row row;
        row.cells[ColDate] = formatCallTime(r.dateTime(i, QStringLiteral("DT_FROM")));
        row.cells[ColTelNo] = r.text(i, QStringLiteral("TEL_NO"));
        row.cells[ColType] = r.text(i, QStringLiteral("TEL_TYPE"));
        row.cells[ColPort] = r.text(i, QStringLiteral("PORT_NO"));
        row.cells[ColCaller] = r.text(i, QStringLiteral("CALLER"));
        row.cells[ColMemo] = r.text(i, QStringLiteral("TEL_MEMO"));
        if (withReception)
            row.cells[ColAct] = r.text(i, QStringLiteral("ACT_NO"));
        row.cells[ColCustTelNon] = r.text(i, QStringLiteral("CUST_TEL_NON"));
        row.cells[ColReadName] = r.text(i, QStringLiteral("READ_NAME"));
        row.cells[ColLogNo] = r.text(i, QStringLiteral("LOG_NO"));
        rows.append(row);
    }
    return rows;
}

QString formatCallTime(const QDateTime& t)
{
    return t.toString(QStringLiteral("yy/MM/dd H:mm:ss"));
}

} // namespace CallLog
