#pragma once

#include "data/FbResult.h"

#include <QString>
#include <QVariantList>
#include <memory>

class FbConnection;

// The connection to an external customer database, which the program only reads. Its
// connection text (LINK DB_PATH) is either an ODBC connection string ("Driver=…;…", "DSN=…"
// or "FILEDSN=…"), used through Qt's ODBC driver and unixODBC, or a Firebird database, a path
// or "host:path", used through FbConnection, so that another database of this program's kind
// links without any driver.
//
// The connection opens with the first statement and stays open until close() or a new
// connection text.
class CustDbLink
{
public:
    CustDbLink();
    ~CustDbLink();
    CustDbLink(const CustDbLink&) = delete;
    CustDbLink& operator=(const CustDbLink&) = delete;

    // Closes an open connection first.
    void setConnectionString(const QString& text);
    const QString& connectionString() const { return m_text; }
    // True for an ODBC connection string: one of its "key=value" parts is DRIVER, DSN or
    // FILEDSN (in any letter case).
    static bool isOdbc(const QString& text);

    // Throws RibbotaError with the driver's message when the database cannot be opened.
    void open();
    // Never throws: a connection that cannot be closed cleanly is given up all the same.
    void close() noexcept;
    bool isOpen() const;

    // Runs one read statement with `params` bound to its "?" markers, opening the connection
    // when it is closed. Columns are named as the driver reports them; a null value is an
    // invalid QVariant. Throws RibbotaError with the driver's message.
    FbResult select(const QString& sql, const QVariantList& params = {});

    // A table or column name as the statements write it: enclosed in the first character of
    // `quote` with that character doubled inside, or as it is when `quote` is empty.
    static QString quoteName(const QString& name, const QString& quote);

    // The lookup of a caller: number, name and reading of the customer whose number equals
    // the one value bound to "?". Names as the LINK settings give them (quoted by quoteName).
    static QString lookupSql(const QString& table, const QString& telColumn,
                             const QString& nameColumn, const QString& kanaColumn,
                             const QString& quote);

private:
    FbResult selectOdbc(const QString& sql, const QVariantList& params);

    QString m_text;
    QString m_odbcName; // the QSqlDatabase connection's name; empty while none is open
    std::unique_ptr<FbConnection> m_fb;
};
