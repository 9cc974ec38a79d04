#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The operation log: "log_<COMPUTER>_Cur.txt" in the log folder, lines
// "yyyy/mm/dd hh:nn:ss <text>" ended by CR LF, UTF-8. When the file held more than
// 5000 blocks of 128 bytes before a line was written, it is renamed to
// "log_<COMPUTER>_yyyymmdd_hhnnss.txt" after that line.
//
// Main thread only. A failing write never stops the operation that writes: the line is lost,
// and the trouble handler hears of it once (with the reason) and once more when a line can be
// written again (with an empty reason).

// Detailed lines are written only while this is true; every start sets it true.
extern bool detailedLogging;

void writeLog(const QString& message);       // detailed level
void writeLogAlways(const QString& message); // unconditional

namespace OpLog {

QString currentLogPath();
QString rotatedLogPath(const QDateTime& when);
// Deletes files (never folders) in the log folder last written more than `days` days ago.
// Failures are ignored. Returns the number of files deleted.
int cleanUp(int days = 100);
// Tells the program when the log cannot be written any more (reason) and when it can again
// (empty reason). Called on the thread that writes; lines written from the handler are safe.
void setTroubleHandler(std::function<void(const QString& reason)> handler);
// False while the last write failed.
bool writable();
// Formats one line as written (without the line end).
QString formatLine(const QDateTime& when, const QString& message);

} // namespace OpLog
