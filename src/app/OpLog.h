#pragma once

#include <QDateTime>
#include <QString>

// The operation log: "log_<COMPUTER>_Cur.txt" in the log folder, lines
// "yyyy/mm/dd hh:nn:ss <text>" ended by CR LF, UTF-8. When the file held more than
// 5000 blocks of 128 bytes before a line was written, it is renamed to
// "log_<COMPUTER>_yyyymmdd_hhnnss.txt" after that line.
//
// Main thread only. A failing write throws EInOutError.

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
// Formats one line as written (without the line end).
QString formatLine(const QDateTime& when, const QString& message);

} // namespace OpLog
