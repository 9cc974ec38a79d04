#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TelPortProbe;

// The port entry window: the user picks the serial port of a phone, or a smartphone that oFono
// knows as a Bluetooth hands-free phone. OK tests a serial port (the phone must tell its own
// number) and closes only when the phone answered; a hands-free phone must be known to oFono.
class TfrmEntryTelPort : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEntryTelPort(QWidget* parent = nullptr);
    ~TfrmEntryTelPort() override;

    // The chosen port name, "COM3"; empty when none is chosen.
    QString selectedPort() const;
    // The own number the tested phone answered with (for a hands-free phone: the number it or
    // its SIM offers, empty when it offers none).
    QString ownNumber() const;
    // The id (Bluetooth address or modem path) of the chosen hands-free phone; empty when a
    // serial port is chosen.
    QString selectedHandsFree() const;
    // Lists the hands-free phones oFono knows, or says why there are none.
    void fillHandsFree();

    void btnOKClick();
    // Opens the list of serial devices; fills the port list again afterwards.
    void lblDeviceManagerClick();
    void fillPorts();

    QComboBox* cbxPort = nullptr;
    QLabel* lblDeviceManager = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QRadioButton* rabSerial = nullptr;
    QRadioButton* rabHandsFree = nullptr;
    QComboBox* cbxHandsFree = nullptr;
    // Why no hands-free phone can be listed (oFono missing or stopped), or how to pair one.
    QLabel* lblHandsFree = nullptr;

private:
    bool probeHandsFree(const QString& id);

    std::unique_ptr<TelPortProbe> m_probe;
    QString m_handsFreeNumber;
    bool m_busy = false;
};
