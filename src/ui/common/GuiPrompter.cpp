/*
 * Shows prompts as modal Qt dialogs parented to the active window. ask builds a QMessageBox from
 * the icon and button set, picks its default button and maps the pressed button back to an answer.
 * The file choosers first turn pipe-separated filters into Qt's form. A FocusBack lives through
 * each dialog, so the input that had the focus gets it back afterwards.
 */
#include "ui/common/GuiPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Windows-style filter "text|*.jpg|text2|*.bmp" → Qt "text (*.jpg);;text2 (*.bmp)".
QString qtFilter(const QString& filter)
{
    // A filter without a pipe is taken to be in Qt's form already.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read as label/pattern pairs; a trailing part without a pattern is dropped, and
    // semicolons between patterns become the spaces Qt expects.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A label without parentheses gets the patterns appended; one listing other patterns has
        // them replaced, e.g. "Images (*.png)" with "*.jpg;*.bmp" becomes "Images (*.jpg *.bmp)".
        if (!label.contains(QLatin1Char('(')))
            label += QStringLiteral(" (") + pattern + QLatin1Char(')');
        else if (!label.contains(pattern))
            label = label.section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") +
                    pattern + QLatin1Char(')');
        out << label;
    }
    return out.join(QStringLiteral(";;"));
}

// The extension of a Qt filter's first pattern: "ｴｸｾﾙ ﾌｧｲﾙ (*.xlsx *.xls)" → "xlsx"; empty for
// "*" or "*.*".
QString firstSuffix(const QString& nameFilter)
{
    // \w cannot match '*', so "*" or "*.*" as the first pattern gives no capture and an empty
    // suffix.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.(\\w+)"));
    return pattern.match(nameFilter).captured(1);
}

// Puts the focus back on the input that had it before a question or a file dialog, once the
// window closed (the window manager gives the focus back to the window, not to the input).
class FocusBack
{
public:
    // The focused widget is read at construction, so the object must exist before the dialog
    // opens; the QPointer becomes null if that widget is deleted.
    FocusBack() : m_widget(QApplication::focusWidget()) {}
    ~FocusBack()
    {
        if (m_widget && m_widget->isVisible() && m_widget->isEnabled())
            m_widget->setFocus(Qt::OtherFocusReason);
    }
    FocusBack(const FocusBack&) = delete;
    FocusBack& operator=(const FocusBack&) = delete;

private:
    QPointer<QWidget> m_widget;
};

} // namespace

PromptAnswer GuiPrompter::ask(PromptIcon icon, const QString& text, PromptButtons buttons,
                              PromptDefault start)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("リボタ３"));
    box.setText(text);
    switch (icon) {
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    struct Choice
    {
        QMessageBox::StandardButton button;
        const char16_t* caption;
        PromptAnswer answer;
    };
    QList<Choice> choices;
    switch (buttons) {
    case PromptButtons::Ok:
        choices = {{QMessageBox::Ok, u"OK", PromptAnswer::Ok}};
        break;
    case PromptButtons::OkCancel:
        choices = {{QMessageBox::Ok, u"OK", PromptAnswer::Ok},
                   {QMessageBox::Cancel, u"キャンセル", PromptAnswer::Cancel}};
        break;
    case PromptButtons::YesNo:
        choices = {{QMessageBox::Yes, u"はい(&Y)", PromptAnswer::Yes},
                   {QMessageBox::No, u"いいえ(&N)", PromptAnswer::No}};
        break;
    case PromptButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, u"はい(&Y)", PromptAnswer::Yes},
                   {QMessageBox::No, u"いいえ(&N)", PromptAnswer::No},
                   {QMessageBox::Cancel, u"キャンセル", PromptAnswer::Cancel}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const Choice& c : choices)
        all |= c.button;
    box.setStandardButtons(all);
    // Captions can be replaced only after setStandardButtons, because box.button finds only
    // buttons that exist.
    for (const Choice& c : choices)
        box.button(c.button)->setText(QString::fromUtf16(c.caption));
    // Cautious moves the default to No, or else to Cancel: YesNoCancel defaults to No, OkCancel to
    // Cancel, and Ok stays on OK.
    QMessageBox::StandardButton first = choices.front().button;
    if (start == PromptDefault::Cautious) {
        for (const Choice& c : choices) {
            if (c.answer == PromptAnswer::No) {
                first = c.button;
                break;
            }
            if (c.answer == PromptAnswer::Cancel)
                first = c.button;
        }
    }
    box.setDefaultButton(first);
    const FocusBack focusBack;
    const auto result = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice& c : choices) {
        if (c.button == result)
            return c.answer;
    }
    // Closed with Escape or the title bar: the "negative" answer.
    if (buttons == PromptButtons::YesNo)
        return PromptAnswer::No;
    // An Ok box closed without its button still answers Ok; OkCancel and YesNoCancel answer
    // Cancel.
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

QString GuiPrompter::chooseOpenFile(const QString& caption, const QString& startPath,
                                    const QString& filter)
{
    const FocusBack focusBack;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, startPath,
                                        qtFilter(filter));
}

QString GuiPrompter::chooseSaveFile(const QString& caption, const QString& startPath,
                                    const QString& filter)
{
    // A dialog object is used instead of the static helper so that the default suffix can follow
    // the chosen file type.
    QFileDialog dialog(QApplication::activeWindow(), caption, startPath, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the one of the file type chosen.
    const auto suffixOf = [&dialog](const QString& nameFilter) {
        dialog.setDefaultSuffix(firstSuffix(nameFilter));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixOf);
    // Sets the suffix for the filter selected at the start; filterSelected reports only later
    // choices.
    suffixOf(dialog.selectedNameFilter());
    const FocusBack focusBack;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string when no file came back.
    return dialog.selectedFiles().value(0);
}

QString GuiPrompter::chooseFolder(const QString& caption, const QString& startPath)
{
    const FocusBack focusBack;
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startPath);
}
