/*
 * Describes serial devices for the user. It resolves each device node and recognises
 * pseudo-terminals by their /dev/pts/ path. For other devices it reads the tty's driver and USB
 * attributes from sysfs under a configurable root. devices() first scans the map for new devices,
 * then describes every entry in the map's order and copies in its port number and name.
 */
#include "platform/SerialDeviceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

SerialDeviceList::SerialDeviceList(QString sysRoot) : m_sysRoot(std::move(sysRoot)) {}

QString SerialDeviceList::readAttr(const QString& dir, const char* name) const
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 4096 bytes; a missing or unreadable attribute gives an empty string, which
    // stays the field's value.
    return QString::fromUtf8(f.read(4096)).trimmed();
}

SerialDeviceInfo SerialDeviceList::describe(const QString& devicePath) const
{
    SerialDeviceInfo info;
    info.devicePath = devicePath;
    const QFileInfo fi(devicePath);
    // canonicalFilePath() is empty when the path, or the target of a link, does not exist, and
    // that decides present; the path as given is still used for the name.
    const QString target = fi.canonicalFilePath();
    info.present = !target.isEmpty();
    const QString real = info.present ? target : devicePath;
    if (real.startsWith(QLatin1String("/dev/pts/"))) {
        info.pseudo = true;
        // Drops "/dev/", so "/dev/pts/3" gives "pts/3".
        info.kernelName = real.mid(5);
        return info;
    }
    info.kernelName = QFileInfo(real).fileName();
    if (info.kernelName.isEmpty())
        return info;

    // /sys/class/tty/<name>/device leads to the USB interface (cdc_acm) or to the port below
    // it (usb-serial); the USB device with the maker and model is the nearest parent folder
    // holding idVendor.
    const QString classDir = m_sysRoot + QStringLiteral("/class/tty/") + info.kernelName;
    const QString deviceDir = QFileInfo(classDir + QStringLiteral("/device")).canonicalFilePath();
    if (deviceDir.isEmpty())
        return info;
    // The driver is the name of the folder the driver link leads to, or empty when there is no
    // such link.
    info.driver =
        QFileInfo(QFileInfo(deviceDir + QStringLiteral("/driver")).canonicalFilePath()).fileName();
    // The climb checks at most 8 folders and stops early at the sysfs root or the filesystem root,
    // so a device without USB attributes keeps those fields empty.
    const QString stop = QFileInfo(m_sysRoot).canonicalFilePath();
    QDir dir(deviceDir);
    for (int depth = 0; depth < 8; ++depth) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor")))) {
            const QString d = dir.absolutePath();
            info.manufacturer = readAttr(d, "manufacturer");
            info.product = readAttr(d, "product");
            info.vendorId = readAttr(d, "idVendor");
            info.productId = readAttr(d, "idProduct");
            info.serial = readAttr(d, "serial");
            break;
        }
        if (!dir.cdUp() || dir.absolutePath() == stop || dir.isRoot())
            break;
    }
    return info;
}

QList<SerialDeviceInfo> SerialDeviceList::devices(SerialDeviceMap& map) const
{
    map.scan();
    QList<SerialDeviceInfo> out;
    for (const SerialDeviceMap::Entry& e : map.entries()) {
        SerialDeviceInfo info = describe(e.devicePath);
        info.portNo = e.portNo;
        info.portName = e.portName;
        out << info;
    }
    return out;
}
