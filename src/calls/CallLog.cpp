#include "calls/CallLog.h"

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

QString formatCallTime(const QDateTime& t)
{
    return t.toString(QStringLiteral("yy/MM/dd H:mm:ss"));
}

} // namespace CallLog
