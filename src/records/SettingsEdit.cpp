/*
 * Carries the settings between the in-memory configuration and the settings window's value set,
 * and runs the window's commands without any widget. fromConfig fills a TSettings from a Config.
 * The window edits that value set. save checks it, asks about a restart, then writes each key with
 * writeSetting and copies it into gConfig in the same step, so later code sees each new value at
 * once. Effects outside the configuration (accept tab, resident mode, customer-database link,
 * speech engine, start-up entry) go through the optional hooks of Effects, and each unset hook is
 * skipped. The other functions serve the window's buttons: interface list, logo loading, link test
 * and speech sample.
 */
#include "records/SettingsEdit.h"

#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/Speaker.h"
#include "data/CustDbLink.h"
#include "data/JpegCodec.h"
#include "data/TdmCmn.h"
#include "platform/AppPaths.h"
#include "platform/Autostart.h"

#include <QFile>
#include <QFileInfo>

namespace SettingsEdit {

namespace {

// Section names of the settings store. The key ENABLED exists under both LINK and SPEAK, so the
// section must match the group being written.
const QString kBasic = QStringLiteral("BASIC");
const QString kLink = QStringLiteral("LINK");
const QString kSpeak = QStringLiteral("SPEAK");

// Brings the start-up entry in line with on. It creates the entry only when it is missing, removes
// it only when it is present, and logs every outcome. A failed create or remove is only logged, so
// save carries on. The working folder given to create is the folder of exePath, e.g.
// "/opt/app/run" gives "/opt/app".
void startupEntry(bool on, const QString& exePath)
{
    const QString path = Autostart::entryPath();
    if (on) {
        if (Autostart::exists()) {
            writeLog(QStringLiteral("ショートカットは作成済み ShortCutFileName=") + path);
        } else if (Autostart::create(exePath, QFileInfo(exePath).absolutePath())) {
            writeLog(QStringLiteral("ショートカットを作成しました ShortCutFileName=") + path);
        } else {
            writeLog(QStringLiteral("ショートカットの作成に失敗しました=") + path);
        }
    } else if (Autostart::exists()) {
        writeLog(Autostart::remove() ? QStringLiteral("ショートカットを削除しました")
                                     : QStringLiteral("ショートカットの削除に失敗しました"));
    } else {
        writeLog(QStringLiteral("ショートカットはなし"));
    }
}

} // namespace

TSettings fromConfig(const Config& c)
{
    TSettings s;
    s.linkIfNo = c.linkIfNo;
    s.linkEnabled = c.linkEnabled;
    s.linkAutoLaunch = c.linkAutoLaunch;
    s.useAccept = c.useAccept;
    // The external-database option shows as on only while the link as a whole is on. A stored
    // CUST_DB_LINK with ENABLED off therefore appears unchecked.
    s.custDbLink = c.custDbLink && c.linkEnabled;
    s.linkDbPath = c.linkDbPath;
    s.linkTableName = c.linkTableName;
    s.linkCustTelFname = c.linkCustTelFname;
    s.linkCustNameFname = c.linkCustNameFname;
    s.linkCustKanaFname = c.linkCustKanaFname;
    s.linkQuoteStr = c.linkQuoteStr;
    s.loginAuth = c.loginAuth;
    s.startup = c.startup;
    s.speakEnabled = c.speakEnabled;
    s.speakSpeed = c.speakSpeed;
    s.speakFoot1 = c.speakFoot1;
    s.speakFoot2 = c.speakFoot2;
    s.speakIndex1 = c.speakIndex1;
    s.speakIndex2 = c.speakIndex2;
    s.autoCustInfo = c.autoCustInfo;
    s.jouchu = c.jouchu;
    // The "open on a call" sub-option appears on only in resident mode, whatever JOUCHU_OPEN
    // holds.
    s.jouchuOpen = c.jouchu && c.jouchuOpen;
    s.jouchuKidou = c.jouchuKidou;
    s.showBalloon = c.showBalloon;
    s.autoBackup = c.autoBackup;
    s.autoBackupPath = c.autoBackupPath;
    s.kanaType = c.kanaType;
    s.maxCustPages = c.maxCustPages;
    s.bannerStretch = c.bannerStretch;
    return s;
}

QList<TInterfaceEntry> interfaces(TdmCmn& db)
{
    writeLog(QStringLiteral("TfrmSet.MakeInterfaceCombo"));
    QList<TInterfaceEntry> list;
    // An empty INTERFACE table gives an empty list. The list order is the query's IF_NO order.
    const FbResult r =
        db.query(QStringLiteral("select IF_NO, IF_NAME from INTERFACE order by IF_NO"));
    for (int i = 0; i < r.rowCount(); ++i)
        list.append({r.toInt(i, QStringLiteral("IF_NO")), r.text(i, QStringLiteral("IF_NAME"))});
    return list;
}

QImage loadBanner()
{
    const QString path = AppPaths::bannerPath();
    // A missing file gives a null image without a read attempt. An existing file that cannot be
    // read also yields a null QImage from the constructor.
    return QFileInfo::exists(path) ? QImage(path) : QImage();
}

QImage loadPictureFile(const QString& path)
{
    // The suffix test is case-sensitive. "photo.JPG" or "photo.jpeg" therefore go to QImage's own
    // loader, which picks the format from the file.
    if (path.endsWith(QLatin1String(".jpg"))) {
        QFile f(path);
        // A file that cannot be opened gives a null image, the same as a failed decode.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return JpegCodec::decode(f.readAll());
    }
    return QImage(path);
}

bool testCustDbLink(const TSettings& v)
{
    writeLog(QStringLiteral("TfrmSet.btnCustDbLinkTestClick"));
    // The link is built from the window's values rather than gConfig, so it tests what would be
    // saved.
    CustDbLink link;
    link.setConnectionString(v.linkDbPath);
    const QString sql =
        CustDbLink::lookupSql(v.linkTableName, v.linkCustTelFname, v.linkCustNameFname,
                              v.linkCustKanaFname, v.linkQuoteStr);
    writeLog(QStringLiteral("strSql=") + sql);
    try {
        // Only whether select throws matters. The returned rows are not looked at, so an empty
        // result still counts as a successful connection.
        link.select(sql, {QStringLiteral("117")});
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception are caught and turned into the error
        // message.
        prompter().error(
            QStringLiteral("外部顧客データベースへの接続に失敗しました。外部顧客DBの設定"
                           "内容を確認してください。\r\n") +
            exceptionMessage(e));
        return false;
    }
    prompter().info(QStringLiteral("外部顧客データベースに接続できました。"));
    return true;
}

QString sampleSentence(const TSettings& v)
{
    // Speaker::buildSentence reads a Config, so a default one is filled with just the four speech
    // fields. The global configuration is left untouched.
    Config c;
    c.speakIndex1 = v.speakIndex1;
    c.speakIndex2 = v.speakIndex2;
    c.speakFoot1 = v.speakFoot1;
    c.speakFoot2 = v.speakFoot2;
    return Speaker::buildSentence(c, kSampleCallerReading, kSamplePhoneReading);
}

bool speakSample(const TSettings& v, Speaker& speaker)
{
    writeLog(QStringLiteral("TfrmSet.btnSpeakTestClick"));
    // With no engine, the user gets a warning and false is returned, so the sample is never sent
    // to a missing engine.
    if (!speaker.createSpeechEngine()) {
        prompter().warn(QStringLiteral("音声合成エンジンを使用できません。音声出力の設定を確認して"
                                       "ください。"));
        return false;
    }
    speaker.SpeechSample(sampleSentence(v), v.speakSpeed);
    return true;
}

bool save(const TSettings& v, const QImage& logo, bool logoChanged, const Effects& effects)
{
    writeLog(QStringLiteral("TfrmSet.btnOKClick"));
    // Checks first: nothing is written when one of them stops the save.
    if (v.autoCustInfo && v.custDbLink) {
        prompter().warn(QStringLiteral("「着信時に当ソフトの顧客情報を開く」と「外部連携」の両方を"
                                       "選択できません。"));
        return false;
    }
    if (v.autoBackup && !QFileInfo(v.autoBackupPath).isDir()) {
        prompter().warn(
            QStringLiteral("バックアップ先が無効です。バックアップ先を指定してください。"));
        return false;
    }
    // The restart question is asked only when the database link, the accept page or the logo
    // changes. The comparison is against gConfig before anything is written, so Cancel returns
    // false with the store unchanged.
    if (v.custDbLink != gConfig.custDbLink || v.useAccept != gConfig.useAccept || logoChanged) {
        if (prompter().confirm(QStringLiteral("この変更には再起動が必要です。当ソフトを再起動して"
                                              "よろしいですか？"),
                               PromptButtons::OkCancel, PromptIcon::Warning) != PromptAnswer::Ok)
            return false;
        // This only records the user's agreement. Writing continues below, and the restart itself
        // is left to the caller.
        restartRequested = true;
    }

    writeSetting(kLink, QStringLiteral("ENABLED"), v.linkEnabled);
    gConfig.linkEnabled = v.linkEnabled;

    writeSetting(kBasic, QStringLiteral("USE_ACCEPT"), v.useAccept);
    gConfig.useAccept = v.useAccept;
    if (effects.showAcceptTab)
        effects.showAcceptTab(v.useAccept);

    // AUTO_LAUNCH is stored on only while the link is on. For example, linkAutoLaunch true with
    // linkEnabled false stores false.
    const bool autoLaunch = v.linkAutoLaunch && v.linkEnabled;
    writeSetting(kLink, QStringLiteral("AUTO_LAUNCH"), autoLaunch);
    gConfig.linkAutoLaunch = autoLaunch;

    writeSetting(kLink, QStringLiteral("IF_NO"), v.linkIfNo);
    gConfig.linkIfNo = v.linkIfNo;

    // When the link ends up off, the path, table and field keys are not written, so their earlier
    // values stay in the store and in gConfig. InitCustDbLink runs only after every one of those
    // fields has reached gConfig.
    const bool custDbLink = v.custDbLink && v.linkEnabled;
    writeSetting(kLink, QStringLiteral("CUST_DB_LINK"), custDbLink);
    gConfig.custDbLink = custDbLink;
    if (custDbLink) {
        writeSetting(kLink, QStringLiteral("DB_PATH"), v.linkDbPath);
        gConfig.linkDbPath = v.linkDbPath;
        writeSetting(kLink, QStringLiteral("TABLE_NAME"), v.linkTableName);
        gConfig.linkTableName = v.linkTableName;
        writeSetting(kLink, QStringLiteral("CUST_TEL_FNAME"), v.linkCustTelFname);
        gConfig.linkCustTelFname = v.linkCustTelFname;
        writeSetting(kLink, QStringLiteral("CUST_NAME_FNAME"), v.linkCustNameFname);
        gConfig.linkCustNameFname = v.linkCustNameFname;
        writeSetting(kLink, QStringLiteral("CUST_KANA_FNAME"), v.linkCustKanaFname);
        gConfig.linkCustKanaFname = v.linkCustKanaFname;
        writeSetting(kLink, QStringLiteral("QUOTE_STR"), v.linkQuoteStr);
        gConfig.linkQuoteStr = v.linkQuoteStr;
        if (effects.db)
            effects.db->InitCustDbLink();
    } else if (effects.db) {
        effects.db->CloseCustDbLink();
    }

    writeSetting(kBasic, QStringLiteral("LOGIN_AUTH"), v.loginAuth);
    gConfig.loginAuth = v.loginAuth;

    writeSetting(kBasic, QStringLiteral("STARTUP"), v.startup);
    gConfig.startup = v.startup;
    // Runs on every save, not only on change. startupEntry's existence checks keep it from
    // duplicating or re-removing the entry.
    startupEntry(v.startup, effects.exePath);

    writeSetting(kSpeak, QStringLiteral("ENABLED"), v.speakEnabled);
    gConfig.speakEnabled = v.speakEnabled;
    // The speed, foot texts and indexes are written only while speech is on. Switching speech off
    // keeps their stored values.
    if (v.speakEnabled) {
        writeSetting(kSpeak, QStringLiteral("SPEED"), v.speakSpeed);
        gConfig.speakSpeed = v.speakSpeed;
        // A negative index (nothing chosen) is stored as 0. For example, -1 becomes 0 and 2 stays
        // 2.
        const int index1 = v.speakIndex1 < 0 ? 0 : v.speakIndex1;
        const int index2 = v.speakIndex2 < 0 ? 0 : v.speakIndex2;
        writeSetting(kSpeak, QStringLiteral("FOOT1"), v.speakFoot1);
        gConfig.speakFoot1 = v.speakFoot1;
        writeSetting(kSpeak, QStringLiteral("INDEX1"), index1);
        gConfig.speakIndex1 = index1;
        writeSetting(kSpeak, QStringLiteral("FOOT2"), v.speakFoot2);
        gConfig.speakFoot2 = v.speakFoot2;
        writeSetting(kSpeak, QStringLiteral("INDEX2"), index2);
        gConfig.speakIndex2 = index2;
        // A failure is logged by the speaker; the setting stays and speech is silent.
        if (effects.speaker && !effects.speaker->speechEngineCreated())
            effects.speaker->createSpeechEngine();
    }

    writeSetting(kBasic, QStringLiteral("AUTO_CUST_INFO"), v.autoCustInfo);
    gConfig.autoCustInfo = v.autoCustInfo;

    writeSetting(kBasic, QStringLiteral("JOUCHU"), v.jouchu);
    gConfig.jouchu = v.jouchu;
    // The resident-mode hook is called on every save with the current value, whether or not it
    // changed.
    if (effects.residentMode)
        effects.residentMode(v.jouchu);

    writeSetting(kBasic, QStringLiteral("JOUCHU_OPEN"), v.jouchuOpen);
    gConfig.jouchuOpen = v.jouchuOpen;
    writeSetting(kBasic, QStringLiteral("JOUCHU_KIDOU"), v.jouchuKidou);
    gConfig.jouchuKidou = v.jouchuKidou;
    writeSetting(kBasic, QStringLiteral("SHOW_BALLOON"), v.showBalloon);
    gConfig.showBalloon = v.showBalloon;

    writeSetting(kBasic, QStringLiteral("AUTO_BACKUP"), v.autoBackup);
    gConfig.autoBackup = v.autoBackup;
    writeSetting(kBasic, QStringLiteral("AUTO_BACKUP_PATH"), v.autoBackupPath);
    gConfig.autoBackupPath = v.autoBackupPath;

    writeSetting(QStringLiteral("COMMON"), QStringLiteral("KANA_TYPE"), v.kanaType);
    gConfig.kanaType = v.kanaType;
    writeSetting(QStringLiteral("CUST_FRAME"), QStringLiteral("MAX_PAGES"), v.maxCustPages);
    gConfig.maxCustPages = v.maxCustPages;

    // A null logo deletes the banner file when one exists. Any other logo is written as BMP
    // whatever its source format was.
    const QString banner = AppPaths::bannerPath();
    if (logo.isNull()) {
        if (QFileInfo::exists(banner))
            QFile::remove(banner);
    } else if (!logo.save(banner, "BMP")) {
        // A failed logo save is logged and shown as a warning but does not stop the save, because
        // the keys above are already written.
        writeLogAlways(QStringLiteral("ロゴ画像を保存できませんでした: ") + banner);
        prompter().warn(QStringLiteral("ロゴ画像を保存できませんでした。\r\n") + banner);
    }

    writeSetting(QStringLiteral("BANNER"), QStringLiteral("STRETCH"), v.bannerStretch);
    gConfig.bannerStretch = v.bannerStretch;
    // Returns true even when the logo could not be saved.
    return true;
}

} // namespace SettingsEdit
