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
// a temporary name and only then takes the place of the previous one.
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

private:
    bool copyLocked(const QString& source, const QString& target, QString* why);

    TdmCmn& m_dm;
};
