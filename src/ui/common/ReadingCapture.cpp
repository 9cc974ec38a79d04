/*
 * Watches the name field's events and fills the reading field from them. Input-method events feed
 * a tracker, and any kana it returns are appended to the reading field. Focus-in resets the
 * tracker and records the name. Leaving the field generates the whole reading, but only when that
 * visit changed the name and the reading is still empty.
 */
#include "ui/common/ReadingCapture.h"

#include "records/KanaForms.h"
#include "records/ReadingGenerator.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>

// Parented to the name field, so the capture is destroyed with it; the QPointer members still
// guard against either field being deleted first.
ReadingCapture::ReadingCapture(QLineEdit* name, QLineEdit* reading, int kanaForm)
    : QObject(name), m_name(name), m_reading(reading), m_form(kanaForm)
{
    name->installEventFilter(this);
    connect(name, &QLineEdit::editingFinished, this, [this] { nameLeft(); });
}

bool ReadingCapture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_name) {
        switch (event->type()) {
        case QEvent::InputMethod: {
            const auto* im = static_cast<QInputMethodEvent*>(event);
            // The tracker sees the preedit and commit strings of every event; a non-empty result
            // is appended in the chosen kana form, an empty one leaves the reading untouched.
            const QString reading = m_tracker.feed(im->preeditString(), im->commitString());
            if (!reading.isEmpty() && m_reading)
                m_reading->setText(m_reading->text() + KanaForms::inForm(reading, m_form));
            break;
        }
        case QEvent::FocusIn:
            // Each visit starts fresh tracking and remembers the name as it stood, so nameLeft can
            // tell whether this visit changed it.
            m_tracker.reset();
            m_nameWhenEntered = m_name->text();
            break;
        default:
            break;
        }
    }
    // The base filter returns false, so the name field still receives every input-method and focus
    // event.
    return QObject::eventFilter(watched, event);
}

void ReadingCapture::nameLeft()
{
    if (!m_name || m_name->text() == m_nameWhenEntered)
        return;
    // Updated before filling, so a later editingFinished with the same text does nothing.
    m_nameWhenEntered = m_name->text();
    fillFromName();
}

bool ReadingCapture::fillFromName()
{
    // A reading already there, whether typed or captured while typing, is never overwritten.
    if (!m_name || !m_reading || !m_reading->text().trimmed().isEmpty() ||
        m_name->text().trimmed().isEmpty())
        return false;
    const QString reading = ReadingGenerator::reading(m_name->text(), m_form);
    if (reading.isEmpty())
        return false;
    m_reading->setText(reading);
    return true;
}
