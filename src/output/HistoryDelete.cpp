#include "output/HistoryDelete.h"

#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/FbTransaction.h"
#include "data/TdmCmn.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool allDigits(const QString& text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// year + "/" + month + "/01" read as a date (year/month/day order, as the Japanese short date
// format writes it). A year of one or two digits is taken within fifty years of this one.
QDate monthStart(const QString& yearText, const QString& monthText)
{
    const QString year = yearText.trimmed();
    const QString month = monthText.trimmed();
    if (!allDigits(year, 4) || !allDigits(month, 2))
        return {};
    int y = year.toInt();
    if (year.size() <= 2) {
        const int now = QDate::currentDate().year();
        y += now / 100 * 100;
        if (y > now + 50)
            y -= 100;
        else if (y <= now - 50)
            y += 100;
    }
    return QDate(y, month.toInt(), 1);
}

QString dateLiteral(const QDate& d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('\'');
}

} // namespace

HistoryDelete::HistoryDelete(TdmCmn& db) : m_db(db) {}

HistoryDelete::Plan HistoryDelete::plan(const Range& range)
{
    Plan p;
    if (!range.fromYear.isEmpty() || !range.fromMonth.isEmpty()) {
        p.from = monthStart(range.fromYear, range.fromMonth);
        if (!p.from.isValid()) {
            p.badField = Field::FromYear;
            p.message = kBadFrom;
            return p;
        }
        p.where += QStringLiteral("where DT_FROM >= ") + dateLiteral(p.from) + kCrLf;
    }
    if (!range.toYear.isEmpty() || !range.toMonth.isEmpty()) {
        const QDate to = monthStart(range.toYear, range.toMonth);
        if (!to.isValid()) {
            p.badField = Field::ToYear;
            p.message = kBadTo;
            p.from = {};
            p.where.clear();
            return p;
        }
        // The first day of the month after the end month: the end month is deleted whole.
        p.before = to.addMonths(1);
        p.where += (p.where.isEmpty() ? QStringLiteral("where DT_FROM < ")
                                      : QStringLiteral("and DT_FROM < ")) +
                   dateLiteral(p.before) + kCrLf;
    }
    p.sql = QStringLiteral("delete from log") + kCrLf + p.where;
    return p;
}

HistoryDelete::Outcome HistoryDelete::run(const Range& range, const Progress& progress,
                                          Field* badField)
{
    writeLog(QStringLiteral("TfrmDelete.btnOkClick"));
    m_deleted = 0;
    if (badField)
        *badField = Field::None;
    if (prompter().confirmDestructive(kQuestion) != PromptAnswer::Yes)
        return Outcome::Declined;
    const Plan p = plan(range);
    if (!p.ok()) {
        prompter().warn(p.message);
        if (badField)
            *badField = p.badField;
        return Outcome::Refused;
    }
    writeLog(QStringLiteral("dmCmn.sqlWork2.SQL.Text=") + p.sql);

    // How many rows the range holds decides whether it goes in one statement or in steps.
    const qint64 total = [&] {
        FbTransaction tr(m_db.connection(), FbTransaction::Access::ReadOnly);
        const FbResult r =
            tr.select(QStringLiteral("select count(*) as N from log") + kCrLf + p.where);
        return static_cast<qint64>(r.toDouble(0, QStringLiteral("N")));
    }();
    if (progress)
        progress(0, total);
    if (total > m_chunkRows) {
        const QString step = QStringLiteral("delete from log") + kCrLf + p.where +
                             QStringLiteral("rows ") + QString::number(m_chunkRows) + kCrLf;
        while (m_deleted + m_chunkRows < total) {
            FbTransaction tr(m_db.connection());
            tr.execute(step);
            tr.commit();
            m_deleted += m_chunkRows;
            if (progress)
                progress(m_deleted, total);
        }
    }
    // The rest (or the whole range when it is small), with the statement as logged.
    {
        FbTransaction tr(m_db.connection());
        tr.execute(p.sql);
        tr.commit();
    }
    m_deleted = total;
    if (progress)
        progress(total, total);
    if (m_onDeleted)
        m_onDeleted();
    prompter().info(kDone);
    return Outcome::Deleted;
}
