#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

// A date that may be absent: a check box in front of a date picker. Unticked means no date
// (the picker is greyed and keeps showing a date for when it is ticked again).
class CheckedDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit CheckedDateEdit(QWidget* parent = nullptr);

    // The date when ticked, a null date otherwise.
    QDate date() const;
    // A valid date ticks the box and shows it; a null one clears the box and shows today.
    void setDate(const QDate& date);
    bool isChecked() const;
    void setChecked(bool on);

    QCheckBox* check = nullptr;
    QDateEdit* edit = nullptr;
};
