/*
 * Each limited QLineEdit gets one FieldLimit child. textChanged records the last text within the
 * width as m_accepted. textEdited, raised only for user input, rolls an over-long edit back to
 * that text and warns.
 */
#include "ui/common/FieldLimit.h"

#include "app/Prompter.h"
#include "data/TdmCmn.h"

#include <QLineEdit>

FieldLimit::FieldLimit(QLineEdit* edit, int width, const QString& label)
    : QObject(edit), m_edit(edit), m_width(width), m_label(label), m_accepted(edit->text())
{
    // Whatever the program puts in (a stored value) is taken as it is; only the user's
    // input is checked.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A width of zero or less means no limit; an over-long value set by the program is shown
        // but not recorded as accepted.
        if (m_width <= 0 || text.size() <= m_width)
            m_accepted = text;
    });
    connect(edit, &QLineEdit::textEdited, this, &FieldLimit::edited);
}

FieldLimit* FieldLimit::apply(QLineEdit* edit, TdmCmn& db, const QString& table,
                              const QString& column, const QString& label, int fallback)
{
    const int width = db.columnWidths().width(table, column);
    return apply(edit, width > 0 ? width : fallback, label);
}

FieldLimit* FieldLimit::apply(QLineEdit* edit, int width, const QString& label)
{
    // A second apply on the same edit reuses its FieldLimit instead of connecting another one to
    // the same signals.
    if (auto* existing = edit->findChild<FieldLimit*>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->setLimit(width, label);
        return existing;
    }
    return new FieldLimit(edit, width, label);
}

void FieldLimit::setLimit(int width, const QString& label)
{
    m_width = width;
    m_label = label;
    m_accepted = m_edit->text();
}

QString FieldLimit::refusal(const QString& label, int width)
{
    return QStringLiteral("「%1」に入力できるのは%2文字までです。").arg(label).arg(width);
}

void FieldLimit::edited(const QString& text)
{
    if (m_width <= 0 || text.size() <= m_width)
        return;
    // The cursor goes to the end of the restored text, e.g. pasting into a 10-wide field holding
    // "abc" leaves "abc" with the cursor at 3.
    const int cursor = static_cast<int>(m_accepted.size());
    m_edit->setText(m_accepted);
    m_edit->setCursorPosition(cursor);
    prompter().warn(refusal(m_label, m_width));
}
