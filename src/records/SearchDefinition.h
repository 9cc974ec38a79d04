#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct Config;

// The condition that a text column matches what the user typed: starting with it (left match)
// or containing it (partial match). The typed text is taken literally: quotes are doubled and
// "%" and "_" are no wildcards. Every text search of the search window goes through here.
// standardSql writes the left match as "like" too (for the linked customer database, which
// need not understand Firebird's "starting with").
QString textCondition(const QString& column, const QString& typed, bool partial,
                      bool standardSql = false);

// How a search value is typed: input method off (numbers, addresses of the web), hiragana,
// or kana in the configured reading form (COMMON KANA_TYPE).
enum class SearchInput
{
    Off,
    Hiragana,
    Kana
};

// One grid column of the search window: header, result field, width in pixels (0: hidden).
struct SearchColumn
{
    QString header;
    QString field;
    int width = 0;
};

// What the search window shows and runs in one of its modes: 0 phone book (TELS), 1 external
// links (INTERFACE), 2 the program's own customers (CUSTOMER), 3 the customers of the linked
// customer database (table and fields named by the LINK settings).
struct SearchDefinition
{
    static constexpr int kPhoneBook = 0;
    static constexpr int kInterfaces = 1;
    static constexpr int kCustomers = 2;
    static constexpr int kLinkedCustomers = 3;

    int mode = 0;
    QString caption;
    QString table;         // as the statements write it (quoted in mode 3 when configured)
    QString selectList;    // "*" or the customer columns
    QString initialFilter; // the initial statement's where clause ("" lists every row)
    QString initialOrder;  // the initial statement's order
    QList<SearchColumn> columns;
    QStringList items;      // the search items' captions
    QStringList itemFields; // the column each item searches (as the statements write it)
    QList<SearchInput> itemInput;
    // SEARCH keys of the mode: chosen item, partial-match flag, column widths.
    QString indexKey;
    QString indexDefault;
    QString partKey;
    QString widthKey;

    static SearchDefinition forMode(int mode, const Config& config);
    // The caption of the reading column by KANA_TYPE: 顧客カナ, 顧客かな or 顧客ｶﾅ.
    static QString kanaCaption(int kanaType);

    // The statement the window opens with, and the one an empty search value runs.
    QString initialSql() const;
    // The statement of a search for the typed value in the item's column; the initial
    // statement when the value is blank.
    QString searchSql(int item, const QString& typed, bool partial) const;
};
