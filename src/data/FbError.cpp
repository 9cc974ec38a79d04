#include "data/FbError.h"

#include "data/DbErrorText.h"

#include <ibase.h>

bool FbError::valueRefused() const
{
    for (const qint64 code : m_codes) {
        switch (code) {
        case isc_arith_except:            // numeric overflow or string truncation
        case isc_string_truncation:       // a text longer than its column
        case isc_numeric_out_of_range:    // a number the column cannot hold
        case isc_convert_error:           // a literal that is not a date, a number, ...
        case isc_transliteration_failed:  // a text the column's character set cannot hold
        case isc_malformed_string:        // bytes that are not text in the connection's set
        case isc_dsql_string_byte_length: // a literal longer than a statement takes
        case isc_dsql_string_char_length:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool FbError::concurrentChange() const
{
    for (const qint64 code : m_codes) {
        switch (code) {
        case isc_unique_key_violation: // a row another attachment inserted first
        case isc_no_dup:               // a unique index entry likewise
        case isc_deadlock:             // lock or update conflict
        case isc_lock_conflict:
        case isc_update_conflict:
        case isc_obj_in_use:     // a table another attachment is using or changing
        case isc_no_meta_update: // "unsuccessful metadata update" (already exists, ...)
        case isc_dyn_dup_table:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString FbError::userMessage() const
{
    return DbErrorText::forUser(*this);
}
