#pragma once

#include "app/Errors.h"

#include <QtGlobal>

// A failure reported by the Firebird client library or the database, with the library's own
// message text (for example "Error reading data from the connection.").
class FbError : public RibbotaError
{
public:
    explicit FbError(const QString& message, qint64 errorCode = 0)
        : RibbotaError(message), m_errorCode(errorCode)
    {
    }
    // The first ISC error code of the status vector (0 when the error did not come from the
    // library).
    qint64 errorCode() const { return m_errorCode; }
    // The statement failed on the values in it (a text longer than its column, a literal the
    // database cannot take), not because the database is out of reach: the same statement
    // fails again however often it is tried.
    bool valueRefused() const
    {
        return m_errorCode == 335544321     // isc_arith_except (string truncation)
               || m_errorCode == 335544569; // isc_dsql_error
    }

private:
    qint64 m_errorCode;
};
