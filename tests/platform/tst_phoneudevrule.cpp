/*
 * Checks how PhoneUdevRule turns serial devices into udev rule text, how it judges an installed
 * rules file against the attached phones, and how its install command behaves when run.
 * PhoneUdevRule::text builds rule lines straight from a device list. An instance bound to a rules
 * folder reads the installed file there and answers covers() and proposal(). writeProposal stores
 * a proposal in the data folder, and installCommand returns the shell command that puts that file
 * in place and reloads udev. Each test gets its own TestEnv from init, which cleanup drops.
 */
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/PhoneUdevRule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Builds a present USB device with the given port and ids; the model goes into the product field,
// which the tests expect to end up only inside a comment of the rule text.
SerialDeviceInfo usbPhone(const QString& port, const QString& vendor, const QString& product,
                          const QString& model = QStringLiteral("Phone F-01"))
{
    SerialDeviceInfo d;
    d.portName = port;
    d.manufacturer = QStringLiteral("Example Maker");
    d.product = model;
    d.vendorId = vendor;
    d.productId = product;
    d.present = true;
    return d;
}

QString ruleLine(const QString& vendor, const QString& product)
{
    // The exact rule line expected for one vendor/product pair; the ids are inserted as written,
    // so expected lines always use the lowercase spelling.
    return QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                          "ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
        .arg(vendor, product);
}

// Keeps only lines that are neither empty nor comments, so comparisons ignore headers and model
// comments; a model name that broke out of its comment would show up here as an extra line.
QStringList ruleLines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        if (!l.isEmpty() && !l.startsWith(QLatin1Char('#')))
            out << l;
    }
    return out;
}

// Creates the parent folders first; a failed open makes QVERIFY return from this helper, recording
// the failure for the calling test.
void writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

} // namespace

class TstPhoneUdevRule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A fresh environment before each test function and each data row, so files and variables from
    // one row never reach the next.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void onlyUsbPhonesAreMarkedOncePerModel_data()
    {
        QTest::addColumn<QList<SerialDeviceInfo>>("phones");
        QTest::addColumn<QStringList>("lines");
        SerialDeviceInfo simulator;
        simulator.portName = QStringLiteral("COM9");
        simulator.pseudo = true;
        QTest::newRow("no USB device") << QList<SerialDeviceInfo>{simulator} << QStringList{};
        QTest::newRow("one phone") << QList<SerialDeviceInfo>{usbPhone("COM1", "04c5", "1234")}
                                   << QStringList{ruleLine("04c5", "1234")};
        // The second id differs only in case, yet one line is expected, so ids are compared
        // without regard to case and written lowercase.
        QTest::newRow("two phones of one model")
            << QList<SerialDeviceInfo>{usbPhone("COM1", "04c5", "1234"),
                                       usbPhone("COM2", "04C5", "1234")}
            << QStringList{ruleLine("04c5", "1234")};
        QTest::newRow("two models")
            << QList<SerialDeviceInfo>{usbPhone("COM1", "04c5", "1234"),
                                       usbPhone("COM2", "0409", "0242")}
            << QStringList{ruleLine("04c5", "1234"), ruleLine("0409", "0242")};
        // sysfs text is never rule text: an id that is not four hex digits marks nothing, and
        // a line break in a model name stays inside its comment.
        QTest::newRow("id that would add a rule")
            << QList<SerialDeviceInfo>{usbPhone("COM1", "04c5\", RUN+=\"/bin/sh", "1234")}
            << QStringList{};
        // The line break must stay inside the comment, so only the one real rule line survives
        // ruleLines.
        QTest::newRow("line break in the model name")
            << QList<SerialDeviceInfo>{usbPhone("COM1", "04c5", "1234", "F-01\nRUN+=\"x\"")}
            << QStringList{ruleLine("04c5", "1234")};
    }
    void onlyUsbPhonesAreMarkedOncePerModel()
    {
        QFETCH(QList<SerialDeviceInfo>, phones);
        QFETCH(QStringList, lines);
        const QString text = PhoneUdevRule::text(phones);
        QCOMPARE(ruleLines(text), lines);
        // Text is empty exactly when there are no rule lines, so a list without USB phones never
        // yields a file with only a header.
        QCOMPARE(text.isEmpty(), lines.isEmpty());
    }

    void installedRuleKeepsPhonesNotAttached_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QList<SerialDeviceInfo>>("phones");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<QStringList>("proposed");
        const QString a = ruleLine("04c5", "1234");
        const QString b = ruleLine("0409", "0242");
        const auto phoneA = usbPhone("COM1", "04c5", "1234");
        const auto phoneB = usbPhone("COM2", "0409", "0242");
        // Without an installed file nothing is covered, and the proposal holds just the attached
        // phone's line.
        QTest::newRow("nothing installed")
            << QString() << QList<SerialDeviceInfo>{phoneA} << false << QStringList{a};
        QTest::newRow("installed") << a + "\n" << QList<SerialDeviceInfo>{phoneA} << true
                                   << QStringList{a};
        QTest::newRow("a phone added")
            << a + "\n" << QList<SerialDeviceInfo>{phoneA, phoneB} << false << QStringList{a, b};
        // Phone A is unplugged, yet its installed line is kept after the new line for B, so a
        // proposal never drops an earlier rule.
        QTest::newRow("a marked phone unplugged, another added")
            << a + "\n" << QList<SerialDeviceInfo>{phoneB} << false << QStringList{b, a};
        // A commented-out line is neither counted as installed nor kept; the proposal contains
        // only the active line for A.
        QTest::newRow("commented-out line marks nothing")
            << "# " + a + "\n" << QList<SerialDeviceInfo>{phoneA} << false << QStringList{a};
    }
    void installedRuleKeepsPhonesNotAttached()
    {
        QFETCH(QString, installed);
        QFETCH(QList<SerialDeviceInfo>, phones);
        QFETCH(bool, covered);
        QFETCH(QStringList, proposed);
        const QString rulesDir = m_env->root() + QStringLiteral("/rules.d");
        QDir().mkpath(rulesDir);
        // An empty value means no file at all, rather than an empty one.
        if (!installed.isEmpty())
            writeFile(rulesDir + QStringLiteral("/77-ribbota3-phones.rules"), installed);
        // The instance reads the rules file by this fixed name from the folder it is given.
        const PhoneUdevRule rule(rulesDir);
        QCOMPARE(rule.covers(phones), covered);
        QCOMPARE(ruleLines(rule.proposal(phones)), proposed);
    }

    // The command shown to the user installs the proposal where udev reads it, from a data
    // folder whose path needs quoting, and reloads udev. sudo and udevadm are stand-ins here.
    void commandInstallsTheProposal()
    {
        // A fake sudo that just runs its arguments and a fake udevadm that appends its arguments
        // to the calls file, so the command can run without root.
        const QString bin = m_env->root() + QStringLiteral("/bin");
        const QString calls = m_env->root() + QStringLiteral("/udevadm-calls");
        writeFile(bin + QStringLiteral("/sudo"), QStringLiteral("#!/bin/sh\nexec \"$@\"\n"));
        writeFile(bin + QStringLiteral("/udevadm"),
                  QStringLiteral("#!/bin/sh\necho \"$*\" >>'%1'\n").arg(calls));
        // The scripts must be executable by their owner, or the shell could not run them from
        // PATH.
        for (const char* tool : {"/sudo", "/udevadm"})
            QVERIFY(QFile::setPermissions(bin + QLatin1String(tool),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The apostrophe in the data folder's name means the command only works if installCommand
        // quotes paths correctly.
        const QString data = m_env->root() + QStringLiteral("/it's data");
        qputenv("RIBBOTA3_APPDATA", QFile::encodeName(data));
        QDir().mkpath(AppPaths::dataDir());
        const QString rulesDir = m_env->root() + QStringLiteral("/rules.d");
        QDir().mkpath(rulesDir);

        const PhoneUdevRule rule(rulesDir);
        const QList<SerialDeviceInfo> phones{usbPhone("COM1", "04c5", "1234")};
        const QString proposal = PhoneUdevRule::writeProposal(rule.proposal(phones));
        // The proposal is written below the data folder set through RIBBOTA3_APPDATA.
        QVERIFY(proposal.startsWith(data));
        const QString command = rule.installCommand(proposal);
        QVERIFY(command.startsWith(QStringLiteral("sudo ")));

        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fake tools come first on PATH, so the command's sudo and udevadm resolve to them.
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value("PATH"));
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(sh.waitForFinished(10000));
        // On a failing exit the shell's stderr becomes the failure message.
        QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());
        QVERIFY(rule.covers(phones));
        // Qt encodes each permission class as one hex digit, so masking with 0x7777 keeps every
        // class; the expected set amounts to mode 0644.
        QCOMPARE(QFileInfo(rule.installedPath()).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QFile log(calls);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString udevCalls = QString::fromUtf8(log.readAll());
        // Both a rules reload and a trigger must have been called for udev to apply the new file
        // to phones already plugged in.
        QVERIFY(udevCalls.contains(QStringLiteral("control --reload")));
        QVERIFY(udevCalls.contains(QStringLiteral("trigger")));
    }

private:
    std::unique_ptr<TestEnv> m_env;
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstPhoneUdevRule)
#include "tst_phoneudevrule.moc"
