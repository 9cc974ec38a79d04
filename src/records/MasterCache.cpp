/*
 * Reads the master lists a customer page needs from the database and keeps them until they are
 * read again: reception types, reception results, current staff, option labels and kinds, and the
 * choices of choice-type options. buildAll fills every list once, while refresh rebuilds only the
 * lists whose flag is set in a TUpTable. Each list is built completely before it replaces the old
 * one. CodeList pairs IDs with names and treats position 0 as an entry that no ID lookup returns.
 */
#include "records/MasterCache.h"

#include "app/OpLog.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

#include <QDate>

// Index 0 and any index out of range give an empty ID, so position 0 behaves as "no choice".
QString CodeList::idAt(int index) const
{
    if (index <= 0 || index >= ids.size())
        return {};
    return ids.at(index);
}

int CodeList::indexOf(const QString& id) const
{
    // An empty ID is never found, and the search starts at 1, so the empty entry is never
    // reported.
    if (id.isEmpty())
        return -1;
    for (int i = 1; i < ids.size(); ++i)
        if (ids.at(i) == id)
            return i;
    return -1;
}

MasterCache::MasterCache(TdmCmn& db) : m_db(db)
{
    clear();
}

void MasterCache::clear()
{
    m_types.clear();
    m_results.clear();
    m_staff.clear();
    // Blank placeholders of full size let optionLabel and optionKind answer with empty text before
    // the first build.
    m_labels1 = QStringList(10, QString());
    m_labels2 = QStringList(10, QString());
    m_kinds = QStringList(20, QString());
    m_choices.clear();
    m_built = false;
}

void MasterCache::buildAll()
{
    MakeActTypeTemp();
    MakeActResultTemp();
    MakeUserTemp();
    MakeCustOptionTemp();
    MakeCustOptionDataTemp();
    m_built = true;
}

void MasterCache::refresh(const TUpTable& r)
{
    // Only flags 3 to 7 are consulted, each rebuilding one list; all other flags leave the cache
    // as it is.
    if (r.flags[3])
        MakeUserTemp();
    if (r.flags[4])
        MakeActTypeTemp();
    if (r.flags[5])
        MakeActResultTemp();
    if (r.flags[6])
        MakeCustOptionTemp();
    if (r.flags[7])
        MakeCustOptionDataTemp();
}

void MasterCache::readCodes(CodeList& list, const QString& sql, const QString& idColumn,
                            const QString& nameColumn)
{
    const FbResult r = m_db.query(sql);
    // Rows are gathered into a fresh list and moved in at the end, so list is changed only after
    // every row has been read.
    CodeList fresh;
    for (int i = 0; i < r.rowCount(); ++i)
        fresh.append(r.text(i, idColumn), r.text(i, nameColumn));
    list = std::move(fresh);
}

void MasterCache::MakeActTypeTemp()
{
    writeLog(QStringLiteral("TfrmMain.MakeActTypeTemp begin"));
    readCodes(m_types,
              QStringLiteral("select TYPE_ID, TYPE_NAME from ACCEPT_TYPE where DEL_DT is null "
                             "order by LIST_ID"),
              QStringLiteral("TYPE_ID"), QStringLiteral("TYPE_NAME"));
}

void MasterCache::MakeActResultTemp()
{
    writeLog(QStringLiteral("TfrmMain.MakeActResultTemp begin"));
    readCodes(m_results,
              QStringLiteral("select RESULT_ID, RESULT_NAME from ACCEPT_RESULT where DEL_DT is "
                             "null order by LIST_ID"),
              QStringLiteral("RESULT_ID"), QStringLiteral("RESULT_NAME"));
}

void MasterCache::MakeUserTemp()
{
    writeLog(QStringLiteral("TfrmMain.MakeUserTemp begin"));
    // Today is compared as quoted yyyy/MM/dd text. Staff whose FROMDT is today are therefore
    // included, and staff whose TODT is today are not.
    const QString today = QuoteSql(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    readCodes(m_staff,
              QStringLiteral("select * from USER_M where DEL_DT  is null and (FROMDT is null or "
                             "FROMDT <= ") +
                  today + QStringLiteral(" ) and (TODT is null or TODT > ") + today +
                  QStringLiteral(" ) order by LISTID"),
              QStringLiteral("USERID"), QStringLiteral("USERNM"));
}

void MasterCache::MakeCustOptionTemp()
{
    writeLog(QStringLiteral("TfrmMain.MakeCustOptionTemp begin"));
    const FbResult r = m_db.query(
        QStringLiteral("select OPTION_ID, DESP_NAME, FIELD_TYPE from OPTION_M where DEL_DT is "
                       "null and OPTION_ID between 1 and 20 order by OPTION_ID"));
    QStringList labels(20, QString());
    QStringList kinds(20, QString());
    // Numbers without a row stay empty; of a number defined twice the first row counts.
    for (int i = r.rowCount() - 1; i >= 0; --i) {
        const int n = r.toInt(i, QStringLiteral("OPTION_ID"));
        // An ID outside 1 to 20 is skipped so it cannot index past the twenty places.
        if (n < 1 || n > 20)
            continue;
        labels[n - 1] = r.text(i, QStringLiteral("DESP_NAME"));
        // The kind is trimmed here but keeps its case.
        kinds[n - 1] = r.text(i, QStringLiteral("FIELD_TYPE")).trimmed();
    }
    // Labels are split into two groups of ten, options 1 to 10 and 11 to 20; kinds stay one list
    // of twenty.
    m_labels1 = labels.mid(0, 10);
    m_labels2 = labels.mid(10, 10);
    m_kinds = kinds;
}

void MasterCache::MakeCustOptionDataTemp()
{
    writeLog(QStringLiteral("TfrmMain.MakeCustOptionDataTemp begin"));
    std::map<int, CodeList> choices;
    const FbResult items = m_db.query(
        QStringLiteral("select m.OPTION_ID from OPTION_M m where m.OPTION_ID between 1 and 20 "
                       "and m.FIELD_TYPE = 'm' and m.DEL_DT is null order by m.OPTION_ID"));
    for (int i = 0; i < items.rowCount(); ++i)
        choices[items.toInt(i, QStringLiteral("OPTION_ID"))];
    const FbResult rows = m_db.query(
        QStringLiteral("select m.OPTION_ID, d.DID, d.DNAME from OPTION_M m, OPTION_D_M d where "
                       "m.OPTION_ID = d.OPTION_ID and m.OPTION_ID between 1 and 20 and "
                       "m.FIELD_TYPE = 'm' and m.DEL_DT is null and d.DEL_DT is null order by "
                       "m.OPTION_ID, d.LIST_ID"));
    // An option number defined twice joins its choices twice: each DID is taken once.
    for (int i = 0; i < rows.rowCount(); ++i) {
        CodeList& list = choices[rows.toInt(i, QStringLiteral("OPTION_ID"))];
        const QString did = rows.text(i, QStringLiteral("DID"));
        if (list.indexOf(did) < 0)
            list.append(did, rows.text(i, QStringLiteral("DNAME")));
    }
    m_choices = std::move(choices);
}

QString MasterCache::optionLabel(int number) const
{
    // QStringList::value returns an empty string when the list holds fewer entries than the index
    // needs.
    if (number >= 1 && number <= 10)
        return m_labels1.value(number - 1);
    if (number >= 11 && number <= 20)
        return m_labels2.value(number - 11);
    return {};
}

QString MasterCache::optionKind(int number) const
{
    return number >= 1 && number <= 20 ? m_kinds.value(number - 1) : QString();
}

const CodeList* MasterCache::optionChoices(int number) const
{
    const auto it = m_choices.find(number);
    // The pointer refers into m_choices and is good only until MakeCustOptionDataTemp replaces the
    // map.
    return it == m_choices.end() ? nullptr : &it->second;
}
