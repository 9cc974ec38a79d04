#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <initializer_list>

// A refresh request for the main window: nine flags (0 call history, 1 phone numbers of the
// customer pages, 2 reception records, 3 staff cache, 4 reception types, 5 reception results,
// 6 option items, 7 option choices, 8 no effect), a customer key and two numbers.
struct TUpTable
{
    std::array<bool, 9> flags{};
    QString custKey;
    int custNo = -1;
    int actNo = -1;

    static TUpTable of(std::initializer_list<int> set)
    {
        TUpTable t;
        for (int f : set)
            t.flags[static_cast<size_t>(f)] = true;
        return t;
    }
    bool operator==(const TUpTable&) const = default;
};

Q_DECLARE_METATYPE(TUpTable)
