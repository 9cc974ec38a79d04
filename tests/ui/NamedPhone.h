#pragma once

#include "PhoneSimulator.h"
#include "calls/CallCenter.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "ui/main/TfrmMain.h"

#include <QtTest>

// The phone the window tests ring through: the simulator on COM1, own number 09011110001,
// already known as "本店" (so no phone name window opens).
inline PhoneSimulator::Options namedPhoneOptions()
{
    return {1, QStringLiteral("09011110001"), true};
}

inline bool startNamedPhone(PhoneSimulator& phone)
{
    if (!phone.start())
        return false;
    MobileNames::write(QStringLiteral("09011110001"), QStringLiteral("本店"),
                       QStringLiteral("ほんてん"));
    return true;
}

// Shows the main window and waits until the phone on COM1 has answered its first check.
inline bool showWithPhoneReached(TfrmMain& w, CallCenter& center)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    return QTest::qWaitFor(
        [&center] {
            const auto* phone = center.supervisor().phone(0);
            return phone && phone->TelNoTail == 1;
        },
        10000);
}
