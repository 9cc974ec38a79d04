#pragma once

#include <QString>

class TdmCmn;

// Brings the database up to date at every start: eleven steps in a fixed order, each asking
// the system tables first whether its change is needed, so a current database costs eleven
// small queries and a step once done is never repeated. Every statement is committed before
// the next; any failure ends the sequence with FbError and the steps already done stay.
class SchemaUpgrade
{
public:
    explicit SchemaUpgrade(TdmCmn& dm);

    // All steps in order.
    void run();

    // 1. Reception records: ACCEPT_TYPE, ACCEPT_RESULT, ACCEPT_T, OPTION_D_M, PORT_T, the
    //    administrator and the dummy masters, the port rows, the question about reception
    //    records.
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
    // 11. LOG.TEL_MEMO VARCHAR(4000).
    void updateMemoWidth();

private:
    bool exists(const QString& checkSql);
    bool tableExists(const QString& lower, const QString& upper);
    bool columnExists(const QString& tableLower, const QString& tableUpper,
                      const QString& columnLower, const QString& columnUpper);
    void exec(const QString& sql);

    TdmCmn& m_dm;
};
