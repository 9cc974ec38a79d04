#pragma once

#include <QString>

// What a register or delete of a master row did, for the window that asked for it.
enum class MasterField
{
    None,
    Id,
    Name,
    Kind,
    Auth
};

struct MasterOutcome
{
    // A row was written.
    bool changed = false;
    // The input that is missing (its message has been shown); the window puts the focus there.
    MasterField invalid = MasterField::None;

    static MasterOutcome written() { return {true, MasterField::None}; }
    static MasterOutcome nothing() { return {}; }
    static MasterOutcome missing(MasterField f) { return {false, f}; }
};

namespace MasterEdit {

// Blank after trimming: shows the message as a warning and returns true.
bool missing(const QString& value, const QString& message);
// "既に削除されたIDですが再登録してよろしいですか？" (warning, OK/Cancel); true for OK.
bool confirmRevive();
// "削除してよろしいですか？" (question, OK/Cancel); true for OK.
bool confirmDelete();

} // namespace MasterEdit
