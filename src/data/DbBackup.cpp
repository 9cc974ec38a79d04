#include "data/DbBackup.h"

#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/DbPath.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kTargetName = QStringLiteral("RIBBODB.FDB");

// The session variable that marks the attachment copying the database.
constexpr char kBackupMark[] = "RIBBOTA_BACKUP";

// The database header page (page 0) as ODS 12 lays it out: the page type at byte 0
// (1 = header page), the page size at 16, the ODS version at 18 and the header flags at 42,
// whose bits 0x0C00 hold the physical-backup state (0 normal, 0x400 stalled, 0x800 merge).
constexpr int kPageTypeOffset = 0;
constexpr int kPageSizeOffset = 16;
constexpr int kOdsOffset = 18;
constexpr int kFlagsOffset = 42;
constexpr quint16 kBackupMask = 0x0C00;
constexpr quint16 kOdsMajorMask = 0x7FFF;

quint16 u16(const unsigned char* p)
{
    quint16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A file descriptor closed when it goes.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Plain byte copy into a new file, flushed to the disk.
QString copyFile(const QString& source, const QString& target)
{
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return source + QStringLiteral(": ") + errnoText();
    Fd out(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0660));
    if (out.get() < 0)
        return target + QStringLiteral(": ") + errnoText();
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return source + QStringLiteral(": ") + errnoText();
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return target + QStringLiteral(": ") + errnoText();
            }
            done += w;
        }
    }
    if (::fsync(out.get()) != 0 || ::close(out.release()) != 0)
        return target + QStringLiteral(": ") + errnoText();
    return {};
}

} // namespace

DbBackup::DbBackup(TdmCmn& dm) : m_dm(dm) {}

QString DbBackup::previousCopyName(const QString& target, const QDateTime& when)
{
    return target + QStringLiteral("_RENAME") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString DbBackup::fixupCopy(const QString& path)
{
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0)
        return path + QStringLiteral(": ") + errnoText();
    unsigned char header[64];
    if (::pread(fd.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return path + QStringLiteral(": too short for a database");
    const quint16 pageSize = u16(header + kPageSizeOffset);
    const quint16 ods = u16(header + kOdsOffset) & kOdsMajorMask;
    if (header[kPageTypeOffset] != 1 || ods != 12 || pageSize < 1024 || (pageSize & (pageSize - 1)))
        return path + QStringLiteral(": not a database of on-disk structure 12");
    quint16 flags = u16(header + kFlagsOffset);
    if ((flags & kBackupMask) == 0)
        return {};
    flags &= static_cast<quint16>(~kBackupMask);
    if (::pwrite(fd.get(), &flags, sizeof flags, kFlagsOffset) !=
            static_cast<ssize_t>(sizeof flags) ||
        ::fsync(fd.get()) != 0)
        return path + QStringLiteral(": ") + errnoText();
    return {};
}

void DbBackup::beginBackupMode(TdmCmn& dm)
{
    // The mark tells another workstation that finds the database in backup mode that this
    // attachment is still copying it (a context variable lives as long as the attachment, so a
    // process that dies takes its mark with it).
    setBackupMark(dm, true);
    try {
        dm.fncExec(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    } catch (const std::exception&) {
        setBackupMark(dm, false);
        throw;
    }
}

void DbBackup::endBackupMode(TdmCmn& dm)
{
    dm.fncExec(QStringLiteral("ALTER DATABASE END BACKUP"));
    setBackupMark(dm, false);
}

bool DbBackup::endLeftBackupMode(TdmCmn& dm)
{
    const FbResult state =
        dm.fncSelect(QStringLiteral("SELECT MON$BACKUP_STATE AS STATE FROM MON$DATABASE"));
    const int backupState = state.isEmpty() ? 0 : state.toInt(0, QStringLiteral("STATE"));
    if (backupState == 0)
        return false;
    const FbResult copying = dm.fncSelect(
        QStringLiteral("SELECT MON$ATTACHMENT_ID AS ID FROM MON$CONTEXT_VARIABLES WHERE "
                       "MON$VARIABLE_NAME = '%1' AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
            .arg(QLatin1String(kBackupMark)));
    if (!copying.isEmpty()) {
        writeLogAlways(QStringLiteral("TdmCmn.EndBackupMode BackupState=%1 "
                                      "Copying=attachment %2")
                           .arg(backupState)
                           .arg(copying.text(0, QStringLiteral("ID"))));
        return false;
    }
    // Nobody is copying: a backup ended half way (the process died, or END BACKUP failed).
    // Left so, every later backup fails and the delta file grows without end.
    writeLogAlways(QStringLiteral("TdmCmn.EndBackupMode BackupState=%1: the database was left in "
                                  "backup mode")
                       .arg(backupState));
    try {
        writeLogAlways(QStringLiteral("strSql=ALTER DATABASE END BACKUP"));
        dm.fncExec(QStringLiteral("ALTER DATABASE END BACKUP"));
    } catch (const std::exception& e) {
        writeLogAlways(QStringLiteral("TdmCmn.EndBackupMode Error=") + exceptionMessage(e));
        return false;
    }
    writeLogAlways(QStringLiteral("TdmCmn.EndBackupMode end"));
    return true;
}

void DbBackup::setBackupMark(TdmCmn& dm, bool on)
{
    dm.fncSelect(
        QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', '%1', %2) AS X FROM "
                       "RDB$DATABASE")
            .arg(QLatin1String(kBackupMark), on ? QStringLiteral("'1'") : QStringLiteral("NULL")));
}

bool DbBackup::copyLocked(const QString& source, const QString& target, QString* why)
{
    // The database's own lock for a physical backup: while it holds, the engine writes every
    // change into the delta file and the main file stays as it was. A backup mode that an
    // earlier backup left behind is ended first (BEGIN BACKUP would fail on it).
    endLeftBackupMode(m_dm);
    beginBackupMode(m_dm);
    QString error = copyFile(source, target);
    try {
        endBackupMode(m_dm);
    } catch (const std::exception& e) {
        if (error.isEmpty())
            error = exceptionMessage(e);
    }
    if (error.isEmpty())
        error = fixupCopy(target);
    if (error.isEmpty()) {
        // The copy is the database as a crash would have left it at that moment; the engine's
        // validation checks it and repairs what such a moment leaves (fill bits of pointer
        // pages), so the backup is known good and is a clean database.
        try {
            const FbConnection::Validation v =
                FbConnection::validate(target, TdmCmn::kUser, TdmCmn::password(target));
            writeLog(
                QStringLiteral("Validation errors=%1 warnings=%2").arg(v.errors).arg(v.warnings));
            if (v.errors > 0)
                error = target + QStringLiteral(": %1 validation errors").arg(v.errors);
        } catch (const std::exception& e) {
            error = exceptionMessage(e);
        }
    }
    *why = error;
    return error.isEmpty();
}

bool DbBackup::run()
{
    writeLog(QStringLiteral("TfrmMain.AutoBackup begin"));
    const QString folderSetting = gConfig.autoBackupPath;
    if (folderSetting.isEmpty() || !QFileInfo(folderSetting).isDir()) {
        prompter().warn(
            QStringLiteral("バックアップ先が無効です。環境設定画面で有効なバックアップ先"
                           "を確認設定してください。"));
        return false;
    }
    if (!gConfig.autoBackupPath.endsWith(QLatin1Char('/')))
        gConfig.autoBackupPath += QLatin1Char('/');
    const QString folder = gConfig.autoBackupPath;
    const QString source = DbPath::localPart(gConfig.effectiveDbPath());
    const QString target = folder + kTargetName;
    writeLog(QStringLiteral("FromFile=") + source);
    writeLog(QStringLiteral("ToFile=") + target);

    // The new copy is made beside the target first, so a failing copy leaves the previous
    // backup where it was.
    const QString partial = folder + QStringLiteral(".") + kTargetName + QStringLiteral(".part");
    QString why;
    bool copied = false;
    try {
        const QFileInfo from(source);
        if (!from.isFile()) {
            why = source + QStringLiteral(": no such file");
        } else if (from.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
            // The backup folder holds the database itself: renaming it as the previous copy
            // would take the live file away from under the program.
            why = source + QStringLiteral(": the backup would replace the database itself");
        } else {
            copied = copyLocked(source, partial, &why);
        }
    } catch (const std::exception& e) {
        why = exceptionMessage(e);
    }
    if (copied) {
        if (QFileInfo::exists(target)) {
            const QString previous = previousCopyName(target, QDateTime::currentDateTime());
            writeLog(QStringLiteral("ToBackFile=") + previous);
            // As before: when the name is taken (two backups in one second) the rename fails
            // and the new copy replaces the target.
            QFile::rename(target, previous);
        }
        if (std::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            why = target + QStringLiteral(": ") + errnoText();
            copied = false;
        }
    }
    if (!copied) {
        QFile::remove(partial);
        writeLogAlways(QStringLiteral("TfrmMain.AutoBackup Error=") + why);
        prompter().error(QStringLiteral("データファイル 「RIBBODB.FDB」 を指定された場所にコピー"
                                        "できませんでした。"));
        return false;
    }
    writeLog(QStringLiteral("TfrmMain.AutoBackup end"));
    return true;
}
