#pragma once

#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "data/TdmCmn.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QtTest>
#include <memory>

// What the main window needs: its own folders and configuration, a fresh database, the call
// centre (with a silent speech engine) and a scripted prompter answering No to questions.
class MainWindowRig
{
public:
    explicit MainWindowRig(const QString& ini = {},
                           FreshDatabase::Layout layout = FreshDatabase::Layout::Current)
    {
        prompter.hasDefault = true;
        prompter.defaultAnswer = PromptAnswer::No;
        env.writeIni(ini);
        env.loadAll();
        const QString path = env.root() + QStringLiteral("/RIBBODB.FDB");
        const QString made = FreshDatabase::make(path, layout);
        if (!made.isEmpty())
            qFatal("database: %s", qPrintable(made));
        db = std::make_unique<TdmCmn>(path);
        center = std::make_unique<CallCenter>(*db, std::make_unique<SilentSpeechEngine>());
    }
    ~MainWindowRig()
    {
        center.reset();
        db.reset();
    }

    TestEnv env;
    ScriptedPrompter prompter;
    PrompterScope scope{&prompter};
    std::unique_ptr<TdmCmn> db;
    std::unique_ptr<CallCenter> center;
};
