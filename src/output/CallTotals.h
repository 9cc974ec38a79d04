#pragma once

#include "data/Records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class TdmCmn;

// What the totals window asks for, as plain values.
struct TotalsChoice
{
    int value = 1; // 0 list the calls, 1 count calls
    int item = 0;  // 0 per telephone number, 1 per customer (representative number)
    QDate from;
    QDate to;
    int kubun = 0; // 0 incoming, 1 outgoing, 2 both
    bool portShown = false;
    bool portChecked = false;
    QString port;
    bool telAll = true; // "全体指定" (else "個別指定" with telTel)
    bool telTop = false;
    int telNum = 10;
    QString telTel;
    bool custAll = true;
    bool custTop = false;
    int custNum = 10;
    QString custTel;

    // The TOTAL section of the configuration (dates, port and typed numbers are not kept).
    static TotalsChoice load();
    void save() const;
};

// One call of the call list report.
struct TotalsCall
{
    QDateTime DT_FROM;
    QString TEL_NO;
    QString CALLER;
    QString TEL_TYPE;
    QString PORT_NO;
    QString TEL_MEMO; // without CR and LF
};

// What a report shows: the ranking (PRINT1 rows, highest total first) or the calls.
struct TotalsReport
{
    enum class Kind
    {
        Ranking,
        CallList
    };
    Kind kind = Kind::Ranking;
    QString title;      // "発着信電話番号別" / "顧客別"
    QString noLabel;    // "電話番号" / "代表電話番号"
    QString nameLabel;  // "名前" / "顧客名"
    QString valueLabel; // "通話回数[回]"
    QList<TPrint> ranking;
    QList<TotalsCall> calls;

    qint64 sum() const;
};

// The call totals: the statement from the window's choices, the ranking in the work table
// PRINT1 and the rows of the two reports.
//
// PRINT1 is shared by every workstation on the database. Each run's rows carry the attachment
// that wrote them (CONN_ID = CURRENT_CONNECTION): a run empties and reads only its own rows, so
// workstations that total at the same time keep their rankings apart. Rows of attachments that
// have ended are removed by the next run of any workstation.
class CallTotals
{
public:
    enum class Field
    {
        None,
        TelTel,
        TelNum,
        CustTel,
        CustNum,
        Port
    };

    struct Statement
    {
        QString sql;
        Field badField = Field::None;
        QString message;
        bool ok() const { return badField == Field::None; }
    };

    static inline const QString kOther = QStringLiteral("その他");

    explicit CallTotals(TdmCmn& db);

    // TfrmTotal.GetSqlStr: the statement, or the field to correct with its message (nothing
    // shown here). Looks the typed number up in the phone book or the customers.
    Statement GetSqlStr(const TotalsChoice& c);

    // TfrmTotal.TotalTops: PRINT1 filled with the ranking of the statement, the first `limit`
    // rows and one "その他" row for the rest (limit <= 0: every row).
    void TotalTops(const QString& sql, int limit);
    // This connection's PRINT1 rows, highest total first.
    QList<TPrint> ranking();
    // The calls of a list statement, in its order.
    QList<TotalsCall> callList(const QString& sql);

    // The OK button: the statement (a failed check is warned through the prompter and its field
    // returned in *badField), then the ranking or the calls with the report's labels. False when
    // a check failed.
    bool btnPrintClick(const TotalsChoice& c, TotalsReport& report, Field* badField = nullptr);

    // The names shown beside the typed numbers: the phone book's name of a number; the
    // customer's name (from the linked customer database when it is on), else the phone book's.
    QString telName(const QString& telNo);
    QString custName(const QString& custTel);

    // The report's title by item.
    static QString titleFor(int item);

    // The statements of a run without a limit: rows of connections that have ended removed,
    // this connection's rows emptied, the ranking copied in by the database, and read back
    // highest total first.
    static QString tidySql();
    static QString emptySql();
    static QString fillSql(const QString& sql);
    static QString rankingSql();

private:
    TdmCmn& m_db;
};
