#pragma once

#include "calls/CallLog.h"
#include "data/Records.h"

#include <QList>
#include <QString>

class TdmCmn;

// The three lists of a customer page: the phone-book numbers linked to the customer, the
// customer's calls (the calls of those numbers) and the customer's reception records.
namespace CustomerGrids {

QString telsSql(const QString& custTelNon);
QString historySql(const QString& custTelNon);
QString acceptSql(int custNo);

// Phone-book entries linked to the customer key, by number; none for an empty key.
QList<TTels> loadTels(TdmCmn& db, const QString& custTelNon);

// The calls of the customer, newest first, in the call log's columns; the reception column
// only when reception records are in use. None for an empty key.
CallLog::Grid loadHistory(TdmCmn& db, const QString& custTelNon, bool withReception);

struct AcceptRow
{
    QString when; // "yyyy/MM/dd HH:mm"
    QString title;
    QString type;
    QString result;
    QString staff;
    int actNo = 0;
    QString content;
};

// Reception records of a stored customer, newest first; none for custNo < 0.
QList<AcceptRow> loadAccepts(TdmCmn& db, int custNo);

} // namespace CustomerGrids
