#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

class MobileSupervisor;
class QLabel;
class QPushButton;
class QTableWidget;

// The port list window ("通信設定"): the configured phones with their ports, own numbers,
// state and names; adds a phone through the port entry window, deletes and renames phones,
// and changes the check interval. Every change sets the phones up again.
//
// Created once by the main window and shown modally by btnPortClick(). While it is visible the
// supervision checks no phone.
class TfrmSetTelPort : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kPortColumn = 5; // hidden: the port number

    TfrmSetTelPort(MobileSupervisor& supervisor, QWidget* parent = nullptr);
    ~TfrmSetTelPort() override;

    // The main window's "通信設定" button: stops MobileTimer, shows this window modally, and
    // afterwards (whatever happened) starts a check half a second later.
    void btnPortClick();

    void refreshGrid();
    void btnAddClick();
    void btnDelClick();
    void btnEditClick();
    void btnIntervalClick();
    // A check found a phone whose own number has no stored names: offers the phone name
    // window as start-up does, then loads the names into the phone.
    void offerPhoneName(const QString& telNo);

    QTableWidget* sgdMain = nullptr;
    QLabel* pnlInterval = nullptr;
    QPushButton* btnInterval = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Writes the list, sets the phones up again and refills the grid.
    void applyPortList(const QStringList& ports);
    void rebuildPhones();
    // Adds the hands-free phone id; a phone that does not tell its own number gets it from the
    // phone name window. False when the user cancelled.
    bool addHandsFree(const QString& id, const QString& ownNumber);
    // The hands-free phone (its id) of a grid row; empty for a serial phone.
    QString handsFreeIdOfRow(int row) const;
    void askPhoneName(const QString& telNo);

    MobileSupervisor& m_supervisor;
    bool m_busy = false;
    QSet<QString> m_namesOffered;
};
