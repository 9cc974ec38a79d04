/*
 * Tests how serial devices get COM numbers and how the device list reads them back. comNumber is
 * checked against a table of port names. The other tests work inside a TestEnv, whose root holds
 * fake /dev and sysfs trees. SerialDeviceMap gives out, keeps, moves and frees numbers, and it
 * finds devices by scanning the fake /dev tree. SerialDeviceList then joins those numbers with USB
 * details read from the fake sysfs tree.
 */
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"
#include "platform/SerialDeviceList.h"
#include "platform/SerialDeviceMap.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Creates the parent directories first, since QFile::open does not create them. A failing QVERIFY
// here only returns from touch, not from the calling test.
void touch(const QString& path, const QByteArray& text = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TstSerialDeviceMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row expecting -1 is a name that is not a case-insensitive COM prefix followed by a
    // positive decimal number: a zero, no digits, trailing letters, a sign, or another prefix.
    void comNumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("COM3") << "COM3" << 3;
        QTest::newRow("lower case") << "com12" << 12;
        QTest::newRow("zero") << "COM0" << -1;
        QTest::newRow("no number") << "COM" << -1;
        QTest::newRow("letters") << "COM1A" << -1;
        QTest::newRow("sign") << "COM-1" << -1;
        QTest::newRow("LPT") << "LPT1" << -1;
    }
    void comNumber()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(SerialDeviceMap::comNumber(name), number);
    }

    void registrationGivesLowestFreeNumber()
    {
        TestEnv env;
        SerialDeviceMap map;
        // Trace: ttyACM0 takes 1, the lowest free number. pts/7 is then pinned to 3, so ttyUSB0
        // gets 2, the gap below it. ttyUSB1 skips the taken 3 and gets 4.
        QCOMPARE(map.registerDevice(QStringLiteral("/dev/ttyACM0")), 1);
        map.registerDevice(QStringLiteral("/dev/pts/7"), 3);
        QCOMPARE(map.registerDevice(QStringLiteral("/dev/ttyUSB0")), 2);
        QCOMPARE(map.registerDevice(QStringLiteral("/dev/ttyUSB1")), 4);
        // A known device keeps its number.
        QCOMPARE(map.registerDevice(QStringLiteral("/dev/ttyUSB0")), 2);
        // Registering a number again moves it to the new device (a replugged simulator).
        map.registerDevice(QStringLiteral("/dev/pts/9"), 3);
        QCOMPARE(map.devicePath(3), QStringLiteral("/dev/pts/9"));
        // The device that lost its number to the re-registration is no longer mapped at all.
        QCOMPARE(map.portNo(QStringLiteral("/dev/pts/7")), -1);

        QStringList order;
        // entries() comes back in number order, so the four ports read COM1 to COM4 with no gap.
        for (const auto& e : map.entries())
            order << e.portName;
        QCOMPARE(order, QStringList({"COM1", "COM2", "COM3", "COM4"}));
        // It is the machine hive's serial device map.
        QCOMPARE(Registry(RegistryHive::LocalMachine)
                     .readValue(QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM"),
                                QStringLiteral("/dev/pts/9")),
                 QStringLiteral("COM3"));
        map.unregisterDevice(QStringLiteral("/dev/pts/9"));
        // Unregistering frees the number, and a free number has an empty device path.
        QVERIFY(map.devicePath(3).isEmpty());
    }

    void scanAddsEachDeviceOnce()
    {
        TestEnv env;
        const QString dev = env.root() + QStringLiteral("/dev");
        touch(dev + QStringLiteral("/ttyACM0"));
        touch(dev + QStringLiteral("/ttyUSB0"));
        touch(dev + QStringLiteral("/ttyS0"));
        QDir().mkpath(dev + QStringLiteral("/serial/by-id"));
        const QString link = dev + QStringLiteral("/serial/by-id/usb-Maker_Phone_1234-if01");
        // The by-id link points at ttyACM0, so scan must add the link and not add its target a
        // second time.
        QVERIFY(QFile::link(dev + QStringLiteral("/ttyACM0"), link));

        SerialDeviceMap map(AppPaths::machineHivePath(), dev);
        const QStringList added = map.scan();
        // The phone is known by its stable by-id name, not again as ttyACM0; no ttyS ports.
        QCOMPARE(added, QStringList({link, dev + QStringLiteral("/ttyUSB0")}));
        QCOMPARE(map.devicePath(1), link);
        QCOMPARE(map.devicePath(2), dev + QStringLiteral("/ttyUSB0"));
        // A second scan adds nothing, because every device found is already registered.
        QVERIFY(map.scan().isEmpty());
    }

    void deviceListShowsUsbMakerAndModel()
    {
        TestEnv env;
        // A sysfs tree as the kernel builds it for a cdc_acm phone.
        const QString sys = env.root() + QStringLiteral("/sys");
        // The interface directory below the USB device holds only the driver link, while the ID
        // and string attributes sit one level up. The trailing newlines written here are expected
        // to come back trimmed.
        const QString usb = sys + QStringLiteral("/devices/pci0000:00/usb1/1-2");
        const QString intf = usb + QStringLiteral("/1-2:1.1");
        touch(usb + QStringLiteral("/idVendor"), "04c5\n");
        touch(usb + QStringLiteral("/idProduct"), "1234\n");
        touch(usb + QStringLiteral("/manufacturer"), "Example Maker\n");
        touch(usb + QStringLiteral("/product"), "Phone F-01\n");
        touch(usb + QStringLiteral("/serial"), "A1B2\n");
        QDir().mkpath(intf);
        QDir().mkpath(sys + QStringLiteral("/bus/usb/drivers/cdc_acm"));
        QVERIFY(QFile::link(sys + QStringLiteral("/bus/usb/drivers/cdc_acm"),
                            intf + QStringLiteral("/driver")));
        QDir().mkpath(sys + QStringLiteral("/class/tty/ttyACM0"));
        QVERIFY(QFile::link(intf, sys + QStringLiteral("/class/tty/ttyACM0/device")));

        const QString dev = env.root() + QStringLiteral("/dev");
        touch(dev + QStringLiteral("/ttyACM0"));
        SerialDeviceMap map(AppPaths::machineHivePath(), dev);
        // A pseudo-terminal pinned to COM7 has no sysfs entry; it is expected as the second entry,
        // flagged pseudo.
        map.registerDevice(QStringLiteral("/dev/pts/5"), 7);
        const QList<SerialDeviceInfo> list = SerialDeviceList(sys).devices(map);
        QCOMPARE(list.size(), 2);
        // The first entry is ttyACM0 on COM1, even though scan is never called in this test.
        const SerialDeviceInfo& phone = list[0];
        QCOMPARE(phone.portName, QStringLiteral("COM1"));
        QCOMPARE(phone.kernelName, QStringLiteral("ttyACM0"));
        QCOMPARE(phone.manufacturer, QStringLiteral("Example Maker"));
        QCOMPARE(phone.product, QStringLiteral("Phone F-01"));
        QCOMPARE(phone.vendorId, QStringLiteral("04c5"));
        QCOMPARE(phone.productId, QStringLiteral("1234"));
        QCOMPARE(phone.serial, QStringLiteral("A1B2"));
        QCOMPARE(phone.driver, QStringLiteral("cdc_acm"));
        QVERIFY(phone.present);
        QCOMPARE(list[1].portNo, 7);
        QVERIFY(list[1].pseudo);
    }
};

QTEST_GUILESS_MAIN(TstSerialDeviceMap)
#include "tst_serialdevicemap.moc"
