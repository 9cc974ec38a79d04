#pragma once

#include "records/SettingsEdit.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

// The settings window "環境設定": start-up entry, what a call does, resident mode, reception
// records, login, kana form, speech, logo, automatic backup, the linked program and the
// external customer database. It copies its controls into a TSettings; SettingsEdit checks,
// stores and applies them. The dialog is accepted only when everything was stored.
class TfrmSet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSet(const SettingsEdit::Effects& effects, QWidget* parent = nullptr);
    ~TfrmSet() override;

    // The values the controls hold now.
    TSettings values() const;
    bool settingsSaved() const { return m_settingsSaved; }
    bool logoChanged() const { return m_logoChanged; }
    const QImage& logo() const { return m_logo; }

    void btnOKClick();
    void btnCancelClick();
    void btnAvaterEntryClick();
    void btnClearClick();
    void btnBackupClick();
    void btnSpeakTestClick();
    void btnCustDbLinkTestClick();

    QTabWidget* PageControl1 = nullptr;
    // 基本設定
    QCheckBox* cbxStartup = nullptr;
    QCheckBox* chkAutoCustInfo = nullptr;
    QCheckBox* chkJouchu = nullptr;
    QCheckBox* chkJouchuOpen = nullptr;
    QCheckBox* chkJouchuKidou = nullptr;
    QCheckBox* chkShowBalloon = nullptr;
    QCheckBox* cbxLoginAuth = nullptr;
    QCheckBox* cbxUseAccept = nullptr;
    QComboBox* cbxKanaType = nullptr;
    QSpinBox* spnMaxCustPages = nullptr;
    QCheckBox* chkSoundCall = nullptr;
    QLabel* lblSpeed = nullptr;
    QSlider* TrackBarSpeed = nullptr;
    QLabel* lblSpeedValue = nullptr;
    QLabel* lblRead = nullptr;
    QComboBox* cbxName1 = nullptr;
    QLineEdit* edtRead1 = nullptr;
    QComboBox* cbxName2 = nullptr;
    QLineEdit* edtRead2 = nullptr;
    QLabel* lblReadNote = nullptr;
    QPushButton* btnSpeakTest = nullptr;
    QLabel* imgCustAvater = nullptr;
    QPushButton* btnAvaterStrech = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnAvaterEntry = nullptr;
    QCheckBox* cbxBackup = nullptr;
    QLabel* lblBackup = nullptr;
    QLineEdit* editBackup = nullptr;
    QPushButton* btnBackup = nullptr;
    QLabel* lblBackupExplain = nullptr;
    // 外部連携
    QCheckBox* chkCustLink = nullptr;
    QLabel* lblCustProgName = nullptr;
    QComboBox* cbxCustProgName = nullptr; // item data: IF_NO
    QLabel* lblCustProgEx = nullptr;
    QCheckBox* chkAutoKido = nullptr;
    QGroupBox* pnlCustLink = nullptr;
    QCheckBox* cbxCustDbLink = nullptr;
    QLineEdit* edtCustDbLinkPath = nullptr;
    QLineEdit* edtCustDbLinkTableName = nullptr;
    QLineEdit* edtCustDbLinkTelFName = nullptr;
    QLineEdit* edtCustDbLinkCustFName = nullptr;
    QLineEdit* edtCustDbLinkKanaFName = nullptr;
    QLineEdit* edtCustDbLinkQuoteStr = nullptr;
    QPushButton* btnCustDbLinkTest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void build();
    QWidget* buildBasicTab();
    QWidget* buildLinkTab();
    void MakeInterfaceCombo();
    void FormShow();
    void showLogo();
    // Dependent enabling, as each check box changes (also from code).
    void chkJouchuClick();
    void chkJouchuOpenClick();
    void chkSoundCallClick();
    void cbxNameChange(QComboBox* name, QLineEdit* text);
    void chkCustLinkClick();
    void cbxCustDbLinkClick();
    void chkAutoCustInfoClick();

    SettingsEdit::Effects m_effects;
    QImage m_logo;
    bool m_settingsSaved = false;
    bool m_logoChanged = false;
    QList<QWidget*> m_speechControls;
    QList<QWidget*> m_custDbControls;
    QList<QWidget*> m_backupControls;
};
