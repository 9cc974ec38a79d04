// The schema upgrade at start-up: the oldest layout through all twelve steps in one start, a
// second start that changes nothing, partial layouts (a start that ended half way, objects
// and rows already there) completed without a failure, each step's check, the port rows from
// the configuration, the question about reception records, the index notice, the failure
// message.

#include "DataSandbox.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "data/FbConnection.h"
#include "data/IndexNotice.h"
#include "data/TdmCmn.h"

#include <QtTest>
#include <memory>

namespace {

// The exact text the upgrade must put to the user, compared whole with its \r\n break, so any
// change to the upgrade's wording has to be made here too.
const QString kQuestion = QStringLiteral(
    "対応内容登録が機能追加されました。従来より画面が増えますがこの機能を利用しますか？\r\n"
    "後で環境設定画面で設定を元に戻すこともできます。");

// The eight indices whose presence RecordingNotice counts. IDX_ACCEPT_T_LOG_NO is left out on
// purpose: it is made with the reception tables, so it never moves the count that the
// oldest-layout test expects to climb from 0 to 8.
const QStringList kSearchIndices = {
    QStringLiteral("IDX_LOG_DT_FROM"),       QStringLiteral("IDX_LOG_TEL_NO"),
    QStringLiteral("IDX_TELS_CUST_TEL_NON"), QStringLiteral("IDX_ACCEPT_T_ACT_DT"),
    QStringLiteral("IDX_ACCEPT_T_CUST_NO"),  QStringLiteral("IDX_ACCEPT_T_RESULT_ID"),
    QStringLiteral("IDX_ACCEPT_T_TYPE_ID"),  QStringLiteral("IDX_ACCEPT_T_USERID"),
};

// Records the notice's life and how many search indices existed at each call.
class RecordingNotice : public IndexNotice
{
public:
    // Only a reference is kept, so the TdmCmn must outlive the notice. cleanup resets m_notice
    // before m_dm for that reason.
    explicit RecordingNotice(TdmCmn& dm) : m_dm(dm) {}
    // Logs the count at the moment the notice appears. "show:0" therefore means the notice came up
    // before any of the eight indices existed.
    void showNotice() override { events << QStringLiteral("show:%1").arg(indexCount()); }
    // One entry per pending call. The expected run "pending:1" … "pending:8" shows one call after
    // each index is created.
    void processPending() override { events << QStringLiteral("pending:%1").arg(indexCount()); }
    void closeNotice() override { events << QStringLiteral("close"); }
    QStringList events;

private:
    // Builds a quoted IN list such as 'IDX_LOG_DT_FROM','IDX_LOG_TEL_NO',… and counts the matching
    // names through the same TdmCmn the upgrade runs on. It reads column N of row 0 as an int.
    int indexCount()
    {
        QStringList quoted;
        for (const QString& i : kSearchIndices)
            quoted << QLatin1Char('\'') + i + QLatin1Char('\'');
        return m_dm
            .fncSelect(QStringLiteral("select count(*) as N from RDB$INDICES where "
                                      "RDB$INDEX_NAME in (%1)")
                           .arg(quoted.join(QLatin1Char(','))))
            .toInt(0, QStringLiteral("N"));
    }
    // Not owned. Refers to the fixture's m_dm.
    TdmCmn& m_dm;
};

} // namespace

// Each test builds a sandbox and a database in one of the FreshDatabase layouts, runs InitTables,
// and then inspects the result through the RDB$ system tables, the sandbox log, the scripted
// prompter and the globals the upgrade sets.
class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test row.
    void init();
    // Runs after every test row, and is also called by hand in partialLayoutCompletes to drop the
    // baseline database.
    void cleanup();
    void oldestLayoutGoesThroughEveryStep();
    void secondStartChangesNothing();
    void newBaseDatabaseUpgrades();
    void partialLayoutCompletes_data();
    void partialLayoutCompletes();
    void receptionQuestion_data();
    void receptionQuestion();
    void portRowsFromConfiguration_data();
    void portRowsFromConfiguration();
    void columnWidths_data();
    void columnWidths();
    void zipLookup_data();
    void zipLookup();
    void failureShowsMessageAndCloses();
    void getColumnLength();

private:
    // Order matters: the sandbox first (it owns the prompter and the file), then the database
    // file, then the TdmCmn on it, then the notice registered globally so InitTables reports to
    // it.
    void makeDb(FreshDatabase::Layout layout, const QString& ini = {});
    // Makes only the sandbox. failureShowsMessageAndCloses uses this directly so that no database
    // file exists.
    void makeBox(const QString& ini);
    // Runs sql and returns the named column of every row as trimmed text. Trimming matters because
    // system-table names come back padded to their fixed width, and the comparisons use bare
    // names.
    QStringList column(const QString& sql, const QString& name);
    // Columns (with the relation's format version unless withoutFormat), indices, generators
    // and the number of rows the upgrade writes (PORT_T only with the format).
    QString schemaSnapshot(bool withoutFormat = false);

    // Owns the database file and the scripted prompter. Reset last in cleanup.
    std::unique_ptr<DataSandbox> m_box;
    // Points into m_box and is valid only while m_box lives. makeBox sets it again each time.
    ScriptedPrompter* m_prompter = nullptr;
    // Created by makeDb. The notice holds a reference to it, so it must be destroyed after
    // m_notice.
    std::unique_ptr<TdmCmn> m_dm;
    // Registered with setIndexNotice in makeDb and unregistered in cleanup before it is destroyed.
    std::unique_ptr<RecordingNotice> m_notice;
};

// Resets the global before each row.
void TestSchemaUpgrade::init()
{
    // A test that expects true then proves the upgrade set it, not an earlier test.
    zipLookupAvailable = false;
}

// Teardown runs in reverse dependency order.
void TestSchemaUpgrade::cleanup()
{
    // Unregister before destroying, so nothing is left pointing at a dead notice.
    setIndexNotice(nullptr);
    m_notice.reset();
    m_dm.reset();
    m_box.reset();
}

// Answers Yes by default, so any question a test does not script is still answered.
void TestSchemaUpgrade::makeBox(const QString& ini)
{
    m_box = std::make_unique<DataSandbox>(ini);
    m_prompter = &m_box->prompter();
    // Without a default, a question that had no queued answer would have nothing to return.
    m_prompter->hasDefault = true;
    m_prompter->defaultAnswer = PromptAnswer::Yes;
}

// ini, when given, is the configuration text the sandbox starts with, e.g. an [RS232C] section
// with the port numbers.
void TestSchemaUpgrade::makeDb(FreshDatabase::Layout layout, const QString& ini)
{
    makeBox(ini);
    // An empty string means the file was made. Otherwise it carries the reason, which QVERIFY2
    // prints.
    const QString why = m_box->makeDatabase(layout);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    m_dm = std::make_unique<TdmCmn>(m_box->file());
    m_notice = std::make_unique<RecordingNotice>(*m_dm);
    // InitTables reports its index work to whichever notice is registered here.
    setIndexNotice(m_notice.get());
}

// One query, with one string per row in row order.
QStringList TestSchemaUpgrade::column(const QString& sql, const QString& name)
{
    const FbResult r = m_dm->query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.text(i, name).trimmed();
    return out;
}

// Returns the whole schema as one newline-joined text, so a QCOMPARE of two snapshots shows every
// differing line.
QString TestSchemaUpgrade::schemaSnapshot(bool withoutFormat)
{
    // Every column with its type and length, every index, every generator with its value,
    // and the rows the upgrade writes.
    QStringList s;
    // One line per user column, "TABLE.COLUMN type length format". withoutFormat is formatted into
    // the SQL as the literal 1 or 0, and with 1 the iif forces the format to 0. Firebird raises a
    // relation's RDB$FORMAT on each change to its structure, so partial layouts reached by other
    // DDL paths differ there even when their columns match.
    s << column(
        QStringLiteral(
            "select trim(r.RDB$RELATION_NAME) || '.' || trim(r.RDB$FIELD_NAME) || ' ' || "
            "f.RDB$FIELD_TYPE || ' ' || f.RDB$FIELD_LENGTH || ' ' || "
            "iif(%1 = 1, 0, coalesce(rl.RDB$FORMAT, 0)) as C from RDB$RELATION_FIELDS r join "
            "RDB$FIELDS "
            "f on r.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME join RDB$RELATIONS rl on "
            "rl.RDB$RELATION_NAME = r.RDB$RELATION_NAME where coalesce(rl.RDB$SYSTEM_FLAG, "
            "0) = 0 order by 1")
            .arg(withoutFormat ? 1 : 0),
        QStringLiteral("C"));
    // Only user indices, by name. Index columns are checked in oldestLayoutGoesThroughEveryStep.
    s << column(QStringLiteral("select trim(RDB$INDEX_NAME) as C from RDB$INDICES where "
                               "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"),
                QStringLiteral("C"));
    // Only the generator names are taken here, not their values.
    s << column(QStringLiteral("select trim(RDB$GENERATOR_NAME) as C from RDB$GENERATORS where "
                               "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"),
                QStringLiteral("C"));
    // These tables get rows from the upgrade, so their counts are part of the schema.
    QStringList counted{"USER_M", "ACCEPT_TYPE", "ACCEPT_RESULT", "CTRL_T"};
    // PORT_T's count depends on the ports each partial case configures (e.g. "2","5"), so it is
    // left out with the format. partialLayoutCompletes compares the ports separately.
    if (!withoutFormat)
        counted << QStringLiteral("PORT_T");
    for (const QString& t : counted) {
        // Each entry is the table name followed directly by its count, e.g. "USER_M1".
        s << t + m_dm->query(QStringLiteral("select count(*) as N from %1").arg(t))
                     .text(0, QStringLiteral("N"));
    }
    return s.join(QLatin1Char('\n'));
}

// One start from the oldest layout has to produce every table, column, index, generator and seeded
// row.
void TestSchemaUpgrade::oldestLayoutGoesThroughEveryStep()
{
    makeDb(FreshDatabase::Layout::Oldest);
    QString error;
    // The error out-parameter receives the message on failure and is printed by QVERIFY2.
    QVERIFY2(m_dm->InitTables(&error), qPrintable(error));

    // Created tables with their columns in the declared order.
    const QMap<QString, QString> tables{
        {QStringLiteral("ACCEPT_TYPE"),
         QStringLiteral("TYPE_ID TYPE_NAME LIST_ID DEL_DT UPUSERID UPDT")},
        {QStringLiteral("ACCEPT_RESULT"),
         QStringLiteral("RESULT_ID RESULT_NAME LIST_ID DEL_DT UPUSERID UPDT")},
        {QStringLiteral("ACCEPT_T"), QStringLiteral("ACT_NO ACT_DT USERID TYPE_ID RESULT_ID TITLE "
                                                    "CONTENT LOG_NO CUST_NO UPUSERID UPDT")},
        {QStringLiteral("OPTION_D_M"),
         QStringLiteral("OPTION_ID DID DNAME LIST_ID DEL_DT UPUSERID UPDT")},
        {QStringLiteral("PORT_T"), QStringLiteral("PORT_NO UPUSERID UPDT REC_FLG ABSENCE_FLG "
                                                  "TRANS_FLG SPEEK_FLG ABSENCE_FILE")},
        {QStringLiteral("ACCOUNT"),
         QStringLiteral("USERID DISPNM LOGINID PASSWD SIPPLOXY REGIST_PROXY DOMAINNM "
                        "AUDIO_OUT_NAME AUDIO_IN_NAME AUDIO_OUT_VOL AUDIO_IN_VOL CHNUM COUNTRY_CD "
                        "CODECS ECHO_CANCEL_FLG AGC_FLG MICBOOST_FLG NODISTURB_FLG "
                        "FORCE_INDTMF_FLG UPDT OUTPLOXY")},
        {QStringLiteral("CTRL_T"),
         QStringLiteral("CH_NUM SERVER_NAME_FLG SERVER_NAME TCP_PORT UDP_PORT "
                        "BROADCAST_ADDRESS_FLG BROADCAST_ADDRESS APPLET_USE_FLG APPLET_PORT "
                        "APPLET_URL UPLOAD_SERVER WARP_USE_FLG WARP_START_TEL WARP_STOP_TEL "
                        "WARP_START_NO WARP_STOP_NO UPDT")},
        {QStringLiteral("OUT_PLAN_T"),
         QStringLiteral("PLAN_ID PLAN_TYPE PLAN_NAME WEEK_OF_MON WEEK_1 WEEK_2 WEEK_3 WEEK_4 "
                        "WEEK_5 WEEK_6 WEEK_7 SATRT_TIME END_TYPE END_TIME FILE_ID STOP_PLAN_ID "
                        "DEL_DT UPUSERID UPDT")},
        {QStringLiteral("OUT_FILE_M"),
         QStringLiteral("FILE_ID FILE_NAME OUT_FILE LIST_ID DEL_DT UPUSERID UPDT")},
    };
    // Ordering by RDB$FIELD_POSITION checks the declared column order as well as the set of names.
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const QStringList cols =
            column(QStringLiteral("select RDB$FIELD_NAME as C from RDB$RELATION_FIELDS where "
                                  "RDB$RELATION_NAME = '%1' order by RDB$FIELD_POSITION")
                       .arg(it.key()),
                   QStringLiteral("C"));
        QCOMPARE(cols.join(QLatin1Char(' ')), it.value());
    }
    // Widths of a few created columns.
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("ACCEPT_T"), QStringLiteral("USERID")), 8 * 4);
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("ACCEPT_TYPE"), QStringLiteral("TYPE_ID")),
             4 * 4);
    // 600 × 4 = 2400, from the MAP_URL widening to VARCHAR(600).
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("CUSTOMER"), QStringLiteral("MAP_URL")), 600 * 4);
    // Altered and added columns of the supplied tables.
    QVERIFY(m_dm->GetColumnLength(QStringLiteral("LOG"), QStringLiteral("TEL_MEMO")) >= 4000);
    // Compares the raw type code of LOG.PORT_NO, which the upgrade alters (see columnWidths).
    QCOMPARE(column(QStringLiteral("select f.RDB$FIELD_TYPE as T from RDB$RELATION_FIELDS r join "
                                   "RDB$FIELDS f on r.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME where "
                                   "r.RDB$RELATION_NAME = 'LOG' and r.RDB$FIELD_NAME = 'PORT_NO'"),
                    QStringLiteral("T")),
             QStringList{QStringLiteral("8")});
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("INTERFACE"), QStringLiteral("TEXT_PORT")), 4);
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("INTERFACE"), QStringLiteral("TEXT_DT")), 4);
    // Checks that CONN_ID is added at the end of PRINT1.
    QCOMPARE(column(QStringLiteral("select RDB$FIELD_NAME as C from RDB$RELATION_FIELDS where "
                                   "RDB$RELATION_NAME = 'PRINT1' order by RDB$FIELD_POSITION"),
                    QStringLiteral("C")),
             (QStringList{"TEL_NO", "CALLER", "TOTAL", "CONN_ID"}));

    // Generators and indices, with their columns.
    const QStringList gens =
        column(QStringLiteral("select RDB$GENERATOR_NAME as G from RDB$GENERATORS where "
                              "RDB$GENERATOR_NAME starting with 'SEQ_' order by 1"),
               QStringLiteral("G"));
    // Exactly these five SEQ_ generators, sorted by name.
    QCOMPARE(gens, (QStringList{"SEQ_ACCEPT_NO", "SEQ_CUST_NO", "SEQ_FILE_ID", "SEQ_LOG_NO",
                                "SEQ_PLAN_ID"}));
    // Each line reads "name table(column) unique", e.g. "IDX_LOG_TEL_NO LOG(TEL_NO) 0". A
    // multi-column index would give one line per segment, so nine lines confirm nine
    // single-column, non-unique indices.
    const QStringList indices = column(
        QStringLiteral("select trim(i.RDB$INDEX_NAME) || ' ' || trim(i.RDB$RELATION_NAME) || '(' "
                       "|| trim(s.RDB$FIELD_NAME) || ') ' || coalesce(i.RDB$UNIQUE_FLAG, 0) as X "
                       "from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = "
                       "i.RDB$INDEX_NAME where i.RDB$INDEX_NAME starting with 'IDX_' order by 1"),
        QStringLiteral("X"));
    QCOMPARE(indices, (QStringList{"IDX_ACCEPT_T_ACT_DT ACCEPT_T(ACT_DT) 0",
                                   "IDX_ACCEPT_T_CUST_NO ACCEPT_T(CUST_NO) 0",
                                   "IDX_ACCEPT_T_LOG_NO ACCEPT_T(LOG_NO) 0",
                                   "IDX_ACCEPT_T_RESULT_ID ACCEPT_T(RESULT_ID) 0",
                                   "IDX_ACCEPT_T_TYPE_ID ACCEPT_T(TYPE_ID) 0",
                                   "IDX_ACCEPT_T_USERID ACCEPT_T(USERID) 0",
                                   "IDX_LOG_DT_FROM LOG(DT_FROM) 0", "IDX_LOG_TEL_NO LOG(TEL_NO) 0",
                                   "IDX_TELS_CUST_TEL_NON TELS(CUST_TEL_NON) 0"}));

    // Rows written by the upgrade.
    const FbResult admin = m_dm->query(QStringLiteral("select * from USER_M"));
    // Exactly one administrator row.
    QCOMPARE(admin.rowCount(), 1);
    QCOMPARE(admin.text(0, QStringLiteral("USERID")), QStringLiteral("admin"));
    QCOMPARE(admin.text(0, QStringLiteral("USERNM")), QStringLiteral("管理者"));
    // Together with the next check, this requires an empty but non-null password.
    QVERIFY(!admin.isNull(0, QStringLiteral("PASSWD")));
    QCOMPARE(admin.text(0, QStringLiteral("PASSWD")), QString());
    QCOMPARE(admin.toInt(0, QStringLiteral("AUTH")), 9999);
    QCOMPARE(column(QStringLiteral("select TYPE_ID || ' ' || TYPE_NAME || ' ' || LIST_ID as X "
                                   "from ACCEPT_TYPE order by TYPE_ID"),
                    QStringLiteral("X")),
             (QStringList{"0001 区分１(ﾀﾞﾐｰ) 0001", "0002 区分２(ﾀﾞﾐｰ) 0002"}));
    QCOMPARE(column(QStringLiteral("select RESULT_ID || ' ' || RESULT_NAME || ' ' || LIST_ID as X "
                                   "from ACCEPT_RESULT order by RESULT_ID"),
                    QStringLiteral("X")),
             (QStringList{"0001 結果１(ﾀﾞﾐｰ) 0001", "0002 結果２(ﾀﾞﾐｰ) 0002"}));
    // With no [RS232C] entries, a single port 1 is written (see "all missing: 1").
    QCOMPARE(column(QStringLiteral("select PORT_NO from PORT_T"), QStringLiteral("PORT_NO")),
             QStringList{QStringLiteral("1")});
    // CTRL_T gets one row, with CH_NUM 0.
    QCOMPARE(column(QStringLiteral("select CH_NUM from CTRL_T"), QStringLiteral("CH_NUM")),
             QStringList{QStringLiteral("0")});

    // The question, once; the notice around the eight indices, shown before the first.
    QCOMPARE(m_prompter->texts(), QStringList{kQuestion});
    QCOMPARE(m_prompter->shown.first().icon, PromptIcon::Information);
    QCOMPARE(m_prompter->shown.first().buttons, PromptButtons::YesNo);
    // Show once before the first index, one pending after each of the eight, then close.
    QCOMPARE(m_notice->events,
             (QStringList{"show:0", "pending:1", "pending:2", "pending:3", "pending:4", "pending:5",
                          "pending:6", "pending:7", "pending:8", "close"}));
    // Set because this layout has PREF_M (see zipLookup).
    QVERIFY(zipLookupAvailable);
    // On because the default answer to the question is Yes.
    QVERIFY(gConfig.useAccept);
}

// Running the upgrade on an upgraded file must leave it byte-for-byte in the same shape.
void TestSchemaUpgrade::secondStartChangesNothing()
{
    makeDb(FreshDatabase::Layout::Oldest);
    QVERIFY(m_dm->InitTables());
    const QString before = schemaSnapshot();
    // Disconnect so the next InitTables connects again, like a new start.
    m_dm->disconnect();
    // Clear what the first start recorded, so the checks below see only the second start.
    m_prompter->clear();
    m_notice->events.clear();

    QVERIFY(m_dm->InitTables());
    // Compared with format versions, so even an ALTER that leaves the columns alike would show.
    QCOMPARE(schemaSnapshot(), before);
    QVERIFY(m_prompter->shown.isEmpty());
    QVERIFY(m_notice->events.isEmpty());
}

// The Current layout still gets the search indices and the rest of the upgrade, but no column
// alterations.
void TestSchemaUpgrade::newBaseDatabaseUpgrades()
{
    // The file the tool makes for a new installation goes through the first start too.
    makeDb(FreshDatabase::Layout::Current);
    QVERIFY(m_dm->InitTables());
    // Ten events: show, eight pendings, close. The Current layout still lacks the search indices.
    QCOMPARE(m_notice->events.size(), 10);
    // logText is the sandbox's statement log. No ALTER TABLE LOG or ALTER TABLE INTERFACE means
    // those columns already had their final types.
    QVERIFY(!DataSandbox::logText().contains(QStringLiteral("ALTER TABLE LOG")));
    QVERIFY(!DataSandbox::logText().contains(QStringLiteral("ALTER TABLE INTERFACE")));
    const QString once = schemaSnapshot();
    QVERIFY(m_dm->InitTables());
    QCOMPARE(schemaSnapshot(), once);
}

// Each row starts from the oldest layout plus setup statements that mimic an earlier start cut
// short. users and ports are the expected USER_M and PORT_T contents after two starts.
void TestSchemaUpgrade::partialLayoutCompletes_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("ports");

    // Setup statements are copied from step 1 of the upgrade, so a partial layout matches what an
    // interrupted start would have left.
    const QString mapUrl =
        QStringLiteral("ALTER TABLE CUSTOMER ALTER COLUMN MAP_URL TYPE VARCHAR(600)");
    const QString admin = QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) "
                                         "values ('admin', '管理者', '', 9999)");
    const QString acceptType = QStringLiteral(
        "CREATE TABLE ACCEPT_TYPE (TYPE_ID VARCHAR(4) NOT NULL, TYPE_NAME VARCHAR(20), LIST_ID "
        "VARCHAR(4), DEL_DT TIMESTAMP, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY "
        "(TYPE_ID))");
    const QStringList acceptTypeRows{
        QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values ('0001', "
                       "'区分１(ﾀﾞﾐｰ)', '0001')"),
        QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID) values ('0002', "
                       "'区分２(ﾀﾞﾐｰ)', '0002')")};
    // Step 1 of an earlier start up to the port rows, in its order.
    const QStringList receptionTables =
        QStringList{mapUrl, admin, acceptType} + acceptTypeRows +
        QStringList{
            QStringLiteral("CREATE TABLE ACCEPT_RESULT (RESULT_ID VARCHAR(4) NOT NULL, "
                           "RESULT_NAME VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT TIMESTAMP, "
                           "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (RESULT_ID))"),
            QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID) values "
                           "('0001', '結果１(ﾀﾞﾐｰ)', '0001')"),
            QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID) values "
                           "('0002', '結果２(ﾀﾞﾐｰ)', '0002')"),
            QStringLiteral("create generator SEQ_ACCEPT_NO"),
            QStringLiteral("CREATE TABLE ACCEPT_T (ACT_NO INTEGER NOT NULL, ACT_DT TIMESTAMP, "
                           "USERID VARCHAR(8), TYPE_ID VARCHAR(4), RESULT_ID VARCHAR(4), TITLE "
                           "VARCHAR(100), CONTENT VARCHAR(400), LOG_NO INTEGER, CUST_NO INTEGER, "
                           "UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY (ACT_NO))"),
            QStringLiteral("CREATE INDEX IDX_ACCEPT_T_LOG_NO ON ACCEPT_T (LOG_NO)"),
            QStringLiteral("CREATE TABLE OPTION_D_M (OPTION_ID SMALLINT NOT NULL, DID "
                           "VARCHAR(4) NOT NULL, DNAME VARCHAR(20), LIST_ID VARCHAR(4), DEL_DT "
                           "TIMESTAMP, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY "
                           "(OPTION_ID, DID))")};
    const QString portTable =
        QStringLiteral("CREATE TABLE PORT_T (PORT_NO INTEGER NOT NULL, UPUSERID VARCHAR(8), "
                       "UPDT TIMESTAMP, PRIMARY KEY (PORT_NO))");
    // "admin:" means the administrator row with an empty password, as the upgrade writes it.
    const QStringList adminOnly{QStringLiteral("admin:")};

    // An administrator added beforehand keeps its password "kept" and is neither replaced nor
    // doubled.
    QTest::newRow("administrator already there")
        << QString()
        << QStringList{QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) values "
                                      "('admin', '管理者', 'kept', 9999)")}
        << QStringList{QStringLiteral("admin:kept")} << QStringList{"1"};
    // ACCEPT_TYPE complete with its rows: the remaining reception tables must still be created.
    QTest::newRow("ACCEPT_TYPE only")
        << QString() << (QStringList{mapUrl, admin, acceptType} + acceptTypeRows) << adminOnly
        << QStringList{"1"};
    // The table exists but is empty. The test body still expects rows 0001 and 0002.
    QTest::newRow("ACCEPT_TYPE without its rows")
        << QString() << QStringList{acceptType} << adminOnly << QStringList{"1"};
    // Everything in step 1 before the port table.
    QTest::newRow("reception tables without PORT_T")
        << QString() << receptionTables << adminOnly << QStringList{"1"};
    // An earlier start stored the first of two equal port numbers and failed on the second.
    QTest::newRow("repeated port numbers")
        << "[RS232C]\nPORT_NO_1=2\nPORT_NO_2=2\nPORT_NO_3=5\n"
        << (receptionTables +
            QStringList{portTable, QStringLiteral("insert into PORT_T (PORT_NO) values (2)")})
        << adminOnly << QStringList{"2", "5"};
    // 4 is already stored and 3 is missing. Both end up present, with no duplicate-key failure on
    // 4.
    QTest::newRow("port number stored, another missing")
        << "[RS232C]\nPORT_NO_1=3\nPORT_NO_2=4\n"
        << QStringList{portTable, QStringLiteral("insert into PORT_T (PORT_NO) values (4)")}
        << adminOnly << QStringList{"3", "4"};
    // PORT_T has only REC_FLG and CTRL_T exists without a row. The other flag columns and the
    // CTRL_T row must still be added.
    QTest::newRow("CTRL_T without the PORT_T flags")
        << QString()
        << QStringList{portTable,
                       QStringLiteral("CREATE TABLE CTRL_T (CH_NUM SMALLINT, SERVER_NAME_FLG "
                                      "CHAR(1), SERVER_NAME VARCHAR(255), TCP_PORT INTEGER, "
                                      "UDP_PORT INTEGER, BROADCAST_ADDRESS_FLG CHAR(1), "
                                      "BROADCAST_ADDRESS VARCHAR(20), APPLET_USE_FLG CHAR(1), "
                                      "APPLET_PORT INTEGER, APPLET_URL VARCHAR(255), "
                                      "UPLOAD_SERVER VARCHAR(100), WARP_USE_FLG CHAR(1), "
                                      "WARP_START_TEL VARCHAR(16), WARP_STOP_TEL VARCHAR(16), "
                                      "WARP_START_NO VARCHAR(16), WARP_STOP_NO VARCHAR(16), UPDT "
                                      "TIMESTAMP)"),
                       QStringLiteral("ALTER TABLE PORT_T ADD REC_FLG CHAR(1)")}
        << adminOnly << QStringList{"1"};
    // The plan table and its generator exist, but OUT_FILE_M does not.
    QTest::newRow("OUT_PLAN_T without OUT_FILE_M")
        << QString()
        << QStringList{QStringLiteral(
                           "CREATE TABLE OUT_PLAN_T (PLAN_ID INTEGER NOT NULL, PLAN_TYPE CHAR(1), "
                           "PLAN_NAME VARCHAR(40), WEEK_OF_MON SMALLINT, WEEK_1 CHAR(1), WEEK_2 "
                           "CHAR(1), WEEK_3 CHAR(1), WEEK_4 CHAR(1), WEEK_5 CHAR(1), WEEK_6 "
                           "CHAR(1), WEEK_7 CHAR(1), SATRT_TIME TIMESTAMP, END_TYPE SMALLINT, "
                           "END_TIME TIMESTAMP, FILE_ID SMALLINT, STOP_PLAN_ID INTEGER, DEL_DT "
                           "TIMESTAMP, UPUSERID VARCHAR(8), UPDT TIMESTAMP, PRIMARY KEY "
                           "(PLAN_ID))"),
                       QStringLiteral("create generator SEQ_PLAN_ID")}
        << adminOnly << QStringList{"1"};
    // One of the eight search indices is already there. The other seven must be created without
    // failing on it.
    QTest::newRow("first search index only")
        << QString() << QStringList{QStringLiteral("CREATE INDEX IDX_LOG_DT_FROM ON LOG(DT_FROM)")}
        << adminOnly << QStringList{"1"};
}

// Every row must end, after two starts, at the same schema as the oldest layout after one start.
void TestSchemaUpgrade::partialLayoutCompletes()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, users);
    QFETCH(QStringList, ports);
    // The full schema: the oldest layout after one start.
    static QString full;
    if (full.isEmpty()) {
        makeDb(FreshDatabase::Layout::Oldest);
        QVERIFY(m_dm->InitTables());
        full = schemaSnapshot(true);
        // Tears the baseline down by hand before this row builds its own database.
        cleanup();
    }

    makeDb(FreshDatabase::Layout::Oldest, ini);
    // Statements go straight to the database and bypass the upgrade.
    for (const QString& sql : setup)
        m_dm->execute(sql);
    // Close the connection the setup used, so InitTables starts from a fresh connection.
    m_dm->disconnect();
    // The first start completes the layout. The second must also succeed on the completed file.
    // The start number tags any failure message.
    for (int start = 1; start <= 2; ++start) {
        QString error;
        QVERIFY2(m_dm->InitTables(&error),
                 qPrintable(QStringLiteral("start %1: %2").arg(start).arg(error)));
        m_dm->disconnect();
    }
    // Compared without format versions, since the DDL paths differ from the baseline's.
    QCOMPARE(schemaSnapshot(true), full);
    QCOMPARE(column(QStringLiteral("select USERID || ':' || PASSWD as U from USER_M"),
                    QStringLiteral("U")),
             users);
    QCOMPARE(column(QStringLiteral("select PORT_NO from PORT_T order by PORT_NO"),
                    QStringLiteral("PORT_NO")),
             ports);
    // Rows 0001 and 0002 exist in every case, including "ACCEPT_TYPE without its rows".
    QCOMPARE(column(QStringLiteral("select TYPE_ID from ACCEPT_TYPE order by 1"),
                    QStringLiteral("TYPE_ID")),
             (QStringList{"0001", "0002"}));
    QCOMPARE(column(QStringLiteral("select RESULT_ID from ACCEPT_RESULT order by 1"),
                    QStringLiteral("RESULT_ID")),
             (QStringList{"0001", "0002"}));
    QCOMPARE(column(QStringLiteral("select CH_NUM from CTRL_T"), QStringLiteral("CH_NUM")),
             QStringList{"0"});
    // Asked once, by the start that completed the reception tables.
    QCOMPARE(m_prompter->texts(), QStringList{kQuestion});
}

// answer is carried as an int and cast back to PromptAnswer in the test body.
void TestSchemaUpgrade::receptionQuestion_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("useAccept");
    const int yes = static_cast<int>(PromptAnswer::Yes);
    const int no = static_cast<int>(PromptAnswer::No);
    // Asked, and the answer sets useAccept whatever the file says.
    QTest::newRow("yes switches on") << "[BASIC]\nUSE_ACCEPT=0\n" << yes << true << true;
    QTest::newRow("no switches off") << "[BASIC]\nUSE_ACCEPT=1\n" << no << true << false;
    // With [LINK] ENABLED=1 there is no question, and the queued answer is ignored. useAccept
    // keeps the file's value.
    QTest::newRow("link enabled: not asked, stays on")
        << "[LINK]\nENABLED=1\n[BASIC]\nUSE_ACCEPT=1\n"
        << no << false << true;
    QTest::newRow("link enabled: not asked, stays off")
        << "[LINK]\nENABLED=1\n[BASIC]\nUSE_ACCEPT=0\n"
        << yes << false << false;
}

void TestSchemaUpgrade::receptionQuestion()
{
    QFETCH(QString, ini);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, useAccept);
    makeDb(FreshDatabase::Layout::Oldest, ini);
    // Queue this row's answer for the question.
    m_prompter->answers << static_cast<PromptAnswer>(answer);
    QVERIFY(m_dm->InitTables());
    QCOMPARE(m_prompter->texts(), asked ? QStringList{kQuestion} : QStringList());
    QCOMPARE(gConfig.useAccept, useAccept);
    // For this run only: the file keeps its value.
    QCOMPARE(readSetting(QStringLiteral("BASIC"), QStringLiteral("USE_ACCEPT")),
             ini.contains(QStringLiteral("USE_ACCEPT=1")) ? QStringLiteral("1")
                                                          : QStringLiteral("0"));
}

// Rows pair a configuration text with the PORT_T contents expected after one start.
void TestSchemaUpgrade::portRowsFromConfiguration_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("ports");
    // The empty PORT_NO_2 and the non-numeric PORT_NO_3 are skipped, leaving 1.
    QTest::newRow("1, empty, not a number") << "[RS232C]\nPORT_NO_1=1\nPORT_NO_2=\nPORT_NO_3=abc\n"
                                            << QStringList{"1"};
    // No [RS232C] section at all gives a single port 1.
    QTest::newRow("all missing: 1") << "" << QStringList{"1"};
    // PORT_T.PORT_NO is numeric, so "order by" gives 3, 7, 12, with 12 last.
    QTest::newRow("three ports") << "[RS232C]\nPORT_NO_1=3\nPORT_NO_2=7\nPORT_NO_3=12\n"
                                 << QStringList{"3", "7", "12"};
    // Only 5, with no default 1 added, because one entry is a valid number.
    QTest::newRow("first not a number") << "[RS232C]\nPORT_NO_1=COM1\nPORT_NO_2=5\n"
                                        << QStringList{"5"};
    // The same number twice is stored once (a second row would break PORT_T's key and stop
    // the upgrade half way).
    QTest::newRow("same number twice") << "[RS232C]\nPORT_NO_1=2\nPORT_NO_2=2\n"
                                       << QStringList{"2"};
}

void TestSchemaUpgrade::portRowsFromConfiguration()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, ports);
    makeDb(FreshDatabase::Layout::Oldest, ini);
    QVERIFY(m_dm->InitTables());
    QCOMPARE(column(QStringLiteral("select PORT_NO from PORT_T order by PORT_NO"),
                    QStringLiteral("PORT_NO")),
             ports);
}

// portType and memoType set LOG's columns before the start. The two flags say whether the upgrade
// must issue each ALTER.
void TestSchemaUpgrade::columnWidths_data()
{
    QTest::addColumn<QString>("portType");
    QTest::addColumn<QString>("memoType");
    QTest::addColumn<bool>("portAltered");
    QTest::addColumn<bool>("memoAltered");
    // The memo's width counts characters; RDB$FIELD_LENGTH counts bytes, four per UTF8
    // character, so a VARCHAR(1000) is 4000 bytes long but holds a quarter of the memo.
    QTest::newRow("oldest") << "SMALLINT"
                            << "VARCHAR(255)" << true << true;
    // 1000 characters is 4000 bytes, yet it is still widened: the comparison is in characters.
    QTest::newRow("integer, 1000 characters (4000 bytes)") << "INTEGER"
                                                           << "VARCHAR(1000)" << false << true;
    QTest::newRow("smallint, 3999 characters") << "SMALLINT"
                                               << "VARCHAR(3999)" << true << true;
    // Exactly 4000 characters is left alone.
    QTest::newRow("integer, exactly 4000 characters") << "INTEGER"
                                                      << "VARCHAR(4000)" << false << false;
    // A wider memo is not narrowed.
    QTest::newRow("integer, wider") << "INTEGER"
                                    << "VARCHAR(8000)" << false << false;
}

// Decides from the sandbox log whether each ALTER ran, and checks the memo's byte length
// afterwards.
void TestSchemaUpgrade::columnWidths()
{
    QFETCH(QString, portType);
    QFETCH(QString, memoType);
    QFETCH(bool, portAltered);
    QFETCH(bool, memoAltered);
    makeDb(FreshDatabase::Layout::Oldest);
    // The oldest layout already has SMALLINT, so only other types need an ALTER.
    if (portType != QLatin1String("SMALLINT"))
        m_dm->execute(QStringLiteral("ALTER TABLE LOG ALTER COLUMN PORT_NO TYPE ") + portType);
    m_dm->execute(QStringLiteral("ALTER TABLE LOG ALTER COLUMN TEL_MEMO TYPE ") + memoType);
    // The byte length before the start, expected back when no widening happens.
    const int memoBefore = m_dm->GetColumnLength(QStringLiteral("LOG"), QStringLiteral("TEL_MEMO"));
    QVERIFY(m_dm->InitTables());
    const QString log = DataSandbox::logText();
    QCOMPARE(log.contains(QStringLiteral("ALTER TABLE LOG ALTER COLUMN PORT_NO TYPE integer")),
             portAltered);
    QCOMPARE(
        log.contains(QStringLiteral("ALTER TABLE LOG ALTER COLUMN TEL_MEMO TYPE VARCHAR(4000)")),
        memoAltered);
    const int memoAfter = m_dm->GetColumnLength(QStringLiteral("LOG"), QStringLiteral("TEL_MEMO"));
    // 16000 = 4000 characters × 4 bytes. Otherwise the width is unchanged, e.g. VARCHAR(8000)
    // stays at 32000.
    QCOMPARE(memoAfter, memoAltered ? 16000 : memoBefore);
}

// The layout is carried as an int and cast back to FreshDatabase::Layout in the test body.
void TestSchemaUpgrade::zipLookup_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("available");
    QTest::newRow("with PREF_M") << static_cast<int>(FreshDatabase::Layout::Oldest) << true;
    QTest::newRow("without PREF_M")
        << static_cast<int>(FreshDatabase::Layout::OldestWithoutZip) << false;
}

// zipLookupAvailable follows whether the layout has PREF_M.
void TestSchemaUpgrade::zipLookup()
{
    QFETCH(int, layout);
    QFETCH(bool, available);
    makeDb(static_cast<FreshDatabase::Layout>(layout));
    QVERIFY(m_dm->InitTables());
    QCOMPARE(zipLookupAvailable, available);
}

// A start that cannot connect shows one error message, returns false with that message, and leaves
// the TdmCmn disconnected.
void TestSchemaUpgrade::failureShowsMessageAndCloses()
{
    // Only the sandbox is made: no database file and no registered notice.
    makeBox({});
    // A file under a directory that nothing in this test creates.
    TdmCmn dm(m_box->env().root() + QStringLiteral("/nowhere/RIBBODB.FDB"));
    QString error;
    QVERIFY(!dm.InitTables(&error));
    // Exactly one message, with the error icon.
    QCOMPARE(m_prompter->shown.size(), 1);
    QCOMPARE(m_prompter->shown.first().icon, PromptIcon::Error);
    // The fixed opening, with \r\n line breaks. The failure's own message follows it.
    const QString prefix = QStringLiteral("データベースへの接続に失敗しました。\r\nribbota3."
                                          "iniファイルの設定を確認してください。\r\n");
    QVERIFY(m_prompter->texts().first().startsWith(prefix));
    // Followed by the failure's own message.
    QVERIFY2(m_prompter->texts().first().contains(QStringLiteral("RIBBODB.FDB")),
             qPrintable(m_prompter->texts().first()));
    // The out-parameter holds exactly the shown text.
    QCOMPARE(error, m_prompter->texts().first());
    QVERIFY(!dm.connected());
}

// Lengths are in bytes, and -1 means the table or column was not found.
void TestSchemaUpgrade::getColumnLength()
{
    makeDb(FreshDatabase::Layout::Current);
    // 32 bytes, at four per character.
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("USER_M"), QStringLiteral("USERID")), 32);
    // An unknown column gives -1, as does an unknown table below.
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("USER_M"), QStringLiteral("NO_COLUMN")), -1);
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("NO_TABLE"), QStringLiteral("USERID")), -1);
    // Names are compared as stored (capitals).
    QCOMPARE(m_dm->GetColumnLength(QStringLiteral("user_m"), QStringLiteral("userid")), -1);
}

// Builds main on QCoreApplication. All questions go to the scripted prompter, so no dialog is
// needed.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
