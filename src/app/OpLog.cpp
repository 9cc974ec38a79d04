/*
 * Appends timestamped lines to the current log file and renames it to a time-stamped name once it
 * had grown past 5000 blocks of 128 bytes. writeLine does the file work and throws EInOutError
 * when an open, write, flush or rename fails. writeLogAlways catches that error, so the line is
 * lost, and calls the trouble handler only when writability changes. writeLog adds the
 * detailedLogging gate, and cleanUp works on the same folder independently.
 */
#include "app/OpLog.h"

#include "app/Errors.h"
#include "app/Globals.h"
#include "platform/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool detailedLogging = true;

namespace OpLog {

QString currentLogPath()
{
    return AppPaths::logDir() + QStringLiteral("/log_") + gComputerName +
           QStringLiteral("_Cur.txt");
}

QString rotatedLogPath(const QDateTime& when)
{
    return AppPaths::logDir() + QStringLiteral("/log_") + gComputerName + QLatin1Char('_') +
           when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
}

QString formatLine(const QDateTime& when, const QString& message)
{
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QLatin1Char(' ') + message;
}

int cleanUp(int days)
{
    // The cut-off is now minus days: with 100, a file last written 101 days ago goes and one
    // written 99 days ago stays.
    const QDateTime limit = QDateTime::currentDateTime().addDays(-days);
    int deleted = 0;
    QDir dir(AppPaths::logDir());
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir() || fi.isSymLink())
            continue;
        // A file that cannot be removed is skipped and not counted.
        if (fi.lastModified() < limit && QFile::remove(fi.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

} // namespace OpLog

namespace {

std::function<void(const QString&)> gTroubleHandler;
bool gWritable = true;
bool gInHandler = false;

// Ignores calls made while the handler runs and swallows what it throws, so a handler whose own
// log line fails does not recurse or stop the caller.
void tell(const QString& reason)
{
    if (!gTroubleHandler || gInHandler)
        return;
    gInHandler = true;
    try {
        gTroubleHandler(reason);
    } catch (...) {
    }
    gInHandler = false;
}

void writeLine(const QString& message)
{
    const QString path = OpLog::currentLogPath();
    QFile f(path);
    // Size before this line, in whole blocks of 128 bytes.
    const qint64 blocks = QFileInfo::exists(path) ? QFileInfo(path).size() / 128 : 0;
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly)) {
        throw EInOutError(QStringLiteral("ログファイルに書き込めません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    const QByteArray line =
        OpLog::formatLine(QDateTime::currentDateTime(), message).toUtf8() + "\r\n";
    if (f.write(line) != line.size() || !f.flush()) {
        throw EInOutError(QStringLiteral("ログファイルに書き込めません: %1 (%2)")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    }
    f.close();
    if (blocks > 5000) {
        const QString rotated = OpLog::rotatedLogPath(QDateTime::currentDateTime());
        QFile::remove(rotated); // two rotations within one second: the newer one wins
        if (!QFile::rename(path, rotated)) {
            throw EInOutError(QStringLiteral("ログファイルの名前を変更できません: %1")
                                  .arg(QDir::toNativeSeparators(path)));
        }
    }
}

} // namespace

namespace OpLog {

void setTroubleHandler(std::function<void(const QString&)> handler)
{
    gTroubleHandler = std::move(handler);
}

bool writable()
{
    return gWritable;
}

} // namespace OpLog

void writeLogAlways(const QString& message)
{
    try {
        writeLine(message);
    } catch (const EInOutError& e) {
        // A full disk or a folder gone must not stop what is being logged (a call above all).
        if (gWritable) {
            gWritable = false;
            tell(e.message());
        }
        return;
    }
    if (!gWritable) {
        gWritable = true;
        tell(QString());
    }
}

void writeLog(const QString& message)
{
    if (detailedLogging)
        writeLogAlways(message);
}
