#pragma once

#include <firebird/Interface.h>

#include <QList>
#include <QString>

class FbTextCodec;

// Owns one status object of the client library for the calls of one operation and turns an
// error it holds into an FbError carrying the library's message text.
//
// The texts the engine puts into a message (a key value, a string that is no number, a token
// of the statement) come in the attachment's bytes. Given the codec of the attachment, they
// are read with it, so a value of a database kept in Shift-JIS reads as typed; without one
// (attaching, creating a database) the message is read as UTF-8.
class FbStatus
{
public:
    explicit FbStatus(const FbTextCodec* codec = nullptr);
    ~FbStatus();
    FbStatus(const FbStatus&) = delete;
    FbStatus& operator=(const FbStatus&) = delete;

    // Pass this to every interface call.
    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }

    bool failed() const;
    // The formatted message of the error held (empty when none).
    QString message() const;
    qint64 errorCode() const;
    // Every ISC error code of the status vector, the main one first.
    QList<qint64> errorCodes() const;
    // Throws FbError when the last call failed.
    void check();

private:
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
    const FbTextCodec* m_codec;
};
