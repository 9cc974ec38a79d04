/*
 * Turns the error of a failed open or lock of a serial device into one sentence the user can act
 * on. explain() dispatches on the errno value: permission errors go to permissionLine(), which
 * stats the device node and compares its group with the process's effective groups and with the
 * group database. Busy errors go to busyLine(), which names the processes that holders() finds by
 * matching each descriptor under /proc/<pid>/fd against the device. isRunning() scans
 * /proc/<pid>/comm when no holder is visible. Every call reads the live system; nothing is cached.
 */
#include "platform/PortDiagnosis.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PortDiagnosis {

namespace {

const QString kModemManager = QStringLiteral("ModemManager");

// The effective user's login name, or the numeric uid when the password database has no entry, so
// a message always names someone.
QString userName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::geteuid());
}

// Membership as the running process has it now: the effective gid plus the supplementary groups,
// not the group database.
bool inGroupNow(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(n > 0 ? n : 0));
    // getgroups(0, nullptr) only reports the count; if the second call fails or returns a
    // different count, the list is ignored and the answer is false.
    if (n > 0 && ::getgroups(n, groups.data()) == n) {
        for (gid_t g : groups) {
            if (g == gid)
                return true;
        }
    }
    return false;
}

// The user is a member in the group database (added, but perhaps not yet logged in again).
bool listedInGroup(const group& gr, const QByteArray& user)
{
    // gr_mem is a null-terminated array of member names; a null array counts as no members.
    for (char** m = gr.gr_mem; m && *m; ++m) {
        if (user == *m)
            return true;
    }
    return false;
}

// The group advice is given only for a device whose group may both read and write and which the
// process lacks. Every other case falls to the generic line: no group entry, no group rights, or
// the group is already active. A failed stat gives an empty string, so explain() adds nothing.
QString permissionLine(const QString& devicePath)
{
    const QString user = userName();
    struct stat st
    {
    };
    const QByteArray path = QFile::encodeName(devicePath);
    if (::stat(path.constData(), &st) != 0)
        return {};
    const group* gr = ::getgrgid(st.st_gid);
    // Both bits must be set: mode 0660 qualifies, 0640 does not.
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (gr && groupMayUse && !inGroupNow(st.st_gid)) {
        const QString groupName = QString::fromLocal8Bit(gr->gr_name);
        // A user listed in the database but missing from the process's groups is still waiting for
        // a new login, for example after usermod -aG.
        if (listedInGroup(*gr, user.toLocal8Bit())) {
            return QStringLiteral("ユーザー「%1」は %2 グループに追加済みですが、まだ有効になって"
                                  "いません。一度ログアウトして、ログインし直してください。")
                .arg(user, groupName);
        }
        return QStringLiteral("ユーザー「%1」が %2 グループに入っていないため、ポートを使えません。"
                              "管理者が「sudo usermod -aG %2 %1」を実行したあと、ログインし直して"
                              "ください。")
            .arg(user, groupName);
    }
    return QStringLiteral(
               "ユーザー「%1」には %2 を使う権限がありません。管理者に確認してください。")
        .arg(user, devicePath);
}

QString describe(const Holder& h)
{
    // For example "ModemManager (PID 812)".
    return h.name + QStringLiteral(" (PID ") + QString::number(h.pid) + QLatin1Char(')');
}

QString busyLine(const QString& devicePath)
{
    const qint64 self = ::getpid();
    QStringList others;
    bool byThisProgram = false;
    bool byModemManager = false;
    for (const Holder& h : holders(devicePath)) {
        // A holder with this process's own pid is not another program: it means the device is
        // already open here, perhaps under a second port number.
        if (h.pid == self) {
            byThisProgram = true;
            continue;
        }
        others.append(describe(h));
        byModemManager = byModemManager || h.name == kModemManager;
    }
    QString line;
    // Three cases: other holders were named, only this process holds it, or no holder is visible.
    // In the last case the holders belong to users whose fd folders cannot be listed, so
    // ModemManager is only inferred from the process list.
    if (!others.isEmpty()) {
        line = QStringLiteral("他のプログラム %1 がポートを使用しています。そのプログラムを終了"
                              "してから、もう一度お試しください。")
                   .arg(others.join(QStringLiteral("、")));
    } else if (byThisProgram) {
        // Returns at once, so no ModemManager advice is appended in this case.
        return QStringLiteral("このプログラムがすでにこの機器を使用しています。同じ機器が別の"
                              "ポート番号でも設定されていないか確認してください。");
    } else {
        line = QStringLiteral("他のプログラムがポートを使用しています。");
        byModemManager = isRunning(kModemManager);
        if (byModemManager)
            line += QStringLiteral("ModemManager が動作中のため、携帯電話を調べている可能性が"
                                   "あります。");
    }
    // The advice is appended both when ModemManager was seen holding the port and when it merely
    // runs.
    if (byModemManager)
        line += QStringLiteral("ModemManager に携帯電話を使わせない設定は、"
                               "デバイスマネージャ（シリアルポート）の画面で案内します。");
    return line;
}

} // namespace

QString explain(const QString& devicePath, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return permissionLine(devicePath);
    case EBUSY:
    // EWOULDBLOCK comes from the exclusive lock and is treated like EBUSY; any other error gives
    // an empty string.
    case EWOULDBLOCK:
        return busyLine(devicePath);
    default:
        return {};
    }
}

QList<Holder> holders(const QString& devicePath)
{
    QList<Holder> found;
    struct stat device
    {
    };
    // When the device cannot be stat'ed, nothing can be matched, so the list is empty.
    if (::stat(QFile::encodeName(devicePath).constData(), &device) != 0)
        return found;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        bool ok = false;
        // Non-numeric /proc entries such as "self" fail the conversion and are skipped.
        const qint64 pid = pidText.toLongLong(&ok);
        if (!ok)
            continue;
        const QString fdDir = QStringLiteral("/proc/") + pidText + QStringLiteral("/fd");
        // Another user's descriptors cannot be listed: that process stays unnamed.
        const QStringList fds =
            QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : fds) {
            struct stat st
            {
            };
            const QByteArray link = QFile::encodeName(fdDir + QLatin1Char('/') + fd);
            // stat() follows the fd link, so st describes the opened file and not the link itself.
            if (::stat(link.constData(), &st) != 0)
                continue;
            // A character device is matched by its device number, whatever path opened it (a by-id
            // link or ttyACM0); other files are matched by filesystem and inode.
            const bool same = S_ISCHR(device.st_mode)
                                  ? (S_ISCHR(st.st_mode) && st.st_rdev == device.st_rdev)
                                  : (st.st_dev == device.st_dev && st.st_ino == device.st_ino);
            if (!same)
                continue;
            QFile comm(QStringLiteral("/proc/") + pidText + QStringLiteral("/comm"));
            QString name;
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            found.append({pid, name});
            // One match is enough, so a process with several descriptors on the device is listed
            // once.
            break;
        }
    }
    return found;
}

bool isRunning(const QString& name)
{
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        QFile comm(QStringLiteral("/proc/") + pidText + QStringLiteral("/comm"));
        // comm ends with a newline, hence the trim; the comparison is exact and case-sensitive,
        // and the kernel truncates comm to 15 characters.
        if (comm.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(comm.readAll()).trimmed() == name)
            return true;
    }
    return false;
}

} // namespace PortDiagnosis
