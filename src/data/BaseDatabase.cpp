/*
 * Builds the empty database file that the program ships with. create() makes the file with an
 * 8192-byte page size and a default character set chosen by Options::shiftJis, opens it, runs each
 * statement of ddl() in order and closes it. ddl() only assembles text: Options::oldest narrows
 * some columns, leaves out INTERFACE's two extra columns and leaves out every secondary index.
 * Options::zipTables adds the three postal tables and, outside the oldest layout, their indices.
 */
#include "data/BaseDatabase.h"

#include "data/FbConnection.h"
#include "data/TdmCmn.h"

// Each CREATE INDEX comes after the CREATE TABLE it names, so the list must keep that order when
// statements are added.
QStringList BaseDatabase::ddl(const Options& o)
{
    QStringList s;
    // Call history. LOG_NO comes from SEQ_LOG_NO.
    s << QStringLiteral("CREATE TABLE LOG (LOG_NO INTEGER NOT NULL, DT_FROM TIMESTAMP, TEL_NO "
                        "VARCHAR(100), TEL_TYPE VARCHAR(4), DT_TO TIMESTAMP, TEL_TERM "
                        "VARCHAR(20), TEL_MEMO %1, TEL_TIME DOUBLE PRECISION, PORT_NO %2, "
                        "PRIMARY KEY (LOG_NO))")
             .arg(o.oldest ? QStringLiteral("VARCHAR(255)") : QStringLiteral("VARCHAR(4000)"),
                  o.oldest ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER"));
    // Phone book. Nothing keeps a number unique: the program checks before it inserts.
    s << QStringLiteral("CREATE TABLE TELS (TEL_NO VARCHAR(100), CUST_TEL_NON VARCHAR(40), "
                        "CALLER VARCHAR(100), READ_NAME VARCHAR(100), UPDT TIMESTAMP)");
    // Customers. CUST_NO comes from SEQ_CUST_NO; CUST_TEL_NON is the lookup key (not unique).
    QString options;
    // The number is padded to two digits, so k = 3 gives "OPTION_03 VARCHAR(100), " and k = 20
    // gives "OPTION_20 VARCHAR(100), ". Each piece ends in ", " because the whole text is placed
    // right before AVATER.
    for (int k = 1; k <= 20; ++k)
        options += QStringLiteral("OPTION_%1 VARCHAR(100), ").arg(k, 2, 10, QLatin1Char('0'));
    // %1 is the width of MAP_URL and %2 is the twenty option columns; both are filled in by one
    // arg() call.
    s << QStringLiteral("CREATE TABLE CUSTOMER (CUST_NO INTEGER NOT NULL, CUST_NAME VARCHAR(100), "
                        "CUST_KANA VARCHAR(100), BIRTH_DT TIMESTAMP, SEX SMALLINT, CUST_TEL "
                        "VARCHAR(40), CUST_TEL_NON VARCHAR(40), FAX_NO VARCHAR(40), FAX_NO_NON "
                        "VARCHAR(40), ZIP_CD VARCHAR(10), ADDRESS VARCHAR(200), MAP_URL %1, EMAIL "
                        "VARCHAR(100), HP_URL VARCHAR(200), USERID VARCHAR(8), OTHERS "
                        "VARCHAR(2000), %2AVATER BLOB SUB_TYPE 0, DEL_DT TIMESTAMP, UPDT "
                        "TIMESTAMP, PRIMARY KEY (CUST_NO))")
             .arg(o.oldest ? QStringLiteral("VARCHAR(255)") : QStringLiteral("VARCHAR(600)"),
                  options);
    // External program links.
    s << QStringLiteral("CREATE TABLE INTERFACE (IF_NO INTEGER NOT NULL, IF_NAME VARCHAR(64), "
                        "IF_TYPE VARCHAR(3) NOT NULL, EXEC_PATH VARCHAR(128), TEXT_PATH "
                        "VARCHAR(128), COMMAND VARCHAR(128), CAPTION VARCHAR(128), START_REQ "
                        "INTEGER, END_REQ INTEGER, EVERY_CLOSE CHAR(1), UPDT TIMESTAMP%1, "
                        "PRIMARY KEY (IF_NO))")
             .arg(o.oldest ? QString() : QStringLiteral(", TEXT_PORT CHAR(1), TEXT_DT CHAR(1)"));
    // Staff.
    s << QStringLiteral("CREATE TABLE USER_M (USERID VARCHAR(8) NOT NULL, USERNM VARCHAR(40), "
                        "PASSWD VARCHAR(32), AUTH INTEGER, LISTID VARCHAR(4), FROMDT TIMESTAMP, "
                        "TODT TIMESTAMP, DEL_DT TIMESTAMP, UPDT TIMESTAMP, PRIMARY KEY (USERID))");
    // Customer option items 1 to 20.
    s << QStringLiteral("CREATE TABLE OPTION_M (OPTION_ID SMALLINT NOT NULL, DESP_NAME "
                        "VARCHAR(20), FIELD_TYPE CHAR(1), LIST_NO INTEGER, DEL_DT TIMESTAMP)");
    // Work table of the call totals.
    s << QStringLiteral("CREATE TABLE PRINT1 (TEL_NO VARCHAR(100), CALLER VARCHAR(100), TOTAL "
                        "INTEGER)");
    // The postal indices further down are also gated by zipTables, because an index on a table
    // that was never created would make its statement fail.
    if (o.zipTables) {
        s << QStringLiteral("CREATE TABLE POST_M (POST_NO VARCHAR(7), AREA_NAME VARCHAR(200), "
                            "CITY_CD VARCHAR(10), PREF_CD VARCHAR(2))");
        s << QStringLiteral("CREATE TABLE CITY_M (CITY_CD VARCHAR(10), CITY_NAME VARCHAR(100))");
        s << QStringLiteral("CREATE TABLE PREF_M (PREF_CD VARCHAR(2), PREF_NAME VARCHAR(20))");
    }
    // Both generators are created in every layout, since LOG_NO and CUST_NO take their values from
    // them.
    s << QStringLiteral("CREATE GENERATOR SEQ_LOG_NO");
    s << QStringLiteral("CREATE GENERATOR SEQ_CUST_NO");
    if (!o.oldest) {
        // The lookups by number: phone book by TEL_NO, customer by CUST_TEL_NON (the keys
        // LOG_NO and CUST_NO have their primary key index).
        s << QStringLiteral("CREATE INDEX IDX_TELS_TEL_NO ON TELS (TEL_NO)");
        s << QStringLiteral("CREATE INDEX IDX_CUSTOMER_CUST_TEL_NON ON CUSTOMER (CUST_TEL_NON)");
        // The postal indices need both conditions: the newer layout and the postal tables.
        if (o.zipTables) {
            s << QStringLiteral("CREATE INDEX IDX_POST_M_POST_NO ON POST_M (POST_NO)");
            s << QStringLiteral("CREATE INDEX IDX_CITY_M_CITY_CD ON CITY_M (CITY_CD)");
            s << QStringLiteral("CREATE INDEX IDX_PREF_M_PREF_CD ON PREF_M (PREF_CD)");
        }
    }
    return s;
}

// The statements are run on a separate connection that is opened after the file exists. The first
// statement that throws ends create() with its exception.
void BaseDatabase::create(const QString& path, const Options& options)
{
    FbConnection::createDatabase(path, TdmCmn::kUser, TdmCmn::kPassword, 8192,
                                 options.shiftJis ? QStringLiteral("NONE")
                                                  : QStringLiteral("UTF8"));
    FbConnection db;
    db.open(path, TdmCmn::kUser, TdmCmn::kPassword);
    for (const QString& sql : ddl(options))
        db.execute(sql);
    db.close();
}
