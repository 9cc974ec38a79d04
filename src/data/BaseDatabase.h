#pragma once

#include <QString>
#include <QStringList>

// The database file supplied with the program: the tables and generators the program never
// creates itself (LOG, TELS, CUSTOMER, INTERFACE, USER_M, OPTION_M, PRINT1, the postal code
// tables POST_M, CITY_M, PREF_M, the generators SEQ_LOG_NO and SEQ_CUST_NO), in SQL dialect 1
// with the default character set UTF8 (or NONE, as older editions made it). Everything else
// comes from the schema upgrade at the first start.
class BaseDatabase
{
public:
    struct Options
    {
        // The oldest layout the upgrade must handle: LOG.PORT_NO smallint, LOG.TEL_MEMO
        // VARCHAR(255), CUSTOMER.MAP_URL VARCHAR(255), INTERFACE without TEXT_PORT and
        // TEXT_DT, and no secondary indices (only the primary keys).
        bool oldest = false;
        // Without POST_M, CITY_M and PREF_M (the zip lookup is then not offered).
        bool zipTables = true;
        // The default character set NONE of a database that an older edition wrote: its texts
        // are Shift-JIS bytes.
        bool shiftJis = false;
    };

    // Creates the file; throws FbError (also when the file exists already).
    static void create(const QString& path, const Options& options);
    static void create(const QString& path) { create(path, Options()); }
    // The statements create() runs after creating the empty database.
    static QStringList ddl(const Options& options);
};
