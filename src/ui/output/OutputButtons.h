#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

class CallCenter;
class QWidget;

// The main window's history deletion and totals buttons: each opens its window modally, and a
// deletion refreshes the call lists here and on the other workstations.
class OutputButtons : public QObject
{
    Q_OBJECT
public:
    OutputButtons(CallCenter& center, QWidget* window);

    // "履歴削除".
    void BitDeleteClick();
    // "集計(&P)": the period starts on the day the call log shows.
    void btnPrintClick(const QDate& day, bool portShown);

Q_SIGNALS:
    // Calls were deleted (the main window clears its number and name).
    void historyDeleted();

private:
    CallCenter& m_center;
    QPointer<QWidget> m_window;
};
