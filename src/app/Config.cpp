/*
 * Loads the settings file into the process-wide Config and prepares the folders the program writes
 * to. iniFile() keeps one IniFile, and readSetting, writeSetting and loadConfig all go through it.
 * loadConfig reads each key with a default: flags are true only for "1", and integers are read
 * strictly (throwing EConvertError) or leniently (falling back to a default). createFolders sets
 * the umask, builds the folder tree and checks access before anything is written there.
 */
#include "app/Config.h"

#include "app/Errors.h"
#include "platform/AppPaths.h"
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

Config gConfig;

namespace {

std::unique_ptr<IniFile> gIni;

} // namespace

IniFile& iniFile()
{
    // The object is made again when the path from AppPaths differs from the open file's path, so a
    // changed data folder takes effect on the next call.
    if (!gIni || gIni->path() != AppPaths::iniPath())
        gIni = std::make_unique<IniFile>(AppPaths::iniPath());
    return *gIni;
}

QString Config::effectiveDbPath() const
{
    // An empty DB_PATH stands for the default database file, passed through
    // QDir::toNativeSeparators; a path that is set is returned unchanged.
    return dbPath.isEmpty() ? QDir::toNativeSeparators(AppPaths::defaultDbPath()) : dbPath;
}

QString readSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    return iniFile().readString(section, key, defaultValue);
}

void writeSetting(const QString& section, const QString& key, const QString& value)
{
    iniFile().writeString(section, key, value);
}

void writeSetting(const QString& section, const QString& key, bool value)
{
    writeSetting(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void writeSetting(const QString& section, const QString& key, int value)
{
    writeSetting(section, key, QString::number(value));
}

bool iniBool(const QString& value)
{
    // Exact comparison, so "true", "yes" and " 1" are all false.
    return value == QLatin1String("1");
}

int strictInt(const QString& value, const QString& what)
{
    bool ok = false;
    // Surrounding spaces are allowed, so " 42 " gives 42, while "4x" or an empty value throws with
    // the key's location in the message.
    const int v = value.trimmed().toInt(&ok);
    if (!ok) {
        throw EConvertError(
            QStringLiteral("'%1' は有効な整数値ではありません。(%2)").arg(value, what));
    }
    return v;
}

int lenientInt(const QString& value, int fallback)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

Config loadConfig(const IniFile& ini)
{
    Config c;
    const auto rd = [&ini](const char* section, const char* key, const QString& def = {}) {
        return ini.readString(QLatin1String(section), QLatin1String(key), def);
    };
    // Builds "<ini path> [SECTION] KEY" so that a conversion error names where the bad value sits.
    const auto where = [&ini](const char* section, const char* key) {
        return QStringLiteral("%1 [%2] %3")
            .arg(QDir::toNativeSeparators(ini.path()), QLatin1String(section), QLatin1String(key));
    };
    const auto strict = [&](const char* section, const char* key, const QString& def) {
        return strictInt(rd(section, key, def), where(section, key));
    };
    const auto flag = [&](const char* section, const char* key, const char* def) {
        return iniBool(rd(section, key, QLatin1String(def)));
    };

    c.dbPath = rd("RIBBOTA_DB", "DB_PATH");
    c.dbUser = rd("RIBBOTA_DB", "DB_USER");
    c.dbPassword = rd("RIBBOTA_DB", "DB_PASSWORD");
    // UDP ports: converted strictly only when not empty.
    {
        const QString s = rd("UDP", "SERVER_PORT");
        // An empty port keeps its default (5601 or 5600), because strictInt alone would throw on
        // an empty value.
        c.udpServerPort = s.isEmpty() ? 5601 : strictInt(s, where("UDP", "SERVER_PORT"));
        const QString cl = rd("UDP", "CLIENT_PORT");
        c.udpClientPort = cl.isEmpty() ? 5600 : strictInt(cl, where("UDP", "CLIENT_PORT"));
    }
    c.udpBroadcastAddress = rd("UDP", "BROADCAST_ADDRESS");
    c.udpServerAddress = rd("UDP", "SERVER_ADDRESS").trimmed();
    c.linkEnabled = flag("LINK", "ENABLED", "0");
    c.useAccept = flag("BASIC", "USE_ACCEPT", "0");
    // AUTO_LAUNCH counts only when linking is enabled; otherwise it is false whatever the file
    // holds.
    c.linkAutoLaunch = c.linkEnabled && flag("LINK", "AUTO_LAUNCH", "0");
    c.linkIfNo = strict("LINK", "IF_NO", QStringLiteral("1"));
    c.custDbLink = flag("LINK", "CUST_DB_LINK", "0");
    c.linkDbPath = rd("LINK", "DB_PATH");
    c.linkTableName = rd("LINK", "TABLE_NAME", QStringLiteral("CUSTOMER"));
    c.linkCustTelFname = rd("LINK", "CUST_TEL_FNAME", QStringLiteral("CUST_TEL_NON"));
    c.linkCustNameFname = rd("LINK", "CUST_NAME_FNAME", QStringLiteral("CUST_NAME"));
    c.linkCustKanaFname = rd("LINK", "CUST_KANA_FNAME", QStringLiteral("CUST_KANA"));
    c.linkQuoteStr = rd("LINK", "QUOTE_STR");
    c.speakEnabled = flag("SPEAK", "ENABLED", "0");
    c.speakSpeed = strict("SPEAK", "SPEED", QStringLiteral("140"));
    c.speakIndex1 = strict("SPEAK", "INDEX1", QStringLiteral("1"));
    c.speakIndex2 = strict("SPEAK", "INDEX2", QStringLiteral("2"));
    c.speakFoot1 = rd("SPEAK", "FOOT1", QStringLiteral("から"));
    c.speakFoot2 = rd("SPEAK", "FOOT2", QStringLiteral("え、でんわです"));
    {
        const QString lan = rd("RIBBOTA_DB", "LAN");
        // An explicit LAN key decides. Without it, a set DB_PATH means LAN mode and an empty one
        // leaves LAN mode off. LAN missing with DB_PATH set gives true; LAN="0" gives false even
        // when DB_PATH is set.
        if (!lan.isEmpty() || c.dbPath.isEmpty())
            c.lanMode = iniBool(lan);
        else
            c.lanMode = true;
        c.clientRole = c.lanMode && flag("RIBBOTA_DB", "CLIENT", "0");
    }
    // The port list is read only in LAN mode; otherwise every port is a target. For example,
    // "COM1,COM2" gives "COM1" and "COM2".
    if (c.lanMode) {
        c.targetAll = flag("RS232C", "TARGET_ALL", "1");
        const QString ports = rd("RS232C", "TARGET_PORTS");
        c.targetPorts.clear();
        for (const QString& p : ports.split(QLatin1Char(','), Qt::SkipEmptyParts))
            c.targetPorts << p.trimmed();
    } else {
        c.targetAll = true;
        c.targetPorts.clear();
    }
    c.loginAuth = flag("BASIC", "LOGIN_AUTH", "");
    c.checkInterval = lenientInt(rd("MOBILE", "CHECK_INTERVAL", QStringLiteral("10")), 10);
    // STARTUP counts only when the autostart entry also exists, so a removed entry reads as off.
    c.startup = flag("BASIC", "STARTUP", "0") && Autostart::exists();
    c.autoCustInfo = flag("BASIC", "AUTO_CUST_INFO", "0");
    c.jouchu = flag("BASIC", "JOUCHU", "0");
    c.jouchuOpen = flag("BASIC", "JOUCHU_OPEN", "0");
    c.jouchuKidou = flag("BASIC", "JOUCHU_KIDOU", "0");
    c.showBalloon = flag("BASIC", "SHOW_BALLOON", "1");
    c.imageStretch = flag("CUST_INFO", "IMAGE_STRETCH", "0");
    c.autoBackup = flag("BASIC", "AUTO_BACKUP", "0");
    c.autoBackupPath = rd("BASIC", "AUTO_BACKUP_PATH");
    c.kanaType = strict("COMMON", "KANA_TYPE", QStringLiteral("0"));
    c.actWidth = lenientInt(rd("CUST_FRAME", "ACT_WIDTH", QStringLiteral("0")), 0);
    // Read leniently, then clamped to 1..kMaxCustPagesLimit: "0" gives 1, "999" gives 50 and "abc"
    // gives 10.
    c.maxCustPages = std::clamp(lenientInt(rd("CUST_FRAME", "MAX_PAGES", QStringLiteral("10")), 10),
                                1, kMaxCustPagesLimit);
    c.bannerStretch = flag("BANNER", "STRETCH", "1");
    c.unknownName = rd("CALLER", "UNKNOWN_NAME", QStringLiteral("発信者不明"));
    c.unknownKana = rd("CALLER", "UNKNOWN_KANA", QStringLiteral("はっしんしゃふめい"));
    return c;
}

void loadSettings()
{
    // The whole global is replaced at once; if a strict key throws, gConfig keeps its earlier
    // values.
    gConfig = loadConfig(iniFile());
}

namespace {

void makeDir(const QString& path)
{
    // An existing folder is accepted. mkdir makes one level only, so the parent must already
    // exist, which is why createFolders calls these in order.
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkdir(path)) {
        throw EInOutError(
            QStringLiteral("フォルダを作成できません: %1").arg(QDir::toNativeSeparators(path)));
    }
}

bool accessible(const QString& path, int mode)
{
    // access(2) checks with the process's real user IDs, on the path in the file system's
    // encoding.
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

void createFolders()
{
    // Every file and folder the program makes from here on is its user's alone, whatever the
    // umask it was started with.
    ::umask(077);
    // A problem with the runtime folder stops start-up here, before any folder is made.
    if (const QString why = AppPaths::runtimeDirProblem(); !why.isEmpty())
        throw EInOutError(why);
    const QString common = AppPaths::commonAppDataDir();
    // The common folder can be several levels deep, so it uses mkpath, unlike makeDir.
    if (!QFileInfo(common).isDir() && !QDir().mkpath(common)) {
        throw EInOutError(
            QStringLiteral("フォルダを作成できません: %1").arg(QDir::toNativeSeparators(common)));
    }
    makeDir(AppPaths::makerDir());
    makeDir(AppPaths::dataDir());
    makeDir(AppPaths::logDir());
    makeDir(AppPaths::recDir());
    makeDir(AppPaths::playDir());
    makeDir(AppPaths::workDir());
    // After creation, only the data and log folders are checked for read, write and search access.
    for (const QString& d : {AppPaths::dataDir(), AppPaths::logDir()}) {
        if (!accessible(d, R_OK | W_OK | X_OK)) {
            throw EInOutError(QStringLiteral("フォルダに読み書きできません: %1")
                                  .arg(QDir::toNativeSeparators(d)));
        }
    }
    // Files of earlier runs, or made by hand with a looser umask: the data folder holds the
    // configuration (with the database password), the logs and the call journal.
    AppPaths::tightenModes(AppPaths::dataDir());
    AppPaths::tightenModes(AppPaths::machineHivePath());
    AppPaths::tightenModes(AppPaths::userHivePath());
    const QString ini = AppPaths::iniPath();
    // A missing configuration file is accepted; only an existing file that cannot be read or
    // written fails.
    if (QFileInfo::exists(ini) && !accessible(ini, R_OK | W_OK)) {
        throw EInOutError(QStringLiteral("設定ファイルを読み書きできません: %1")
                              .arg(QDir::toNativeSeparators(ini)));
    }
}
