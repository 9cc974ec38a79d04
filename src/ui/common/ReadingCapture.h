#pragma once

#include "records/ReadingTracker.h"

#include <QObject>
#include <QPointer>

class QLineEdit;

// Fills a reading field from a name field. While the name is typed with a kana-kanji input
// method, the kana typed before each conversion is appended to the reading as the text is
// committed, in the given kana form (0 full-width katakana, 1 hiragana, 2 half-width
// katakana). When the name changed without giving any reading (pasted, or typed with an input
// method that showed no kana) and the reading is still empty as the name field is left, the
// reading is made from the name (ReadingGenerator).
class ReadingCapture : public QObject
{
    Q_OBJECT
public:
    ReadingCapture(QLineEdit* name, QLineEdit* reading, int kanaForm);

    void setKanaForm(int kanaForm) { m_form = kanaForm; }
    int kanaForm() const { return m_form; }

    // Makes the reading from the name when the reading is empty and the name is not; returns
    // whether it wrote one.
    bool fillFromName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameLeft();

    QPointer<QLineEdit> m_name;
    QPointer<QLineEdit> m_reading;
    int m_form = 0;
    ReadingTracker m_tracker;
    QString m_nameWhenEntered;
};
