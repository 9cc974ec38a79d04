/*
 * Reads and writes the staff account table USER_M. It builds SQL text with QuoteSql and the
 * sqlDate helpers and runs it through TdmCmn. readAccount maps one result row into an Account and
 * is shared by list and search; search then drops the accounts that validOn rejects for the given
 * day. save and remove check their input through MasterEdit prompts, log their statement, run it
 * and report through MasterOutcome. Deletion only stamps DEL_DT, so a row stays in the table and a
 * later save of the same USERID can revive it.
 */
#include "records/StaffMaster.h"

#include "app/OpLog.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

namespace StaffMaster {

namespace {

// Stands in the logged statement where the password goes. The quotes keep the logged SQL in the
// same shape as the one that is run.
const QString kMaskedPassword = QStringLiteral("'********'");

Account readAccount(const FbResult& r, int i)
{
    Account a;
    a.USERID = r.text(i, QStringLiteral("USERID"));
    a.USERNM = r.text(i, QStringLiteral("USERNM"));
    a.PASSWD = r.text(i, QStringLiteral("PASSWD"));
    a.AUTH = r.toInt(i, QStringLiteral("AUTH"));
    a.LISTID = r.text(i, QStringLiteral("LISTID"));
    // FROMDT and TODT keep only the date part. An invalid date is read by validOn as no start or
    // no end.
    a.FROMDT = r.dateTime(i, QStringLiteral("FROMDT")).date();
    a.TODT = r.dateTime(i, QStringLiteral("TODT")).date();
    a.DEL_DT = r.dateTime(i, QStringLiteral("DEL_DT"));
    return a;
}

QString dateOrNull(const QDate& d)
{
    // An invalid date is written as SQL null, so an empty start or end clears the column. A valid
    // date is written as midnight of that day.
    return d.isValid() ? sqlDate(QDateTime(d, QTime(0, 0))) : QStringLiteral("null");
}

} // namespace

QString authName(int auth)
{
    if (auth == kAuthGeneral)
        return QStringLiteral("一般");
    if (auth == kAuthAdmin)
        return QStringLiteral("管理者");
    return {};
}

bool validOn(const Account& a, const QDate& day)
{
    // A deletion stamp rejects the account whatever its dates are.
    if (a.DEL_DT.isValid())
        return false;
    if (a.FROMDT.isValid() && a.FROMDT > day)
        return false;
    // TODT is exclusive. An account whose TODT is the day after day is valid, one whose TODT
    // equals day is not, and one whose FROMDT equals day is valid.
    return !a.TODT.isValid() || a.TODT > day;
}

QList<Account> list(TdmCmn& db, bool showDeleted)
{
    // With showDeleted, the where clause is dropped entirely and deleted rows are listed with the
    // rest.
    const QString sql = QStringLiteral("select * from USER_M ") +
                        (showDeleted ? QString() : QStringLiteral("where DEL_DT is null ")) +
                        QStringLiteral("order by LISTID");
    writeLog(QStringLiteral("MakeMainGrid SQL=") + sql);
    const FbResult r = db.query(sql);
    QList<Account> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append(readAccount(r, i));
    return out;
}

QList<Account> search(TdmCmn& db, const QString& filter, const QDate& day)
{
    writeLog(QStringLiteral("TfrmSearchUser.MakeMainList begin"));
    QString sql = QStringLiteral("select * from USER_M  where DEL_DT is null ");
    // The filter is wrapped in % on both sides, so the filter abc matches any name containing abc.
    if (!filter.isEmpty())
        sql += QStringLiteral("and USERNM like ") +
               QuoteSql(QLatin1Char('%') + filter + QLatin1Char('%')) + QLatin1Char(' ');
    sql += QStringLiteral(" order by LISTID");
    writeLog(QStringLiteral("strSql=") + sql);
    const FbResult r = db.query(sql);
    QList<Account> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        Account a = readAccount(r, i);
        // Date validity is checked here in code, not in SQL, using the same rule as at login.
        if (validOn(a, day))
            out.append(std::move(a));
    }
    return out;
}

MasterOutcome save(TdmCmn& db, const Account& a)
{
    writeLog(QStringLiteral("TfrmUser.btnInsertClick begin"));
    // The checks run in the order ID, name, authority. The first failure stops the save, and the
    // outcome names the field to focus.
    if (MasterEdit::missing(a.USERID, QStringLiteral("ユーザIDを入力してください。")))
        return MasterOutcome::missing(MasterField::Id);
    if (MasterEdit::missing(a.USERNM, QStringLiteral("ユーザ名を入力してください。")))
        return MasterOutcome::missing(MasterField::Name);
    if (a.AUTH != kAuthGeneral && a.AUTH != kAuthAdmin) {
        // Passing an empty value makes missing show its message. The authority check itself is
        // done by the condition above.
        MasterEdit::missing({}, QStringLiteral("権限を選択してください。"));
        return MasterOutcome::missing(MasterField::Auth);
    }
    const QString now = sqlDateTime(QDateTime::currentDateTime());
    // CheckDeleted's result picks the statement: -1 inserts, 1 revives after the question, and any
    // other value updates without a question.
    const int st =
        db.CheckDeleted(QStringLiteral("USER_M"), QStringLiteral("USERID"), QuoteSql(a.USERID));
    if (st == 1 && !MasterEdit::confirmRevive())
        return MasterOutcome::nothing();
    // The same statement with the password in it (run) and masked (logged).
    const auto statement = [&](const QString& password) {
        // The lambda is called twice: once with the mask for the log and once with the quoted
        // password for the database. now is taken once, so both texts carry the same UPDT.
        if (st == -1)
            return QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, LISTID, "
                                  "FROMDT, TODT, UPDT) values (") +
                   QuoteSql(a.USERID) + QStringLiteral(", ") + QuoteSql(a.USERNM) +
                   QStringLiteral(", ") + password + QStringLiteral(", ") +
                   QString::number(a.AUTH) + QStringLiteral(", ") + QuoteSql(a.LISTID) +
                   QStringLiteral(", ") + dateOrNull(a.FROMDT) + QStringLiteral(", ") +
                   dateOrNull(a.TODT) + QStringLiteral(", ") + now + QStringLiteral(")");
        // Setting DEL_DT to null in the update is what revives a deleted row.
        return QStringLiteral("update USER_M set USERNM = ") + QuoteSql(a.USERNM) +
               QStringLiteral(", PASSWD = ") + password + QStringLiteral(", AUTH = ") +
               QString::number(a.AUTH) + QStringLiteral(", LISTID = ") + QuoteSql(a.LISTID) +
               QStringLiteral(", FROMDT = ") + dateOrNull(a.FROMDT) + QStringLiteral(", TODT = ") +
               dateOrNull(a.TODT) + QStringLiteral(", DEL_DT = null, UPDT = ") + now +
               QStringLiteral(" where USERID = ") + QuoteSql(a.USERID);
    };
    writeLog(QStringLiteral("strSql=") + statement(kMaskedPassword));
    db.execute(statement(QuoteSql(a.PASSWD)));
    return MasterOutcome::written();
}

MasterOutcome remove(TdmCmn& db, const QString& userId)
{
    writeLog(QStringLiteral("TfrmUser.btnDeleteClick begin"));
    if (MasterEdit::missing(userId, QStringLiteral("ユーザIDを入力してください。")))
        return MasterOutcome::missing(MasterField::Id);
    if (!MasterEdit::confirmDelete())
        return MasterOutcome::nothing();
    // Only DEL_DT is stamped with the current time. The row and its other columns stay, so save
    // can bring the account back.
    const QString sql = QStringLiteral("update USER_M set DEL_DT = ") +
                        sqlDateTime(QDateTime::currentDateTime()) +
                        QStringLiteral(" where USERID = ") + QuoteSql(userId);
    writeLog(QStringLiteral("strSql=") + sql);
    db.execute(sql);
    return MasterOutcome::written();
}

} // namespace StaffMaster
