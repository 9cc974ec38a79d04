#pragma once

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class TelPortProbe;

// The port entry window: the user picks the serial port of a phone; OK tests it (the phone
// must tell its own number) and closes only when the phone answered.
class TfrmEntryTelPort : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEntryTelPort(QWidget* parent = nullptr);
    ~TfrmEntryTelPort() override;

    // The chosen port name, "COM3"; empty when none is chosen.
    QString selectedPort() const;
    // The own number the tested phone answered with.
    QString ownNumber() const;

    void btnOKClick();
    // Opens the list of serial devices; fills the port list again afterwards.
    void lblDeviceManagerClick();
    void fillPorts();

    QComboBox* cbxPort = nullptr;
    QLabel* lblDeviceManager = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::unique_ptr<TelPortProbe> m_probe;
    bool m_busy = false;
};
