#pragma once

#include "app/User.h"

#include <QString>

// Process-wide values set before any window exists.
extern QString gComputerName;
extern QString gIpAddress;
extern QString gWindowsUserName;
extern QString gExeDir;      // with a trailing '/'
extern QString gVersionText; // product version, "3.0.0.1"
extern bool restartRequested;
extern TUser gLoginUser;

// Reads the computer name, address, user name and executable folder.
void initProcessGlobals();
