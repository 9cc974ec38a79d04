#pragma once

#include "data/Records.h"

#include <QDate>
#include <QString>

class TdmCmn;

// The rules of one customer record, without any window: what may be saved, the age shown
// beside the birthday, the tab caption, the duplicate check, the save with its phone-book
// follow-up and the delete.
namespace CustomerRecord {

// The input a refused record points at.
enum class Field
{
    None,
    Tel,
    Name
};

struct Problem
{
    Field field = Field::None;
    QString message; // empty when the record may be saved
    bool ok() const { return field == Field::None; }
};

// The representative number first, then the name.
Problem validate(const TCust& cust);

// Completed years from birth to today; -1 without a birthday (a null or invalid date).
int ageOn(const QDate& birth, const QDate& today);

// The caption of a customer page: the key without "-" cut or padded to 15 characters (" 新 規"
// for an empty key), then "E" while editing or "B" while only shown.
QString tabCaption(const QString& key, bool editing);

// The customer key the page shows for the key it was opened with: the customer key of the
// phone-book entry when the key is a phone-book number (possibly empty: an entry linked to
// nobody), otherwise the key itself.
QString frameKeyFor(TdmCmn& db, const QString& key);

// Whether another customer than custNo (-1: any) already has this customer key.
bool keyTaken(TdmCmn& db, const QString& custTelNon, int custNo = -1);

enum class SaveResult
{
    Inserted,
    Updated,
    // Another customer has the number: nothing was written.
    Duplicate
};

// Stores the record: a new one (CUST_NO -1) is inserted and gets its CUST_NO, a stored one is
// updated. CUST_TEL_NON and FAX_NO_NON are set from the numbers without "-". A number that
// another customer already has is refused, for a new record and for a changed one alike (two
// customers under one key could no longer be told apart by a call).
SaveResult save(TdmCmn& db, TCust& cust);

// After a save: the phone-book entry of the customer's number (without "-") takes the
// customer's name and reading when its name differs. Returns whether an entry changed.
bool syncPhoneBook(TdmCmn& db, const TCust& cust);

// Deletes the customer and its reception records; phone-book entries and calls stay.
void remove(TdmCmn& db, int custNo);

// The address of a web-map search for a postal address.
QString mapSearchUrl(const QString& address);
// UTF-8 form encoding: letters, digits and ! $ ' ( ) * - . _ @ kept, blank as "+", every other
// byte as "%" and two lower-case hex digits.
QString formEncode(const QString& text);

} // namespace CustomerRecord
