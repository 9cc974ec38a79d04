/*
 * Ties a check box to a date picker: the box enables the picker, and both date() and setDate() go
 * through the box first.
 */
#include "ui/common/CheckedDateEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

CheckedDateEdit::CheckedDateEdit(QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    check = new QCheckBox(this);
    edit = new QDateEdit(QDate::currentDate(), this);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edit->setCalendarPopup(true);
    // Starts greyed because the box starts unticked; the toggled connection below keeps them in
    // step afterwards.
    edit->setEnabled(false);
    h->addWidget(check);
    h->addWidget(edit, 1);
    // Tab focus lands on the check box, which decides whether a date exists.
    setFocusProxy(check);
    connect(check, &QCheckBox::toggled, edit, &QWidget::setEnabled);
}

QDate CheckedDateEdit::date() const
{
    return check->isChecked() ? edit->date() : QDate();
}

void CheckedDateEdit::setDate(const QDate& date)
{
    check->setChecked(date.isValid());
    edit->setDate(date.isValid() ? date : QDate::currentDate());
}

bool CheckedDateEdit::isChecked() const
{
    return check->isChecked();
}

void CheckedDateEdit::setChecked(bool on)
{
    check->setChecked(on);
}
