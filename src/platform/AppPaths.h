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

// Per-user runtime folder (lock file, command socket, Firebird lock): $XDG_RUNTIME_DIR, else
// /tmp/ribbota3-<uid>, created with mode 0700.
QString runtimeDir();
// Why the runtime folder may not be used (a Japanese sentence naming it), or empty: a fallback
// folder that is a symbolic link, not a folder, another user's, or open to others (lstat).
QString runtimeDirProblem();

// Makes a file (0600 at most) or a folder (0700) and everything below it private to its owner,
// when it belongs to this user; symbolic links are not followed.
void tightenModes(const QString& path);

// XDG autostart entry that stands for the start-up shortcut.
QString autostartPath();

// Appends a '/' when missing.
QString withSlash(const QString& dir);

} // namespace AppPaths
