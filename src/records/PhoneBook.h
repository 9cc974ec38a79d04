#pragma once

#include "data/Records.h"

#include <QString>

struct Config;
class TdmCmn;

// The rules of the phone book entry window, without any widget.
namespace PhoneBook {

// The entry as it is stored: number and representative number with every "-" removed, name
// and reading as typed.
TTels cleaned(const TTels& typed);

// Why the (cleaned) entry cannot be saved, or an empty text. An entry needs its number: it
// is the key of the phone book.
QString refusal(const TTels& entry);

// Whether saving the entry may offer to register a customer: the customer database link is
// off, the entry has a number, it is its own representative number (or has none), and the name
// is not the unknown caller's. The offer is made when no customer has the number yet
// (customerExists).
bool mayOfferCustomer(const TTels& entry, const Config& config);

// Whether a customer with this representative number exists in the program's own database, in
// the table and field the customer link settings name (CUSTOMER and CUST_TEL_NON by default).
bool customerExists(TdmCmn& db, const Config& config, const QString& telNo);

// The customer registered from an entry: its number and name, no birthday, sex -1, the rest
// empty.
TCust customerFor(const TTels& entry);

// Stores the entry: updates the row of its number when there is one, else inserts it.
void save(TdmCmn& db, const TTels& entry);

// The name of an entry linked to a customer chosen in the search: "<customer> (子番号)".
QString childName(const QString& customerName);

} // namespace PhoneBook
