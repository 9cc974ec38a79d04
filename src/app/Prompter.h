#pragma once

#include <QString>
#include <QStringList>

// Every question and message to the user goes through this interface, with its exact text.
// The windows implement it with message boxes; tests script the answers.
enum class PromptIcon
{
    Warning,
    Error,
    Information,
    Question
};
enum class PromptButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};
enum class PromptAnswer
{
    Ok,
    Cancel,
    Yes,
    No
};
// The button a question starts on, which Enter presses: the first one, or the cautious one
// (No, else Cancel) for a question whose Yes deletes or throws data away.
enum class PromptDefault
{
    First,
    Cautious
};

// The question before typed input that was not saved is thrown away: closing the program,
// and 取消 on a customer or a reception record.
inline const QString kDiscardQuestion =
    QStringLiteral("編集中のデータがあります。保存せずに閉じますか？");
inline const QString kRevertQuestion =
    QStringLiteral("編集中のデータがあります。保存せずに取り消しますか？");

class Prompter
{
public:
    virtual ~Prompter() = default;

    virtual PromptAnswer ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                             PromptDefault start = PromptDefault::First) = 0;

    // File and folder choosers; an empty result means cancelled.
    virtual QString chooseOpenFile(const QString& caption, const QString& startPath,
                                   const QString& filter) = 0;
    virtual QString chooseSaveFile(const QString& caption, const QString& startPath,
                                   const QString& filter) = 0;
    virtual QString chooseFolder(const QString& caption, const QString& startPath) = 0;

    // False when nobody can answer (an unattended run): a window that waits for input, such as
    // the login, must not be opened then.
    virtual bool interactive() const { return true; }

    void warn(const QString& text) { ask(PromptIcon::Warning, text, PromptButtons::Ok); }
    void error(const QString& text) { ask(PromptIcon::Error, text, PromptButtons::Ok); }
    void info(const QString& text) { ask(PromptIcon::Information, text, PromptButtons::Ok); }
    PromptAnswer confirm(const QString& text, PromptButtons buttons = PromptButtons::YesNo,
                         PromptIcon icon = PromptIcon::Question)
    {
        return ask(icon, text, buttons);
    }
    // A question whose Yes (or OK) deletes or throws data away: it starts on No (or Cancel).
    PromptAnswer confirmDestructive(const QString& text,
                                    PromptButtons buttons = PromptButtons::YesNo,
                                    PromptIcon icon = PromptIcon::Question)
    {
        return ask(icon, text, buttons, PromptDefault::Cautious);
    }
};

// The process-wide prompter. Until one is installed, a recording prompter that answers with
// the first button (OK / Yes) stands in, so the core never blocks without a window.
Prompter& prompter();
void setPrompter(Prompter* p);

// Scripted prompter for tests and tools: records every prompt and answers from a queue.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        PromptIcon icon;
        QString text;
        PromptButtons buttons;
        PromptDefault start = PromptDefault::First;
    };

    PromptAnswer ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                     PromptDefault start = PromptDefault::First) override;
    QString chooseOpenFile(const QString&, const QString&, const QString&) override;
    QString chooseSaveFile(const QString&, const QString&, const QString&) override;
    QString chooseFolder(const QString&, const QString&) override;
    bool interactive() const override { return isInteractive; }

    // Answers given in order; when empty, defaultAnswer (or the first button) is given.
    QList<PromptAnswer> answers;
    bool hasDefault = false;
    PromptAnswer defaultAnswer = PromptAnswer::Ok;
    QStringList paths; // answers of the choosers, in order
    bool isInteractive = true;

    QList<Shown> shown;
    QStringList texts() const;
    void clear() { shown.clear(); }
};

// Installs a prompter for the lifetime of the guard and restores the previous one after.
class PrompterScope
{
public:
    explicit PrompterScope(Prompter* p);
    ~PrompterScope();
    PrompterScope(const PrompterScope&) = delete;
    PrompterScope& operator=(const PrompterScope&) = delete;

private:
    Prompter* m_previous;
};

// Non-interactive prompter for unattended runs (RIBBOTA3_NONINTERACTIVE=1): writes every prompt
// to standard error as "PROMPT <kind>: <text>" and gives the cautious answer (OK to a message,
// No or Cancel to a question).
class StderrPrompter : public Prompter
{
public:
    PromptAnswer ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                     PromptDefault start = PromptDefault::First) override;
    QString chooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    bool interactive() const override { return false; }
};
