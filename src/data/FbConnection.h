#pragma once

#include "data/FbRef.h"
#include "data/FbResult.h"
#include "data/FbTextCodec.h"

#include <QString>
#include <QVariantList>

namespace Firebird {
class IAttachment;
}

// One database attachment. The database text is a plain file path (opened by the embedded
// engine inside this process) or "host:path" / "host/port:path" (a Firebird server). Every
// statement is prepared in SQL dialect 1.
//
// The database's own character set decides how texts travel (FbTextCodec): a database of the
// default character set UTF8 is attached with the connection character set UTF8; one of NONE
// or ASCII (written by an older edition, holding Shift-JIS bytes) with NONE, every text going
// in and out as CP932. Statements, parameters and results are converted here, so no caller
// needs to know which kind of database it works on. A database whose text columns mix the two
// kinds cannot be served without mixing encodings in it: open() refuses it.
//
// execute() and select() run one statement in a transaction of its own that commits when
// the statement completes (and rolls back when it fails); select() reads in a read-only
// transaction unless told otherwise (a statement that takes a generator value needs a
// read-write one). FbTransaction and FbStatement give control over both where many statements
// belong together.
class FbConnection
{
public:
    // How long an attachment to a server waits for the server to answer the connect.
    static constexpr int kConnectTimeoutSeconds = 10;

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

    // Attaches; throws FbError with the library's message, or with a message naming the
    // table and column when the text columns do not all agree with the database's character
    // set. forcedWrites other than Keep changes the database's write mode (kept in its
    // header).
    void open(const QString& database, const QString& user, const QString& password,
              ForcedWrites forcedWrites = ForcedWrites::Keep);
    // Detaches. Throws FbError when the library reports a failure (for example the server is
    // gone); the attachment is given up all the same, so the connection is closed afterwards.
    void close();
    bool isOpen() const { return static_cast<bool>(m_attachment); }
    QString database() const { return m_database; }
    // How texts travel on this attachment.
    const FbTextCodec& codec() const { return m_codec; }
    // The database's default character set as it names it ("UTF8", "NONE", ...).
    const QString& characterSet() const { return m_characterSet; }

    // Creates a new database in SQL dialect 1 with the given default character set (UTF8 for
    // the program's own databases; NONE makes one of the kind older editions wrote) and leaves
    // it closed. Throws FbError.
    static void createDatabase(const QString& path, const QString& user, const QString& password,
                               int pageSize = 8192,
                               const QString& characterSet = QStringLiteral("UTF8"));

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
    static Firebird::IAttachment* attach(const QString& database, const QString& user,
                                         const QString& password, const char* charset,
                                         ForcedWrites forcedWrites);
    // Reads the character sets; returns the codec the database needs.
    FbTextCodec inspectCharacterSets();

    FbRef<Firebird::IAttachment> m_attachment;
    QString m_database;
    FbTextCodec m_codec;
    QString m_characterSet;
};
