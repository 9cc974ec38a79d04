/*
 * Reads and writes the OPTION_M rows that define the twenty option items, and maps kind letters to
 * kind names. load always returns twenty items and fills in the numbers that have a live row. save
 * and remove check their input, build one SQL statement, log it and run it, and report through
 * MasterOutcome whether a row was written.
 */
#include "records/OptionItems.h"

#include "app/OpLog.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

namespace OptionItems {

namespace {

void logSql(const QString& sql)
{
    writeLog(QStringLiteral("strSql=") + sql);
}

} // namespace

const QList<Kind>& kinds()
{
    // Built once on the first call. kindName and kindLetter search it in this order, so the first
    // match wins.
    static const QList<Kind> k{
        {QStringLiteral("s"), QStringLiteral("全角文字")},
        {QStringLiteral("n"), QStringLiteral("半角文字")},
        {QStringLiteral("d"), QStringLiteral("日付")},
        {QStringLiteral("t"), QStringLiteral("時刻")},
        {QStringLiteral("e"), QStringLiteral("日付＋時刻")},
        {QStringLiteral("m"), QStringLiteral("マスタデータ")},
    };
    return k;
}

QString kindName(const QString& letter)
{
    // Only the letter is trimmed, so a padded FIELD_TYPE such as "m " still finds its name.
    for (const Kind& k : kinds())
        if (k.letter == letter.trimmed())
            return k.name;
    return {};
}

QString kindLetter(const QString& name)
{
    for (const Kind& k : kinds())
        if (k.name == name)
            return k.letter;
    return {};
}

QString Item::caption() const
{
    if (defined)
        return name;
    // Spare numbers are zero-padded to two digits: number 7 gives "(予備07)" and number 12 gives
    // "(予備12)".
    return QStringLiteral("(予備%1)").arg(number, 2, 10, QLatin1Char('0'));
}

QList<Item> load(TdmCmn& db)
{
    const QString sql = QStringLiteral("select * from OPTION_M where DEL_DT is null and OPTION_ID "
                                       "between 1 and 20 order by OPTION_ID");
    logSql(sql);
    const FbResult r = db.query(sql);
    QList<Item> items;
    // Every number starts as a spare item, so the list has twenty entries even when the query
    // returns no rows.
    for (int n = 1; n <= kCount; ++n)
        items.append(Item{n, false, {}, {}});
    // A number defined twice (the table has no key) shows its first row.
    for (int i = r.rowCount() - 1; i >= 0; --i) {
        const int n = r.toInt(i, QStringLiteral("OPTION_ID"));
        if (n < 1 || n > kCount)
            continue;
        Item& it = items[n - 1];
        it.defined = true;
        it.name = r.text(i, QStringLiteral("DESP_NAME"));
        it.kind = r.text(i, QStringLiteral("FIELD_TYPE")).trimmed();
    }
    return items;
}

MasterOutcome save(TdmCmn& db, int number, const QString& name, const QString& kindLetter)
{
    if (MasterEdit::missing(name, QStringLiteral("項目名を入力してください。")))
        return MasterOutcome::missing(MasterField::Name);
    if (MasterEdit::missing(kindLetter, QStringLiteral("入力値の種類を入力してください。")))
        return MasterOutcome::missing(MasterField::Kind);
    // This is checked after both messages, so a blank name with a bad number still shows the name
    // message. An out-of-range number writes nothing and shows nothing.
    if (number < 1 || number > kCount)
        return MasterOutcome::nothing();
    const QString n = QString::number(number);
    QString sql;
    // Both statements set LIST_NO to the option number, and the name and kind go through QuoteSql.
    if (db.RecordExists(QStringLiteral("OPTION_M"), QStringLiteral("OPTION_ID"), n))
        sql = QStringLiteral("update OPTION_M set DESP_NAME = ") + QuoteSql(name) +
              QStringLiteral(", FIELD_TYPE = ") + QuoteSql(kindLetter) +
              QStringLiteral(", LIST_NO = ") + n +
              QStringLiteral(", DEL_DT = null where OPTION_ID = ") + n;
    else
        sql = QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE, LIST_NO) "
                             "values (") +
              n + QStringLiteral(", ") + QuoteSql(name) + QStringLiteral(", ") +
              QuoteSql(kindLetter) + QStringLiteral(", ") + n + QStringLiteral(")");
    logSql(sql);
    db.execute(sql);
    return MasterOutcome::written();
}

MasterOutcome remove(TdmCmn& db, int number)
{
    // The question is asked only for a valid number. The row is stamped rather than deleted, so
    // load stops listing it and save can make it live again.
    if (number < 1 || number > kCount || !MasterEdit::confirmDelete())
        return MasterOutcome::nothing();
    const QString sql = QStringLiteral("update OPTION_M set DEL_DT = ") +
                        sqlDateTime(QDateTime::currentDateTime()) +
                        QStringLiteral(" where OPTION_ID = ") + QString::number(number);
    logSql(sql);
    db.execute(sql);
    return MasterOutcome::written();
}

} // namespace OptionItems
