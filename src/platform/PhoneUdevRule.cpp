/*
 * Builds, compares and proposes the udev rule that marks phones with ID_MM_DEVICE_IGNORE. usbId()
 * turns a device into a lowercase vendor:product pair, and text() turns such pairs into rule
 * lines. installedIds() reads the pairs back from the installed rule, which lets proposal() keep
 * what is already installed and covers() tell whether anything is missing. The proposal is written
 * to the data folder, and installCommand() gives the root commands that copy it into place.
 */
#include "platform/PhoneUdevRule.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {

// A comment never ends early: control characters of a USB text become blanks.
QString commentText(QString s)
{
    for (QChar& c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    // simplified() then collapses runs of blanks and trims the ends.
    return s.simplified();
}

QString shellQuoted(QString s)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:-]+$"));
    if (plain.match(s).hasMatch())
        return s;
    // Each single quote closes the quoted string, adds an escaped quote and reopens it, so a b's
    // becomes 'a b'\''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

PhoneUdevRule::PhoneUdevRule(QString rulesDir) : m_rulesDir(std::move(rulesDir)) {}

QString PhoneUdevRule::usbId(const SerialDeviceInfo& device)
{
    static const QRegularExpression hex4(QStringLiteral("^[0-9a-f]{4}$"));
    const QString vendor = device.vendorId.toLower();
    const QString product = device.productId.toLower();
    // Anything other than exactly four hex digits on each side gives no id, and this includes the
    // empty ids of a port that is not USB. For example, "04C5" and "1234" give "04c5:1234".
    if (!hex4.match(vendor).hasMatch() || !hex4.match(product).hasMatch())
        return {};
    return vendor + QLatin1Char(':') + product;
}

QString PhoneUdevRule::text(const QList<SerialDeviceInfo>& phones, const QStringList& keptIds)
{
    QString lines;
    QSet<QString> seen;
    const auto add = [&](const QString& id, const QString& comment) {
        // Each id is written once. Attached devices come first, so their description becomes the
        // comment, not the one a kept id would otherwise get.
        if (id.isEmpty() || seen.contains(id))
            return;
        seen.insert(id);
        lines += QStringLiteral("# ") + commentText(comment) + QLatin1Char('\n');
        lines += QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                                "ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n")
                     .arg(id.left(4), id.mid(5));
    };
    for (const SerialDeviceInfo& d : phones)
        add(usbId(d),
            d.portName + QStringLiteral(": ") + d.manufacturer + QLatin1Char(' ') + d.product);
    for (const QString& id : keptIds)
        add(id, QStringLiteral("not attached when this was written"));
    // With no USB device there is no rule at all, not even the header lines.
    if (lines.isEmpty())
        return {};
    return QStringLiteral("# Phones of the caller-ID program ribbota3, written by its serial "
                          "device window:\n# ModemManager leaves them alone.\n") +
           lines;
}

QString PhoneUdevRule::installedPath() const
{
    return m_rulesDir + QLatin1Char('/') + QLatin1String(kFileName);
}

QStringList PhoneUdevRule::installedIds() const
{
    static const QRegularExpression line(QStringLiteral(
        R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})",\s*ATTRS\{idProduct\}=="([0-9a-f]{4})")re"));
    QFile f(installedPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    const QString text = QString::fromUtf8(f.readAll());
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        // Rule lines that are commented out are not counted as installed.
        if (l.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            ids << m.captured(1) + QLatin1Char(':') + m.captured(2);
    }
    return ids;
}

bool PhoneUdevRule::covers(const QList<SerialDeviceInfo>& phones) const
{
    const QStringList installed = installedIds();
    for (const SerialDeviceInfo& d : phones) {
        const QString id = usbId(d);
        // A device without a USB id cannot be marked and does not count against coverage. An empty
        // list counts as covered.
        if (!id.isEmpty() && !installed.contains(id))
            return false;
    }
    return true;
}

QString PhoneUdevRule::proposal(const QList<SerialDeviceInfo>& phones) const
{
    return text(phones, installedIds());
}

QString PhoneUdevRule::writeProposal(const QString& text)
{
    const QString path = AppPaths::dataDir() + QLatin1Char('/') + QLatin1String(kFileName);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        return {};
    return path;
}

QString PhoneUdevRule::installCommand(const QString& proposalPath) const
{
    return QStringLiteral("sudo install -m 0644 ") + shellQuoted(proposalPath) + QLatin1Char(' ') +
           shellQuoted(installedPath()) +
           QStringLiteral(" && sudo udevadm control --reload && sudo udevadm trigger "
                          "--subsystem-match=tty --action=add");
}
