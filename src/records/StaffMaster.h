#pragma once

#include "records/MasterEdit.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TdmCmn;

// The staff accounts (USER_M): who may log in on which day, the staff lists of the other
// windows, and the register and delete of the staff master window.
namespace StaffMaster {

constexpr int kAuthGeneral = 1;
constexpr int kAuthAdmin = 9999;
constexpr int kPasswordLength = 8;

struct Account
{
    QString USERID;
    QString USERNM;
    QString PASSWD;
    int AUTH = 0; // 0: none chosen
    QString LISTID;
    QDate FROMDT; // null: no start
    QDate TODT;   // null: no end; the first day on which the account is no longer valid
    QDateTime DEL_DT;
};

// "一般" for 1, "管理者" for 9999, empty otherwise.
QString authName(int auth);

// An account can log in on day when it is not deleted, it starts on or before that day and
// its end day is after it.
bool validOn(const Account& a, const QDate& day);

// All accounts in display order (LISTID as text), deleted ones only when asked.
QList<Account> list(TdmCmn& db, bool showDeleted);

// The live accounts valid on day whose name contains filter (any name when it is empty), in
// display order. Wildcards in the filter are taken as they are.
QList<Account> search(TdmCmn& db, const QString& filter, const QDate& day);

// Registers the account: a new USERID is inserted, a live one overwritten without a question,
// a deleted one revived after the question. ID, name and authority are required. The statement
// goes to the operation log with the password masked.
MasterOutcome save(TdmCmn& db, const Account& a);
// Stamps DEL_DT after the question.
MasterOutcome remove(TdmCmn& db, const QString& userId);

} // namespace StaffMaster
