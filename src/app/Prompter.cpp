/*
 * Keeps the process-wide prompter as a raw pointer, with a function-local ScriptedPrompter
 * answering while none is installed, and PrompterScope swaps that pointer for its lifetime.
 * ScriptedPrompter records each prompt and answers from its queues; StderrPrompter prints each
 * prompt and answers at once.
 */
#include "app/Prompter.h"

#include <cstdio>

namespace {

Prompter* gPrompter = nullptr;

// Used by ScriptedPrompter when its queue is empty and no default is set: OkCancel gives Ok,
// YesNoCancel gives Yes.
PromptAnswer firstButton(PromptButtons b)
{
    switch (b) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    }
    return PromptAnswer::Ok;
}

} // namespace

Prompter& prompter()
{
    static ScriptedPrompter fallback;
    // The fallback is built on first use and lives until exit, so prompts made before setPrompter
    // accumulate in its shown list.
    return gPrompter ? *gPrompter : fallback;
}

void setPrompter(Prompter* p)
{
    gPrompter = p;
}

// Scopes must end in reverse order of creation, and a setPrompter call made inside a scope is
// undone when the scope ends.
PrompterScope::PrompterScope(Prompter* p) : m_previous(gPrompter)
{
    gPrompter = p;
}

PrompterScope::~PrompterScope()
{
    gPrompter = m_previous;
}

PromptAnswer ScriptedPrompter::ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                                   PromptDefault start)
{
    // Every prompt consumes one queued answer, including plain messages from warn, error or info.
    shown.append({icon, text, buttons, start});
    if (!answers.isEmpty())
        return answers.takeFirst();
    return hasDefault ? defaultAnswer : firstButton(buttons);
}

QString ScriptedPrompter::chooseOpenFile(const QString&, const QString&, const QString&)
{
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QString ScriptedPrompter::chooseSaveFile(const QString&, const QString&, const QString&)
{
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QString ScriptedPrompter::chooseFolder(const QString&, const QString&)
{
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

PromptAnswer StderrPrompter::ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                                 PromptDefault)
{
    const char* kind = "info";
    switch (icon) {
    case PromptIcon::Warning:
        kind = "warning";
        break;
    case PromptIcon::Error:
        kind = "error";
        break;
    case PromptIcon::Information:
        kind = "info";
        break;
    case PromptIcon::Question:
        kind = "question";
        break;
    }
    QByteArray line = "PROMPT " + QByteArray(kind) + ": " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    // Nobody is there to agree: questions get the cautious answer.
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Cancel;
    }
    return PromptAnswer::Ok;
}
