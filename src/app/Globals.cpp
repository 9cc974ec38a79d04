/*
 * Fills the process-wide globals at start and turns any exception into message text, using a
 * RibbotaError's own texts and otherwise what() read as UTF-8.
 */
#include "app/Globals.h"

#include "app/Errors.h"
#include "platform/AppPaths.h"
#include "platform/OsInfo.h"

#include <QCoreApplication>

QString gComputerName;
QString gIpAddress;
QString gWindowsUserName;
QString gExeDir;
QString gVersionText = QStringLiteral(RIBBOTA_VERSION);
bool restartRequested = false;
TUser gLoginUser;

void initProcessGlobals()
{
    gComputerName = OsInfo::computerName();
    gIpAddress = OsInfo::ipAddress();
    gWindowsUserName = OsInfo::userName();
    gExeDir = AppPaths::withSlash(QCoreApplication::applicationDirPath());
    restartRequested = false;
}

QString exceptionMessage(const std::exception& e)
{
    if (const auto* r = dynamic_cast<const RibbotaError*>(&e))
        return r->message();
    return QString::fromUtf8(e.what());
}

QString userMessage(const std::exception& e)
{
    // Virtual, so a subclass can show the user a different text than the message() that goes to
    // the log.
    if (const auto* r = dynamic_cast<const RibbotaError*>(&e))
        return r->userMessage();
    return QString::fromUtf8(e.what());
}
