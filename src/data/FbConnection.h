#pragma once

#include "data/FbRef.h"
#include "data/FbResult.h"

#include <QString>
#include <QVariantList>

namespace Firebird {
class IAttachment;
}

// One database attachment. The database text is a plain file path (opened by the embedded
// engine inside this process) or "host:path" / "host/port:path" (a Firebird server). The
// connection character set is UTF8 and every statement is prepared in SQL dialect 1.
//
// execute() and select() run one statement in a transaction of its own that commits when
// the statement completes (and rolls back when it fails); select() reads in a read-only
// transaction unless told otherwise (a statement that takes a generator value needs a
// read-write one). FbTransaction and FbStatement give control over both where many statements
// belong together.
class FbConnection
{
public:
    enum class ForcedWrites
    {
        Keep,
        On,
        Off
    };

    FbConnection();
    ~FbConnection();
    FbConnection(const FbConnection&) = delete;
    FbConnection& operator=(const FbConnection&) = delete;

    // Attaches; throws FbError with the library's message. forcedWrites other than Keep
    // changes the database's write mode (kept in its header).
    void open(const QString& database, const QString& user, const QString& password,
              ForcedWrites forcedWrites = ForcedWrites::Keep);
    // Detaches. Throws FbError when the library reports a failure (for example the server is
    // gone); the attachment is given up all the same, so the connection is closed afterwards.
    void close();
    bool isOpen() const { return static_cast<bool>(m_attachment); }
    QString database() const { return m_database; }

    // Creates a new database in SQL dialect 1 with the default character set UTF8 and leaves
    // it closed. Throws FbError.
    static void createDatabase(const QString& path, const QString& user, const QString& password,
                               int pageSize = 8192);

    // The engine's validation of a database file nobody else has open (what "gfix -v -full"
    // does): every page and record is checked, and the minor faults validation repairs by
    // itself (such as pointer-page fill bits a crash left behind) are repaired. Throws FbError
    // when the file cannot be opened.
    struct Validation
    {
        int errors = 0;
        int warnings = 0;
    };
    static Validation validate(const QString& path, const QString& user, const QString& password);

    void execute(const QString& sql, const QVariantList& params = {});
    FbResult select(const QString& sql, const QVariantList& params = {}, bool readOnly = true);

    Firebird::IAttachment* attachment() const { return m_attachment.get(); }

private:
    FbRef<Firebird::IAttachment> m_attachment;
    QString m_database;
};
