/*
 * The first TdmCmn constructed is registered as the process's data module and is reached through
 * dmCmn(); it also routes application-wide errors to ReDBConnect. The connection opens lazily:
 * connection() connects on first use. The read and write entry points (fncSelect, query, fncExec,
 * execute) all pass through it, and the write ones count m_writes. InitTables runs at start-up,
 * ending a left backup mode and running SchemaUpgrade with retries for concurrent changes. The
 * named lookups and writes build statement text with the SqlText helpers. CallWrite runs the same
 * statement builders inside one transaction, so a call's rows are committed together.
 */
#include "data/TdmCmn.h"

#include "app/AppException.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/DbBackup.h"
#include "data/DbPath.h"
#include "data/FbError.h"
#include "data/FbStatement.h"
#include "data/PhoneNumberFold.h"
#include "data/Picture.h"
#include "data/SchemaUpgrade.h"
#include "data/SqlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <functional>

// Starts false in every process; only SchemaUpgrade::checkZipTables sets it, when PREF_M exists.
bool zipLookupAvailable = false;

namespace {

// The registered module: set by the first constructor while empty, and cleared only by that
// instance's destructor.
TdmCmn* g_module = nullptr;

const QString kNobody = QStringLiteral("該当者なし");

void logSql(const QString& sql)
{
    writeLog(QStringLiteral("strSql=") + sql);
}

// The statements and readings shared by the operations of their own and a call's transaction.

QString getTelsSql(const QString& telNo)
{
    return QStringLiteral("select * from TELS where TEL_NO =") + QuoteSql(telNo);
}

// The record is reset first, so on false the caller holds an empty record. Only the first row is
// read.
bool readTels(const FbResult& r, TTels& tels)
{
    tels = TTels();
    if (r.isEmpty())
        return false;
    tels.TEL_NO = r.text(0, QStringLiteral("TEL_NO"));
    tels.CUST_TEL_NON = r.text(0, QStringLiteral("CUST_TEL_NON"));
    tels.CALLER = r.text(0, QStringLiteral("CALLER"));
    tels.READ_NAME = r.text(0, QStringLiteral("READ_NAME"));
    return true;
}

// The phone-book entry of a number; a number reported in another form ("+819012345678",
// "090-1234-5678") finds the entry kept in the phone book's form.
bool lookupTels(const QString& telNo, TTels& tels,
                const std::function<FbResult(const QString&)>& select)
{
    // The select callback lets TdmCmn read on its own connection and CallWrite read inside its
    // transaction, using one lookup. The second query runs only when folding changes the number
    // and leaves something; otherwise it would repeat the first query or ask for an empty number.
    const QString sql = getTelsSql(telNo);
    logSql(sql);
    if (readTels(select(sql), tels))
        return true;
    const QString folded = foldPhoneNumber(telNo);
    if (folded == telNo || folded.isEmpty())
        return false;
    const QString again = getTelsSql(folded);
    logSql(again);
    return readTels(select(again), tels);
}

QString custInfoSql(const QString& telNo)
{
    return QStringLiteral("select CUST_TEL_NON, CUST_NAME, CUST_KANA from CUSTOMER "
                          "where CUST_TEL_NON = ") +
           QuoteSql(telNo);
}

// A row whose CUST_TEL_NON is null counts as no customer, and name and kana keep whatever the
// caller left in them.
bool readCustInfo(const FbResult& r, QString& name, QString& kana)
{
    if (r.isEmpty() || r.isNull(0, QStringLiteral("CUST_TEL_NON")))
        return false;
    name = r.text(0, QStringLiteral("CUST_NAME"));
    kana = r.text(0, QStringLiteral("CUST_KANA"));
    return true;
}

// Every text is quoted, and UPDT takes the server's CURRENT_TIMESTAMP.
QString insertTelsSql(const TTels& tels)
{
    const QString sep = QStringLiteral(", ");
    return QStringLiteral(
               "insert into TELS ( TEL_NO, CUST_TEL_NON, CALLER, READ_NAME, UPDT) values (") +
           QuoteSql(tels.TEL_NO) + sep + QuoteSql(tels.CUST_TEL_NON) + sep + QuoteSql(tels.CALLER) +
           sep + QuoteSql(tels.READ_NAME) + sep + QStringLiteral(" CURRENT_TIMESTAMP") +
           QStringLiteral(" )");
}

QString updateTelsSql(const TTels& tels)
{
    const QString sep = QStringLiteral(", ");
    return QStringLiteral("update TELS set CUST_TEL_NON = ") + QuoteSql(tels.CUST_TEL_NON) + sep +
           QStringLiteral(" CALLER = ") + QuoteSql(tels.CALLER) + sep +
           QStringLiteral(" READ_NAME = ") + QuoteSql(tels.READ_NAME) + sep +
           QStringLiteral(" UPDT = CURRENT_TIMESTAMP ") + QStringLiteral(" where TEL_NO = ") +
           QuoteSql(tels.TEL_NO);
}

// Steps the generator by 1 on each call. The name is spliced unquoted, so callers pass fixed
// generator names.
QString genIdSql(const QString& generator)
{
    return QStringLiteral("select gen_id(") + generator +
           QStringLiteral(",1) as GENID FROM RDB$DATABASE");
}

// Returns -1 when the query gives no row; the 64-bit generator value is narrowed to int.
int readGenId(const FbResult& r)
{
    return r.isEmpty() ? -1 : static_cast<int>(r.value(0, QStringLiteral("GENID")).toLongLong());
}

// DT_TO becomes null when invalid. TEL_TIME goes through sqlFloat, PORT_NO is written bare, and
// the key comes from the caller.
QString insertLogSql(const TLog& log, int key)
{
    const QString sep = QStringLiteral(", ");
    return QStringLiteral("insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, "
                          "TEL_TERM, TEL_MEMO, TEL_TIME, PORT_NO) values (") +
           QString::number(key) + sep + sqlDateTime(log.DT_FROM) + sep + QuoteSql(log.TEL_NO) +
           sep + QuoteSql(log.TEL_TYPE) + sep + sqlDateTimeOrNull(log.DT_TO) + sep +
           QuoteSql(log.TEL_TERM) + sep + QuoteSql(log.TEL_MEMO) + sep + sqlFloat(log.TEL_TIME) +
           sep + QString::number(log.PORT_NO) + QStringLiteral(")");
}

} // namespace

// Throws while no module is registered; hasDmCmn lets a caller test first.
TdmCmn& dmCmn()
{
    if (!g_module)
        throw RibbotaError(QStringLiteral("データモジュールがありません。"));
    return *g_module;
}

bool hasDmCmn()
{
    return g_module != nullptr;
}

TdmCmn::TdmCmn() : TdmCmn(gConfig.effectiveDbPath()) {}

// Only the first module registers; a later one works on its own but is not what dmCmn() returns.
// The reconnect hook looks the module up when an error arrives, and hasDmCmn keeps it from
// throwing once the module is gone.
TdmCmn::TdmCmn(const QString& databasePath) : m_databaseName(databasePath)
{
    writeLog(QStringLiteral("TdmCmn.DataModuleCreate"));
    writeLog(QStringLiteral("GTelDbPath=") + databasePath);
    if (!g_module) {
        g_module = this;
        // Errors that reach the application-wide handler may speak of a lost connection.
        setAppExceptionReconnect([](const QString& message) {
            if (hasDmCmn())
                dmCmn().ReDBConnect(message);
        });
    }
}

// Only the registered instance clears the registration and the hook, so destroying another
// instance leaves both in place.
TdmCmn::~TdmCmn()
{
    if (g_module == this) {
        g_module = nullptr;
        setAppExceptionReconnect({});
    }
}

// ---- Connection ----

void TdmCmn::setDatabaseName(const QString& path)
{
    // Closing first and clearing the width cache make the next connection() open the new path and
    // columnWidths reload from it. A close error is dropped, so the new path is set anyway.
    if (connected()) {
        try {
            disconnect();
        } catch (const FbError&) {
            // Closed all the same.
        }
    }
    m_databaseName = path;
    m_widths = ColumnWidths();
}

// Loaded on the first call after construction or a path change, then served from the cache.
const ColumnWidths& TdmCmn::columnWidths()
{
    if (!m_widths.loaded())
        m_widths.load(*this);
    return m_widths;
}

QString TdmCmn::user()
{
    return gConfig.dbUser.isEmpty() ? kUser : gConfig.dbUser;
}

namespace {
QString passwordMissingText(const QString& connection)
{
    return QStringLiteral("データベースサーバー (%1) に接続するパスワードが設定されていません。"
                          "ribbota3.ini の [RIBBOTA_DB] に DB_PASSWORD を設定してください。")
        .arg(connection);
}
} // namespace

// A configured password always wins. Without one, a remote connection throws with a message naming
// it, and a local file uses kPassword.
QString TdmCmn::password(const QString& connection)
{
    if (!gConfig.dbPassword.isEmpty())
        return gConfig.dbPassword;
    if (DbPath::isRemote(connection))
        throw RibbotaError(passwordMissingText(connection));
    return kPassword;
}

// Makes the same test as password() without throwing. It returns the message when a remote server
// has no configured password, otherwise empty. It tests the configured path, not m_databaseName.
QString TdmCmn::serverPasswordMissing()
{
    const QString connection = gConfig.effectiveDbPath();
    if (gConfig.dbPassword.isEmpty() && DbPath::isRemote(connection))
        return passwordMissingText(connection);
    return {};
}

// Does nothing while connected; it may throw from password() before any open.
void TdmCmn::connect()
{
    if (!connected())
        m_db.open(m_databaseName, user(), password(m_databaseName));
}

// Cached statements are dropped first, so none outlives the connection it was prepared on.
void TdmCmn::disconnect()
{
    m_prepared.clear();
    m_db.close();
}

void TdmCmn::forgetPrepared()
{
    m_prepared.clear();
}

FbStatement& TdmCmn::prepared(FbTransaction& transaction, const QString& sql)
{
    for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
        if (it->first == sql) {
            if (it + 1 != m_prepared.end())
                std::rotate(it, it + 1, m_prepared.end());
            return *m_prepared.back().second;
        }
    }
    constexpr size_t kKept = 8;
    if (m_prepared.size() >= kKept)
        m_prepared.erase(m_prepared.begin());
    m_prepared.emplace_back(sql, std::make_unique<FbStatement>(transaction, sql));
    return *m_prepared.back().second;
}

// Opens the connection on first use, so every read and write below may throw a connection error.
FbConnection& TdmCmn::connection()
{
    connect();
    return m_db;
}

FbResult TdmCmn::fncSelect(const QString& sql, const QVariantList& params)
{
    return connection().select(sql, params);
}

// The count rises before the statement runs, so a failing statement is counted too.
void TdmCmn::fncExec(const QString& sql, const QVariantList& params)
{
    ++m_writes;
    connection().execute(sql, params);
}

// query and execute behave as fncSelect and fncExec do.
FbResult TdmCmn::query(const QString& sql, const QVariantList& params)
{
    return connection().select(sql, params);
}

void TdmCmn::execute(const QString& sql, const QVariantList& params)
{
    ++m_writes;
    connection().execute(sql, params);
}

// ---- Start-up ----

bool TdmCmn::InitTables(QString* errorMessage)
{
    writeLog(QStringLiteral("TfrmMain.InitTables"));
    try {
        // Workstations that start together on a shared database run the upgrade at the same
        // time; each step adds only what is missing, so the one that met another's change
        // runs it again and finds it done.
        for (int attempt = 1;; ++attempt) {
            try {
                // A backup that never ended (the process died while copying) left the database
                // in backup mode: end it before anything else writes.
                DbBackup::endLeftBackupMode(*this);
                SchemaUpgrade(*this).run();
                return true;
            } catch (const FbError& e) {
                if (attempt >= 5 || !e.concurrentChange())
                    throw;
                writeLogAlways(QStringLiteral("TfrmMain.InitTables: another workstation changed "
                                              "the database at the same time, again: ") +
                               e.message());
                // The connection is closed between attempts; the next attempt reopens it through
                // connection().
                forgetPrepared();
                try {
                    disconnect();
                } catch (const std::exception&) {
                }
                QThread::msleep(static_cast<unsigned long>(200 * attempt));
            }
        }
    } catch (const std::exception& e) {
        // Any error that leaves the loop ends here. It is shown to the user and always logged, the
        // connection is closed, and false is returned, with the message copied out when
        // errorMessage is given.
        const QString message =
            QStringLiteral("データベースへの接続に失敗しました。\r\nribbota3.iniファイルの設定を"
                           "確認してください。\r\n") +
            exceptionMessage(e);
        writeLogAlways(QStringLiteral("TfrmMain.InitTables Error=") + exceptionMessage(e));
        prompter().error(message);
        try {
            disconnect();
        } catch (const std::exception&) {
            // Closed all the same.
        }
        if (errorMessage)
            *errorMessage = message;
        return false;
    }
}

// ---- Reconnection ----

void TdmCmn::ReDBConnect(const QString& errorMessage)
{
    writeLog(QStringLiteral("TfrmMain.ReDBConnect ErrorMsg=") + errorMessage);
    // Only a message holding both "Error" and "connection", with that case, starts a reconnect;
    // any other message is just logged.
    if (errorMessage.contains(QLatin1String("Error")) &&
        errorMessage.contains(QLatin1String("connection"))) {
        // Runs two rounds of close, a 200 ms wait, open, and half a second of event processing in
        // 100 ms slices. The second round runs even when the first reconnected. Errors from close
        // and open are logged and not passed on.
        for (int round = 0; round < 2; ++round) {
            try {
                disconnect();
            } catch (const std::exception&) {
                writeLog(QStringLiteral("dmCmn.IBDatabase1.Close error"));
            }
            QThread::msleep(200);
            try {
                connect();
                for (int i = 0; i < 5; ++i) {
                    QCoreApplication::processEvents();
                    QThread::msleep(100);
                }
            } catch (const std::exception&) {
                writeLog(QStringLiteral("dmCmn.IBDatabase1.Connected error"));
            }
        }
    }
    writeLog(QStringLiteral("TfrmMain.ReDBConnect end"));
}

// ---- Backup ----

bool TdmCmn::AutoBackup()
{
    return DbBackup(*this).run();
}

bool TdmCmn::backupFromButton()
{
    if (!AutoBackup())
        return false;
    prompter().info(QStringLiteral("バックアップ完了しました。"));
    return true;
}

// Returns false without a backup when automatic backup is off; an error is logged rather than
// thrown.
bool TdmCmn::backupOnClose()
{
    if (!gConfig.autoBackup)
        return false;
    try {
        return AutoBackup();
    } catch (const std::exception& e) {
        // The program ends all the same.
        writeLogAlways(QStringLiteral("TfrmMain.AutoBackup Error=") + exceptionMessage(e));
        return false;
    }
}

// ---- Schema ----

int TdmCmn::GetColumnLength(const QString& table, const QString& column)
{
    // Matches the names exactly as given, without the lower-case variant SchemaUpgrade searches.
    // The unquoted alias field_length is stored in capitals, hence FIELD_LENGTH below. The value
    // is the byte length, not a character count, and -1 when there is no such column.
    const QString sql = QStringLiteral("SELECT f.RDB$FIELD_LENGTH AS field_length FROM "
                                       "RDB$RELATION_FIELDS r LEFT JOIN RDB$FIELDS f ON "
                                       "r.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME WHERE "
                                       "r.RDB$RELATION_NAME=") +
                        QuoteSql(table) + QStringLiteral(" and r.RDB$FIELD_NAME = ") +
                        QuoteSql(column);
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return -1;
    return r.toInt(0, QStringLiteral("FIELD_LENGTH"));
}

// ---- Lookups ----

int TdmCmn::GetGenId(const QString& generator)
{
    writeLog(QStringLiteral("TdmCmn.GetGenId"));
    // Taking a generator value is a write.
    return readGenId(connection().select(genIdSql(generator), {}, false));
}

int TdmCmn::NewestLogNo(int after)
{
    // With after < 0, the generator's current value is read with step 0, which does not advance
    // it. Otherwise the highest LOG_NO above after is returned. Example: after 100 with rows up to
    // 104 gives 104; no newer row, or a null max, gives 100.
    if (after < 0) {
        const FbResult r =
            query(QStringLiteral("select gen_id(SEQ_LOG_NO, 0) as N from RDB$DATABASE"));
        return r.rowCount() > 0 ? r.toInt(0, QStringLiteral("N")) : 0;
    }
    const FbResult r =
        query(QStringLiteral("select max(LOG_NO) as N from LOG where LOG_NO > ?"), {after});
    if (r.rowCount() == 0 || r.isNull(0, QStringLiteral("N")))
        return after;
    return r.toInt(0, QStringLiteral("N"));
}

// Matches only rows whose TEL_TYPE equals the bound incoming-call value. The number is trimmed,
// and a null PORT_NO becomes -1.
std::optional<TdmCmn::LoggedCall> TdmCmn::LoggedIncomingCall(int logNo)
{
    const FbResult r =
        query(QStringLiteral("select TEL_NO, PORT_NO from LOG where LOG_NO = ? and TEL_TYPE = ?"),
              {logNo, QStringLiteral("着信")});
    if (r.rowCount() == 0)
        return std::nullopt;
    LoggedCall c;
    c.telNo = r.text(0, QStringLiteral("TEL_NO")).trimmed();
    c.portNo = r.isNull(0, QStringLiteral("PORT_NO")) ? -1 : r.toInt(0, QStringLiteral("PORT_NO"));
    return c;
}

bool TdmCmn::GetTels(const QString& telNo, TTels& tels)
{
    writeLog(QStringLiteral("TdmCmn.GetTels TelNo=") + telNo);
    tels = TTels();
    // Reads on the module's own connection, outside any CallWrite transaction.
    return lookupTels(telNo, tels, [this](const QString& sql) { return fncSelect(sql); });
}

bool TdmCmn::GetCustTelNon(const QString& telNo, QString& custTelNon)
{
    writeLog(QStringLiteral("TdmCmn.GetCustTelNon TelNo=") + telNo);
    custTelNon.clear();
    // A number whose TELS row points to no CUSTOMER row gives no result. The method is true only
    // when the joined CUST_TEL_NON is not empty.
    const QString sql =
        QStringLiteral("select c.CUST_TEL_NON from CUSTOMER c, TELS t where t.TEL_NO =") +
        QuoteSql(telNo) + QStringLiteral(" and t.CUST_TEL_NON = c.CUST_TEL_NON");
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return false;
    custTelNon = r.text(0, QStringLiteral("CUST_TEL_NON"));
    return !custTelNon.isEmpty();
}

bool TdmCmn::GetCustData(const QString& custTelNon, TCust& cust)
{
    writeLog(QStringLiteral("TdmCmn.GetCustData TelNo=") + custTelNon);
    cust = TCust();
    const QString sql =
        QStringLiteral("select * from CUSTOMER where CUST_TEL_NON =") + QuoteSql(custTelNon);
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return false;
    const auto t = [&r](const char* column) { return r.text(0, QLatin1String(column)); };
    cust.CUST_TEL = t("CUST_TEL");
    cust.CUST_TEL_NON = t("CUST_TEL_NON");
    cust.CUST_NAME = t("CUST_NAME");
    cust.CUST_KANA = t("CUST_KANA");
    cust.FAX_NO = t("FAX_NO");
    cust.FAX_NO_NON = t("FAX_NO_NON");
    cust.ZIP_CD = t("ZIP_CD");
    cust.ADDRESS = t("ADDRESS");
    cust.MAP_URL = t("MAP_URL");
    cust.EMAIL = t("EMAIL");
    cust.HP_URL = t("HP_URL");
    cust.BIRTH_DT = r.dateTime(0, QStringLiteral("BIRTH_DT"));
    cust.SEX = static_cast<qint16>(r.toInt(0, QStringLiteral("SEX")));
    cust.OTHERS = t("OTHERS");
    cust.CUST_NO = r.toInt(0, QStringLiteral("CUST_NO"));
    cust.USERID = t("USERID");
    // Reads OPTION_01 to OPTION_20: k = 7 formats as OPTION_07 and fills OPTION[6].
    for (int k = 1; k <= 20; ++k)
        cust.OPTION[static_cast<size_t>(k - 1)] =
            r.text(0, QStringLiteral("OPTION_%1").arg(k, 2, 10, QLatin1Char('0')));
    return true;
}

// Errors are passed on; GetCustInfo is the form that catches them. With custDbLink set, the local
// CUSTOMER table is not asked.
bool TdmCmn::GetCustInfoBase(const QString& telNo, QString& name, QString& kana)
{
    writeLog(QStringLiteral("TdmCmn.GetCustInfoBase telno=") + telNo);
    name.clear();
    kana.clear();
    if (gConfig.custDbLink)
        return externalCustInfo(telNo, name, kana);
    const QString sql = custInfoSql(telNo);
    logSql(sql);
    return readCustInfo(fncSelect(sql), name, kana);
}

// Any std::exception turns into "no customer", with both outputs empty.
bool TdmCmn::GetCustInfo(const QString& telNo, QString& name, QString& kana)
{
    writeLog(QStringLiteral("TdmCmn.GetCustInfo"));
    try {
        return GetCustInfoBase(telNo, name, kana);
    } catch (const std::exception&) {
        name.clear();
        kana.clear();
        return false;
    }
}

bool TdmCmn::externalCustInfo(const QString& telNo, QString& name, QString& kana)
{
    // The number travels as a bound value: whatever characters it holds, it is only compared.
    const QString sql = CustDbLink::lookupSql(gConfig.linkTableName, gConfig.linkCustTelFname,
                                              gConfig.linkCustNameFname, gConfig.linkCustKanaFname,
                                              gConfig.linkQuoteStr);
    logSql(sql);
    // The wait for the external database is bounded by kCallLookupMs.
    const FbResult r = custDbQuery(sql, {telNo}, CustDbWorker::kCallLookupMs);
    // Columns by position (number, name, reading), as the statement lists them.
    if (r.isEmpty() || r.columns().size() < 3 || !r.value(0, 0).isValid())
        return false;
    // A null or missing value gives an empty text; only the first column decides whether a
    // customer was found.
    const auto text = [&r](int c) {
        const QVariant v = r.value(0, c);
        return v.isValid() ? v.toString() : QString();
    };
    name = text(1);
    kana = text(2);
    return true;
}

FbResult TdmCmn::custDbQuery(const QString& sql, const QVariantList& params, int timeoutMs)
{
    return m_custDb.select(gConfig.linkDbPath, sql, params, timeoutMs);
}

// The link is closed and reset before the test. A lookup of a fixed number then exercises the
// link. Whether it finds a customer does not matter; only an exception counts as failure. With
// custDbLink off, the test reads the local CUSTOMER table.
bool TdmCmn::InitCustDbLink()
{
    writeLog(QStringLiteral("TdmCmn.InitCustDbLink"));
    m_custDb.close();
    m_custDb.resetRest();
    try {
        QString name, kana;
        GetCustInfoBase(QStringLiteral("117"), name, kana);
        return true;
    } catch (const std::exception& e) {
        prompter().error(
            QStringLiteral("外部顧客データベースへの接続に失敗しました。外部顧客DBの設定"
                           "内容を確認してください。\r\n") +
            exceptionMessage(e));
        return false;
    }
}

void TdmCmn::CloseCustDbLink()
{
    writeLog(QStringLiteral("TdmCmn.CloseCustDbLink"));
    m_custDb.close();
}

bool TdmCmn::GetInterfaceInfo(const QString& interfaceNo, TInterface& info)
{
    writeLog(QStringLiteral("TdmCmn.GetInterfaceInfo InterfaceNo=") + interfaceNo);
    info = TInterface();
    // sqlInteger throws before any query when interfaceNo is not an integer.
    const QString sql =
        QStringLiteral("select * from INTERFACE where IF_NO = ") + sqlInteger(interfaceNo);
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return false;
    const auto t = [&r](const char* column) {
        // TEXT_PORT and TEXT_DT are missing until the schema upgrade has added them.
        return r.columnIndex(QLatin1String(column)) < 0 ? QString()
                                                        : r.text(0, QLatin1String(column));
    };
    info.IF_NAME = t("IF_NAME");
    info.IF_TYPE = t("IF_TYPE");
    info.EXEC_PATH = t("EXEC_PATH");
    info.TEXT_PATH = t("TEXT_PATH");
    info.COMMAND = t("COMMAND");
    info.CAPTION = t("CAPTION");
    info.START_REQ = r.toInt(0, QStringLiteral("START_REQ"));
    info.END_REQ = r.toInt(0, QStringLiteral("END_REQ"));
    info.EVERY_CLOSE = t("EVERY_CLOSE");
    info.TEXT_PORT = t("TEXT_PORT");
    info.TEXT_DT = t("TEXT_DT");
    return true;
}

bool TdmCmn::GetAcceptData(int actNo, TAccept& accept)
{
    writeLog(QStringLiteral("TdmCmn.GetAcceptData Accept=") + QString::number(actNo));
    accept = TAccept();
    const QString sql =
        QStringLiteral("select * from ACCEPT_T where ACT_NO =") + QString::number(actNo);
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return false;
    accept.ACT_NO = r.toInt(0, QStringLiteral("ACT_NO"));
    accept.ACT_DT = r.dateTime(0, QStringLiteral("ACT_DT"));
    accept.USERID = r.text(0, QStringLiteral("USERID"));
    accept.TYPE_ID = r.text(0, QStringLiteral("TYPE_ID"));
    accept.RESULT_ID = r.text(0, QStringLiteral("RESULT_ID"));
    accept.TITLE = r.text(0, QStringLiteral("TITLE"));
    accept.CONTENT = r.text(0, QStringLiteral("CONTENT"));
    // LOG_NO is kept as text; InsertAccept later passes such a text through NullOrValue, where
    // empty becomes null.
    accept.LOG_NO = r.text(0, QStringLiteral("LOG_NO"));
    return true;
}

QString TdmCmn::GetUserName(const QString& userId)
{
    writeLogAlways(QStringLiteral("TdmCmn.GetUserName UserId=") + userId);
    QString name = kNobody;
    // A blank id returns kNobody without a query, and an unknown id also returns kNobody.
    if (userId.trimmed().isEmpty())
        return name;
    const FbResult r =
        fncSelect(QStringLiteral("select USERNM from USER_M where USERID = ") + QuoteSql(userId));
    if (!r.isEmpty()) {
        name = r.text(0, QStringLiteral("USERNM"));
        writeLogAlways(QStringLiteral("USERNM=") + name);
    }
    writeLogAlways(QStringLiteral("TdmCmn.GetUserName end"));
    return name;
}

bool TdmCmn::CheckUser(const QString& userId, const QString& password, TUser& user)
{
    // Today is taken as yyyy/MM/dd text. A user is accepted when not deleted and FROMDT <= today <
    // TODT, with a null bound meaning open. The password is compared in the query itself.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QString sql = QStringLiteral("select * from USER_M where USERID = ") + QuoteSql(userId) +
                        QStringLiteral(" and PASSWD = ") + QuoteSql(password) +
                        QStringLiteral(" and DEL_DT  is null") +
                        QStringLiteral(" and (FROMDT is null or FROMDT <= ") + QuoteSql(today) +
                        QStringLiteral(" )") + QStringLiteral(" and (TODT is null or TODT > ") +
                        QuoteSql(today) + QStringLiteral(" )");
    const FbResult r = fncSelect(sql);
    user = TUser();
    if (r.isEmpty())
        return false;
    user.USERID = r.text(0, QStringLiteral("USERID"));
    user.USERNM = r.text(0, QStringLiteral("USERNM"));
    user.PASSWD = r.text(0, QStringLiteral("PASSWD"));
    user.AUTH = r.toInt(0, QStringLiteral("AUTH"));
    return true;
}

QString TdmCmn::GetZipAddress(const QString& zipCode)
{
    // Both the ASCII and the full-width hyphen are removed, so "123-4567" is looked up as 1234567.
    // The result joins PREF_NAME, CITY_NAME and AREA_NAME in that order, and is empty when the
    // code is unknown.
    QString code = zipCode;
    code.remove(QLatin1Char('-'));
    code.remove(QChar(0xFF0D)); // full-width "－"
    const QString sql = QStringLiteral("select z.AREA_NAME, c.CITY_NAME, p.PREF_NAME from POST_M "
                                       "z, CITY_M c, PREF_M p where z.POST_NO = ") +
                        QuoteSql(code) + QStringLiteral(" and z.CITY_CD = c.CITY_CD") +
                        QStringLiteral(" and z.PREF_CD = p.PREF_CD");
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return {};
    return r.text(0, QStringLiteral("PREF_NAME")) + r.text(0, QStringLiteral("CITY_NAME")) +
           r.text(0, QStringLiteral("AREA_NAME"));
}

// ---- Writes ----

void TdmCmn::InsertTels(const TTels& tels)
{
    writeLog(QStringLiteral("TdmCmn.InsertTels"));
    const QString sql = insertTelsSql(tels);
    logSql(sql);
    fncExec(sql);
}

void TdmCmn::UpdateTels(const TTels& tels)
{
    writeLog(QStringLiteral("TdmCmn.UpdateTels"));
    const QString sql = updateTelsSql(tels);
    logSql(sql);
    fncExec(sql);
}

namespace {

// The customer's values in the column order of CUSTOMER, after CUST_NO, without UPDT.
QList<QPair<QString, QString>> customerValues(const TCust& c)
{
    // CUST_TEL_NON and FAX_NO_NON are derived here from CUST_TEL and FAX_NO, so the TCust fields
    // of those names are not used on write.
    QList<QPair<QString, QString>> v{
        {QStringLiteral("CUST_NAME"), QuoteSql(c.CUST_NAME)},
        {QStringLiteral("CUST_KANA"), QuoteSql(c.CUST_KANA)},
        {QStringLiteral("BIRTH_DT"), sqlDateOrNull(c.BIRTH_DT)},
        {QStringLiteral("SEX"), QString::number(c.SEX)},
        {QStringLiteral("CUST_TEL"), QuoteSql(c.CUST_TEL)},
        {QStringLiteral("CUST_TEL_NON"), QuoteSql(withoutSeparators(c.CUST_TEL))},
        {QStringLiteral("FAX_NO"), QuoteSql(c.FAX_NO)},
        {QStringLiteral("FAX_NO_NON"), QuoteSql(withoutSeparators(c.FAX_NO))},
        {QStringLiteral("ZIP_CD"), QuoteSql(c.ZIP_CD)},
        {QStringLiteral("ADDRESS"), QuoteSql(c.ADDRESS)},
        {QStringLiteral("MAP_URL"), QuoteSql(c.MAP_URL)},
        {QStringLiteral("EMAIL"), QuoteSql(c.EMAIL)},
        {QStringLiteral("HP_URL"), QuoteSql(c.HP_URL)},
        {QStringLiteral("USERID"), QuoteSql(c.USERID)},
        {QStringLiteral("OTHERS"), QuoteSql(c.OTHERS)},
    };
    for (int k = 1; k <= 20; ++k) {
        v.append({QStringLiteral("OPTION_%1").arg(k, 2, 10, QLatin1Char('0')),
                  QuoteSql(c.OPTION[static_cast<size_t>(k - 1)])});
    }
    return v;
}

} // namespace

// The key is taken from SEQ_CUST_NO before the insert and returned. If the insert then fails, that
// key stays used. The same list gives both the column names and the values, so they stay paired.
int TdmCmn::InsertCustData(const TCust& cust)
{
    writeLog(QStringLiteral("TdmCmn.InsertCustData"));
    const auto values = customerValues(cust);
    const int key = GetGenId(QStringLiteral("SEQ_CUST_NO"));
    QString columns = QStringLiteral("insert into CUSTOMER ( CUST_NO, ");
    QString list = QString::number(key) + QStringLiteral(", ");
    for (const auto& [column, value] : values) {
        columns += column + QStringLiteral(", ");
        list += value + QStringLiteral(", ");
    }
    const QString sql = columns + QStringLiteral("UPDT) values (") + list +
                        QStringLiteral(" CURRENT_TIMESTAMP") + QStringLiteral(" )");
    logSql(sql);
    fncExec(sql);
    return key;
}

// Rewrites every column of customerValues for the row with cust.CUST_NO; no row changes when that
// key is absent.
void TdmCmn::UpdateCustData(const TCust& cust)
{
    writeLog(QStringLiteral("TdmCmn.UpdateCustData"));
    QString sql = QStringLiteral("update CUSTOMER set");
    for (const auto& [column, value] : customerValues(cust))
        sql += QLatin1Char(' ') + column + QStringLiteral(" = ") + value + QStringLiteral(", ");
    sql += QStringLiteral(" UPDT = ") + QStringLiteral(" CURRENT_TIMESTAMP") +
           QStringLiteral(" where CUST_NO = ") + QString::number(cust.CUST_NO);
    logSql(sql);
    fncExec(sql);
}

// Key and insert are two separate statements on the module's connection; CallWrite::TakeLogNo and
// InsertLog are the transactional pair.
int TdmCmn::InsertLog(const TLog& log)
{
    writeLog(QStringLiteral("TdmCmn.InsertLog"));
    const int key = GetGenId(QStringLiteral("SEQ_LOG_NO"));
    const QString sql = insertLogSql(log, key);
    logSql(sql);
    fncExec(sql);
    return key;
}

// Returns 0 for an empty list or no match. With no ORDER BY, "first 1" returns any one of the
// matching keys, not necessarily the earliest in logNos.
int TdmCmn::FirstExistingLog(const QList<int>& logNos)
{
    if (logNos.isEmpty())
        return 0;
    QStringList keys;
    for (const int k : logNos)
        keys << QString::number(k);
    const QString sql = QStringLiteral("select first 1 LOG_NO from LOG where LOG_NO in (") +
                        keys.join(QLatin1Char(',')) + QLatin1Char(')');
    logSql(sql);
    const FbResult r = fncSelect(sql);
    return r.isEmpty() ? 0 : r.toInt(0, QStringLiteral("LOG_NO"));
}

void TdmCmn::UpdateTelMemo(int logNo, const QString& memo)
{
    writeLog(QStringLiteral("TdmCmn.UpdateTelMemo"));
    const QString sql = QStringLiteral("update LOG set  TEL_MEMO = ") + QuoteSql(memo) +
                        QStringLiteral(" where LOG_NO = ") + QString::number(logNo);
    logSql(sql);
    fncExec(sql);
}

void TdmCmn::InsertPrint(const TPrint& print)
{
    writeLog(QStringLiteral("TdmCmn.InsertPrint"));
    const QString sql = QStringLiteral("insert into PRINT1 (TEL_NO, CALLER, TOTAL) values (") +
                        QuoteSql(print.TEL_NO) + QStringLiteral(", ") + QuoteSql(print.CALLER) +
                        QStringLiteral(", ") + QString::number(print.TOTAL) + QStringLiteral(")");
    logSql(sql);
    fncExec(sql);
}

// Called by SchemaUpgrade for each configured port missing from PORT_T.
void TdmCmn::InsertPort(int portNo)
{
    writeLog(QStringLiteral("TdmCmn.InsertPort"));
    const QString sql = QStringLiteral("insert into PORT_T (PORT_NO) values (") +
                        QString::number(portNo) + QStringLiteral(")");
    logSql(sql);
    fncExec(sql);
}

int TdmCmn::InsertAccept(const TAccept& accept)
{
    writeLog(QStringLiteral("TdmCmn.InsertAccept"));
    // Checked before a key is taken: a LOG_NO or CUST_NO that is no number stops here.
    const QString logNo = NullOrValue(accept.LOG_NO);
    const QString custNo = NullOrValue(accept.CUST_NO);
    const int key = GetGenId(QStringLiteral("SEQ_ACCEPT_NO"));
    const QString sep = QStringLiteral(", ");
    const QString sql =
        QStringLiteral("insert into ACCEPT_T (ACT_NO, ACT_DT, USERID, TYPE_ID, RESULT_ID, TITLE, "
                       "CONTENT, LOG_NO, CUST_NO, UPUSERID, UPDT) values (") +
        QString::number(key) + sep + sqlDateTime(accept.ACT_DT) + sep + QuoteSql(accept.USERID) +
        sep + QuoteSql(accept.TYPE_ID) + sep + QuoteSql(accept.RESULT_ID) + sep +
        QuoteSql(accept.TITLE) + sep + QuoteSql(accept.CONTENT) + sep + logNo + sep + custNo + sep +
        QuoteSql(gLoginUser.USERID) + sep + QStringLiteral(" CURRENT_TIMESTAMP") +
        QStringLiteral(")");
    logSql(sql);
    fncExec(sql);
    return key;
}

// LOG_NO is never changed here. CUST_NO goes through NullOrValue, which throws before anything is
// written when it is not a number.
void TdmCmn::UpdateAccept(const TAccept& accept)
{
    writeLog(QStringLiteral("TdmCmn.UpdateAccept"));
    const QString sep = QStringLiteral(", ");
    const QString sql =
        QStringLiteral("update ACCEPT_T set ACT_DT = ") + sqlDateTime(accept.ACT_DT) + sep +
        QStringLiteral(" USERID = ") + QuoteSql(accept.USERID) + sep +
        QStringLiteral(" TYPE_ID = ") + QuoteSql(accept.TYPE_ID) + sep +
        QStringLiteral(" RESULT_ID = ") + QuoteSql(accept.RESULT_ID) + sep +
        QStringLiteral(" TITLE = ") + QuoteSql(accept.TITLE) + sep + QStringLiteral(" CONTENT = ") +
        QuoteSql(accept.CONTENT) + sep + QStringLiteral(" CUST_NO = ") +
        NullOrValue(accept.CUST_NO) + sep + QStringLiteral(" UPUSERID = ") +
        QuoteSql(gLoginUser.USERID) + sep + QStringLiteral(" UPDT = CURRENT_TIMESTAMP") +
        QStringLiteral(" where ACT_NO = ") + QString::number(accept.ACT_NO);
    logSql(sql);
    fncExec(sql);
}

// ---- Generic helpers ----

void TdmCmn::ExecSql(const QString& sql)
{
    fncExec(sql);
}

// keyValue is spliced as statement text, as are table and keyColumn. A text key must come already
// quoted, for example through QuoteSql, and a number bare.
bool TdmCmn::RecordExists(const QString& table, const QString& keyColumn, const QString& keyValue)
{
    const QString sql = QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") +
                        keyColumn + QStringLiteral(" = ") + keyValue;
    logSql(sql);
    return !fncSelect(sql).isEmpty();
}

void TdmCmn::DeleteRecords(const QString& table, const QString& keyColumn, const QString& keyValue)
{
    const QString sql = QStringLiteral("delete from ") + table + QStringLiteral(" where ") +
                        keyColumn + QStringLiteral(" = ") + keyValue;
    logSql(sql);
    fncExec(sql);
}

// Returns -1 without a query for a blank key, a lone quote or an empty quoted text. It returns -1
// also when no row matches, 0 when DEL_DT is null, and 1 when the row is marked deleted.
int TdmCmn::CheckDeleted(const QString& table, const QString& keyColumn, const QString& keyValue)
{
    const QString key = keyValue.trimmed();
    if (key.isEmpty() || key == QLatin1String("'") || key == QLatin1String("''"))
        return -1;
    const QString sql = QStringLiteral("select DEL_DT from ") + table + QStringLiteral(" where ") +
                        keyColumn + QStringLiteral(" = ") + keyValue;
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return -1;
    return r.isNull(0, QStringLiteral("DEL_DT")) ? 0 : 1;
}

void TdmCmn::SaveImageToBlob(const QString& table, const QString& column, const QString& keyColumn,
                             const QString& keyValue, const Picture& picture)
{
    const QString head = QStringLiteral("update ") + table + QStringLiteral(" set ") + column +
                         QStringLiteral(" = ");
    const QString tail = QStringLiteral(" where ") + keyColumn + QStringLiteral(" = ") + keyValue;
    // The log shows a :column placeholder instead of the picture bytes. An empty picture writes
    // null, and any other picture is bound as a parameter.
    logSql(head + QLatin1Char(':') + column + tail);
    if (picture.bytes().isEmpty())
        fncExec(head + QStringLiteral("null") + tail);
    else
        fncExec(head + QLatin1Char('?') + tail, {picture.bytes()});
}

bool TdmCmn::LoadImageFromBlob(const QString& table, const QString& column,
                               const QString& keyColumn, const QString& keyValue, Picture& picture)
{
    // The output is reset first, so every false leaves an empty picture: for no row, an empty
    // value, or bytes that do not form a picture.
    picture = Picture();
    const QString sql = QStringLiteral("select ") + column + QStringLiteral(" from ") + table +
                        QStringLiteral(" where ") + keyColumn + QStringLiteral(" = ") + keyValue;
    logSql(sql);
    const FbResult r = fncSelect(sql);
    if (r.isEmpty())
        return false;
    const QByteArray bytes = r.bytes(0, column);
    if (bytes.isEmpty())
        return false;
    picture = Picture::fromBytes(bytes);
    if (picture.isNull()) {
        writeLog(QStringLiteral("LoadImageFromBlob: the stored picture cannot be read"));
        return false;
    }
    return true;
}

void TdmCmn::SaveFileToBlob(const QString& table, const QString& column, const QString& keyColumn,
                            const QString& keyValue, const QString& filePath)
{
    const QString head = QStringLiteral("update ") + table + QStringLiteral(" set ") + column +
                         QStringLiteral(" = ");
    const QString tail = QStringLiteral(" where ") + keyColumn + QStringLiteral(" = ") + keyValue;
    QFile f(filePath);
    // A path that is not a file or cannot be opened sets the column to null rather than failing.
    if (QFileInfo(filePath).isFile() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        logSql(head + QLatin1Char(':') + column + tail);
        fncExec(head + QLatin1Char('?') + tail, {bytes});
    } else {
        const QString sql = head + QStringLiteral("null") + tail;
        logSql(sql);
        fncExec(sql);
    }
}

bool TdmCmn::LoadBlobToFile(const QString& table, const QString& column, const QString& keyColumn,
                            const QString& keyValue, const QString& filePath)
{
    const QString sql = QStringLiteral("select ") + column + QStringLiteral(" from ") + table +
                        QStringLiteral(" where ") + keyColumn + QStringLiteral(" = ") + keyValue;
    logSql(sql);
    const FbResult r = fncSelect(sql);
    // No row or a null value returns false without touching the file. Otherwise an existing file
    // is truncated and rewritten, and a failed open or write throws.
    if (r.isEmpty() || r.isNull(0, column))
        return false;
    QFile f(filePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(r.bytes(0, column)) < 0) {
        throw EInOutError(QStringLiteral("ファイルに書き込めません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(filePath), f.errorString()));
    }
    return true;
}

// ---- A call's writes in one transaction ----

CallWrite::CallWrite(TdmCmn& db) : m_db(db), m_tr(db.connection()) {}

bool CallWrite::GetTels(const QString& telNo, TTels& tels)
{
    writeLog(QStringLiteral("CallWrite.GetTels TelNo=") + telNo);
    // Reads inside the call's transaction, so rows this call has already written are found.
    return lookupTels(telNo, tels, [this](const QString& sql) { return m_tr.select(sql); });
}

bool CallWrite::GetCustInfo(const QString& telNo, QString& name, QString& kana)
{
    writeLog(QStringLiteral("CallWrite.GetCustInfo"));
    name.clear();
    kana.clear();
    // The external customer database is outside this transaction.
    if (gConfig.custDbLink)
        return m_db.GetCustInfo(telNo, name, kana);
    try {
        const QString sql = custInfoSql(telNo);
        logSql(sql);
        return readCustInfo(m_tr.select(sql), name, kana);
    } catch (const std::exception&) {
        // A failed statement is undone on its own; the transaction goes on.
        name.clear();
        kana.clear();
        return false;
    }
}

void CallWrite::InsertTels(const TTels& tels)
{
    writeLog(QStringLiteral("CallWrite.InsertTels"));
    const QString sql = insertTelsSql(tels);
    logSql(sql);
    m_tr.execute(sql);
}

void CallWrite::UpdateTels(const TTels& tels)
{
    writeLog(QStringLiteral("CallWrite.UpdateTels"));
    const QString sql = updateTelsSql(tels);
    logSql(sql);
    m_tr.execute(sql);
}

int CallWrite::TakeLogNo()
{
    // A generator steps outside transactions: the key is this call's even if it rolls back.
    return readGenId(m_tr.select(genIdSql(QStringLiteral("SEQ_LOG_NO"))));
}

// logNo is the key from TakeLogNo, taken earlier in the same transaction.
void CallWrite::InsertLog(const TLog& log, int logNo)
{
    writeLog(QStringLiteral("CallWrite.InsertLog"));
    const QString sql = insertLogSql(log, logNo);
    logSql(sql);
    m_tr.execute(sql);
}

void CallWrite::commit()
{
    // The write is noted before committing, so it counts even when the commit throws.
    m_db.noteWrite();
    m_tr.commit();
}
