#pragma once

#include "records/MasterEdit.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TdmCmn;

// A code table whose rows are an ID, a name and a display order, deleted by stamping DEL_DT:
// the reception types, the reception results and the choices of an option item of kind "m"
// (keyed by the option number as well).
struct CodeMasterKind
{
    QString caption; // window caption, or the title of the panel
    QString table;
    QString idColumn;
    QString nameColumn;
    QString idLabel;
    QString nameLabel;
    QString idMissing;
    QString nameMissing;
    QString logCreate;
    QString logInsert;
    QString logDelete;
    bool perOption = false; // rows belong to one option item (OPTION_ID)

    static const CodeMasterKind& acceptTypes();
    static const CodeMasterKind& acceptResults();
    static const CodeMasterKind& optionChoices();
};

struct CodeRow
{
    QString id;
    QString name;
    QString order;
    QDateTime deleted; // null while the row is live
};

class CodeMaster
{
public:
    CodeMaster(TdmCmn& db, const CodeMasterKind& kind);

    const CodeMasterKind& kind() const { return m_kind; }
    // The option item whose choices are kept (0: none selected). Only for optionChoices().
    void setOption(int optionId) { m_option = optionId; }
    int option() const { return m_option; }
    // Rows can be listed and written: always, except choices with no option item selected.
    bool ready() const { return !m_kind.perOption || m_option > 0; }

    // The rows in display order (LIST_ID compared as text); deleted ones only when asked.
    QList<CodeRow> list(bool showDeleted);
    QString listSql(bool showDeleted) const;

    // Registers the row: a new ID is inserted, a live one is overwritten without a question,
    // a deleted one is revived after the question. Messages go through prompter().
    MasterOutcome registerCode(const QString& id, const QString& name, const QString& order);
    // Stamps DEL_DT after the question. An ID that is not there changes nothing.
    MasterOutcome deleteCode(const QString& id);

private:
    // -1 no row, 0 live, 1 deleted.
    int state(const QString& id);
    QString keyWhere(const QString& id) const;

    TdmCmn& m_db;
    const CodeMasterKind& m_kind;
    int m_option = 0;
};
