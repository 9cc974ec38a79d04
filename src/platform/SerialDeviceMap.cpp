/*
 * Keeps the port numbering of serial devices as values of one key in a hive file, opening the hive
 * anew in each method. entries() underlies every lookup: it reads all values, keeps those whose
 * data parses as COMn, and sorts them by number. registerDevice() takes either the lowest unused
 * number or a given one. scan() finds device nodes and registers those whose resolved target is
 * not known yet.
 */
#include "platform/SerialDeviceMap.h"

#include "platform/AppPaths.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

const QString SerialDeviceMap::kKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");

SerialDeviceMap::SerialDeviceMap() : SerialDeviceMap(QString(), QStringLiteral("/dev")) {}

SerialDeviceMap::SerialDeviceMap(QString hivePath, QString devRoot)
    : m_hivePath(std::move(hivePath)), m_devRoot(std::move(devRoot))
{
}

namespace {

Registry hive(const QString& path)
{
    // An empty path stands for the machine hive of this machine.
    return Registry(path.isEmpty() ? AppPaths::machineHivePath() : path);
}

} // namespace

int SerialDeviceMap::comNumber(const QString& portName)
{
    // At least one character must follow "COM".
    if (!portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) || portName.size() < 4)
        return -1;
    const QString digits = portName.mid(3);
    // Only plain digits pass, so "COM+5" and "COM5a" give -1.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int n = digits.toInt(&ok);
    // A failed conversion (a number too large for int) or zero gives -1, so "COM0" and "COM00" are
    // rejected.
    return ok && n >= 1 ? n : -1;
}

QList<SerialDeviceMap::Entry> SerialDeviceMap::entries() const
{
    const Registry reg = hive(m_hivePath);
    QList<Entry> out;
    for (const QString& name : reg.valueNames(kKey)) {
        const QString data = reg.readValue(kKey, name);
        const int n = comNumber(data);
        // Values whose data is not COMn, such as "COM0" or "LPT1", are ignored but left in the
        // hive.
        if (n > 0)
            out.append({n, data, name});
    }
    // The sort is stable: devices sharing a number keep the hive's order, and devicePath() returns
    // the first of them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.portNo < b.portNo; });
    return out;
}

QString SerialDeviceMap::devicePath(int portNo) const
{
    // Each lookup rereads the hive through entries().
    for (const Entry& e : entries()) {
        if (e.portNo == portNo)
            return e.devicePath;
    }
    return {};
}

int SerialDeviceMap::portNo(const QString& devicePath) const
{
    for (const Entry& e : entries()) {
        if (e.devicePath == devicePath)
            return e.portNo;
    }
    return -1;
}

int SerialDeviceMap::registerDevice(const QString& devicePath)
{
    const QList<Entry> all = entries();
    QSet<int> used;
    for (const Entry& e : all) {
        if (e.devicePath == devicePath)
            return e.portNo;
        used.insert(e.portNo);
    }
    // Takes the lowest gap: with COM1, COM2 and COM4 in use, n becomes 3.
    int n = 1;
    while (used.contains(n))
        ++n;
    hive(m_hivePath).writeValue(kKey, devicePath, QStringLiteral("COM") + QString::number(n));
    return n;
}

void SerialDeviceMap::registerDevice(const QString& devicePath, int portNo)
{
    Registry reg = hive(m_hivePath);
    // Removes every other device registered under that number, so afterwards the number names only
    // this device.
    for (const Entry& e : entries()) {
        if (e.portNo == portNo && e.devicePath != devicePath)
            reg.deleteValue(kKey, e.devicePath);
    }
    reg.writeValue(kKey, devicePath, QStringLiteral("COM") + QString::number(portNo));
}

void SerialDeviceMap::unregisterDevice(const QString& devicePath)
{
    hive(m_hivePath).deleteValue(kKey, devicePath);
}

QStringList SerialDeviceMap::scan()
{
    // Where each registered path leads, so a device known by its by-id link is not added again
    // under its kernel name.
    QSet<QString> known;
    // A registered path whose target no longer exists is remembered by its own path.
    for (const Entry& e : entries()) {
        const QString target = QFileInfo(e.devicePath).canonicalFilePath();
        known.insert(target.isEmpty() ? e.devicePath : target);
    }
    QStringList candidates;
    // by-id links are listed first, so a device that has one is registered under that stable name,
    // and its ttyACM or ttyUSB node is skipped later because it resolves to a known target.
    const QDir byId(m_devRoot + QStringLiteral("/serial/by-id"));
    for (const QString& n :
         byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        candidates << byId.absoluteFilePath(n);
    const QDir dev(m_devRoot);
    for (const QString& n :
         dev.entryList({QStringLiteral("ttyACM*"), QStringLiteral("ttyUSB*")},
                       QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        candidates << dev.absoluteFilePath(n);

    QStringList added;
    for (const QString& path : candidates) {
        const QString target = QFileInfo(path).canonicalFilePath();
        // Skips dangling links and known targets; adding the target stops a second candidate that
        // leads to the same node within this scan.
        if (target.isEmpty() || known.contains(target))
            continue;
        known.insert(target);
        // registerDevice() rereads the hive each time, so new devices take consecutive free
        // numbers: with COM1 used, two new devices become COM2 and COM3.
        registerDevice(path);
        added << path;
    }
    return added;
}
