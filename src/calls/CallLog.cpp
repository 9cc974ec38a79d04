/*
 * Builds the query for one day's call log and reads its rows into a Grid. A Grid keeps every
 * cell's text in one shared string and records each cell as an offset and a length into it. A row
 * is built by addRow, then beginCell, appending to text() and endCell for each cell, or all at
 * once by appendRow. view() then hands out slices without copying. Call times are formatted by
 * hand straight into the shared string as rows are read.
 */
#include "calls/CallLog.h"

#include "data/FbStatement.h"
#include "data/FbTransaction.h"
#include "data/TdmCmn.h"

#include <algorithm>

namespace CallLog {

QString makeLogGridSql(const QDate& day, int kind)
{
    QString filter;
    // Any kind other than Incoming or Outgoing, All included, adds no filter.
    if (kind == Incoming)
        filter = QStringLiteral(" and g.TEL_TYPE = '着信'");
    else if (kind == Outgoing)
        filter = QStringLiteral(" and g.TEL_TYPE = '発信'");
    // The range is half-open: from the start of the day up to, but not including, the start of the
    // next. addDays carries over month and year ends.
    const QString from = day.toString(QStringLiteral("yyyy/MM/dd"));
    const QString to = day.addDays(1).toString(QStringLiteral("yyyy/MM/dd"));
    return QStringLiteral("select g.*, t.CUST_TEL_NON, t.CALLER, t.READ_NAME, a.ACT_NO from LOG g "
                          "left join TELS t on t.TEL_NO = g.TEL_NO left join ACCEPT_T a on "
                          "a.LOG_NO = g.LOG_NO where g.DT_FROM >= '%1' and g.DT_FROM < '%2'%3 "
                          "order by g.DT_FROM desc")
        .arg(from, to, filter);
}

QStringView Grid::view(int row, int column) const
{
    // An out-of-range row or column gives an empty view instead of failing.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    // Cells are stored row by row, ten to a row, so row 2, column 3 is span 23.
    const Span& s = m_spans[static_cast<size_t>(row) * ColumnCount + static_cast<size_t>(column)];
    // The view points into m_text and stays valid only while that text is unchanged and the grid
    // exists.
    return QStringView(m_text).mid(s.from, s.length);
}

void Grid::reserve(int rows, qsizetype characters)
{
    m_spans.reserve(static_cast<size_t>(rows) * ColumnCount);
    m_text.reserve(characters);
}

void Grid::addRow()
{
    // New spans start at offset 0 with length 0, so a cell that is never ended reads as empty.
    m_spans.resize(m_spans.size() + ColumnCount);
}

void Grid::endCell(int column)
{
    // Always addresses the row added last, using the m_from set by the latest beginCell.
    Span& s = m_spans[m_spans.size() - ColumnCount + static_cast<size_t>(column)];
    s.from = m_from;
    s.length = m_text.size() - m_from;
}

void Grid::appendRow(const QString (&cells)[ColumnCount])
{
    addRow();
    for (int c = 0; c < ColumnCount; ++c) {
        beginCell();
        m_text.append(cells[c]);
        endCell(c);
    }
}

Grid loadDay(TdmCmn& db, const QDate& day, int kind, bool withReception)
{
    return loadGrid(db, makeLogGridSql(day, kind), withReception);
}

Grid loadGrid(TdmCmn& db, const QString& sql, bool withReception)
{
    Grid grid;
    try {
        FbTransaction tr(db.connection(), FbTransaction::Access::ReadOnly);
        FbStatement& st = db.prepared(tr, sql);
        // The statement's columns, found once.
        struct Source
        {
            int column;
            const char* alias;
        };
        Source sources[] = {{ColTelNo, "TEL_NO"},
                            {ColType, "TEL_TYPE"},
                            {ColPort, "PORT_NO"},
                            {ColCaller, "CALLER"},
                            {ColMemo, "TEL_MEMO"},
                            {ColAct, "ACT_NO"},
                            {ColCustTelNon, "CUST_TEL_NON"},
                            {ColReadName, "READ_NAME"},
                            {ColLogNo, "LOG_NO"}};
        int index[ColumnCount];
        for (const Source& s : sources)
            index[s.column] = st.columnIndex(QLatin1String(s.alias));
        index[ColDate] = st.columnIndex(QStringLiteral("DT_FROM"));
        // A negative index makes the row loop skip the column, so the reception cell stays empty.
        if (!withReception)
            index[ColAct] = -1;
        // Makes room for about 64 rows of 80 characters up front. Larger days grow the buffers as
        // usual.
        grid.reserve(64, 64 * 80);
        st.fetch(tr, {}, [&](const FbRowView& row) {
            grid.addRow();
            QDate d;
            QTime t;
            grid.beginCell();
            // A missing column or a timestamp that cannot be read leaves the date cell empty but
            // still ended, so its span is valid.
            if (index[ColDate] >= 0 && row.timestamp(index[ColDate], d, t))
                appendCallTime(grid.text(), d, t);
            grid.endCell(ColDate);
            // ColDate is 0 and is handled above; this loop covers the remaining columns in order.
            for (int c = ColTelNo; c < ColumnCount; ++c) {
                if (index[c] < 0)
                    continue;
                grid.beginCell();
                row.appendText(index[c], grid.text());
                grid.endCell(c);
            }
        });
        // The read-only transaction is committed once all rows are fetched.
        tr.commit();
    } catch (...) {
        // Any exception drops the cached prepared statements before the error is passed on, so the
        // next load prepares afresh.
        db.forgetPrepared(); // the connection may be gone with the statements on it
        throw;
    }
    return grid;
}

namespace {

void appendTwoDigits(QString& out, int v)
{
    // Expects a value from 0 to 99. Every caller keeps within that range; the year is split into
    // two halves to do so.
    out.append(QLatin1Char(static_cast<char>('0' + v / 10)));
    out.append(QLatin1Char(static_cast<char>('0' + v % 10)));
}

} // namespace

void appendCallTime(QString& out, const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return;
    // Clamping keeps the year to four digits: 987 prints as "0987", made of "09" and "87".
    const int year = std::clamp(date.year(), 0, 9999);
    appendTwoDigits(out, year / 100);
    appendTwoDigits(out, year % 100);
    out.append(QLatin1Char('/'));
    appendTwoDigits(out, date.month());
    out.append(QLatin1Char('/'));
    appendTwoDigits(out, date.day());
    out.append(QLatin1Char(' '));
    // An invalid time prints as 00:00:00.
    appendTwoDigits(out, time.isValid() ? time.hour() : 0);
    out.append(QLatin1Char(':'));
    appendTwoDigits(out, time.isValid() ? time.minute() : 0);
    out.append(QLatin1Char(':'));
    appendTwoDigits(out, time.isValid() ? time.second() : 0);
}

QString formatCallTime(const QDateTime& t)
{
    QString out;
    // An invalid date-time yields an empty string.
    if (t.isValid())
        appendCallTime(out, t.date(), t.time());
    return out;
}

} // namespace CallLog
