// The database backup: file names, the time-stamped previous copy, the messages, the remote
// form of the path, a copy taken while another connection writes that is a sound database
// (gfix -v -full finds nothing), and a database left in backup mode by a backup that was
// killed while it copied.

#include "DataSandbox.h"
#include "FbServer.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "data/DbBackup.h"
#include "data/DbPath.h"
#include "data/FbConnection.h"
#include "data/FbStatement.h"
#include "data/FbTransaction.h"
#include "data/TdmCmn.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Expected message texts, compared whole against what the prompter recorded: kInvalidFolder for an
// unset, missing or non-folder backup path, kCopyFailed when the copy cannot be made, kDone after
// a backup started from the button.
const QString kInvalidFolder = QStringLiteral(
    "バックアップ先が無効です。環境設定画面で有効なバックアップ先を確認設定してください。");
const QString kCopyFailed =
    QStringLiteral("データファイル 「RIBBODB.FDB」 を指定された場所にコピーできませんでした。");
const QString kDone = QStringLiteral("バックアップ完了しました。");

// Opens its own connection on the given file, apart from m_dm, so it can count rows in a backup
// copy as well as in the database; table may carry a condition, as in backupModeLeftBehind where
// "LOG where TEL_MEMO = ..." counts one row.
int countRows(const QString& file, const QString& table)
{
    FbConnection db;
    db.open(file, TdmCmn::kUser, TdmCmn::kPassword);
    return db.select(QStringLiteral("select count(*) as N from ") + table).toInt(0, "N");
}

// Reads the backup state through the given connection; the tests expect 0 in normal running and 1
// while a backup mode is in force.
int backupState(TdmCmn& dm)
{
    return dm.query(QStringLiteral("select MON$BACKUP_STATE as S from MON$DATABASE"))
        .toInt(0, QStringLiteral("S"));
}

// Writes count rows in one transaction that is committed only at the end, so a copy holds all of a
// batch or none of it; backupWhileWritingIsSound relies on this when it checks rows % 20.
void insertCalls(FbConnection& db, int count, int memoLength)
{
    FbTransaction tr(db);
    FbStatement st(tr,
                   QStringLiteral("insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, TEL_TERM, "
                                  "TEL_MEMO, TEL_TIME, PORT_NO) values (gen_id(SEQ_LOG_NO, 1), "
                                  "CURRENT_TIMESTAMP, ?, '着信', '0:00:00', ?, 0, 1)"));
    // memoLength repeats of one character, so a memoLength of 300 makes each row's memo 300
    // characters long and the file grows quickly.
    const QString memo(memoLength, QChar(0x30E1));
    for (int i = 0; i < count; ++i)
        st.execute(tr, {QStringLiteral("090%1").arg(i, 8, 10, QLatin1Char('0')), memo});
    tr.commit();
}

} // namespace

// Each test runs on a fresh sandbox built by init and torn down by cleanup; messages go to the
// sandbox's scripted prompter, which records them, so tests compare texts and icons instead of
// showing boxes.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstBackupIntoEmptyFolder_data();
    void firstBackupIntoEmptyFolder();
    void secondBackupKeepsFirst();
    void previousCopyNameTaken();
    void invalidFolderWarns_data();
    void invalidFolderWarns();
    void copyFailureKeepsLastBackup();
    void backupFolderHoldingTheDatabase();
    void localPart_data();
    void localPart();
    void remoteFormBacksUpLocalFile();
    void backupWhileWritingIsSound();
    void buttonAndClose();
    void backupModeLeftBehind_data();
    void backupModeLeftBehind();
    void backupModeOfAnotherAttachmentIsLeft();

private:
    static QString logText() { return DataSandbox::logText(); }
    // True only when gfix finished within a minute, exited with 0 and reported no nonzero error
    // count; its output is returned for the failure message.
    bool validate(const QString& file, QString* output);

    // Owns the sandbox; m_prompter points into it and is valid only while m_box lives.
    std::unique_ptr<DataSandbox> m_box;
    ScriptedPrompter* m_prompter = nullptr;
    // The connection under test, built after gConfig points at the sandbox;
    // copyFailureKeepsLastBackup and remoteFormBacksUpLocalFile reset it and build it again after
    // changing gConfig.dbPath.
    std::unique_ptr<TdmCmn> m_dm;
    QString m_file;
    QString m_folder;
};

// The order matters: the sandbox and its database come first, then gConfig's database and backup
// paths, then the connection, so m_dm is made with the paths already in place.
void TestBackup::init()
{
    m_box = std::make_unique<DataSandbox>();
    m_prompter = &m_box->prompter();
    m_file = m_box->file();
    const QString why = m_box->makeDatabase();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    m_folder = m_box->env().root() + QStringLiteral("/backup");
    QDir().mkpath(m_folder);
    gConfig.dbPath = m_file;
    gConfig.autoBackupPath = m_folder;
    m_dm = std::make_unique<TdmCmn>();
    QVERIFY(m_dm->InitTables());
    // Clears anything shown while setting up, so tests that expect no message see an empty list.
    m_prompter->clear();
}

void TestBackup::cleanup()
{
    // The connection goes first, while the sandbox it was opened in still exists.
    m_dm.reset();
    m_box.reset();
}

bool TestBackup::validate(const QString& file, QString* output)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                TdmCmn::kUser, QStringLiteral("-password"), TdmCmn::kPassword, file});
    // Output is read only after the wait, with stdout and stderr merged, so the error count is
    // found whichever stream gfix wrote it to.
    const bool finished = gfix.waitForFinished(60000);
    *output = QString::fromUtf8(gfix.readAll());
    // No errors of any kind. A warning alone (an index page split that was under way when the
    // copy was taken leaves an unlinked page behind, as a crash would) is no fault.
    static const QRegularExpression errors(QStringLiteral("errors\\s*:\\s*[1-9]"));
    if (!output->trimmed().isEmpty())
        qInfo().noquote() << "gfix:" << *output;
    // "errors: 0" passes and "errors : 3" fails; a timeout or nonzero exit fails even when no
    // count is printed.
    return finished && gfix.exitCode() == 0 && !errors.match(*output).hasMatch();
}

void TestBackup::firstBackupIntoEmptyFolder_data()
{
    // Both rows must give the same target path, RIBBODB.FDB directly under m_folder, as the ToFile
    // log line checks.
    QTest::addColumn<bool>("trailingSlash");
    QTest::newRow("folder without /") << false;
    QTest::newRow("folder with /") << true;
}

void TestBackup::firstBackupIntoEmptyFolder()
{
    QFETCH(bool, trailingSlash);
    if (trailingSlash)
        gConfig.autoBackupPath += QLatin1Char('/');
    // One TELS row before the backup, so the copy must count exactly 1.
    m_dm->InsertTels({QStringLiteral("0312345678"), QString(), QStringLiteral("控え"), QString()});
    QVERIFY(m_dm->AutoBackup());
    QVERIFY(m_prompter->shown.isEmpty());
    // The folder was empty, so no previous copy is made; the log below has no ToBackFile line for
    // the same reason.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("RIBBODB.FDB")});
    const QString target = m_folder + QStringLiteral("/RIBBODB.FDB");
    QCOMPARE(countRows(target, QStringLiteral("TELS")), 1);
    const QString log = logText();
    // Log lines end in CRLF, so each check includes it to match a whole line.
    QVERIFY(log.contains(QStringLiteral(" TfrmMain.AutoBackup begin\r\n")));
    QVERIFY(log.contains(QStringLiteral(" FromFile=") + m_file + QStringLiteral("\r\n")));
    QVERIFY(log.contains(QStringLiteral(" ToFile=") + target + QStringLiteral("\r\n")));
    QVERIFY(!log.contains(QStringLiteral("ToBackFile=")));
    QVERIFY(log.contains(QStringLiteral(" TfrmMain.AutoBackup end\r\n")));
    // The database itself is out of backup mode again and goes on working.
    QCOMPARE(
        m_dm->query(QStringLiteral("select MON$BACKUP_STATE as S from MON$DATABASE")).toInt(0, "S"),
        0);
    // Writing after the backup must still succeed, which it could not if the backup had left the
    // database unusable.
    m_dm->InsertTels({QStringLiteral("0312345679"), QString(), QStringLiteral("後"), QString()});
}

void TestBackup::secondBackupKeepsFirst()
{
    // The first copy has no TELS rows; the second backup renames it to a time-stamped name and
    // copies the database, which now has one row.
    QVERIFY(m_dm->AutoBackup());
    m_dm->InsertTels({QStringLiteral("0312345678"), QString(), QStringLiteral("新"), QString()});
    QTest::qWait(1100); // a new second for the previous copy's name
    QVERIFY(m_dm->AutoBackup());
    // Sorting by name puts RIBBODB.FDB first, because it is a prefix of the renamed copy's name.
    const QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0), QStringLiteral("RIBBODB.FDB"));
    // The previous copy is named RIBBODB.FDB_RENAME plus eight digits, an underscore and six
    // digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^RIBBODB\\.FDB_RENAME\\d{8}_\\d{6}$"))
                 .match(files.at(1))
                 .hasMatch(),
             qPrintable(files.at(1)));
    QCOMPARE(countRows(m_folder + QLatin1Char('/') + files.at(1), QStringLiteral("TELS")), 0);
    QCOMPARE(countRows(m_folder + QStringLiteral("/RIBBODB.FDB"), QStringLiteral("TELS")), 1);
    QVERIFY(logText().contains(QStringLiteral(" ToBackFile=") + m_folder + QLatin1Char('/') +
                               files.at(1) + QStringLiteral("\r\n")));
}

void TestBackup::previousCopyNameTaken()
{
    // Two backups in one second: the previous-copy name exists already, the rename fails and
    // the new copy replaces the target; the earlier previous copy is left alone.
    QVERIFY(m_dm->AutoBackup());
    const QString target = m_folder + QStringLiteral("/RIBBODB.FDB");
    const QDateTime now = QDateTime::currentDateTime();
    // Names for now, now+1 and now+2 all exist, so the second backup, if it lands within those
    // seconds, meets a taken name whichever second it reads.
    for (int s = 0; s < 3; ++s) {
        QFile f(DbBackup::previousCopyName(target, now.addSecs(s)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier copy");
    }
    m_dm->InsertTels({QStringLiteral("1"), QString(), QStringLiteral("x"), QString()});
    QVERIFY(m_dm->AutoBackup());
    // Although the rename failed, the target was replaced: it now holds the one row inserted after
    // the first backup.
    QCOMPARE(countRows(target, QStringLiteral("TELS")), 1);
    // Each earlier file still holds its own bytes, so none was overwritten.
    for (int s = 0; s < 3; ++s) {
        QFile f(DbBackup::previousCopyName(target, now.addSecs(s)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier copy"));
    }
}

void TestBackup::invalidFolderWarns_data()
{
    QTest::addColumn<QString>("folder");
    // An empty path stands for an unset backup folder.
    QTest::newRow("not set") << "";
    QTest::newRow("missing") << "/missing-backup-folder";
    QTest::newRow("a file") << "FILE";
}

void TestBackup::invalidFolderWarns()
{
    QFETCH(QString, folder);
    // "FILE" is replaced here because m_file is known only once init has run, after the data rows
    // were made.
    if (folder == QLatin1String("FILE"))
        folder = m_file;
    gConfig.autoBackupPath = folder;
    QVERIFY(!m_dm->AutoBackup());
    QCOMPARE(m_prompter->texts(), QStringList{kInvalidFolder});
    QCOMPARE(m_prompter->shown.first().icon, PromptIcon::Warning);
    // Nothing was written, and the log has no FromFile line, so the backup stopped before any
    // copy.
    QVERIFY(QDir(m_folder).isEmpty());
    QVERIFY(!logText().contains(QStringLiteral("FromFile=")));
}

void TestBackup::copyFailureKeepsLastBackup()
{
    QVERIFY(m_dm->AutoBackup());
    const QString target = m_folder + QStringLiteral("/RIBBODB.FDB");
    // Bytes of the good copy, to compare with after the failed backup.
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The connection is made anew so that it uses the changed database path.
    m_dm.reset();
    gConfig.dbPath = m_box->env().root() + QStringLiteral("/common/MISSING.FDB");
    m_dm = std::make_unique<TdmCmn>();
    QVERIFY(!m_dm->AutoBackup());
    QCOMPARE(m_prompter->texts(), QStringList{kCopyFailed});
    QCOMPARE(m_prompter->shown.first().icon, PromptIcon::Error);
    // The last good backup is where it was, nothing half-written lies about.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("RIBBODB.FDB")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The earlier backup is byte for byte the same, so a failed copy did not touch it.
    QVERIFY(f.readAll() == before);
    QVERIFY(!logText().contains(QStringLiteral("ToBackFile=")));
}

void TestBackup::backupFolderHoldingTheDatabase()
{
    // The database is RIBBODB.FDB in the backup folder itself: it must stay where it is.
    gConfig.autoBackupPath = QFileInfo(m_file).absolutePath();
    m_dm->InsertTels({QStringLiteral("1"), QString(), QStringLiteral("生きている"), QString()});
    QVERIFY(!m_dm->AutoBackup());
    QCOMPARE(m_prompter->texts(), QStringList{kCopyFailed});
    // Still only the database itself: no time-stamped rename was made of it.
    QCOMPARE(QDir(gConfig.autoBackupPath).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("RIBBODB.FDB")});
    m_dm->InsertTels({QStringLiteral("2"), QString(), QStringLiteral("続き"), QString()});
    m_dm.reset();
    // Both rows, before and after the failed backup, are in the file, so it was neither moved nor
    // damaged.
    QCOMPARE(countRows(m_file, QStringLiteral("TELS")), 2);
}

void TestBackup::localPart_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("local");
    // Text before the first colon names a host, optionally with "/port":
    // "server/3051:/var/db/RIBBODB.FDB" is remote with the local part "/var/db/RIBBODB.FDB", and a
    // path with no host is returned as it stands.
    QTest::newRow("plain") << "/var/db/RIBBODB.FDB" << false << "/var/db/RIBBODB.FDB";
    QTest::newRow("host") << "server:/var/db/RIBBODB.FDB" << true << "/var/db/RIBBODB.FDB";
    QTest::newRow("host and port")
        << "server/3051:/var/db/RIBBODB.FDB" << true << "/var/db/RIBBODB.FDB";
    QTest::newRow("windows server path")
        << "server:C:\\db\\RIBBODB.FDB" << true << "C:\\db\\RIBBODB.FDB";
    QTest::newRow("relative") << "RIBBODB.FDB" << false << "RIBBODB.FDB";
}

void TestBackup::localPart()
{
    QFETCH(QString, connection);
    QFETCH(bool, remote);
    QFETCH(QString, local);
    QCOMPARE(DbPath::isRemote(connection), remote);
    QCOMPARE(DbPath::localPart(connection), local);
}

void TestBackup::remoteFormBacksUpLocalFile()
{
    FbServer server;
    if (const QString why = server.start(); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no Firebird server: ") + why));
    m_dm.reset();
    // The database is reached through the server's remote form of the same file, which the backup
    // must turn back into m_file to copy it.
    gConfig.dbPath = server.remotePath(m_file);
    m_dm = std::make_unique<TdmCmn>();
    m_dm->InsertTels({QStringLiteral("1"), QString(), QStringLiteral("サーバー"), QString()});
    QVERIFY(m_dm->AutoBackup());
    QVERIFY(logText().contains(QStringLiteral(" FromFile=") + m_file + QStringLiteral("\r\n")));
    m_dm.reset(); // the server lets go of the file only when nobody is attached
    server.stop();
    // Counted only after the server has stopped.
    QCOMPARE(countRows(m_folder + QStringLiteral("/RIBBODB.FDB"), QStringLiteral("TELS")), 1);
}

void TestBackup::backupWhileWritingIsSound()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gfix")).isEmpty())
        QSKIP("gfix (firebird3.0-utils) is not installed");
    // A file of some size, so that the copy takes a while.
    {
        FbConnection db;
        db.open(m_file, TdmCmn::kUser, TdmCmn::kPassword);
        // 20000 rows with 300-character memos, so that each copy takes long enough for the writer
        // to commit during it.
        insertCalls(db, 20000, 300);
    }
    // Rows committed by the writer thread, raised by 20 only after each commit.
    std::atomic<int> written{0};
    std::atomic<bool> failed{false};
    QString writerError;
    {
        // The jthread's destructor at the end of this block requests stop and joins, so written is
        // final before it is used below.
        std::jthread writer([&](std::stop_token stop) {
            try {
                FbConnection db;
                db.open(m_file, TdmCmn::kUser, TdmCmn::kPassword);
                while (!stop.stop_requested()) {
                    insertCalls(db, 20, 300);
                    written += 20;
                }
            } catch (const std::exception& e) {
                writerError = QString::fromUtf8(e.what());
                failed = true;
            }
        });
        // Waits for at least 200 rows, ten committed batches, so the writer is surely running
        // before the first backup.
        while (written < 200 && !failed)
            QThread::msleep(5);
        const int before = written;
        // Three backups a second apart give three files: the target and two time-stamped previous
        // copies.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(m_dm->AutoBackup());
            QTest::qWait(1000);
        }
        QVERIFY2(written > before, "the writer did not write during the backups");
    }
    QVERIFY2(!failed, qPrintable(writerError));
    const QStringList copies = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(copies.size(), 3);
    const int total = countRows(m_file, QStringLiteral("LOG"));
    // Every committed batch was counted, so the database holds the 20000 first rows plus all the
    // writer's rows.
    QCOMPARE(total, 20000 + written);
    for (const QString& c : copies) {
        const QString path = m_folder + QLatin1Char('/') + c;
        QString output;
        QVERIFY2(validate(path, &output), qPrintable(c + QStringLiteral(": ") + output));
        const int rows = countRows(path, QStringLiteral("LOG"));
        // Each copy is taken after at least 20200 rows existed and cannot hold more than the final
        // total.
        QVERIFY(rows >= 20200 && rows <= total);
        QCOMPARE(rows % 20, 0); // whole transactions only
    }
}

void TestBackup::buttonAndClose()
{
    // A backup from the button that succeeds shows kDone with an information icon; a failing one
    // shows the warning for the folder.
    QVERIFY(m_dm->backupFromButton());
    QCOMPARE(m_prompter->texts(), QStringList{kDone});
    QCOMPARE(m_prompter->shown.first().icon, PromptIcon::Information);
    m_prompter->clear();
    gConfig.autoBackupPath = QStringLiteral("/missing-backup-folder");
    QVERIFY(!m_dm->backupFromButton());
    QCOMPARE(m_prompter->texts(), QStringList{kInvalidFolder});

    // On close only when switched on.
    m_prompter->clear();
    // An empty folder, so the off case can be seen to write no file.
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    gConfig.autoBackupPath = m_folder;
    gConfig.autoBackup = false;
    QVERIFY(!m_dm->backupOnClose());
    QVERIFY(QDir(m_folder).isEmpty());
    gConfig.autoBackup = true;
    QVERIFY(m_dm->backupOnClose());
    QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/RIBBODB.FDB")));
    QVERIFY(m_prompter->shown.isEmpty());
}

void TestBackup::backupModeLeftBehind_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("found at start") << true;
    QTest::newRow("found before a backup") << false;
}

void TestBackup::backupModeLeftBehind()
{
    QFETCH(bool, atStart);
    // A backup killed while it copies: the database stays in backup mode, a call written
    // meanwhile lives in the delta file only.
    m_dm->disconnect();
    QProcess holder;
    // The helper sits beside this test's executable and takes the database path as its only
    // argument.
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/backup-holder"),
                 {m_file});
    QVERIFY2(holder.waitForStarted(10000), qPrintable(holder.errorString()));
    const QDeadlineTimer deadline(30000);
    // Waits up to 30 seconds for a full line, stopping early if the helper exits.
    while (!holder.canReadLine() && holder.state() == QProcess::Running && !deadline.hasExpired())
        holder.waitForReadyRead(1000);
    // Anything but "held" fails, showing the helper's error output.
    QVERIFY2(holder.readLine().trimmed() == "held", holder.readAllStandardError().constData());
    // Killed, the helper never ends the backup mode it began, which leaves the delta file behind.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    const QString delta = m_file + QStringLiteral(".delta");
    QVERIFY(QFileInfo::exists(delta));
    const QString during = QStringLiteral("LOG where TEL_MEMO = 'during the backup'");

    // Either the start (InitTables) or a backup must find state 1, end the mode and log it.
    if (atStart)
        QVERIFY(m_dm->InitTables());
    else
        QVERIFY(m_dm->AutoBackup());
    QCOMPARE(backupState(*m_dm), 0);
    QVERIFY(logText().contains(QStringLiteral(
        "TdmCmn.EndBackupMode BackupState=1: the database was left in backup mode")));
    QVERIFY(logText().contains(QStringLiteral("TdmCmn.EndBackupMode end")));
    m_dm->disconnect();
    // With the mode ended and the connection closed, the delta file is gone and the call it held
    // is in the main file.
    QVERIFY(!QFileInfo::exists(delta));
    QCOMPARE(countRows(m_file, during), 1);

    // Backups work again and hold the call written during the killed one.
    if (atStart)
        QVERIFY(m_dm->AutoBackup());
    QVERIFY(m_prompter->shown.isEmpty());
    m_dm->disconnect();
    // The new copy holds the call written while the killed backup was copying.
    QCOMPARE(countRows(m_folder + QStringLiteral("/RIBBODB.FDB"), during), 1);
}

void TestBackup::backupModeOfAnotherAttachmentIsLeft()
{
    // Another attachment that is still copying keeps its backup mode; once it is gone the
    // mode is ended.
    auto other = std::make_unique<TdmCmn>(m_file);
    // A second attachment takes backup mode as a backup does, and stays attached.
    DbBackup::beginBackupMode(*other);
    // While that attachment exists, endLeftBackupMode returns false and the state stays 1.
    QVERIFY(!DbBackup::endLeftBackupMode(*m_dm));
    QCOMPARE(backupState(*m_dm), 1);
    other->disconnect();
    QVERIFY(DbBackup::endLeftBackupMode(*m_dm));
    QCOMPARE(backupState(*m_dm), 0);
    // Its own backup mode is no obstacle to the backup.
    DbBackup::beginBackupMode(*m_dm);
    QVERIFY(m_dm->AutoBackup());
    QCOMPARE(backupState(*m_dm), 0);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
