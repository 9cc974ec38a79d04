/*
 * Shared prompts for the master edit windows: a required-field check that warns when the value is
 * blank, and two OK/Cancel questions whose answers the callers receive as true or false.
 */
#include "records/MasterEdit.h"

#include "app/Prompter.h"

namespace MasterEdit {

bool missing(const QString& value, const QString& message)
{
    if (!value.trimmed().isEmpty())
        return false;
    prompter().warn(message);
    return true;
}

bool confirmRevive()
{
    return prompter().ask(PromptIcon::Warning,
                          QStringLiteral("既に削除されたIDですが再登録してよろしいですか？"),
                          PromptButtons::OkCancel) == PromptAnswer::Ok;
}

bool confirmDelete()
{
    return prompter().confirmDestructive(QStringLiteral("削除してよろしいですか？"),
                                         PromptButtons::OkCancel) == PromptAnswer::Ok;
}

} // namespace MasterEdit
