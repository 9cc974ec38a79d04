#pragma once

#include "app/Errors.h"

#include <QList>
#include <QtGlobal>

// A failure reported by the Firebird client library or the database, with the library's own
// message text (for example "Error reading data from the connection.").
class FbError : public RibbotaError
{
public:
    explicit FbError(const QString& message, qint64 errorCode = 0)
        : RibbotaError(message), m_codes(errorCode ? QList<qint64>{errorCode} : QList<qint64>{})
    {
    }
    FbError(const QString& message, QList<qint64> codes)
        : RibbotaError(message), m_codes(std::move(codes))
    {
    }
    // The first ISC error code of the status vector (0 when the error did not come from the
    // library).
    qint64 errorCode() const { return m_codes.isEmpty() ? 0 : m_codes.first(); }
    // Every ISC error code of the status vector, in its order (the main one first, then the
    // ones that tell it apart, such as isc_string_truncation after isc_arith_except).
    const QList<qint64>& errorCodes() const { return m_codes; }
    // The statement failed on a value in it: a text longer than its column or than a
    // statement takes, a number out of range, a text that does not convert to the column's
    // type or character set. The same
    // statement fails again however often it is tried. Told by the error codes, not by the
    // message text: "Dynamic SQL Error" alone also stands for a missing table or column, a
    // lock conflict or a statement the server could not prepare, which a later try may pass.
    bool valueRefused() const;
    // Another attachment changed the same thing at the same time: a key or object it created
    // first, a lock conflict or an update conflict. A later try sees its change.
    bool concurrentChange() const;
    // The cause in Japanese (DbErrorText); the engine's text stays in message().
    QString userMessage() const override;

private:
    QList<qint64> m_codes;
};
