#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class MobilePhone;
class OfonoPhone;
class TTellAccess;

// The configured mobile phones and their supervision, without any window: the phones table
// (one TTellAccess per entry of "MOBILE" "PORT_NO_S", in that order, then one OfonoPhone per
// hands-free phone of "MOBILE" "OFONO_S"), opening them, the
// periodic check on MobileTimer that reconnects a phone that stopped answering and switches
// caller-line presentation on again, and the hand-over of incoming numbers.
//
// The main window is a view of it: it shows calledPhone() in its panels, passes
// incomingCall() to the incoming-call procedure, rebuilds its call-from menu on
// phonesChanged(), and tells whether the port list window is open.
//
// Every wait lets the event loop run, so a ring during a wait is reported at once. A wait can
// therefore see the phones table rebuilt (the port list window is used meanwhile): the check
// and the opening then end at once instead of going on with phones that no longer exist.
class MobileSupervisor : public QObject
{
    Q_OBJECT
public:
    explicit MobileSupervisor(QObject* parent = nullptr);
    ~MobileSupervisor() override;

    // ---- configuration
    // The entries of "PORT_NO_S", as written (trimmed); an empty value gives no entry.
    static QStringList readPortList();
    // Writes "PORT_NO_S" as a double quote, the comma-joined list and a double quote.
    static void writePortList(const QStringList& ports);
    // The port number of a list entry; -1 when it is not an integer.
    static int portNumberOf(const QString& entry);
    // The device log of the phone of a list entry: log folder + "/mobile" + entry + ".txt".
    static QString phoneLogPath(const QString& entry);
    // Port names the port entry window offers: the serial device map's present devices
    // "COM1" to "COM100", lowest first, without the ports already in the list, at most 31.
    static QStringList selectablePorts();
    // The check interval in ms (CHECK_INTERVAL seconds, at least one second).
    static int checkIntervalMs();

    // A phone reached through oFono: its number in the phones table and its id (a Bluetooth
    // address or a modem path). Written as "101=00:11:22:33:44:55".
    struct HandsFreeEntry
    {
        int portNo = -1;
        QString id;
    };
    // The entries of "OFONO_S" that can be read; others are logged and left out.
    static QList<HandsFreeEntry> readHandsFreeList();
    static void writeHandsFreeList(const QList<HandsFreeEntry>& phones);
    // The number a newly added hands-free phone gets: the lowest from 101 on that no configured
    // phone (serial or hands-free) has.
    static int nextHandsFreePort();
    // Removes the configured phones (of either kind) with these table numbers.
    static void removePhones(const QSet<int>& portNos);

    // ---- the phones table
    int phoneCount() const { return static_cast<int>(m_phones.size()); }
    // The phone at index, of whatever kind.
    MobilePhone* device(int index) const;
    // The serial phone at index (null for a phone of another kind).
    TTellAccess* phone(int index) const;
    // The hands-free phone at index (null for a phone of another kind).
    OfonoPhone* handsFree(int index) const;
    // Increases whenever the table is rebuilt or emptied.
    quint64 tableGeneration() const { return m_generation; }
    const QString& receivedOwnTelNo() const { return m_receivedOwnTelNo; }

    void InitMobileCom();
    void FreeMobileCom();
    // Records a phone's confirmed own number; when the number changed, the phone's names are
    // loaded for the new one and true is returned.
    bool SetMobileActive(int index, const QString& telNo);
    bool CheckOwnTelNo(int index);
    void MobileTimerTimer();
    // Loads DispName and ReadName of a phone from its stored names (cleared for no number).
    void loadNames(int index);
    // Loads the names again for every phone whose own number is telNo (after the phone name
    // window stored them); phonesChanged() when a name changed.
    void reloadNames(const QString& telNo);

    // ---- start-up and the port list window
    // Start-up step 17: empties the table and opens the configured phones; with none
    // configured asks whether to set the ports up now. True when the answer was Yes.
    bool startUpPhones();
    // Start-up step 18: lets events run for about 200 ms and starts MobileTimer at 500 ms.
    void startSupervision();
    // btnPortClick around the modal port list window: log and stop the timer before; after,
    // whatever happened, pause and start the timer at 500 ms.
    void beginPortSettings();
    void endPortSettings();
    void setPortWindowVisible(bool visible) { m_portWindowVisible = visible; }
    bool portWindowVisible() const { return m_portWindowVisible; }
    QTimer* MobileTimer() { return &m_timer; }

    // Opens the phone name window for an own number that has no stored names (set by the
    // windows; without it the phone simply has no names).
    std::function<void(const QString& telNo)> askPhoneName;

    // The one entry for a mobile phone's incoming call: logs it and emits incomingCall().
    void StartTelThread(const QString& telNo, const QString& logNo, int portNo,
                        const QString& calledReadName, const QDateTime& when = {});

Q_SIGNALS:
    // A phone reports a call: its own number and display name for the called-phone panels.
    void calledPhone(const QString& selfTelNo, const QString& dispName);
    // The call for the incoming-call procedure (connect it queued).
    // when: the time the phone reported the call.
    void incomingCall(const QString& telNo, const QString& logNo, int portNo,
                      const QString& calledReadName, const QDateTime& when);
    // The phones table was rebuilt or emptied, or a check found a phone's own number (and
    // with it its names) changed: the call-from menu follows it.
    void phonesChanged();
    // A check found a phone answering with an own number that has no stored names (a phone
    // reached after start-up): the windows offer the phone name window for it, as start-up
    // does, and then call reloadNames(). Emitted after the check has ended.
    void phoneNameWanted(const QString& telNo);
    // A phone came into reach or went out of it (a hands-free phone), so its state changed.
    void phoneStateChanged();

private:
    // FreeMobileCom without the signal; true when there were phones.
    bool freePhones();
    void bindHandlers(TTellAccess* phone);
    void bindHandlers(OfonoPhone* phone);
    // One hand-over for every kind: the call first (it is on disk when this returns), then the
    // receiving phone's panels.
    void phoneReported(MobilePhone* phone, const QString& telNo, const QDateTime& when);
    void openPhones(const QStringList& ports, quint64 generation);
    // Opens the hands-free phone at index; false when the table was rebuilt meanwhile.
    bool openHandsFree(int index, quint64 generation, bool* connectFailed);
    // A hands-free phone's own number: what it tells, else what the user gave.
    static QString ownNumberOf(const OfonoPhone* phone);
    void checkPhones();
    // One check of a hands-free phone; false when the table was rebuilt meanwhile.
    bool checkHandsFree(int index, const std::function<bool()>& rebuilt);
    // After a check confirmed a phone's own number: names, menu and name window follow it.
    void confirmOwnNumber(int index, const QString& telNo);
    bool waitOwnNumber();
    void rearm();

    std::vector<std::unique_ptr<MobilePhone>> m_phones;
    QString m_receivedOwnTelNo;
    QTimer m_timer;
    quint64 m_generation = 0;
    bool m_portWindowVisible = false;
    bool m_checkRunning = false;
    // Found by the running check, announced when it ends.
    bool m_namesChanged = false;
    QStringList m_namesWanted;
};
