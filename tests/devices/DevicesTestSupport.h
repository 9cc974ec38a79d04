#pragma once

#include "PhoneSimulator.h"
#include "app/Prompter.h"
#include "fixtures/TestEnv.h"

#include <memory>

// A test case's own folders with a scripted prompter installed for as long as it lives.
struct PromptedEnv
{
    TestEnv env;
    ScriptedPrompter prompter;
    PrompterScope scope{&prompter};
};

// A simulated phone with command echo on COM<com>, answering AT+CNUM with own.
inline std::unique_ptr<PhoneSimulator> startPhone(int com, const QString& own)
{
    auto sim = std::make_unique<PhoneSimulator>(PhoneSimulator::Options{com, own, true});
    QString error;
    if (!sim->start(&error))
        qFatal("phone simulator: %s", qPrintable(error));
    return sim;
}
