#include "data/DbPath.h"

namespace {

// "inet://", "inet4://", "inet6://": the URL form of the client library.
qsizetype urlPrefixLength(const QString& c)
{
    for (const char* p : {"inet://", "inet4://", "inet6://"}) {
        if (c.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return static_cast<qsizetype>(qstrlen(p));
    }
    return 0;
}

} // namespace

bool DbPath::isRemote(const QString& connection)
{
    if (urlPrefixLength(connection) > 0)
        return true;
    // Like the client library: a ':' after at least one character names a host.
    return connection.indexOf(QLatin1Char(':')) > 0;
}

QString DbPath::localPart(const QString& connection)
{
    if (const qsizetype n = urlPrefixLength(connection); n > 0) {
        // inet://host[:port]/path -> /path (the path keeps its leading '/').
        const qsizetype slash = connection.indexOf(QLatin1Char('/'), n);
        return slash < 0 ? QString() : connection.mid(slash);
    }
    if (!isRemote(connection))
        return connection;
    return connection.mid(connection.indexOf(QLatin1Char(':')) + 1);
}
