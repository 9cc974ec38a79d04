#pragma once

#include "ui/phonebook/TfrmTels.h"

#include <QObject>
#include <QPointer>

class Speaker;
class TdmCmn;
class QWidget;

// Opens the phone book entry window for the windows that offer it (the main window's button
// and call log, a customer's related numbers) and tells its owner what changed.
class PhoneBookLauncher : public QObject
{
    Q_OBJECT
public:
    PhoneBookLauncher(TdmCmn& db, Speaker& speaker, QWidget* window);

    // Opens the window modally on the number; returns what it showed when it closed.
    TfrmTels::Outcome open(const QString& telNo);

Q_SIGNALS:
    // An entry was saved or deleted: the lists that show phone book names need reloading.
    void phoneBookChanged();
    // A customer was registered from the phone book for this number.
    void customerPageRequested(const QString& custTelNon);

private:
    TdmCmn& m_db;
    Speaker& m_speaker;
    QPointer<QWidget> m_window;
};
