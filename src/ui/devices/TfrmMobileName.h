#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The phone name window: the display name ("着信者名") and the spoken name ("音声読上名") of
// one phone, stored under its own number.
class TfrmMobileName : public QDialog
{
    Q_OBJECT
public:
    // Shows telNo read-only, filled with the names stored for it.
    explicit TfrmMobileName(const QString& telNo, QWidget* parent = nullptr);

    // Checks the two names, stores them and closes with OK; a missing name keeps the window
    // open with the focus on its field.
    void btnOKClick();

    QLineEdit* edtTelNo = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtRead = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_telNo;
};
