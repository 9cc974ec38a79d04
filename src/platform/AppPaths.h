#pragma once

#include <QString>

// Where the program keeps its files on this machine.
//
// The machine-wide data folder is $RIBBOTA3_APPDATA when set (tests always set it),
// else $XDG_DATA_HOME, else ~/.local/share. Below it:
//   kanterra/                 maker folder (machine registry hive lives here)
//   kanterra/ribbota3/        data folder: ribbota3.ini, Banner.bmp, log/, rec/, play/, work/
//   kanterra/common/          default place of RIBBODB.FDB
namespace AppPaths {

QString commonAppDataDir();
QString makerDir();
QString dataDir();
QString commonDir();
QString logDir();
QString recDir();
QString playDir();
QString workDir();
QString iniPath();
QString bannerPath();
QString defaultDbPath();

// Registry stand-in: the user hive and the machine hive.
QString userHivePath();
QString machineHivePath();

// Per-user runtime folder (lock file, command socket); created with mode 0700.
QString runtimeDir();

// XDG autostart entry that stands for the start-up shortcut.
QString autostartPath();

// Appends a '/' when missing.
QString withSlash(const QString& dir);

} // namespace AppPaths
