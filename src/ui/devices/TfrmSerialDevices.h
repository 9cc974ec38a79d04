#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// Where the system describes its serial devices; tests give folders of their own.
struct SerialDevicePlaces
{
    QString sysRoot = QStringLiteral("/sys");
    QString devRoot = QStringLiteral("/dev");
    QString udevRulesDir = QStringLiteral("/etc/udev/rules.d");
};

// The serial devices of this computer with their port names and USB maker and model, so the
// user can tell which port is the phone (the device manager of the port entry window). For
// the phones among them (the configured ports and the one being chosen) it keeps the udev rule
// that holds ModemManager off them, and shows the command that installs it.
class TfrmSerialDevices : public QDialog
{
    Q_OBJECT
public:
    // chosenPort: the port number the port entry window has selected (-1: none).
    explicit TfrmSerialDevices(QWidget* parent = nullptr, int chosenPort = -1,
                               SerialDevicePlaces places = {});

    // Scans for new devices and fills the list again.
    void refresh();

    QTableWidget* sgdDevices = nullptr;
    QWidget* pnlUdev = nullptr;
    QLabel* lblUdev = nullptr;
    QLineEdit* edtUdevCommand = nullptr;
    QPushButton* btnCopyCommand = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;

private:
    int m_chosenPort;
    SerialDevicePlaces m_places;
};
