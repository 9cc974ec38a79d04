#pragma once

#include <QDateTime>
#include <QString>

class TdmCmn;

// Copies the database file into the backup folder (BASIC AUTO_BACKUP_PATH) as RIBBODB.FDB,
// keeping the previous copy as RIBBODB.FDB_RENAMEyyyymmdd_hhnnss.
//
// The copy is a consistent database even while this program or another workstation writes:
// the file is copied while the database is locked for a physical backup (ALTER DATABASE
// BEGIN BACKUP ... END BACKUP; changes meanwhile go to the delta file), and the copy's header
// is then marked as a normal database again, as "nbackup -F" does. The copy is written under
// a temporary name and only then takes the place of the previous one. A backup mode left by a
// backup that never ended is ended first (endLeftBackupMode).
class DbBackup
{
public:
    explicit DbBackup(TdmCmn& dm);

    // Runs the backup with its messages and log lines; true on success.
    bool run();

    // The name of the previous copy for a backup at the given time.
    static QString previousCopyName(const QString& target, const QDateTime& when);
    // Clears the physical-backup state in the header of a database file copied while locked.
    // Returns an empty text on success, else why it failed.
    static QString fixupCopy(const QString& path);

    // The physical-backup lock around the copy: BEGIN BACKUP with this attachment marked as
    // the one copying, and END BACKUP with the mark removed. Failures raise FbError.
    static void beginBackupMode(TdmCmn& dm);
    static void endBackupMode(TdmCmn& dm);
    // A database found in backup mode (MON$DATABASE.MON$BACKUP_STATE not 0) that no other
    // attachment is copying was left so by a backup that never ended (the process died between
    // BEGIN BACKUP and END BACKUP): ends it with END BACKUP, which merges the delta file, and
    // says so in the operation log. Runs at start and before each backup. True when it ended
    // one; a failing END BACKUP is logged and gives false. Failing to read the state (no
    // connection) raises FbError.
    static bool endLeftBackupMode(TdmCmn& dm);

private:
    static void setBackupMark(TdmCmn& dm, bool on);
    bool copyLocked(const QString& source, const QString& target, QString* why);

    TdmCmn& m_dm;
};
