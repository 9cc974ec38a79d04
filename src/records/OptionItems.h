#pragma once

#include "records/MasterEdit.h"

#include <QList>
#include <QString>

class TdmCmn;

// The twenty customer option items (OPTION_M, numbers 1 to 20): a label and the kind of value
// each holds.
namespace OptionItems {

constexpr int kCount = 20;

struct Kind
{
    QString letter;
    QString name;
};
// s 全角文字, n 半角文字, d 日付, t 時刻, e 日付＋時刻, m マスタデータ, in this order.
const QList<Kind>& kinds();
// The name of a kind letter; empty for an unknown one.
QString kindName(const QString& letter);
// The letter of a kind name; empty for an unknown one.
QString kindLetter(const QString& name);

struct Item
{
    int number = 0;       // 1 to 20
    bool defined = false; // a live OPTION_M row holds it
    QString name;         // DESP_NAME (empty for a spare number)
    QString kind;         // FIELD_TYPE letter
    // What the list shows: the name, or "(予備07)" for a spare number.
    QString caption() const;
};

// Always twenty items, numbers 1 to 20.
QList<Item> load(TdmCmn& db);

// Defines number as the named item of the kind (name and kind required, else the message is
// shown). A row of that number, live or deleted, is overwritten and made live; else one is
// inserted.
MasterOutcome save(TdmCmn& db, int number, const QString& name, const QString& kindLetter);
// Stamps DEL_DT on the item after the question.
MasterOutcome remove(TdmCmn& db, int number);

} // namespace OptionItems
