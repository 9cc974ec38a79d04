/*
 * Overrides each Prompter call with a modal Qt dialog.
 */
#pragma once

#include "app/Prompter.h"

// Message boxes and file dialogs for the prompt interface.
class GuiPrompter : public Prompter
{
public:
    // A default argument on a virtual function follows the static type, so a call through a
    // Prompter reference uses the base's default.
    PromptAnswer ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                     PromptDefault start = PromptDefault::First) override;
    QString chooseOpenFile(const QString& caption, const QString& startPath,
                           const QString& filter) override;
    QString chooseSaveFile(const QString& caption, const QString& startPath,
                           const QString& filter) override;
    QString chooseFolder(const QString& caption, const QString& startPath) override;
};
