/*
 * Keeps an in-memory copy of the INTERFACE table with a current-row index, and writes rows back
 * through parameterised statements. Every write ends with a full re-read, after which the current
 * row is placed again. After insert and update it goes to the written key; after remove it stays
 * at the same position. values produces the twelve non-key parameters in one fixed order that both
 * the insert and the update statement follow; only the key's place differs between the two.
 */
#include "records/InterfaceTable.h"

#include "app/OpLog.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"

#include <QDateTime>
#include <QVariant>

namespace {

// An empty text is stored as null, as a cleared field of the window leaves the column.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

QVariantList values(const InterfaceRow& r)
{
    const TInterface& l = r.link;
    // This order must match the column lists of both statements. START_REQ and END_REQ are bound
    // as numbers even when zero, and the last value stamps UPDT with the current time.
    return {textOrNull(l.IF_NAME),
            textOrNull(l.IF_TYPE),
            textOrNull(l.EXEC_PATH),
            textOrNull(l.TEXT_PATH),
            textOrNull(l.COMMAND),
            textOrNull(l.CAPTION),
            l.START_REQ,
            l.END_REQ,
            textOrNull(l.EVERY_CLOSE),
            textOrNull(l.TEXT_PORT),
            textOrNull(l.TEXT_DT),
            QDateTime::currentDateTime()};
}

// The key as the statement takes it: a whole number, or the text as typed so that the
// database refuses it with its own message.
QVariant key(const QString& ifNo)
{
    bool ok = false;
    // Trimming lets " 12 " bind as 12. An empty key binds null, which the database refuses as a
    // missing key.
    const int n = ifNo.trimmed().toInt(&ok);
    if (ok)
        return n;
    return ifNo.isEmpty() ? QVariant() : QVariant(ifNo);
}

} // namespace

InterfaceTable::InterfaceTable(TdmCmn& db) : m_db(db) {}

void InterfaceTable::refresh()
{
    // The key is saved before m_rows is cleared, because the pointer from currentRow is no longer
    // usable after that.
    const QString keep = currentRow() ? currentRow()->IF_NO : QString();
    const QString sql = QStringLiteral("select * from INTERFACE order by IF_NO");
    writeLog(QStringLiteral("strSql=") + sql);
    const FbResult r = m_db.query(sql);
    m_rows.clear();
    // A column absent from the result yields empty text instead of a lookup on that column.
    const auto text = [&r](int row, const char* column) {
        return r.columnIndex(QLatin1String(column)) < 0 ? QString()
                                                        : r.text(row, QLatin1String(column));
    };
    for (int i = 0; i < r.rowCount(); ++i) {
        InterfaceRow row;
        row.IF_NO = text(i, "IF_NO");
        TInterface& l = row.link;
        l.IF_NAME = text(i, "IF_NAME");
        l.IF_TYPE = text(i, "IF_TYPE");
        l.EXEC_PATH = text(i, "EXEC_PATH");
        l.TEXT_PATH = text(i, "TEXT_PATH");
        l.COMMAND = text(i, "COMMAND");
        l.CAPTION = text(i, "CAPTION");
        l.START_REQ = r.toInt(i, QStringLiteral("START_REQ"));
        l.END_REQ = r.toInt(i, QStringLiteral("END_REQ"));
        l.EVERY_CLOSE = text(i, "EVERY_CLOSE");
        l.TEXT_PORT = text(i, "TEXT_PORT");
        l.TEXT_DT = text(i, "TEXT_DT");
        m_rows.append(row);
    }
    // The first row is current by default. locate then moves to the remembered key and leaves the
    // first row current when that key is gone.
    m_current = m_rows.isEmpty() ? -1 : 0;
    if (!keep.isEmpty())
        locate(keep);
}

const InterfaceRow* InterfaceTable::currentRow() const
{
    // Returns a pointer into m_rows, so it is good only until the next refresh or write.
    return m_current >= 0 && m_current < m_rows.size() ? &m_rows.at(m_current) : nullptr;
}

void InterfaceTable::setCurrent(int index)
{
    if (m_rows.isEmpty())
        m_current = -1;
    else
        m_current = std::clamp(index, 0, static_cast<int>(m_rows.size()) - 1);
}

bool InterfaceTable::locate(const QString& ifNo)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // Only the argument is trimmed; stored keys are compared as they were read.
        if (m_rows.at(i).IF_NO == ifNo.trimmed()) {
            m_current = i;
            return true;
        }
    }
    return false;
}

void InterfaceTable::insert(const InterfaceRow& row)
{
    const QString sql = QStringLiteral(
        "insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE, EXEC_PATH, TEXT_PATH, COMMAND, CAPTION, "
        "START_REQ, END_REQ, EVERY_CLOSE, TEXT_PORT, TEXT_DT, UPDT) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    writeLog(QStringLiteral("strSql=") + sql + QStringLiteral(" IF_NO=") + row.IF_NO);
    // The key is placed first to match IF_NO leading the column list.
    m_db.execute(sql, QVariantList{key(row.IF_NO)} + values(row));
    // refresh first restores the old current row, and then locate moves to the new one. A key
    // typed with leading zeros, such as "07", is stored and read back as 7, so it is not found and
    // the previous row stays current.
    refresh();
    locate(row.IF_NO);
}

void InterfaceTable::update(const InterfaceRow& row)
{
    const QString sql = QStringLiteral(
        "update INTERFACE set IF_NAME = ?, IF_TYPE = ?, EXEC_PATH = ?, TEXT_PATH = ?, "
        "COMMAND = ?, CAPTION = ?, START_REQ = ?, END_REQ = ?, EVERY_CLOSE = ?, TEXT_PORT = ?, "
        "TEXT_DT = ?, UPDT = ? where IF_NO = ?");
    writeLog(QStringLiteral("strSql=") + sql + QStringLiteral(" IF_NO=") + row.IF_NO);
    // Here the key comes last, matching the where clause after the twelve set values.
    m_db.execute(sql, values(row) + QVariantList{key(row.IF_NO)});
    refresh();
    locate(row.IF_NO);
}

void InterfaceTable::remove(const QString& ifNo)
{
    const QString sql = QStringLiteral("delete from INTERFACE where IF_NO = ?");
    writeLog(QStringLiteral("strSql=") + sql + QStringLiteral(" IF_NO=") + ifNo);
    // The position is taken before the delete. After the re-read, the row that moved up into that
    // place becomes current, or the new last row when the last row was deleted.
    const int at = m_current;
    m_db.execute(sql, {key(ifNo)});
    refresh();
    setCurrent(at);
}
