#pragma once

#include <QString>

// The database connection text: a plain file path (opened embedded) or the remote form
// "host:path", "host/port:path" (a Firebird server; "inet://host[:port]/path" too).
class DbPath
{
public:
    static bool isRemote(const QString& connection);
    // The file path part: everything after the first ":" of the remote form (the path on the
    // server's disk); a plain path as it stands.
    static QString localPart(const QString& connection);
    // The host part of the remote form (without port or service); empty for a plain path.
    static QString host(const QString& connection);
};
