#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// The serial devices of this computer with their port names and USB maker and model, so the
// user can tell which port is the phone (the device manager of the port entry window).
class TfrmSerialDevices : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSerialDevices(QWidget* parent = nullptr);

    // Scans for new devices and fills the list again.
    void refresh();

    QTableWidget* sgdDevices = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;
};
