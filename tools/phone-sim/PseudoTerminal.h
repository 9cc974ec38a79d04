#pragma once

#include "devices/UniqueFd.h"

#include <QString>

// A pseudo-terminal pair standing in for a phone's serial port. The slave side is set raw and
// kept open here too, so the master never sees a hang-up while the program has the port
// closed; closing the pair makes the slave disappear, as an unplugged device does.
class PseudoTerminal
{
public:
    PseudoTerminal() = default;

    // Opens a new pair; false (with the reason in *error) when the system has none to give.
    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const { return m_master.valid(); }
    // Non-blocking master descriptor: what the phone reads and writes.
    int masterFd() const { return m_master.get(); }
    // The slave device the program opens, e.g. /dev/pts/4.
    const QString& slavePath() const { return m_slavePath; }

private:
    UniqueFd m_master;
    UniqueFd m_slave;
    QString m_slavePath;
};
