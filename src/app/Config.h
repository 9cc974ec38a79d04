#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <memory>

// The most customer pages the settings allow to keep open.
inline constexpr int kMaxCustPagesLimit = 50;

// Every configuration value the program loads at start, with its default. Loaded once by
// loadSettings() before any window exists; windows that change a setting write it with
// writeSetting() and update the value here at the same moment.
struct Config
{
    // RIBBOTA_DB
    QString dbPath; // DB_PATH as written (empty: the default database file)
    // DB_USER: the database user (empty: SYSDBA). An office server gives the workstations a user
    // of their own with rights on the office database alone.
    QString dbUser;
    // DB_PASSWORD: the password of the database user. Required when DB_PATH names a server;
    // the embedded engine takes the program's own when empty. Never written to the log.
    QString dbPassword;
    bool lanMode = false;
    bool clientRole = false;
    // UDP
    int udpServerPort = 5601;
    int udpClientPort = 5600;
    QString udpBroadcastAddress;
    // SERVER_ADDRESS: the address a client takes call messages from when the database is on
    // another host than the workstation with the phones (empty: the host of DB_PATH).
    QString udpServerAddress;
    // LINK
    bool linkEnabled = false;
    bool linkAutoLaunch = false;
    int linkIfNo = 1;
    bool custDbLink = false;
    QString linkDbPath;
    QString linkTableName = QStringLiteral("CUSTOMER");
    QString linkCustTelFname = QStringLiteral("CUST_TEL_NON");
    QString linkCustNameFname = QStringLiteral("CUST_NAME");
    QString linkCustKanaFname = QStringLiteral("CUST_KANA");
    QString linkQuoteStr;
    // BASIC
    bool useAccept = false;
    bool loginAuth = false;
    bool startup = false;
    bool autoCustInfo = false;
    bool jouchu = false;
    bool jouchuOpen = false;
    bool jouchuKidou = false;
    bool showBalloon = true;
    bool autoBackup = false;
    QString autoBackupPath;
    // SPEAK
    bool speakEnabled = false;
    int speakSpeed = 140;
    int speakIndex1 = 1;
    int speakIndex2 = 2;
    QString speakFoot1 = QStringLiteral("から");
    QString speakFoot2 = QStringLiteral("え、でんわです");
    // RS232C
    bool targetAll = true;
    QStringList targetPorts;
    // MOBILE
    int checkInterval = 10;
    // CUST_INFO / CUST_FRAME / BANNER / COMMON
    bool imageStretch = false;
    int kanaType = 0;
    int actWidth = 0;
    // Customer pages kept open; opening one more closes the oldest page without unsaved input.
    int maxCustPages = 10;
    bool bannerStretch = true;
    // CALLER
    QString unknownName = QStringLiteral("発信者不明");
    QString unknownKana = QStringLiteral("はっしんしゃふめい");

    // The database connection text actually used: DB_PATH or the default database file.
    QString effectiveDbPath() const;
};

// The process-wide configuration.
extern Config gConfig;

// The configuration file object (ribbota3.ini in the data folder).
IniFile& iniFile();

QString readSetting(const QString& section, const QString& key, const QString& defaultValue = {});
// Writes one value at once; throws IniWriteError when it cannot be written.
void writeSetting(const QString& section, const QString& key, const QString& value);
void writeSetting(const QString& section, const QString& key, bool value);
void writeSetting(const QString& section, const QString& key, int value);

// Reads every start-up key into gConfig in the documented order. Throws EConvertError when a
// strictly converted integer key holds text that is not a whole number.
void loadSettings();
// Same, into a given Config, from a given file.
Config loadConfig(const IniFile& ini);

// Creates the data folder and its log, rec, play and work folders, one level at a time and in
// this order; a missing maker folder is created too. Checks that the data folder and the
// configuration file can be read and written. Throws EInOutError naming the path on failure.
void createFolders();

// Conversion helpers with the documented rules.
bool iniBool(const QString& value);                       // true only for "1"
int strictInt(const QString& value, const QString& what); // throws EConvertError
int lenientInt(const QString& value, int fallback);
