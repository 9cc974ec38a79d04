#pragma once

#include <QDialog>

class TdmCmn;
class QComboBox;
class QLineEdit;
class QPushButton;

// "発着信履歴データ削除": deletes the call history of a range of whole months.
class TfrmDelete : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDelete(TdmCmn& db, QWidget* parent = nullptr);

    void btnOkClick();
    void btnCloseClick();

    QLineEdit* EdtFromYear = nullptr;
    QComboBox* BoxFromMon = nullptr;
    QLineEdit* EdtToYear = nullptr;
    QComboBox* BoxToMon = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;

Q_SIGNALS:
    // Rows were deleted: the lists that show calls need reloading.
    void historyDeleted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TdmCmn& m_db;
};
