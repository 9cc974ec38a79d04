#pragma once

#include <QObject>

class QWidget;

// The input-window conventions of the program: Enter in an input field moves the focus to the
// next control, and the field that has the focus is painted light red.
class EnterFocusFilter : public QObject
{
    Q_OBJECT
public:
    // Installs itself on every input field of the window (call after the fields exist).
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterFocusFilter(QWidget* window);
};
