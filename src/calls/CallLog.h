#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <vector>

class TdmCmn;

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

// The rows of the grid, ten texts a row as the grid shows them. Every text lives in one
// buffer and a cell is a span of it, so a day of calls costs a few allocations, not ten a row.
class Grid
{
public:
    int rowCount() const { return static_cast<int>(m_spans.size() / ColumnCount); }
    bool isEmpty() const { return m_spans.empty(); }
    QStringView view(int row, int column) const;
    QString cell(int row, int column) const { return view(row, column).toString(); }

    // Building: a new row of empty cells, then each cell's text appended to text() between
    // beginCell() and endCell(); or a whole row at once.
    void reserve(int rows, qsizetype characters);
    void addRow();
    void beginCell() { m_from = m_text.size(); }
    QString& text() { return m_text; }
    void endCell(int column);
    void appendRow(const QString (&cells)[ColumnCount]);

private:
    struct Span
    {
        qsizetype from = 0;
        qsizetype length = 0;
    };
    QString m_text;
    std::vector<Span> m_spans;
    qsizetype m_from = 0;
};

// The call log of a day: the call-log statement (prepared once and reused while its text
// stays the same) read straight into the grid's rows; the reception column only when
// reception records are in use. Throws FbError.
Grid loadDay(TdmCmn& db, const QDate& day, int kind, bool withReception);
// The rows of any statement that yields the call log's columns (LOG's columns with
// CUST_TEL_NON, CALLER, READ_NAME and ACT_NO), read the same way.
Grid loadGrid(TdmCmn& db, const QString& sql, bool withReception);

// "yyyy/MM/dd HH:mm:ss": the date and time the grids show, as every window and export does.
QString formatCallTime(const QDateTime& t);
// The same text appended to out.
void appendCallTime(QString& out, const QDate& date, const QTime& time);

} // namespace CallLog
