/*
 * Copies the master cache's staff and option lists into a page's own CustomerLists, and holds the
 * rules an option grid uses to show, store and edit a value. cellFor builds a cell from the stored
 * value and the copied lists, and storedValue turns it back. For kind "m" the ID therefore travels
 * in the cell while only the name is shown. The date and time helpers format editor output and
 * parse cell text back into a starting value.
 */
#include "records/CustomerOptions.h"

#include "records/MasterCache.h"

CustomerLists CustomerLists::fromMasters(const MasterCache& m)
{
    CustomerLists l;
    l.staffIds = m.staff().ids;
    l.staffNames = m.staff().names;
    for (int k = 0; k < kOptions; ++k) {
        l.labels[k] = m.optionLabel(k + 1);
        // Kinds are trimmed and lowercased here, so the comparisons with "m", "d", "t" and "e" in
        // this file match regardless of case or padding in the master data.
        l.kinds[k] = m.optionKind(k + 1).trimmed().toLower();
        // Every option starts with only the empty entry, so an option without choices still offers
        // "nothing". The list is replaced only when the cache has one for this number.
        l.choiceIds[k] = QStringList{QString()};
        l.choiceNames[k] = QStringList{QString()};
        if (const CodeList* c = m.optionChoices(k + 1)) {
            l.choiceIds[k] = c->ids;
            l.choiceNames[k] = c->names;
        }
    }
    return l;
}

namespace CustomerOptions {

OptionCell cellFor(const QString& label, const QString& kind, const QString& stored,
                   const QStringList& ids, const QStringList& names)
{
    if (label.trimmed().isEmpty())
        return {};
    if (kind == QLatin1String("m")) {
        // Position 0 is the empty entry, so only at > 0 counts as a real choice. For example, ids
        // {"","7","9"} with stored "9" gives at 2 and shows names[2]. The size check guards
        // against names being shorter than ids.
        const qsizetype at = stored.isEmpty() ? -1 : ids.indexOf(stored);
        if (at > 0 && at < names.size())
            return {names.at(at), stored};
        return {};
    }
    // Other kinds show the stored text unchanged and keep no ID.
    return {stored, {}};
}

QString storedValue(const QString& kind, const OptionCell& cell)
{
    return kind == QLatin1String("m") ? cell.id : cell.shown;
}

QString dateTimeText(const QString& kind, const QDateTime& value, bool dateOn, bool timeOn)
{
    const QString date = value.date().toString(QStringLiteral("yyyy/MM/dd"));
    const QString time = value.time().toString(QStringLiteral("HH:mm"));
    if (kind == QLatin1String("d"))
        return dateOn ? date : QString();
    if (kind == QLatin1String("t"))
        return timeOn ? time : QString();
    if (kind == QLatin1String("e"))
        return dateOn ? date + QLatin1Char(' ') + time : QString();
    return {};
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Formats are tried from most to least specific. Single-letter M, d and H also accept
    // two-digit input, so one- and two-digit months, days and hours both parse.
    for (const char* f : {"yyyy/M/d H:mm", "yyyy/M/d H:mm:ss", "yyyy-M-d H:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    for (const char* f : {"yyyy/M/d", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // A bare time takes today's date, so the editor opens on today at that time.
    for (const char* f : {"H:mm", "H:mm:ss"}) {
        const QTime tm = QTime::fromString(t, QLatin1String(f));
        if (tm.isValid())
            return QDateTime(QDate::currentDate(), tm);
    }
    return std::nullopt;
}

int nextLabelledRow(const QStringList& labels, int row)
{
    const auto labelled = [&labels](int r) { return !labels.value(r).trimmed().isEmpty(); };
    // The search starts below row and then wraps to the top, so the wrap can return row itself
    // when it is the only labelled row. For example, with labels {"A","","C"}, row 0 gives 2 and
    // row 2 gives 0.
    for (int r = row + 1; r < labels.size(); ++r) {
        if (labelled(r))
            return r;
    }
    for (int r = 0; r < labels.size(); ++r) {
        if (labelled(r))
            return r;
    }
    return -1;
}

} // namespace CustomerOptions
