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
    // Shows telNo, filled with the names stored for it. The number is read-only unless
    // numberEditable (a phone that does not tell its own number: the user gives it).
    explicit TfrmMobileName(const QString& telNo, QWidget* parent = nullptr,
                            bool numberEditable = false);

    // Checks the number (when editable) and the two names, stores them and closes with OK; a
    // missing or wrong value keeps the window open with the focus on its field.
    void btnOKClick();
    // The number the names were stored under.
    QString telNo() const { return m_telNo; }

    QLineEdit* edtTelNo = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtRead = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_telNo;
    bool m_numberEditable = false;
};
