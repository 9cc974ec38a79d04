#pragma once

#include "platform/SerialDeviceList.h"

#include <QList>
#include <QString>

// The udev rule that keeps ModemManager away from the phones: one line per USB maker and model
// of the serial devices configured as phones, setting ID_MM_DEVICE_IGNORE. The rule lives in
// /etc/udev/rules.d, which only root may write, so the program writes it into its data folder
// and gives the user the one command that installs it.
class PhoneUdevRule
{
public:
    static constexpr const char* kFileName = "77-ribbota3-phones.rules";

    // rulesDir is where the installed rule is looked for ("/etc/udev/rules.d").
    explicit PhoneUdevRule(QString rulesDir = QStringLiteral("/etc/udev/rules.d"));

    // The rule's text for these devices and for the USB ids ("04c5:1234") of phones that are
    // not attached now but were in the installed rule; empty when there is no USB device.
    static QString text(const QList<SerialDeviceInfo>& phones, const QStringList& keptIds = {});
    // The USB id of a device ("04c5:1234"), empty when it is no USB device.
    static QString usbId(const SerialDeviceInfo& device);

    QString installedPath() const;
    // The USB ids the installed rule marks.
    QStringList installedIds() const;
    // Every one of these devices is marked by the installed rule.
    bool covers(const QList<SerialDeviceInfo>& phones) const;
    // The rule to install for these devices, keeping the phones the installed rule marks.
    QString proposal(const QList<SerialDeviceInfo>& phones) const;
    // Writes the text into the data folder; returns the file's path, empty on failure.
    static QString writeProposal(const QString& text);
    // The command line that installs the proposal and applies it to the attached devices.
    QString installCommand(const QString& proposalPath) const;

private:
    QString m_rulesDir;
};
