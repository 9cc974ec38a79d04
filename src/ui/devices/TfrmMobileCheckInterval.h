#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;

// The check interval window: how often the phones are checked ("MOBILE" "CHECK_INTERVAL").
// The new value takes effect when MobileTimer is started the next time.
class TfrmMobileCheckInterval : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMobileCheckInterval(QWidget* parent = nullptr);

    void btnOKClick();

    QSpinBox* edtInterval = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
