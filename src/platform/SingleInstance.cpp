/*
 * Holds a lock file open under an exclusive, non-blocking flock for as long as the process counts
 * as the running instance.
 */
#include "platform/SingleInstance.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString& exeName)
    : m_path(AppPaths::runtimeDir() + QLatin1Char('/') + exeName + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::tryLock()
{
    // After a success, further calls return true without opening the file again.
    if (m_fd >= 0)
        return true;
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once instead of waiting. The file stays on disk; only the
    // lock decides. O_CLOEXEC keeps started programs from inheriting the descriptor, and with it
    // the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void SingleInstance::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
