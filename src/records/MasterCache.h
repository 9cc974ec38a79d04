#pragma once

#include "calls/TUpTable.h"

#include <QString>
#include <QStringList>
#include <map>

class TdmCmn;

// IDs and names of one choice list, as every combo of a record window shows it: entry 0 is
// the empty entry ("none") in both lists.
struct CodeList
{
    QStringList ids{QString()};
    QStringList names{QString()};

    void clear()
    {
        ids = QStringList{QString()};
        names = QStringList{QString()};
    }
    void append(const QString& id, const QString& name)
    {
        ids << id;
        names << name;
    }
    // The ID of a combo index; empty for index 0, no selection (-1) or an index out of range.
    QString idAt(int index) const;
    // The combo index of an ID; -1 when it is not in the list (so nothing is selected).
    int indexOf(const QString& id) const;
};

// The master data the record windows choose from, read once and kept until a refresh:
// reception types, reception results, the staff valid today, the labels and kinds of the
// twenty option items and the choices of every option item of kind "m". The call centre owns
// it; windows read it.
class MasterCache
{
public:
    explicit MasterCache(TdmCmn& db);

    // Reads every list.
    void buildAll();
    // Reads again what the request names: flags 3 staff, 4 types, 5 results, 6 option items,
    // 7 option choices.
    void refresh(const TUpTable& request);
    // Empties every list (shutdown).
    void clear();
    bool built() const { return m_built; }

    void MakeActTypeTemp();
    void MakeActResultTemp();
    void MakeUserTemp();
    void MakeCustOptionTemp();
    void MakeCustOptionDataTemp();

    const CodeList& actTypes() const { return m_types; }
    const CodeList& actResults() const { return m_results; }
    const CodeList& staff() const { return m_staff; }
    // Labels of options 1-10 and 11-20 (ten entries each, empty for a spare number) and the
    // twenty kind letters.
    const QStringList& optionLabels1() const { return m_labels1; }
    const QStringList& optionLabels2() const { return m_labels2; }
    const QStringList& optionKinds() const { return m_kinds; }
    // Label and kind of option number 1-20 (empty outside).
    QString optionLabel(int number) const;
    QString optionKind(int number) const;
    // The choices of option number when it is a live item of kind "m"; nullptr otherwise.
    const CodeList* optionChoices(int number) const;
    // Every option of kind "m" with its choices (a customer window takes a copy).
    const std::map<int, CodeList>& allOptionChoices() const { return m_choices; }

private:
    void readCodes(CodeList& list, const QString& sql, const QString& idColumn,
                   const QString& nameColumn);

    TdmCmn& m_db;
    bool m_built = false;
    CodeList m_types;
    CodeList m_results;
    CodeList m_staff;
    QStringList m_labels1;
    QStringList m_labels2;
    QStringList m_kinds;
    std::map<int, CodeList> m_choices;
};
