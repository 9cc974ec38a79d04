#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The serial device map: the machine hive's key "HARDWARE\DEVICEMAP\SERIALCOMM". Each value is
// named by a device path (/dev/serial/by-id/..., /dev/ttyACM0, /dev/ttyUSB0 or a pseudo-terminal
// slave such as /dev/pts/3) and holds the port name "COMn" the program knows it by. A device
// found by scan() gets the lowest number that no other value uses; the phone simulator
// registers its pseudo-terminal under the number it was given.
//
// The hive file is read anew on every call, so registrations made by other processes are seen.
class SerialDeviceMap
{
public:
    struct Entry
    {
        int portNo = -1;    // n of "COMn"
        QString portName;   // "COMn" as stored
        QString devicePath; // the value name
    };

    static const QString kKey;

    // The map of the machine hive of this machine (AppPaths::machineHivePath()); devRoot is the
    // device folder that scan() looks in.
    SerialDeviceMap();
    SerialDeviceMap(QString hivePath, QString devRoot);

    // Every value whose data is "COM" followed by a number of 1 or more, lowest number first.
    QList<Entry> entries() const;
    // The device registered as COM<portNo>; empty when there is none.
    QString devicePath(int portNo) const;
    // The port number of a device path; -1 when it is not registered.
    int portNo(const QString& devicePath) const;

    // Registers a device under the lowest free number, or returns the number it already has.
    int registerDevice(const QString& devicePath);
    // Registers a device as COM<portNo>, replacing whatever device held that number before.
    void registerDevice(const QString& devicePath, int portNo);
    void unregisterDevice(const QString& devicePath);

    // Registers the serial devices present in the device folder that are not registered yet:
    // the links of serial/by-id, then ttyACM* and ttyUSB* that no registered path leads to.
    // Returns the paths added.
    QStringList scan();

    // "COM12" (any letter case) -> 12; anything else -> -1.
    static int comNumber(const QString& portName);

private:
    QString m_hivePath;
    QString m_devRoot;
};
