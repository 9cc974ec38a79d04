#pragma once

#include "platform/SerialDeviceMap.h"

#include <QList>
#include <QString>

// What the system knows about one serial device, so the user can tell which port is the phone.
struct SerialDeviceInfo
{
    int portNo = -1;      // from the serial device map
    QString portName;     // "COM3"
    QString devicePath;   // as registered
    QString kernelName;   // "ttyACM0", "pts/3"
    QString driver;       // kernel driver, e.g. "cdc_acm"
    QString manufacturer; // USB maker
    QString product;      // USB model
    QString vendorId;     // USB idVendor, 4 hex digits
    QString productId;    // USB idProduct
    QString serial;       // USB serial number
    bool present = false; // the device node exists now
    bool pseudo = false;  // a pseudo-terminal (the phone simulator)
};

// Lists the registered serial devices with their USB maker and model from sysfs.
class SerialDeviceList
{
public:
    // sysRoot is the sysfs mount ("/sys"); tests pass a folder of their own.
    explicit SerialDeviceList(QString sysRoot = QStringLiteral("/sys"));

    // Every entry of the map (after a scan for new devices), lowest port number first.
    QList<SerialDeviceInfo> devices(SerialDeviceMap& map) const;
    // What sysfs tells about one device path.
    SerialDeviceInfo describe(const QString& devicePath) const;

private:
    QString readAttr(const QString& dir, const char* name) const;
    QString m_sysRoot;
};
