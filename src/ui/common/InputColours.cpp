/*
 * Colours every input under a root widget, with a second colour while it holds the focus. A
 * Painter child of the root stores both colours and is found again by its object name. paint
 * updates the colours and repaints. The Painter's event filter, installed once per input,
 * recolours on each focus change. Inner parts of a compound input colour its outermost input.
 */
#include "ui/common/InputColours.h"

#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

bool isInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The input a widget belongs to: the outermost input around it below root (the line edit inside
// a combo box or a date edit belongs to that box).
QWidget* inputOf(QWidget* w, const QWidget* root)
{
    QWidget* found = nullptr;
    // Climbs to the root and keeps overwriting found, so the outermost input wins: a combo box's
    // line edit maps to the combo box.
    for (QWidget* p = w; p; p = p == root ? nullptr : p->parentWidget()) {
        if (isInput(p))
            found = p;
    }
    return found;
}

void setBackground(QWidget* input, const QColor& colour)
{
    QPalette pal = input->palette();
    // Both Base and Button are set so field-like and button-like inputs take the colour; text is
    // black in every colour group.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        pal.setColor(QPalette::All, role, colour);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::All, role, Qt::black);
    input->setPalette(pal);
}

// Kept on the root: its colours, and the focus changes of its inputs.
class Painter : public QObject
{
public:
    static constexpr const char* kName = "inputColours";
    explicit Painter(QWidget* root) : QObject(root), m_root(root)
    {
        setObjectName(QLatin1String(kName));
    }

    QColor base;
    QColor focus;

    void repaint()
    {
        QList<QWidget*> all = m_root->findChildren<QWidget*>();
        all.prepend(m_root);
        for (QWidget* w : std::as_const(all)) {
            if (!isInput(w))
                continue;
            // The dynamic property marks inputs already filtered, so repeated paint calls never
            // install the filter twice.
            if (!w->property(kName).toBool()) {
                w->setProperty(kName, true);
                w->installEventFilter(this);
            }
            // Only outermost inputs are painted here; inner parts are left to their owner.
            if (inputOf(w, m_root) == w)
                setBackground(w, w->hasFocus() ? focus : base);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            if (QWidget* input = inputOf(static_cast<QWidget*>(watched), m_root))
                setBackground(input, event->type() == QEvent::FocusIn ? focus : base);
        }
        // Always false, so focus events still reach the input.
        return false;
    }

private:
    QWidget* m_root;
};

} // namespace

namespace InputColours {

void paint(QWidget* root, const QColor& base, const QColor& focus)
{
    // Looked up among direct children by name, so a repeated paint on one root reuses its Painter
    // and only the colours change.
    auto* p = static_cast<Painter*>(
        root->findChild<QObject*>(QLatin1String(Painter::kName), Qt::FindDirectChildrenOnly));
    if (!p)
        p = new Painter(root);
    p->base = base;
    p->focus = focus;
    p->repaint();
}

} // namespace InputColours
