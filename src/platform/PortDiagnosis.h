#pragma once

#include <QList>
#include <QString>

// Why a serial device could not be opened, in words the user can act on: a permission that
// the user's groups do not give (with the command that adds the user to the device's group),
// or another process that holds the device (named from /proc/<pid>/fd where that can be read).
namespace PortDiagnosis {

struct Holder
{
    qint64 pid = 0;
    QString name; // /proc/<pid>/comm
};

// One line of explanation for the error of open(2) (EACCES, EPERM, EBUSY) or of the
// exclusive lock (EWOULDBLOCK) on devicePath; empty when there is nothing useful to add.
QString explain(const QString& devicePath, int error);

// Processes whose open descriptors lead to the device, among those this user may inspect.
QList<Holder> holders(const QString& devicePath);

// Whether a process of that name runs (names are readable for every process).
bool isRunning(const QString& name);

} // namespace PortDiagnosis
