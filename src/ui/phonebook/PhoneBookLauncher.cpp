/*
 * Wraps each opening of TfrmTels. The window lives only for the modal call, its customer
 * registrations are passed on as customerPageRequested, and a change to the data is announced once
 * as phoneBookChanged after it closes.
 */
#include "ui/phonebook/PhoneBookLauncher.h"

#include <QWidget>

PhoneBookLauncher::PhoneBookLauncher(TdmCmn& db, Speaker& speaker, QWidget* window)
    : QObject(window), m_db(db), m_speaker(speaker), m_window(window)
{
}

TfrmTels::Outcome PhoneBookLauncher::open(const QString& telNo)
{
    TfrmTels window(m_db, m_speaker, m_window);
    connect(&window, &TfrmTels::customerRegistered, this,
            &PhoneBookLauncher::customerPageRequested);
    const TfrmTels::Outcome out = window.SearchShowModal(telNo);
    if (out.dataChanged)
        Q_EMIT phoneBookChanged();
    return out;
}
