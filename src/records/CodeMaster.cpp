/*
 * Implements CodeMaster by building SQL text from the table and column names of a CodeMasterKind.
 * Each kind is a function-local static, so the reference a CodeMaster keeps stays valid for the
 * rest of the program. registerCode and deleteCode follow the same order: log, check ready(),
 * check the required fields through MasterEdit, ask where needed, then execute one statement.
 * state() decides between insert and update; per-option kinds scope every key and the list to
 * m_option.
 */
#include "records/CodeMaster.h"

#include "app/OpLog.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

namespace {

void logSql(const QString& sql)
{
    writeLog(QStringLiteral("strSql=") + sql);
}

// The current local time as an SQL date-time literal, the stamp written to DEL_DT.
QString now()
{
    return sqlDateTime(QDateTime::currentDateTime());
}

} // namespace

const CodeMasterKind& CodeMasterKind::acceptTypes()
{
    // The last field, perOption, is false: reception types are one flat table.
    static const CodeMasterKind k{
        QStringLiteral("対応区分登録"),
        QStringLiteral("ACCEPT_TYPE"),
        QStringLiteral("TYPE_ID"),
        QStringLiteral("TYPE_NAME"),
        QStringLiteral("対応区分ID"),
        QStringLiteral("対応区分名"),
        QStringLiteral("対応区分IDを入力してください。"),
        QStringLiteral("対応区分名を入力してください。"),
        QStringLiteral("TfrmAcceptType.FormCreate"),
        QStringLiteral("TfrmAcceptType.btnInsertClick"),
        QStringLiteral("TfrmAcceptType.btnDeleteClick"),
        false,
    };
    return k;
}

const CodeMasterKind& CodeMasterKind::acceptResults()
{
    static const CodeMasterKind k{
        QStringLiteral("対応結果登録"),
        QStringLiteral("ACCEPT_RESULT"),
        QStringLiteral("RESULT_ID"),
        QStringLiteral("RESULT_NAME"),
        QStringLiteral("対応結果ID"),
        QStringLiteral("対応結果名"),
        QStringLiteral("対応結果IDを入力してください。"),
        QStringLiteral("対応結果名を入力してください。"),
        QStringLiteral("TfrmAcceptResult.FormCreate"),
        QStringLiteral("TfrmAcceptResult.btnInsertClick begin"),
        QStringLiteral("TfrmAcceptResult.btnDeleteClick"),
        false,
    };
    return k;
}

const CodeMasterKind& CodeMasterKind::optionChoices()
{
    // perOption is true: every statement adds OPTION_ID, and nothing runs until setOption() is
    // given a positive number.
    static const CodeMasterKind k{
        QStringLiteral("マスタデータ"),
        QStringLiteral("OPTION_D_M"),
        QStringLiteral("DID"),
        QStringLiteral("DNAME"),
        QStringLiteral("ID"),
        QStringLiteral("名称"),
        QStringLiteral("IDを入力してください。"),
        QStringLiteral("名称を入力してください。"),
        QStringLiteral("TfrmAcceptType.FormCreate"),
        QStringLiteral("TfrmAcceptType.btnInsertClick"),
        QStringLiteral("TfrmAcceptType.btnDeleteClick"),
        true,
    };
    return k;
}

CodeMaster::CodeMaster(TdmCmn& db, const CodeMasterKind& kind) : m_db(db), m_kind(kind) {}

// With option 7 and id "A1" this gives " where OPTION_ID = 7 and DID = " followed by the quoted
// "A1".
QString CodeMaster::keyWhere(const QString& id) const
{
    QString where = QStringLiteral(" where ");
    if (m_kind.perOption)
        where +=
            QStringLiteral("OPTION_ID = ") + QString::number(m_option) + QStringLiteral(" and ");
    return where + m_kind.idColumn + QStringLiteral(" = ") + QuoteSql(id);
}

// Both forms order by LIST_ID; only the per-option form always has a where clause, so its
// deleted-row filter is added with "and".
QString CodeMaster::listSql(bool showDeleted) const
{
    if (m_kind.perOption)
        return QStringLiteral("select * from ") + m_kind.table +
               QStringLiteral("  where OPTION_ID = ") + QString::number(m_option) +
               (showDeleted ? QString() : QStringLiteral(" and DEL_DT is null")) +
               QStringLiteral(" order by LIST_ID");
    return QStringLiteral("select * from ") + m_kind.table + QLatin1Char(' ') +
           (showDeleted ? QString() : QStringLiteral("where DEL_DT is null ")) +
           QStringLiteral("order by LIST_ID");
}

QList<CodeRow> CodeMaster::list(bool showDeleted)
{
    QList<CodeRow> rows;
    // An empty list when no option item is selected, without a query.
    if (!ready())
        return rows;
    const QString sql = listSql(showDeleted);
    logSql(sql);
    const FbResult r = m_db.query(sql);
    for (int i = 0; i < r.rowCount(); ++i)
        rows.append({r.text(i, m_kind.idColumn), r.text(i, m_kind.nameColumn),
                     r.text(i, QStringLiteral("LIST_ID")),
                     r.dateTime(i, QStringLiteral("DEL_DT"))});
    return rows;
}

int CodeMaster::state(const QString& id)
{
    // Flat kinds delegate to CheckDeleted with the quoted ID; per-option kinds need OPTION_ID in
    // the key, so they query DEL_DT themselves.
    if (!m_kind.perOption)
        return m_db.CheckDeleted(m_kind.table, m_kind.idColumn, QuoteSql(id));
    // No option item or an empty ID counts as no row.
    if (m_option <= 0 || id.isEmpty())
        return -1;
    const QString sql = QStringLiteral("select DEL_DT from ") + m_kind.table + keyWhere(id);
    logSql(sql);
    const FbResult r = m_db.query(sql);
    if (r.isEmpty())
        return -1;
    return r.isNull(0, QStringLiteral("DEL_DT")) ? 0 : 1;
}

MasterOutcome CodeMaster::registerCode(const QString& id, const QString& name, const QString& order)
{
    writeLog(m_kind.logInsert);
    if (!ready())
        return MasterOutcome::nothing();
    if (MasterEdit::missing(id, m_kind.idMissing))
        return MasterOutcome::missing(MasterField::Id);
    if (MasterEdit::missing(name, m_kind.nameMissing))
        return MasterOutcome::missing(MasterField::Name);

    QString sql;
    const int st = state(id);
    // No row yet: insert, with OPTION_ID in front for per-option kinds.
    if (st == -1) {
        sql = QStringLiteral("insert into ") + m_kind.table + QStringLiteral(" (") +
              (m_kind.perOption ? QStringLiteral("OPTION_ID, ") : QString()) + m_kind.idColumn +
              QStringLiteral(", ") + m_kind.nameColumn + QStringLiteral(", LIST_ID) values (") +
              (m_kind.perOption ? QString::number(m_option) + QStringLiteral(", ") : QString()) +
              QuoteSql(id) + QStringLiteral(", ") + QuoteSql(name) + QStringLiteral(", ") +
              QuoteSql(order) + QStringLiteral(")");
    } else {
        // A live row (0) is overwritten without a question; a deleted row (1) is revived only
        // after confirmation, and the update clears DEL_DT either way.
        if (st == 1 && !MasterEdit::confirmRevive())
            return MasterOutcome::nothing();
        sql = QStringLiteral("update ") + m_kind.table + QStringLiteral(" set ") +
              m_kind.nameColumn + QStringLiteral(" = ") + QuoteSql(name) +
              QStringLiteral(", LIST_ID = ") + QuoteSql(order) + QStringLiteral(", DEL_DT = null") +
              keyWhere(id);
    }
    logSql(sql);
    m_db.execute(sql);
    return MasterOutcome::written();
}

MasterOutcome CodeMaster::deleteCode(const QString& id)
{
    writeLog(m_kind.logDelete);
    if (!ready())
        return MasterOutcome::nothing();
    if (MasterEdit::missing(id, m_kind.idMissing))
        return MasterOutcome::missing(MasterField::Id);
    if (!MasterEdit::confirmDelete())
        return MasterOutcome::nothing();
    // A row already deleted gets a new stamp; an ID with no row matches nothing and changes
    // nothing.
    const QString sql = QStringLiteral("update ") + m_kind.table +
                        QStringLiteral(" set DEL_DT = ") + now() + keyWhere(id);
    logSql(sql);
    m_db.execute(sql);
    return MasterOutcome::written();
}
