#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class FbResult;

// The call log of one day as the main window lists it.
namespace CallLog {

enum Kind
{
    Incoming = 0,
    Outgoing = 1,
    All = 2
};

// The statement of the call log: calls from the start of `day` up to the start of the next
// day, of the kind chosen, newest first, with the phone-book name and reception number.
QString makeLogGridSql(const QDate& day, int kind);

// Columns of the grid (7 to 9 are hidden data columns).
enum Column
{
    ColDate = 0,
    ColTelNo,
    ColType,
    ColPort,
    ColCaller,
    ColMemo,
    ColAct,
    ColCustTelNon,
    ColReadName,
    ColLogNo,
    ColumnCount
};

struct Row
{
    QString cells[ColumnCount];
};

// The grid rows of the call-log statement's result; the reception column only when reception
// records are in use.
QVector<Row> rowsFrom(const FbResult& result, bool withReception);

// "YY/MM/DD H:mm:ss": the short date and the long time the grid shows.
QString formatCallTime(const QDateTime& t);

} // namespace CallLog
