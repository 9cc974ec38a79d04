#pragma once

#include "output/DataExport.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TdmCmn;

// The export window "データ出力": one tab per kind (call history and reception records of a
// period, the customer list, the phone book), each with its output path, "参照..." and the
// memo line-break option where it applies. DataExport writes the file; the window asks its
// questions through the prompt interface and shows the progress with a stop button.
//
// A path chosen with "参照..." and the line-break options are kept in the registry; a typed
// path is used for the run only.
class TfrmExport : public QDialog
{
    Q_OBJECT
public:
    // day: the day of the main window's call log, set into all four period dates.
    TfrmExport(TdmCmn& db, const QDate& day, QWidget* parent = nullptr);
    ~TfrmExport() override;

    // The main window's export button: the window, modal, for the day shown.
    static void BtnExportClick(TdmCmn& db, const QDate& day, QWidget* parent);

    void btnOkClick();
    // "参照..." of the tab of the given kind.
    void btnRefClick(ExportKind kind);

    bool running() const { return m_running; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* tabTel = nullptr;
    QWidget* tabTai = nullptr;
    QWidget* tabCust = nullptr;
    QWidget* tabTels = nullptr;
    QLineEdit* EdtPath = nullptr;
    QLineEdit* EdtTaiPath = nullptr;
    QLineEdit* EdtCustPath = nullptr;
    QLineEdit* EdtTelsPath = nullptr;
    QPushButton* btnRefTel = nullptr;
    QPushButton* btnRefTai = nullptr;
    QPushButton* btnRefCust = nullptr;
    QPushButton* btnRefTels = nullptr;
    QDateEdit* dtFromTel = nullptr;
    QDateEdit* dtToTel = nullptr;
    QDateEdit* dtFromTai = nullptr;
    QDateEdit* dtToTai = nullptr;
    QCheckBox* cbxDelCrlfTel = nullptr;
    QCheckBox* cbxDelCrlfTai = nullptr;
    QCheckBox* cbxDelCrlfCust = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    ExportKind currentKind() const;
    QLineEdit* pathEdit(ExportKind kind) const;
    void setRunning(bool on);

    TdmCmn& m_db;
    bool m_running = false;
    bool m_stop = false;
};
