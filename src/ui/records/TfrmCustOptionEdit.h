#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TdmCmn;

// The editor of one customer option item ("顧客補足項目編集"): its label and the kind of value.
class TfrmCustOptionEdit : public QDialog
{
    Q_OBJECT
public:
    // number: the option number 1-20; name and kind prefill the inputs (empty for a spare one).
    TfrmCustOptionEdit(TdmCmn& db, int number, const QString& name, const QString& kindLetter,
                       QWidget* parent = nullptr);

    // Stores the item and closes with OK; a missing input keeps the window open.
    void btnOkClick();

    QLineEdit* edtName = nullptr;
    QComboBox* cbxKind = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TdmCmn& m_db;
    int m_number;
};
