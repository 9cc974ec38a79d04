#include "data/SchemaUpgrade.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/IndexNotice.h"
#include "data/TdmCmn.h"

#include <QSet>

namespace {

// Shows the index notice for as long as it lives (also when an index fails).
class NoticeShown
{
public:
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
    NoticeShown(const NoticeShown&) = delete;
    NoticeShown& operator=(const NoticeShown&) = delete;
    void processPending()
    {
        if (m_notice)
            m_notice->processPending();
    }

private:
    IndexNotice* m_notice;
};

} // namespace

SchemaUpgrade::SchemaUpgrade(TdmCmn& dm) : m_dm(dm) {}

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
}

bool SchemaUpgrade::exists(const QString& checkSql)
{
    return !m_dm.fncSelect(checkSql).isEmpty();
}

bool SchemaUpgrade::tableExists(const QString& lower, const QString& upper)
{
    return exists(QStringLiteral("SELECT RDB$RELATION_NAME AS TABLE_NAME FROM RDB$RELATIONS "
                                 "WHERE RDB$RELATION_NAME IN ('%1', '%2')")
                      .arg(lower, upper));
}

bool SchemaUpgrade::columnExists(const QString& tableLower, const QString& tableUpper,
                                 const QString& columnLower, const QString& columnUpper)
{
    return exists(QStringLiteral("SELECT RDB$RELATION_NAME AS TABLE_NAME, RDB$FIELD_NAME AS "
                                 "COLUMN_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME "
                                 "IN ('%1', '%2') and RDB$FIELD_NAME IN ('%3', '%4')")
                      .arg(tableLower, tableUpper, columnLower, columnUpper));
}

void SchemaUpgrade::exec(const QString& sql)
{
    writeLog(QStringLiteral("strSql=") + sql);
    m_dm.fncExec(sql);
}

void SchemaUpgrade::updateAcceptTables()
{
    if (tableExists(QStringLiteral("accept_type"), QStringLiteral("ACCEPT_TYPE")))
        return;
    exec(QStringLiteral("ALTER TABLE CUSTOMER ALTER COLUMN MAP_URL TYPE VARCHAR(600)"));
    exec(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) values ('admin', "
                        "'管理者', '', 9999)"));

    exec(QStringLiteral("CREATE TABLE ACCEPT_TYPE (TYPE_ID VARCHAR(4) NOT NULL, TYPE_NAME "
                        "VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT TIMESTAMP, UPUSERID VARCHAR(8), "
                        "UPDT TIMESTAMP, PRIMARY KEY (TYPE_ID))"));
    exec(QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values ('0001', "
                        "'区分１(ﾀﾞﾐｰ)', '0001')"));
    exec(QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values ('0002', "
                        "'区分２(ﾀﾞﾐｰ)', '0002')"));

    exec(QStringLiteral("CREATE TABLE ACCEPT_RESULT (RESULT_ID VARCHAR(4) NOT NULL, RESULT_NAME "
                        "VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT TIMESTAMP, UPUSERID VARCHAR(8), "
                        "UPDT TIMESTAMP, PRIMARY KEY (RESULT_ID))"));
    exec(QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID) values "
                        "('0001', '結果１(ﾀﾞﾐｰ)', '0001')"));
    exec(QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID) values "
                        "('0002', '結果２(ﾀﾞﾐｰ)', '0002')"));

    exec(QStringLiteral("create generator SEQ_ACCEPT_NO"));

    exec(QStringLiteral("CREATE TABLE ACCEPT_T (ACT_NO INTEGER NOT NULL, ACT_DT TIMESTAMP, "
                        "USERID VARCHAR(8), TYPE_ID VARCHAR(4), RESULT_ID VARCHAR(4), TITLE "
                        "VARCHAR(100), CONTENT VARCHAR(400), LOG_NO INTEGER, CUST_NO INTEGER, "
                        "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (ACT_NO))"));
    exec(QStringLiteral("CREATE INDEX IDX_ACCEPT_T_LOG_NO ON ACCEPT_T (LOG_NO)"));

    exec(QStringLiteral("CREATE TABLE OPTION_D_M (OPTION_ID SMALLINT NOT NULL, DID VARCHAR(4) "
                        "NOT NULL, DNAME VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT TIMESTAMP, "
                        "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (OPTION_ID, DID))"));

    exec(QStringLiteral("CREATE TABLE PORT_T (PORT_NO INTEGER NOT NULL, UPUSERID VARCHAR(8), "
                        "UPDT TIMESTAMP, PRIMARY KEY (PORT_NO))"));

    // The port numbers of the older release, each number once (the same number twice would
    // break the key of PORT_T and leave this step half done).
    QSet<int> ports;
    const char* const keys[] = {"PORT_NO_1", "PORT_NO_2", "PORT_NO_3"};
    for (const char* key : keys) {
        const QString value = readSetting(QStringLiteral("RS232C"), QLatin1String(key),
                                          key == keys[0] ? QStringLiteral("1") : QString());
        bool ok = false;
        const int port = value.trimmed().toInt(&ok);
        if (ok && !ports.contains(port)) {
            ports.insert(port);
            m_dm.InsertPort(port);
        }
    }

    if (!gConfig.linkEnabled) {
        const PromptAnswer a = prompter().confirm(
            QStringLiteral("対応内容登録が機能追加されました。従来より画面が増えますがこの機能"
                           "を利用しますか？\r\n後で環境設定画面で設定を元に戻すこともできます。"),
            PromptButtons::YesNo, PromptIcon::Information);
        gConfig.useAccept = a == PromptAnswer::Yes;
    }
}

void SchemaUpgrade::updateAccountTable()
{
    if (tableExists(QStringLiteral("account"), QStringLiteral("ACCOUNT")))
        return;
    exec(QStringLiteral(
        "CREATE TABLE ACCOUNT (USERID VARCHAR(60) NOT NULL, DISPNM VARCHAR(60), LOGINID "
        "VARCHAR(60), PASSWD VARCHAR(60), SIPPLOXY VARCHAR(100) NOT NULL, REGIST_PROXY CHAR(1) "
        "DEFAULT '1' NOT NULL, DOMAINNM VARCHAR(100), AUDIO_OUT_NAME VARCHAR(60), AUDIO_IN_NAME "
        "VARCHAR(60), AUDIO_OUT_VOL SMALLINT, AUDIO_IN_VOL SMALLINT, CHNUM SMALLINT DEFAULT 1 "
        "NOT NULL, COUNTRY_CD VARCHAR(10), CODECS VARCHAR(60), ECHO_CANCEL_FLG CHAR(1), AGC_FLG "
        "CHAR(1), MICBOOST_FLG CHAR(1), NODISTURB_FLG CHAR(1), FORCE_INDTMF_FLG CHAR(1), UPDT "
        "TIMESTAMP, PRIMARY KEY (USERID))"));
}

void SchemaUpgrade::updateAccountOutProxy()
{
    if (columnExists(QStringLiteral("account"), QStringLiteral("ACCOUNT"),
                     QStringLiteral("outploxy"), QStringLiteral("OUTPLOXY")))
        return;
    exec(QStringLiteral("ALTER TABLE ACCOUNT ADD OUTPLOXY VARCHAR(100)"));
}

void SchemaUpgrade::updateCtrlTable()
{
    if (tableExists(QStringLiteral("ctrl_t"), QStringLiteral("CTRL_T")))
        return;
    exec(QStringLiteral(
        "CREATE TABLE CTRL_T (CH_NUM SMALLINT, SERVER_NAME_FLG CHAR(1), SERVER_NAME "
        "VARCHAR(255), TCP_PORT INTEGER, UDP_PORT INTEGER, BROADCAST_ADDRESS_FLG CHAR(1), "
        "BROADCAST_ADDRESS VARCHAR(20), APPLET_USE_FLG CHAR(1), APPLET_PORT INTEGER, APPLET_URL "
        "VARCHAR(255), UPLOAD_SERVER VARCHAR(100), WARP_USE_FLG CHAR(1), WARP_START_TEL "
        "VARCHAR(16), WARP_STOP_TEL VARCHAR(16), WARP_START_NO VARCHAR(16), WARP_STOP_NO "
        "VARCHAR(16), UPDT TIMESTAMP)"));
    exec(QStringLiteral("insert into CTRL_T (CH_NUM, UPDT) values (0, CURRENT_TIMESTAMP)"));
    exec(QStringLiteral("ALTER TABLE PORT_T ADD REC_FLG CHAR(1)"));
    exec(QStringLiteral("ALTER TABLE PORT_T ADD ABSENCE_FLG CHAR(1)"));
    exec(QStringLiteral("ALTER TABLE PORT_T ADD TRANS_FLG CHAR(1)"));
    exec(QStringLiteral("ALTER TABLE PORT_T ADD SPEEK_FLG CHAR(1)"));
    exec(QStringLiteral("ALTER TABLE PORT_T ADD ABSENCE_FILE BLOB"));
}

void SchemaUpgrade::updateOutPlanTables()
{
    if (tableExists(QStringLiteral("out_plan_t"), QStringLiteral("OUT_PLAN_T")))
        return;
    exec(QStringLiteral(
        "CREATE TABLE OUT_PLAN_T (PLAN_ID INTEGER NOT NULL, PLAN_TYPE CHAR(1), PLAN_NAME "
        "VARCHAR(40), WEEK_OF_MON SMALLINT, WEEK_1 CHAR(1), WEEK_2 CHAR(1), WEEK_3 CHAR(1), "
        "WEEK_4 CHAR(1), WEEK_5 CHAR(1), WEEK_6 CHAR(1), WEEK_7 CHAR(1), SATRT_TIME TIMESTAMP, "
        "END_TYPE SMALLINT, END_TIME TIMESTAMP, FILE_ID SMALLINT, STOP_PLAN_ID INTEGER, DEL_DT "
        "TIMESTAMP, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (PLAN_ID))"));
    exec(QStringLiteral("create generator SEQ_PLAN_ID;"));
    exec(QStringLiteral("CREATE TABLE OUT_FILE_M (FILE_ID INTEGER NOT NULL, FILE_NAME "
                        "VARCHAR(40), OUT_FILE BLOB, LIST_ID INTEGER, DEL_DT TIMESTAMP, "
                        "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (FILE_ID))"));
    exec(QStringLiteral("create generator SEQ_FILE_ID;"));
}

void SchemaUpgrade::checkZipTables()
{
    if (tableExists(QStringLiteral("pref_m"), QStringLiteral("PREF_M")))
        zipLookupAvailable = true;
}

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
    if (exists(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$RElATION_NAME in ('LOG', "
                              "'log') and RDB$INDEX_NAME in ('IDX_LOG_DT_FROM', "
                              "'idx_log_dt_from')")))
        return;
    NoticeShown notice(indexNotice());
    const char* const statements[] = {
        "CREATE INDEX IDX_LOG_DT_FROM ON LOG(DT_FROM)",
        "CREATE INDEX IDX_LOG_TEL_NO ON LOG(TEL_NO)",
        "CREATE INDEX IDX_TELS_CUST_TEL_NON ON TELS(CUST_TEL_NON)",
        "CREATE INDEX IDX_ACCEPT_T_ACT_DT ON ACCEPT_T(ACT_DT)",
        "CREATE INDEX IDX_ACCEPT_T_CUST_NO ON ACCEPT_T(CUST_NO)",
        "CREATE INDEX IDX_ACCEPT_T_RESULT_ID ON ACCEPT_T(RESULT_ID)",
        "CREATE INDEX IDX_ACCEPT_T_TYPE_ID ON ACCEPT_T(TYPE_ID)",
        "CREATE INDEX IDX_ACCEPT_T_USERID ON ACCEPT_T(USERID)",
    };
    for (const char* sql : statements) {
        exec(QLatin1String(sql));
        notice.processPending();
    }
}

void SchemaUpgrade::updateInterfacePort()
{
    if (columnExists(QStringLiteral("interface"), QStringLiteral("INTERFACE"),
                     QStringLiteral("text_port"), QStringLiteral("TEXT_PORT")))
        return;
    exec(QStringLiteral("ALTER TABLE INTERFACE ADD TEXT_PORT CHAR(1)"));
}

void SchemaUpgrade::updateInterfaceDate()
{
    if (columnExists(QStringLiteral("interface"), QStringLiteral("INTERFACE"),
                     QStringLiteral("text_dt"), QStringLiteral("TEXT_DT")))
        return;
    exec(QStringLiteral("ALTER TABLE INTERFACE ADD TEXT_DT CHAR(1)"));
}

void SchemaUpgrade::updateMemoWidth()
{
    if (m_dm.GetColumnLength(QStringLiteral("LOG"), QStringLiteral("TEL_MEMO")) >= 4000)
        return;
    exec(QStringLiteral("ALTER TABLE LOG ALTER COLUMN TEL_MEMO TYPE VARCHAR(4000)"));
}
