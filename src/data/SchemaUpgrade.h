#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TdmCmn;

// Brings the database up to date at every start: twelve steps in a fixed order, each asking
// the system tables first whether its change is needed (all of a step's objects in one query),
// so a current database costs a dozen small queries and a step once done is never repeated.
// A step that finds only part of its work done does the rest: every object is created and
// every row inserted only where it is missing, so a start that ended half way, or a file that
// already holds some of the objects or rows, ends with the full schema. Every statement is
// committed before the next; any failure ends the sequence with FbError and the work already
// done stays.
class SchemaUpgrade
{
public:
    explicit SchemaUpgrade(TdmCmn& dm);

    // All steps in order.
    void run();

    // 1. Reception records: ACCEPT_TYPE, ACCEPT_RESULT, ACCEPT_T, OPTION_D_M, PORT_T, the
    //    administrator and the dummy masters, the port rows, the question about reception
    //    records. Done when the objects exist and every configured port has its row; the
    //    start that completes the step asks the question.
    void updateAcceptTables();
    // 2. SIP accounts (ACCOUNT).
    void updateAccountTable();
    // 3. ACCOUNT.OUTPLOXY.
    void updateAccountOutProxy();
    // 4. CTRL_T and the PORT_T flags.
    void updateCtrlTable();
    // 5. The answering schedule (OUT_PLAN_T, OUT_FILE_M).
    void updateOutPlanTables();
    // 6. The postal code tables: sets zipLookupAvailable when PREF_M exists.
    void checkZipTables();
    // 7. LOG.PORT_NO smallint -> integer.
    void updatePortNoWidth();
    // 8. The search indices, with the index notice shown while they are built.
    void updateSearchIndices();
    // 9. INTERFACE.TEXT_PORT.
    void updateInterfacePort();
    // 10. INTERFACE.TEXT_DT.
    void updateInterfaceDate();
    // 11. LOG.TEL_MEMO VARCHAR(4000), when it holds fewer than 4000 characters.
    void updateMemoWidth();
    // 12. PRINT1.CONN_ID: the attachment whose totals run wrote the row, so that workstations
    //     totalling at the same time keep their rankings apart.
    void updatePrintConnection();

private:
    // Check queries: a row when the object exists (its name in capitals or in lower case).
    static QString tableCheck(const QString& table);
    static QString columnCheck(const QString& table, const QString& column);
    static QString generatorCheck(const QString& generator);
    static QString indexCheck(const QString& index);

    bool exists(const QString& checkSql);
    // All of the check queries find their object (asked in one query).
    bool allExist(const QStringList& checks);
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    // The declared width of a text column in characters; -1 when there is no such column.
    int characterLength(const QString& table, const QString& column);
    void exec(const QString& sql);
    void createTable(const QString& table, const QString& createSql);
    void createGenerator(const QString& generator, const QString& createSql);
    // Runs insertSql unless the table holds a row with that key.
    void insertRow(const QString& table, const QString& keyColumn, const QString& key,
                   const QString& insertSql);
    // PORT_NO_1 (default 1), PORT_NO_2 and PORT_NO_3 of RS232C that are numbers, each once.
    static QList<int> configuredPorts();
    // The configured ports that PORT_T does not hold.
    QList<int> missingPorts();

    TdmCmn& m_dm;
};
