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

QString DbPath::host(const QString& connection)
{
    QString h;
    if (const qsizetype n = urlPrefixLength(connection); n > 0) {
        h = connection.mid(n);
        h.truncate(h.indexOf(QLatin1Char('/')) < 0 ? h.size() : h.indexOf(QLatin1Char('/')));
        if (h.startsWith(QLatin1Char('['))) // [v6 address]:port
            return h.mid(1, h.indexOf(QLatin1Char(']')) - 1);
        if (h.count(QLatin1Char(':')) == 1)
            h.truncate(h.indexOf(QLatin1Char(':')));
        return h;
    }
    if (!isRemote(connection))
        return {};
    h = connection.left(connection.indexOf(QLatin1Char(':')));
    // host/port or host/service
    if (const qsizetype slash = h.indexOf(QLatin1Char('/')); slash >= 0)
        h.truncate(slash);
    return h;
}
