#pragma once

#include <QObject>
#include <QString>

// One configured phone, whatever carries it: the supervision, the call centre and the port
// windows see every phone through this. Two kinds stand behind it: TTellAccess (a phone on a
// serial AT command port) and OfonoPhone (a smartphone over Bluetooth hands-free, or another
// modem, through the oFono service).
//
// What follows "a phone reported a number" is the same for every kind: the supervision hands
// the number to the one incoming-call entry with the phone's TelNoTail as the port number.
class MobilePhone : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Serial,
        Ofono
    };

    using QObject::QObject;
    ~MobilePhone() override = default;

    // The number of the phone in the phones table: the COM number of a serial phone, the
    // number given to a hands-free phone when it was added; -1 when unknown.
    int PortNo = -1;
    // The phone's own number as last confirmed, and the names stored for it.
    QString SelfTelNo;
    QString DispName;
    QString ReadName;
    // The last four digits of SelfTelNo, or -1: the port number of its calls.
    int TelNoTail = -1;
    // The phone answers and its own number is known.
    bool Active = false;

    virtual Kind kind() const = 0;
    // How the port list and the messages name the phone: "COM3", "BT101".
    virtual QString portName() const = 0;
    // Starts the link to the phone. Raises a RibbotaError when it cannot be started.
    virtual void Connect(int portNo) = 0;
    // Ends the link; never raises.
    virtual void DisConnect() = 0;
    // Dials a dial string (CallerId::dialString). Raises a RibbotaError when the phone refuses
    // or cannot be reached.
    virtual void SendCall(const QString& telNo) = 0;
    // Whether the link must be opened afresh before a dial (a serial port: the dial command
    // goes on a fresh line). A phone that reports calls by messages keeps its link, so no call
    // is missed while it dials.
    virtual bool reopensToDial() const { return false; }
    // Whether the phone is there now (a hands-free phone in range). A serial phone is judged
    // by its answers alone.
    virtual bool reachable() const { return true; }
    // True while one of the phone's events is being handled: delete it with deleteLater().
    virtual bool inEvent() const { return false; }
};
