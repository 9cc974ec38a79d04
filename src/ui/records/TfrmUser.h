#pragma once

#include "records/MasterEdit.h"

#include <QDialog>

class CheckedDateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TdmCmn;

// The staff master ("担当者登録"): the accounts with their authority, display order and
// validity dates; register, delete and revive.
class TfrmUser : public QDialog
{
    Q_OBJECT
public:
    // Grid columns; the last two are hidden.
    enum Column
    {
        ColId,
        ColName,
        ColAuth,
        ColOrder,
        ColFrom,
        ColTo,
        ColDeleted,
        ColAuthNo,
        ColPassword,
        ColumnCount
    };

    explicit TfrmUser(TdmCmn& db, QWidget* parent = nullptr);

    // Fills the list and empties the inputs.
    void MakeMainGrid();
    void btnInsertClick();
    void btnDeleteClick();

    QTableWidget* grid = nullptr;
    QLineEdit* edtUserId = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtPasswd = nullptr;
    QComboBox* cbxAuth = nullptr;
    QLineEdit* edtListId = nullptr;
    CheckedDateEdit* dtpFrom = nullptr;
    CheckedDateEdit* dtpTo = nullptr;
    QCheckBox* chkDeleted = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rowClicked(int row);
    void clearInputs();
    void focusField(MasterField f);

    TdmCmn& m_db;
};
