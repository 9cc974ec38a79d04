#pragma once

#include "output/CallTotals.h"

#include <QDialog>

class TdmCmn;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

// "集計印刷": counts the calls of a period per number or per customer, or lists them, and shows
// the report in a print preview.
class TfrmTotal : public QDialog
{
    Q_OBJECT
public:
    // day: the day the main window's call log shows (both dates start on it). portShown: the
    // call log shows its port column (more than one phone).
    TfrmTotal(TdmCmn& db, const QDate& day, bool portShown, QWidget* parent = nullptr);

    // The window's choices as plain values.
    TotalsChoice choice() const;

    void btnPrintClick();
    void BtnCloseClick();
    void btnTelSelectClick();
    void btnCustSelectClick();

    QComboBox* cbxValue = nullptr;
    QLabel* lblItem = nullptr;
    QComboBox* cbxItem = nullptr;
    QDateEdit* dtpFrom = nullptr;
    QDateEdit* dtpTo = nullptr;
    QGroupBox* ragKubun = nullptr;
    QButtonGroup* kubunButtons = nullptr;
    QWidget* pnlPort = nullptr;
    QCheckBox* cbxPort = nullptr;
    QLineEdit* edtPort = nullptr;
    QGroupBox* gbxTel = nullptr;
    QRadioButton* rabTelAll = nullptr;
    QCheckBox* cbxTelAll = nullptr;
    QSpinBox* edtTelNum = nullptr;
    QRadioButton* rabTelOne = nullptr;
    QLineEdit* edtTelTel = nullptr;
    QLabel* pnlTelName = nullptr;
    QPushButton* btnTelSelect = nullptr;
    QGroupBox* gbxCust = nullptr;
    QRadioButton* rabCustAll = nullptr;
    QCheckBox* cbxCustAll = nullptr;
    QSpinBox* edtCustNum = nullptr;
    QRadioButton* rabCustOne = nullptr;
    QLineEdit* edtCustTel = nullptr;
    QLabel* pnlCustName = nullptr;
    QPushButton* btnCustSelect = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;

    void done(int result) override;

private:
    struct Group
    {
        QGroupBox* box;
        QRadioButton* all;
        QCheckBox* top;
        QSpinBox* num;
        QRadioButton* one;
        QLineEdit* tel;
        QLabel* name;
        QPushButton* select;
    };
    Group makeGroup(const QString& title, const QString& prefix);
    void cbxValueChange();
    void cbxItemChange();
    void applyTopRule();
    void applyOneRule(const Group& g, bool enabled);

    TdmCmn& m_db;
    CallTotals m_totals;
    Group m_tel{};
    Group m_cust{};
};
