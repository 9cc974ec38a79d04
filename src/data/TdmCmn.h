#pragma once

#include "app/User.h"
#include "data/ColumnWidths.h"
#include "data/CustDbLink.h"
#include "data/CustDbWorker.h"
#include "data/FbConnection.h"
#include "data/FbResult.h"
#include "data/FbTransaction.h"
#include "data/Records.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FbStatement;
class Picture;

// The data module: the one database connection of the program and every record operation on
// it. The program entry creates one (it becomes the process-wide module, dmCmn(), and the
// reconnect of the application-wide error handler); tests create their own.
//
// The connection is not opened explicitly: the first statement opens it. Every operation
// builds its statement, writes it to the operation log and runs it in a transaction of its
// own that commits when the statement completes. Failures raise FbError (RibbotaError) with
// the database's message; nothing here catches them except GetCustInfo.
class TdmCmn
{
public:
    // Connection parameters of every attachment.
    static inline const QString kUser = QStringLiteral("SYSDBA");
    static inline const QString kPassword = QStringLiteral("blueotter");
    // The user the program connects with: RIBBOTA_DB DB_USER, else kUser.
    static QString user();
    // The password the program connects to `connection` with: RIBBOTA_DB DB_PASSWORD; kPassword
    // when that is empty and the connection is a file opened by the embedded engine. Towards a
    // server without a password, RibbotaError with serverPasswordMissing()'s text.
    static QString password(const QString& connection);
    // Why the configured database cannot be reached as configured (a server named in DB_PATH
    // and no DB_PASSWORD: which key to set), or empty.
    static QString serverPasswordMissing();

    // On the configured database (gConfig.effectiveDbPath()).
    TdmCmn();
    explicit TdmCmn(const QString& databasePath);
    ~TdmCmn();
    TdmCmn(const TdmCmn&) = delete;
    TdmCmn& operator=(const TdmCmn&) = delete;

    // ---- Connection (IBDatabase1) ----
    QString databaseName() const { return m_databaseName; }
    // Closes an open connection first.
    void setDatabaseName(const QString& path);
    bool connected() const { return m_db.isOpen(); }
    void connect();
    // Closes the connection; when the library reports a failure it is closed all the same and
    // FbError is raised.
    void disconnect();
    // The open connection (opened now when it is not).
    FbConnection& connection();

    // ---- Start-up (main window step 9) ----
    // Logs "TfrmMain.InitTables", opens the database and runs the schema upgrade (with its
    // question through prompter() and the index notice). On failure it shows the error
    // "データベースへの接続に失敗しました。..." with the failure's message through prompter(),
    // closes the connection and returns false (the message shown in *errorMessage); the
    // caller then ends the start-up.
    bool InitTables(QString* errorMessage = nullptr);

    // ---- Reconnection after an error that reached the application-wide handler ----
    void ReDBConnect(const QString& errorMessage);

    // ---- Backup ----
    // The backup operation: copies the database file into BASIC AUTO_BACKUP_PATH, keeping the
    // previous copy under a time-stamped name; messages through prompter().
    bool AutoBackup();
    // The backup button: AutoBackup, then "バックアップ完了しました。" on success.
    bool backupFromButton();
    // The main window closing for good: AutoBackup when BASIC AUTO_BACKUP is on. Returns
    // the result (false also when it is off); the close goes on either way.
    bool backupOnClose();

    // ---- External customer database (LINK CUST_DB_LINK) ----
    // Connects anew with LINK DB_PATH and tries one lookup; a failure is shown as the error
    // "外部顧客データベースへの接続に失敗しました。..." with its message, and the link stays on
    // (a later lookup connects again). Returns whether the test lookup ran.
    bool InitCustDbLink();
    void CloseCustDbLink();
    bool custDbOpen() const { return m_custDb.isOpen(); }
    // One read statement on the external customer database (LINK DB_PATH), connecting when
    // needed; a connection found lost is opened anew once. After a failure the connection is
    // closed, so the next statement connects again. Throws with the driver's message, or
    // CustDbTimeout when the source did not answer within timeoutMs (the link then rests for a
    // while: lookups in that time find nothing at once).
    FbResult custDbQuery(const QString& sql, const QVariantList& params = {},
                         int timeoutMs = CustDbWorker::kWindowQueryMs);

    // ---- Schema ----
    int GetColumnLength(const QString& table, const QString& column);

    // ---- Lookups ----
    int GetGenId(const QString& generator);
    // Read-only, for a workstation that follows the calls of another: the newest LOG_NO above
    // `after` (after itself when there is none); with after < 0 the generator's current value.
    // Reads the key index from `after` upwards, never the whole table.
    int NewestLogNo(int after);
    // Read-only: the incoming call the call log holds under logNo (its number as written, blanks
    // trimmed, and its port), or nothing.
    struct LoggedCall
    {
        QString telNo;
        int portNo = -1;
    };
    std::optional<LoggedCall> LoggedIncomingCall(int logNo);
    bool GetTels(const QString& telNo, TTels& tels);
    bool GetCustTelNon(const QString& telNo, QString& custTelNon);
    bool GetCustData(const QString& custTelNon, TCust& cust);
    // The name and reading of a customer by number: from CUSTOMER, or from the external
    // customer database while LINK CUST_DB_LINK is on (the number bound as a value). The
    // Base form raises the failure; GetCustInfo turns any failure into "not found".
    bool GetCustInfoBase(const QString& telNo, QString& name, QString& kana);
    bool GetCustInfo(const QString& telNo, QString& name, QString& kana);
    bool GetInterfaceInfo(const QString& interfaceNo, TInterface& info);
    bool GetAcceptData(int actNo, TAccept& accept);
    QString GetUserName(const QString& userId);
    bool CheckUser(const QString& userId, const QString& password, TUser& user);
    QString GetZipAddress(const QString& zipCode);

    // ---- Writes ----
    void InsertTels(const TTels& tels);
    void UpdateTels(const TTels& tels);
    int InsertCustData(const TCust& cust);
    void UpdateCustData(const TCust& cust);
    int InsertLog(const TLog& log);
    // The first of these LOG_NO values that is in LOG (0 when none is).
    int FirstExistingLog(const QList<int>& logNos);
    void UpdateTelMemo(int logNo, const QString& memo);
    void InsertPrint(const TPrint& print);
    void InsertPort(int portNo);
    int InsertAccept(const TAccept& accept);
    void UpdateAccept(const TAccept& accept);

    // ---- Generic helpers: table, column and key text go into the statement as given (pass
    // a text key through QuoteSql) ----
    void ExecSql(const QString& sql);
    bool RecordExists(const QString& table, const QString& keyColumn, const QString& keyValue);
    void DeleteRecords(const QString& table, const QString& keyColumn, const QString& keyValue);
    // -1 no row, 0 live (DEL_DT null), 1 deleted.
    int CheckDeleted(const QString& table, const QString& keyColumn, const QString& keyValue);
    void SaveImageToBlob(const QString& table, const QString& column, const QString& keyColumn,
                         const QString& keyValue, const Picture& picture);
    // False (and a null picture) when there is no row or no picture.
    bool LoadImageFromBlob(const QString& table, const QString& column, const QString& keyColumn,
                           const QString& keyValue, Picture& picture);
    void SaveFileToBlob(const QString& table, const QString& column, const QString& keyColumn,
                        const QString& keyValue, const QString& filePath);
    bool LoadBlobToFile(const QString& table, const QString& column, const QString& keyColumn,
                        const QString& keyValue, const QString& filePath);

    // ---- General queries of the windows (sqlWork, sqlWork2): one statement, committed ----
    // The text columns' widths of this database, read at their first use.
    const ColumnWidths& columnWidths();

    FbResult query(const QString& sql, const QVariantList& params = {});
    void execute(const QString& sql, const QVariantList& params = {});

    // The statement runner of the record operations (IBQueryFnc).
    FbResult fncSelect(const QString& sql, const QVariantList& params = {});
    void fncExec(const QString& sql, const QVariantList& params = {});

    // A statement prepared on the open connection the first time and reused after (the last
    // few are kept; all are dropped when the connection closes). For statements run again and
    // again with the same text, such as the call log of the day shown after every call.
    FbStatement& prepared(FbTransaction& transaction, const QString& sql);
    // Drops the kept statements (after a failure that may have come from a lost connection).
    void forgetPrepared();

    // Counts the statements that may have written through this module (and the calls'
    // transactions), so that a copy of the data kept elsewhere knows when to look again.
    quint64 writeCount() const { return m_writes; }
    void noteWrite() { ++m_writes; }

private:
    bool externalCustInfo(const QString& telNo, QString& name, QString& kana);

    QString m_databaseName;
    quint64 m_writes = 0;
    FbConnection m_db;
    CustDbWorker m_custDb;
    ColumnWidths m_widths;
    // Newest last; released before the connection closes (declared after it).
    std::vector<std::pair<QString, std::unique_ptr<FbStatement>>> m_prepared;
};

// The database work of one call (incoming or outgoing): the phone-book lookups, the phone-book
// row and the LOG row with its key from SEQ_LOG_NO, all in one read-write transaction that
// commits once. Until commit() nothing of it is visible to anyone; when it goes without a
// commit (a failure on the way) it is rolled back and leaves neither row. The statements are
// the ones of TdmCmn's operations of the same names and go to the operation log alike.
class CallWrite
{
public:
    explicit CallWrite(TdmCmn& db);

    bool GetTels(const QString& telNo, TTels& tels);
    // False also when the lookup fails: the call goes on with the unknown caller's name.
    bool GetCustInfo(const QString& telNo, QString& name, QString& kana);
    void InsertTels(const TTels& tels);
    void UpdateTels(const TTels& tels);
    // The next value of SEQ_LOG_NO, taken inside this transaction (no commit of its own).
    int TakeLogNo();
    void InsertLog(const TLog& log, int logNo);
    void commit();

private:
    TdmCmn& m_db;
    FbTransaction m_tr;
};

// The data module of the process (the first one created); throws RibbotaError when none.
TdmCmn& dmCmn();
bool hasDmCmn();

// Set by the schema upgrade when the postal code tables exist (PREF_M).
extern bool zipLookupAvailable;
