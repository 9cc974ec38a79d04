#pragma once

#include "records/InterfaceTable.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TdmCmn;

// "外部接続登録": the linked programs (INTERFACE rows), browsed one at a time with the navigator
// and edited after "追加"/"編集", written on OK.
class TfrmInterface : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInterface(TdmCmn& db, QWidget* parent = nullptr);

    bool editing() const { return m_state != State::Browse; }
    bool adding() const { return m_state == State::Insert; }
    InterfaceTable& table() { return m_table; }

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnSearchClick();
    void btnCloseClick();
    // Moves to a row (first, prior, next, last of the navigator).
    void navigate(int index);

    QWidget* pnlFields = nullptr;
    QLineEdit* edtIFNo = nullptr;
    QLineEdit* edtIFName = nullptr;
    QComboBox* IFType = nullptr;
    QLineEdit* edtKidoPrg = nullptr;
    QLineEdit* edtKidoCmnd = nullptr;
    QLineEdit* edtTextOutPath = nullptr;
    QCheckBox* cbxTextPort = nullptr;
    QCheckBox* cbxTextDt = nullptr;
    QLineEdit* edtWinCap = nullptr;
    QCheckBox* chkClose = nullptr;
    QLabel* lblSendMsg = nullptr;
    QLabel* lblStartReq = nullptr;
    QLineEdit* edtStartReq = nullptr;
    QLabel* lblEndReq = nullptr;
    QLineEdit* edtEndReq = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnFirst = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnLast = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    enum class State
    {
        Browse,
        Insert,
        Edit
    };
    void build();
    void SetButton();
    // The current row into the fields (check boxes included).
    void dsMstDataChange();
    // Field states by type and by chkClose.
    void ChangeSatet();
    void IFTypeChange();
    void chkCloseClick();
    void showRow(const InterfaceRow* row);
    InterfaceRow rowFromFields() const;
    void paint(QWidget* field, bool enabledByType);

    TdmCmn& m_db;
    InterfaceTable m_table;
    State m_state = State::Browse;
};
