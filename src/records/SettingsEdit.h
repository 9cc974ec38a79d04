#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

struct Config;
class Speaker;
class TdmCmn;

// What the settings window edits: one value per control, in the configuration's terms.
struct TSettings
{
    // 基本設定
    bool startup = false;
    bool autoCustInfo = false;
    bool jouchu = false;
    bool jouchuOpen = false;
    bool jouchuKidou = false;
    bool showBalloon = true;
    bool loginAuth = false;
    bool useAccept = false;
    int kanaType = 0;
    int maxCustPages = 10;
    bool speakEnabled = false;
    int speakSpeed = 140;
    int speakIndex1 = 1; // -1: nothing chosen (stored as 0)
    QString speakFoot1;
    int speakIndex2 = 2;
    QString speakFoot2;
    bool bannerStretch = true;
    bool autoBackup = false;
    QString autoBackupPath;
    // 外部連携
    bool linkEnabled = false;
    int linkIfNo = -1; // -1: no linked program chosen
    bool linkAutoLaunch = false;
    bool custDbLink = false;
    QString linkDbPath;
    QString linkTableName;
    QString linkCustTelFname;
    QString linkCustNameFname;
    QString linkCustKanaFname;
    QString linkQuoteStr;
};

// One linked program of the INTERFACE table, as the settings window lists it.
struct TInterfaceEntry
{
    int ifNo = 0;
    QString name;
};

// The rules of the settings window without any widget.
namespace SettingsEdit {

// What the window shows: the in-memory configuration (the external-database reference
// only while the link as a whole is on, the resident sub-option "open on a call" only in
// resident mode).
TSettings fromConfig(const Config& config);

// The linked programs in IF_NO order ("TfrmSet.MakeInterfaceCombo").
QList<TInterfaceEntry> interfaces(TdmCmn& db);

// The logo file (Banner.bmp in the data folder): a null image when there is none.
QImage loadBanner();
// A picture file chosen for the logo: a file whose name ends in ".jpg" (exactly) is decoded
// as JPEG, any other by the general picture loader. A null image when it cannot be read.
QImage loadPictureFile(const QString& path);

// The connection test of the external customer database with the values in the window (not
// stored yet): one lookup. A failure shows the error of the start-up test with the driver's
// message, success "外部顧客データベースに接続できました。".
bool testCustDbLink(const TSettings& values);

// The sample sentence of the speech settings: the readings of a sample caller and a sample
// phone, each followed by its foot text as INDEX1 and INDEX2 choose.
inline const QString kSampleCallerReading = QStringLiteral("やまだしょうてん");
inline const QString kSamplePhoneReading = QStringLiteral("ほんてん");
QString sampleSentence(const TSettings& values);
// Speaks the sample sentence at the chosen speed, creating the speech engine when needed
// (a message when there is none).
bool speakSample(const TSettings& values, Speaker& speaker);

// What saving changes outside the configuration: the main window and the program's parts.
struct Effects
{
    std::function<void(bool)> showAcceptTab; // the main window's 対応履歴 tab
    std::function<void(bool)> residentMode;  // BeginJouchu (true) / EndJouchu (false)
    TdmCmn* db = nullptr;                    // InitCustDbLink / CloseCustDbLink
    Speaker* speaker = nullptr;              // created when speech is switched on
    QString exePath;                         // target of the start-up entry
};

// OK of the settings window ("TfrmSet.btnOKClick"): the checks and the restart question
// through the prompt interface, then every key in the window's order, each value taking
// effect at once, and the logo (a null image deletes the file). False when a check or the
// restart question stopped it: nothing has been written then. Sets restartRequested when
// the user agreed to a restart.
bool save(const TSettings& values, const QImage& logo, bool logoChanged, const Effects& effects);

} // namespace SettingsEdit
