/*
 * Handles the start and the end of the process. A second instance forwards its text or raises the
 * running window, restart passes the login to the new process through an owner-only file named in
 * an environment variable, and startCredentials reads that file before falling back to the
 * arguments. endWithin arms a watchdog that ends the process if shutdown takes too long.
 */
#include "app/Lifecycle.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "platform/AppPaths.h"
#include "platform/CommandChannel.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignals.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Lifecycle {

void endWithin(int seconds, int exitCode)
{
    // Only the first call arms a watchdog; later calls, whatever their values, do nothing.
    static std::once_flag once;
    std::call_once(once, [seconds, exitCode] {
        // The log is written from the main thread only: the line is made here and appended
        // with a plain write should the time run out.
        const QByteArray path = QFile::encodeName(OpLog::currentLogPath());
        // The line is stamped now with the moment the limit runs out, so the thread needs no log
        // or date code.
        const QByteArray line =
            (OpLog::formatLine(
                 QDateTime::currentDateTime().addSecs(seconds),
                 QStringLiteral("shutdown did not end within %1 s, process ended").arg(seconds)) +
             QStringLiteral("\r\n"))
                .toUtf8();
        // Detached: it ends with the process if shutdown finishes first; otherwise it appends the
        // line and calls _exit, which skips destructors and atexit handlers.
        std::thread([path, line, seconds, exitCode] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, line.constData(), line.size());
                ::close(fd);
            }
            ::_exit(exitCode);
        }).detach();
    });
}

GuardResult runInstanceGuard(SingleInstance& guard, const QStringList& args)
{
    if (guard.tryLock())
        return GuardResult::FirstInstance;

    // With "/s <text>" (the switch is case-insensitive), the text is sent NUL-terminated, but only
    // when HANDLE/MAIN_FORM holds an integer; otherwise an error is shown and nothing is sent.
    if (args.size() == 2 && args.at(0).toLower() == QLatin1String("/s")) {
        bool ok = false;
        readSetting(QStringLiteral("HANDLE"), QStringLiteral("MAIN_FORM"))
            .trimmed()
            .toLongLong(&ok);
        if (!ok) {
            prompter().error(QStringLiteral("リボタのハンドルを取得できませんでした。"));
            return GuardResult::HandleMissing;
        }
        QByteArray data = args.at(1).toUtf8();
        data.append('\0');
        CommandChannel::send(kExeName, kCopyDataId, data);
        return GuardResult::Forwarded;
    }
    // The running window comes forward (also from the tray or minimised), then the message.
    CommandChannel::send(kExeName, kShowWindowId, {});
    prompter().warn(QStringLiteral("リボタはすでに実行しています。"));
    return GuardResult::AlreadyRunning;
}

namespace {
std::optional<Credentials> pendingHandOver;
}

void takeHandOver()
{
    const QByteArray handOver = qgetenv(kHandOverEnv);
    if (handOver.isEmpty())
        return;
    qunsetenv(kHandOverEnv); // never passed on to programs started from here
    const QString path = QFile::decodeName(handOver);
    QFile f(path);
    // Only a file inside our own runtime folder is trusted (and removed).
    if (AppPaths::runtimeDirProblem().isEmpty() &&
        path.startsWith(AppPaths::runtimeDir() + QStringLiteral("/restart-")) &&
        !path.contains(QStringLiteral("/../")) && f.open(QIODevice::ReadOnly)) {
        // The file holds the user ID and the password, each on its own line. With fewer than two
        // lines nothing is taken, but the file is still removed.
        const QList<QByteArray> parts = f.readAll().split('\n');
        if (parts.size() >= 2)
            pendingHandOver =
                Credentials{QString::fromUtf8(parts.at(0)), QString::fromUtf8(parts.at(1))};
        f.close();
        QFile::remove(path);
    }
}

std::optional<Credentials> startCredentials(const QStringList& args)
{
    takeHandOver();
    // A hand-over beats the arguments and is used once: exchange empties it, so a later call falls
    // back to the arguments.
    if (pendingHandOver)
        return std::exchange(pendingHandOver, std::nullopt);
    if (args.size() == 2)
        return Credentials{args.at(0), args.at(1)};
    return std::nullopt;
}

QString restart(const QString& exePath, const TUser& user)
{
    QString handOverPath;
    // The file is written only when there is a user ID or a password. It sits in the runtime
    // folder with a random suffix, is set to owner read and write, and is kept after closing so
    // the new process can read it.
    if (!user.USERID.isEmpty() || !user.PASSWD.isEmpty()) {
        QTemporaryFile f(AppPaths::runtimeDir() + QStringLiteral("/restart-XXXXXX"));
        f.setAutoRemove(false);
        if (f.open()) {
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            f.write(user.USERID.toUtf8() + '\n' + user.PASSWD.toUtf8() + '\n');
            f.close();
            handOverPath = f.fileName();
        }
    }
    QProcess p;
    p.setProgram(exePath);
    p.setArguments({});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a file the variable is removed, so a path inherited from the environment never
    // reaches the new process.
    if (!handOverPath.isEmpty())
        env.insert(QString::fromLatin1(kHandOverEnv), handOverPath);
    else
        env.remove(QString::fromLatin1(kHandOverEnv));
    p.setProcessEnvironment(env);
    qint64 pid = 0;
    const UnixSignals::UnblockedForChild defaultSignals;
    if (!p.startDetached(&pid)) {
        // On failure the file holding the password is deleted, and the text names errno, using
        // ENOENT when errno is 0.
        if (!handOverPath.isEmpty())
            QFile::remove(handOverPath);
        const int err = errno != 0 ? errno : ENOENT;
        return QStringLiteral("Exec Error ") + QString::number(err);
    }
    return {};
}

bool RunOnce::operator()()
{
    // m_done is set before m_fn runs, so a throwing or re-entrant call still runs it at most once.
    if (m_done)
        return false;
    m_done = true;
    if (m_fn)
        m_fn();
    return true;
}

} // namespace Lifecycle
