#pragma once

#include <QString>

// One running instance per user: an exclusive flock on a lock file in the runtime folder,
// named after the executable. The lock is released when the object is destroyed or release()
// is called, and by the kernel when the process dies.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& exeName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (it is the first instance).
    bool tryLock();
    void release();
    bool isLocked() const { return m_fd >= 0; }
    const QString& lockPath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
