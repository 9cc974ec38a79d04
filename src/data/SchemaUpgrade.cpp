/*
 * Each upgrade step first sends its check queries through allExist as one statement and returns
 * when every object is found. The check queries are built by the static *Check helpers against the
 * system tables. Otherwise the step repeats each check on its own and runs only the statements
 * whose object or row is missing, through createTable, createGenerator, insertRow or a plain
 * exists test. Every statement goes through exec, which logs it and hands it to TdmCmn::fncExec,
 * while reads use fncSelect on the same module. Width steps compare declared widths from
 * characterLength, and the index step keeps the index notice open with NoticeShown while it
 * builds.
 */
#include "data/SchemaUpgrade.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/IndexNotice.h"
#include "data/TdmCmn.h"

#include "data/SqlText.h"

#include <QList>
#include <QStringList>

namespace {

// Shows the index notice for as long as it lives (also when an index fails).
class NoticeShown
{
public:
    // A null notice is allowed; then showing, closing and processing do nothing.
    explicit NoticeShown(IndexNotice* notice) : m_notice(notice)
    {
        if (m_notice)
            m_notice->showNotice();
    }
    ~NoticeShown()
    {
        if (m_notice)
            m_notice->closeNotice();
    }
    // Copying is barred so that each showNotice is matched by exactly one closeNotice.
    NoticeShown(const NoticeShown&) = delete;
    NoticeShown& operator=(const NoticeShown&) = delete;
    // Called between index builds so the notice can handle what is pending while the upgrade keeps
    // the thread busy.
    void processPending()
    {
        if (m_notice)
            m_notice->processPending();
    }

private:
    IndexNotice* m_notice;
};

} // namespace

// Keeps a reference only, so the TdmCmn must outlive this object.
SchemaUpgrade::SchemaUpgrade(TdmCmn& dm) : m_dm(dm) {}

// The order holds dependencies: PORT_T and ACCEPT_T come from the first step, the CTRL_T step adds
// columns to PORT_T, and the index step builds indices on ACCEPT_T. An exception from any step
// leaves the later steps unrun.
void SchemaUpgrade::run()
{
    updateAcceptTables();
    updateAccountTable();
    updateAccountOutProxy();
    updateCtrlTable();
    updateOutPlanTables();
    checkZipTables();
    updatePortNoWidth();
    updateSearchIndices();
    updateInterfacePort();
    updateInterfaceDate();
    updateMemoWidth();
    updatePrintConnection();
}

// Both spellings are searched, the name in lower case and as given, so "PORT_T" matches a relation
// stored as "port_t" or "PORT_T". The name goes into the literal unquoted, so it must hold no
// single quote; every caller here passes a constant.
QString SchemaUpgrade::tableCheck(const QString& table)
{
    return QStringLiteral("SELECT RDB$RELATION_NAME AS TABLE_NAME FROM RDB$RELATIONS "
                          "WHERE RDB$RELATION_NAME IN ('%1', '%2')")
        .arg(table.toLower(), table);
}

// Uses the same two-spelling match as tableCheck, for the table and the column at once; a row
// means that column exists in that table.
QString SchemaUpgrade::columnCheck(const QString& table, const QString& column)
{
    return QStringLiteral("SELECT RDB$RELATION_NAME AS TABLE_NAME, RDB$FIELD_NAME AS "
                          "COLUMN_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME "
                          "IN ('%1', '%2') and RDB$FIELD_NAME IN ('%3', '%4')")
        .arg(table.toLower(), table, column.toLower(), column);
}

QString SchemaUpgrade::generatorCheck(const QString& generator)
{
    return QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME IN ('%1', '%2')")
        .arg(generator.toLower(), generator);
}

QString SchemaUpgrade::indexCheck(const QString& index)
{
    return QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('%1', '%2')")
        .arg(index.toLower(), index);
}

// True when the query returns at least one row; a query error is not caught here and ends the
// step.
bool SchemaUpgrade::exists(const QString& checkSql)
{
    return !m_dm.fncSelect(checkSql).isEmpty();
}

// Each check becomes IIF(EXISTS(check), 1, 0) and the terms are added up over RDB$DATABASE, which
// yields one row. Seven checks with six objects present give N = 6, which differs from 7, so the
// step goes on to its detailed work.
bool SchemaUpgrade::allExist(const QStringList& checks)
{
    // One query for the whole list, so a current database pays one round trip per step.
    QStringList terms;
    for (const QString& check : checks)
        terms << QStringLiteral("IIF(EXISTS(%1), 1, 0)").arg(check);
    const QString sql = QStringLiteral("SELECT ") + terms.join(QStringLiteral(" + ")) +
                        QStringLiteral(" AS N FROM RDB$DATABASE");
    return m_dm.fncSelect(sql).toInt(0, QStringLiteral("N")) == checks.size();
}

bool SchemaUpgrade::tableExists(const QString& table)
{
    return exists(tableCheck(table));
}

bool SchemaUpgrade::columnExists(const QString& table, const QString& column)
{
    return exists(columnCheck(table, column));
}

// Example: a UTF8 VARCHAR(600) gives CHARS 600, returned as is. With CHARS null, 2400 bytes at 4
// bytes per character give 600. When the LEFT JOIN finds no character set, PER_CHAR is null and
// the byte length is returned unchanged.
int SchemaUpgrade::characterLength(const QString& table, const QString& column)
{
    // RDB$FIELD_LENGTH counts bytes (four per character in UTF8); the declared width is in
    // characters. RDB$CHARACTER_LENGTH holds it; files written by older servers may leave it
    // empty, and then the byte length is divided by the character set's bytes per character.
    const FbResult r = m_dm.fncSelect(
        QStringLiteral("SELECT f.RDB$FIELD_LENGTH AS BYTES, f.RDB$CHARACTER_LENGTH AS CHARS, "
                       "cs.RDB$BYTES_PER_CHARACTER AS PER_CHAR FROM RDB$RELATION_FIELDS r JOIN "
                       "RDB$FIELDS f ON r.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME LEFT JOIN "
                       "RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = "
                       "f.RDB$CHARACTER_SET_ID WHERE r.RDB$RELATION_NAME IN ('%1', '%2') and "
                       "r.RDB$FIELD_NAME IN ('%3', '%4')")
            .arg(table.toLower(), table, column.toLower(), column));
    // -1 is below every width, so a caller's "narrower than" test also picks the alter for a
    // column this query cannot find.
    if (r.isEmpty())
        return -1;
    if (!r.isNull(0, QStringLiteral("CHARS")))
        return r.toInt(0, QStringLiteral("CHARS"));
    const int bytes = r.toInt(0, QStringLiteral("BYTES"));
    const int perChar =
        r.isNull(0, QStringLiteral("PER_CHAR")) ? 1 : r.toInt(0, QStringLiteral("PER_CHAR"));
    return perChar > 1 ? bytes / perChar : bytes;
}

// The statement is logged before it runs, so the log ends with the statement that failed.
void SchemaUpgrade::exec(const QString& sql)
{
    writeLog(QStringLiteral("strSql=") + sql);
    m_dm.fncExec(sql);
}

// The existence test and the create are separate statements; a workstation doing the same at the
// same moment is met by the retry loop in TdmCmn::InitTables.
void SchemaUpgrade::createTable(const QString& table, const QString& createSql)
{
    if (!tableExists(table))
        exec(createSql);
}

void SchemaUpgrade::createGenerator(const QString& generator, const QString& createSql)
{
    if (!exists(generatorCheck(generator)))
        exec(createSql);
}

// Only the key is quoted (admin gives WHERE USERID = 'admin'); table and keyColumn are spliced as
// they stand and must be plain identifiers.
void SchemaUpgrade::insertRow(const QString& table, const QString& keyColumn, const QString& key,
                              const QString& insertSql)
{
    if (!exists(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 = %3").arg(table, keyColumn, QuoteSql(key))))
        exec(insertSql);
}

// Example: PORT_NO_1 unset (so "1"), PORT_NO_2 "3" and PORT_NO_3 "abc" give [1, 3]. A blank or
// non-numeric value is skipped and a repeated number is kept once. Settings are read again on
// every call.
QList<int> SchemaUpgrade::configuredPorts()
{
    // The port numbers of the older release, each number once.
    QList<int> ports;
    const char* const keys[] = {"PORT_NO_1", "PORT_NO_2", "PORT_NO_3"};
    for (const char* key : keys) {
        const QString value = readSetting(QStringLiteral("RS232C"), QLatin1String(key),
                                          key == keys[0] ? QStringLiteral("1") : QString());
        bool ok = false;
        const int port = value.trimmed().toInt(&ok);
        if (ok && !ports.contains(port))
            ports << port;
    }
    return ports;
}

// removeAll drops every copy of a stored number. Example: configured [1, 3] with rows 1 and 2 in
// PORT_T gives [3]. PORT_T must exist, since the select is not guarded.
QList<int> SchemaUpgrade::missingPorts()
{
    QList<int> missing = configuredPorts();
    const FbResult r = m_dm.fncSelect(QStringLiteral("SELECT PORT_NO FROM PORT_T"));
    for (int i = 0; i < r.rowCount(); ++i)
        missing.removeAll(r.toInt(i, QStringLiteral("PORT_NO")));
    return missing;
}

void SchemaUpgrade::updateAcceptTables()
{
    // The step is done when its objects are there and every configured port has its row.
    // Otherwise each part is done only where it is missing: a start that ended half way
    // through the step, or a file that already holds some of it (the administrator, the
    // type table), is completed without touching what is there.
    const QStringList checks{
        tableCheck(QStringLiteral("ACCEPT_TYPE")),
        tableCheck(QStringLiteral("ACCEPT_RESULT")),
        generatorCheck(QStringLiteral("SEQ_ACCEPT_NO")),
        tableCheck(QStringLiteral("ACCEPT_T")),
        indexCheck(QStringLiteral("IDX_ACCEPT_T_LOG_NO")),
        tableCheck(QStringLiteral("OPTION_D_M")),
        tableCheck(QStringLiteral("PORT_T")),
    };
    // The && keeps missingPorts from running unless allExist has confirmed PORT_T, so a file
    // without that table does not fail on this line.
    if (allExist(checks) && missingPorts().isEmpty())
        return;

    // Widening CUSTOMER.MAP_URL belongs to this step. It runs only on starts that find the step
    // unfinished, and only while the column is narrower than 600 characters.
    if (characterLength(QStringLiteral("CUSTOMER"), QStringLiteral("MAP_URL")) < 600)
        exec(QStringLiteral("ALTER TABLE CUSTOMER ALTER COLUMN MAP_URL TYPE VARCHAR(600)"));
    // The administrator row is added only when no USERID 'admin' exists; an existing row, with its
    // password, is left as it is.
    insertRow(QStringLiteral("USER_M"), QStringLiteral("USERID"), QStringLiteral("admin"),
              QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) values ('admin', "
                             "'管理者', '', 9999)"));

    createTable(QStringLiteral("ACCEPT_TYPE"),
                QStringLiteral("CREATE TABLE ACCEPT_TYPE (TYPE_ID VARCHAR(4) NOT NULL, TYPE_NAME "
                               "VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT TIMESTAMP, UPUSERID "
                               "VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (TYPE_ID))"));
    // Each dummy row is tested by its own key, so a table holding 0001 alone gets only 0002.
    insertRow(QStringLiteral("ACCEPT_TYPE"), QStringLiteral("TYPE_ID"), QStringLiteral("0001"),
              QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values "
                             "('0001', '区分１(ﾀﾞﾐｰ)', '0001')"));
    insertRow(QStringLiteral("ACCEPT_TYPE"), QStringLiteral("TYPE_ID"), QStringLiteral("0002"),
              QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values "
                             "('0002', '区分２(ﾀﾞﾐｰ)', '0002')"));

    createTable(QStringLiteral("ACCEPT_RESULT"),
                QStringLiteral("CREATE TABLE ACCEPT_RESULT (RESULT_ID VARCHAR(4) NOT NULL, "
                               "RESULT_NAME VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT TIMESTAMP, "
                               "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (RESULT_ID))"));
    insertRow(QStringLiteral("ACCEPT_RESULT"), QStringLiteral("RESULT_ID"), QStringLiteral("0001"),
              QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID) values "
                             "('0001', '結果１(ﾀﾞﾐｰ)', '0001')"));
    insertRow(QStringLiteral("ACCEPT_RESULT"), QStringLiteral("RESULT_ID"), QStringLiteral("0002"),
              QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID) values "
                             "('0002', '結果２(ﾀﾞﾐｰ)', '0002')"));

    createGenerator(QStringLiteral("SEQ_ACCEPT_NO"),
                    QStringLiteral("create generator SEQ_ACCEPT_NO"));

    createTable(QStringLiteral("ACCEPT_T"),
                QStringLiteral("CREATE TABLE ACCEPT_T (ACT_NO INTEGER NOT NULL, ACT_DT TIMESTAMP, "
                               "USERID VARCHAR(8), TYPE_ID VARCHAR(4), RESULT_ID VARCHAR(4), "
                               "TITLE VARCHAR(100), CONTENT VARCHAR(400), LOG_NO INTEGER, CUST_NO "
                               "INTEGER, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY "
                               "(ACT_NO))"));
    // createTable cannot cover the index, so the index has its own existence test. It runs after
    // ACCEPT_T so the table is there to index.
    if (!exists(indexCheck(QStringLiteral("IDX_ACCEPT_T_LOG_NO"))))
        exec(QStringLiteral("CREATE INDEX IDX_ACCEPT_T_LOG_NO ON ACCEPT_T (LOG_NO)"));

    createTable(QStringLiteral("OPTION_D_M"),
                QStringLiteral("CREATE TABLE OPTION_D_M (OPTION_ID SMALLINT NOT NULL, DID "
                               "VARCHAR(4) NOT NULL, DNAME VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT "
                               "TIMESTAMP, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY "
                               "(OPTION_ID, DID))"));

    createTable(QStringLiteral("PORT_T"),
                QStringLiteral("CREATE TABLE PORT_T (PORT_NO INTEGER NOT NULL, UPUSERID "
                               "VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (PORT_NO))"));
    // The same number twice in the configuration, or a number already stored, would break
    // the key of PORT_T: only the missing numbers are inserted.
    for (int port : missingPorts())
        m_dm.InsertPort(port);

    // With linkEnabled set, the question is skipped and useAccept is left unchanged. The question
    // comes last, after every statement of the step has run without an exception.
    if (!gConfig.linkEnabled) {
        const PromptAnswer a = prompter().confirm(
            QStringLiteral("対応内容登録が機能追加されました。従来より画面が増えますがこの機能"
                           "を利用しますか？\r\n後で環境設定画面で設定を元に戻すこともできます。"),
            PromptButtons::YesNo, PromptIcon::Information);
        gConfig.useAccept = a == PromptAnswer::Yes;
    }
}

// There is no combined check first, because createTable's own existence test is the single query.
void SchemaUpgrade::updateAccountTable()
{
    createTable(
        QStringLiteral("ACCOUNT"),
        QStringLiteral(
            "CREATE TABLE ACCOUNT (USERID VARCHAR(60) NOT NULL, DISPNM VARCHAR(60), LOGINID "
            "VARCHAR(60), PASSWD VARCHAR(60), SIPPLOXY VARCHAR(100) NOT NULL, REGIST_PROXY CHAR(1) "
            "DEFAULT '1' NOT NULL, DOMAINNM VARCHAR(100), AUDIO_OUT_NAME VARCHAR(60), "
            "AUDIO_IN_NAME VARCHAR(60), AUDIO_OUT_VOL SMALLINT, AUDIO_IN_VOL SMALLINT, CHNUM "
            "SMALLINT DEFAULT 1 NOT NULL, COUNTRY_CD VARCHAR(10), CODECS VARCHAR(60), "
            "ECHO_CANCEL_FLG CHAR(1), AGC_FLG CHAR(1), MICBOOST_FLG CHAR(1), NODISTURB_FLG "
            "CHAR(1), FORCE_INDTMF_FLG CHAR(1), UPDT TIMESTAMP, PRIMARY KEY (USERID))"));
}

void SchemaUpgrade::updateAccountOutProxy()
{
    if (columnExists(QStringLiteral("ACCOUNT"), QStringLiteral("OUTPLOXY")))
        return;
    exec(QStringLiteral("ALTER TABLE ACCOUNT ADD OUTPLOXY VARCHAR(100)"));
}

// Six checks are made: the CTRL_T table, four CHAR(1) flags and ABSENCE_FILE on PORT_T. Row
// content is not among them, so once all six exist an empty CTRL_T is not seeded again.
void SchemaUpgrade::updateCtrlTable()
{
    const char* const portFlags[] = {"REC_FLG", "ABSENCE_FLG", "TRANS_FLG", "SPEEK_FLG"};
    QStringList checks{tableCheck(QStringLiteral("CTRL_T"))};
    for (const char* flag : portFlags)
        checks << columnCheck(QStringLiteral("PORT_T"), QLatin1String(flag));
    checks << columnCheck(QStringLiteral("PORT_T"), QStringLiteral("ABSENCE_FILE"));
    if (allExist(checks))
        return;
    if (!tableExists(QStringLiteral("CTRL_T"))) {
        exec(QStringLiteral(
            "CREATE TABLE CTRL_T (CH_NUM SMALLINT, SERVER_NAME_FLG CHAR(1), SERVER_NAME "
            "VARCHAR(255), TCP_PORT INTEGER, UDP_PORT INTEGER, BROADCAST_ADDRESS_FLG CHAR(1), "
            "BROADCAST_ADDRESS VARCHAR(20), APPLET_USE_FLG CHAR(1), APPLET_PORT INTEGER, "
            "APPLET_URL VARCHAR(255), UPLOAD_SERVER VARCHAR(100), WARP_USE_FLG CHAR(1), "
            "WARP_START_TEL VARCHAR(16), WARP_STOP_TEL VARCHAR(16), WARP_START_NO VARCHAR(16), "
            "WARP_STOP_NO VARCHAR(16), UPDT TIMESTAMP)"));
    }
    // Only an empty CTRL_T gets its seed row with CH_NUM 0; a table holding any row is left as it
    // is.
    if (!exists(QStringLiteral("SELECT 1 FROM CTRL_T")))
        exec(QStringLiteral("insert into CTRL_T (CH_NUM, UPDT) values (0, CURRENT_TIMESTAMP)"));
    // Each flag is added on its own, so a run that stopped after two flags adds the other two.
    for (const char* flag : portFlags) {
        if (!columnExists(QStringLiteral("PORT_T"), QLatin1String(flag)))
            exec(QStringLiteral("ALTER TABLE PORT_T ADD %1 CHAR(1)").arg(QLatin1String(flag)));
    }
    if (!columnExists(QStringLiteral("PORT_T"), QStringLiteral("ABSENCE_FILE")))
        exec(QStringLiteral("ALTER TABLE PORT_T ADD ABSENCE_FILE BLOB"));
}

// Four checks cover two tables and their generators; each missing one is created on its own.
void SchemaUpgrade::updateOutPlanTables()
{
    const QStringList checks{
        tableCheck(QStringLiteral("OUT_PLAN_T")), generatorCheck(QStringLiteral("SEQ_PLAN_ID")),
        tableCheck(QStringLiteral("OUT_FILE_M")), generatorCheck(QStringLiteral("SEQ_FILE_ID"))};
    if (allExist(checks))
        return;
    createTable(
        QStringLiteral("OUT_PLAN_T"),
        QStringLiteral(
            "CREATE TABLE OUT_PLAN_T (PLAN_ID INTEGER NOT NULL, PLAN_TYPE CHAR(1), PLAN_NAME "
            "VARCHAR(40), WEEK_OF_MON SMALLINT, WEEK_1 CHAR(1), WEEK_2 CHAR(1), WEEK_3 CHAR(1), "
            "WEEK_4 CHAR(1), WEEK_5 CHAR(1), WEEK_6 CHAR(1), WEEK_7 CHAR(1), SATRT_TIME "
            "TIMESTAMP, END_TYPE SMALLINT, END_TIME TIMESTAMP, FILE_ID SMALLINT, STOP_PLAN_ID "
            "INTEGER, DEL_DT TIMESTAMP, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY "
            "(PLAN_ID))"));
    createGenerator(QStringLiteral("SEQ_PLAN_ID"), QStringLiteral("create generator SEQ_PLAN_ID;"));
    createTable(QStringLiteral("OUT_FILE_M"),
                QStringLiteral("CREATE TABLE OUT_FILE_M (FILE_ID INTEGER NOT NULL, FILE_NAME "
                               "VARCHAR(40), OUT_FILE BLOB, LIST_ID INTEGER, DEL_DT TIMESTAMP, "
                               "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (FILE_ID))"));
    createGenerator(QStringLiteral("SEQ_FILE_ID"), QStringLiteral("create generator SEQ_FILE_ID;"));
}

// Only ever sets the flag: it starts false in TdmCmn.cpp and nothing here clears it.
void SchemaUpgrade::checkZipTables()
{
    if (tableExists(QStringLiteral("PREF_M")))
        zipLookupAvailable = true;
}

// The check matches only while LOG.PORT_NO still has field type code 7. After the alter to integer
// the code differs, the query finds no row, and the step returns.
void SchemaUpgrade::updatePortNoWidth()
{
    if (!exists(QStringLiteral(
            "SELECT 1 FROM RDB$RELATION_FIELDS r, RDB$FIELDS f where r.RDB$FIELD_SOURCE = "
            "f.RDB$FIELD_NAME and r.RDB$RELATION_NAME IN ('log', 'LOG') and r.RDB$FIELD_NAME "
            "IN ('port_no', 'PORT_NO') and f.RDB$FIELD_TYPE = 7")))
        return;
    exec(QStringLiteral("ALTER TABLE LOG ALTER COLUMN PORT_NO TYPE integer"));
}

void SchemaUpgrade::updateSearchIndices()
{
    // Names and statements are pairs: the check uses name and the build uses sql, so both must
    // change together.
    struct Index
    {
        const char* name;
        const char* sql;
    };
    const Index indices[] = {
        {"IDX_LOG_DT_FROM", "CREATE INDEX IDX_LOG_DT_FROM ON LOG(DT_FROM)"},
        {"IDX_LOG_TEL_NO", "CREATE INDEX IDX_LOG_TEL_NO ON LOG(TEL_NO)"},
        {"IDX_TELS_CUST_TEL_NON", "CREATE INDEX IDX_TELS_CUST_TEL_NON ON TELS(CUST_TEL_NON)"},
        {"IDX_ACCEPT_T_ACT_DT", "CREATE INDEX IDX_ACCEPT_T_ACT_DT ON ACCEPT_T(ACT_DT)"},
        {"IDX_ACCEPT_T_CUST_NO", "CREATE INDEX IDX_ACCEPT_T_CUST_NO ON ACCEPT_T(CUST_NO)"},
        {"IDX_ACCEPT_T_RESULT_ID", "CREATE INDEX IDX_ACCEPT_T_RESULT_ID ON ACCEPT_T(RESULT_ID)"},
        {"IDX_ACCEPT_T_TYPE_ID", "CREATE INDEX IDX_ACCEPT_T_TYPE_ID ON ACCEPT_T(TYPE_ID)"},
        {"IDX_ACCEPT_T_USERID", "CREATE INDEX IDX_ACCEPT_T_USERID ON ACCEPT_T(USERID)"},
    };
    // Every index of the group is checked (a start that ended while they were being built
    // leaves the first ones only); the notice is shown while the missing ones are built.
    QStringList checks;
    for (const Index& index : indices)
        checks << indexCheck(QLatin1String(index.name));
    if (allExist(checks))
        return;
    // The notice opens only after the combined check reports something missing. It closes when
    // notice leaves scope, including on an exception from exec.
    NoticeShown notice(indexNotice());
    for (const Index& index : indices) {
        // Each index is tested again, so those already built are skipped and only the missing ones
        // are created.
        if (exists(indexCheck(QLatin1String(index.name))))
            continue;
        exec(QLatin1String(index.sql));
        notice.processPending();
    }
}

// Adds the column only when it is missing; GetInterfaceInfo in TdmCmn reads it only when present.
void SchemaUpgrade::updateInterfacePort()
{
    if (columnExists(QStringLiteral("INTERFACE"), QStringLiteral("TEXT_PORT")))
        return;
    exec(QStringLiteral("ALTER TABLE INTERFACE ADD TEXT_PORT CHAR(1)"));
}

void SchemaUpgrade::updateInterfaceDate()
{
    if (columnExists(QStringLiteral("INTERFACE"), QStringLiteral("TEXT_DT")))
        return;
    exec(QStringLiteral("ALTER TABLE INTERFACE ADD TEXT_DT CHAR(1)"));
}

void SchemaUpgrade::updateMemoWidth()
{
    // Judged in characters: a UTF8 VARCHAR(1000) is 4000 bytes long but holds a quarter of
    // the memo.
    if (characterLength(QStringLiteral("LOG"), QStringLiteral("TEL_MEMO")) >= 4000)
        return;
    // Reached both for a column narrower than 4000 characters and for -1 from characterLength.
    exec(QStringLiteral("ALTER TABLE LOG ALTER COLUMN TEL_MEMO TYPE VARCHAR(4000)"));
}

// Adds PRINT1.CONN_ID only when the column is missing.
void SchemaUpgrade::updatePrintConnection()
{
    if (columnExists(QStringLiteral("PRINT1"), QStringLiteral("CONN_ID")))
        return;
    exec(QStringLiteral("ALTER TABLE PRINT1 ADD CONN_ID INTEGER"));
}
