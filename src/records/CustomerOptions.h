#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class MasterCache;

// The twenty option fields of a customer as a customer page shows them: the label and kind of
// each field and, for kind "m", its choices. A page takes a copy when it is created.
//
// Kinds: "s" full-width text, "n" half-width text, "d" date, "t" time, "e" date and time,
// "m" one of a list of choices (the stored value is the choice's ID).
struct CustomerLists
{
    static constexpr int kOptions = 20;

    // Staff in charge: entry 0 is the empty entry (nobody).
    QStringList staffIds{QString()};
    QStringList staffNames{QString()};
    // Per option 1-20 (index 0-19): label (empty for an unused number) and kind letter.
    std::array<QString, kOptions> labels;
    std::array<QString, kOptions> kinds;
    // Choices of the options of kind "m"; entry 0 is the empty entry (no choice).
    std::array<QStringList, kOptions> choiceIds;
    std::array<QStringList, kOptions> choiceNames;

    // A copy of the master cache's lists.
    static CustomerLists fromMasters(const MasterCache& masters);
};

// What a value cell of an option grid holds: the text shown and, for kind "m", the choice ID.
struct OptionCell
{
    QString shown;
    QString id;
    bool operator==(const OptionCell&) const = default;
};

namespace CustomerOptions {

// The cell for a stored value. A blank label empties the cell. For "m" the stored ID is looked
// up among the choices: an ID that is no longer among them (a choice deleted since) shows
// empty, so saving stores empty.
OptionCell cellFor(const QString& label, const QString& kind, const QString& stored,
                   const QStringList& ids, const QStringList& names);
// The value to store for a cell: the ID for "m", the shown text otherwise.
QString storedValue(const QString& kind, const OptionCell& cell);

// The cell text of the date and time editors: "d" "yyyy/MM/dd", "t" "HH:mm", "e" both with a
// blank between. A part that is switched off writes nothing ("e" writes empty when its date
// is off).
QString dateTimeText(const QString& kind, const QDateTime& value, bool dateOn, bool timeOn);
// The date and time a cell text stands for (the editors start there); nothing when the text is
// no date or time.
std::optional<QDateTime> parseDateTime(const QString& text);

// The row Enter moves to from row `row` of a grid of ten: the next row below with a label,
// else the first labelled row from the top; -1 when no row has a label.
int nextLabelledRow(const QStringList& labels, int row);

} // namespace CustomerOptions
