#pragma once

#include "calls/CallJournal.h"
#include "calls/LanLink.h"
#include "calls/Speaker.h"
#include "calls/TUpTable.h"
#include "records/MasterCache.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class ExternalLink;
class MobileSupervisor;
class CallWrite;
class TdmCmn;
struct TTels;

// One incoming call as every source hands it over.
struct IncomingCall
{
    QString telNo;
    QString logNo;
    int portNo = -1;
    QString calledReadName;
    // When the call was reported (the time its row gets); now when not set.
    QDateTime when;
    // The call's journal entry id once it is on disk (empty: not in the journal).
    QString journalId;
};

// The call handling without any window: the queue of incoming calls serviced on the main
// thread one at a time, the incoming-call procedure, outgoing calls, the speech announcement
// and the command messages. It owns the phones (MobileSupervisor) and the speaker. The main
// window is its view: it turns the signals into pixels and tells whether it is visible.
class CallCenter : public QObject
{
    Q_OBJECT
public:
    CallCenter(TdmCmn& db, std::unique_ptr<SpeechEngine> engine, QObject* parent = nullptr);
    ~CallCenter() override;

    MobileSupervisor& supervisor() { return *m_supervisor; }
    LanLink& lan() { return *m_lan; }
    Speaker& speaker() { return m_speaker; }
    // The linked programs (the default link runs on every call with LINK AUTO_LAUNCH on).
    ExternalLink& links() { return *m_links; }
    TdmCmn& db() { return m_db; }
    // The master data the record windows choose from (built at start, refreshed on request).
    MasterCache& masters() { return m_masters; }

    // The refresh flags shared with the main window's RefreshTables: an incoming call sets
    // refreshCancel and waits while refreshBusy is set.
    bool refreshCancel = false;
    bool refreshBusy = false;

    // When the call of the current line started; cleared by DisconnectLine.
    QDateTime callTime;

    // Whether the main window is on screen (for the balloon); unset means not visible.
    std::function<bool()> isWindowVisible;

    // ---- incoming calls
    // Queues a call and returns at once; callable from any thread. The calls are handled on
    // the main thread in arrival order, one after the other. A call this workstation writes is
    // in the journal, on disk, with the time of this report, before it is queued.
    void StartTelThread(const QString& telNo, const QString& logNo, const QString& calledReadName,
                        int portNo, const QDateTime& when = {});
    // Handles every queued call now (normally run from the event loop).
    void processQueue();
    int queuedCalls() const;
    // The procedure for one call. Returns the LOG_NO written (0 when nothing was written).
    int TelReceiveProc(const QString& telNo, const QString& logNo, int portNo,
                       const QString& calledReadName);
    int TelReceiveProc(const IncomingCall& call);

    // ---- outgoing calls
    QString GetCallerName(const QString& telNo);
    // Dials telNo from phone `index` and records the call; messages through prompter().
    bool ComTelCall(int index, const QString& telNo);
    void CallDataInsert(const QString& telNo, int portNo);
    void DisconnectLine();

    // ---- calls the database could not take
    // Writes the journal's calls to the database in arrival order; true when none is left.
    // Runs before every call, after a reconnect, and every few seconds while calls wait.
    bool flushJournal();
    CallJournal& journal() { return m_journal; }

    // ---- the office network
    // Starts the network link for the configured role (start-up): a server sends, a client
    // listens and watches the shared call log for calls it was not told of.
    void startLan();
    // Shared data changed here: this workstation's views refresh with these flags and, on a
    // server, the other workstations are told to do the same.
    void refreshEverywhere(const TUpTable& request);

    // ---- command messages (the command channel)
    void OnDemoActivate(quint32 dwData, const QByteArray& data);

Q_SIGNALS:
    // Connect these directly: they run inside the procedure, in its order.
    void refreshRequested(const TUpTable& request);
    void dateToToday();
    void callerShown(const QString& telNo, const QString& caller);
    // An incoming call is in the refreshed call log under this key: it becomes the current row.
    void callListed(int logNo);
    void calledPhoneShown(const QString& selfTelNo, const QString& dispName);
    void focusLogGrid();
    void focusNumberField();
    void openMainWindow();
    void balloonRequested(const QString& text);
    void blinkRequested();
    void customerPageRequested(const QString& custTelNon, const QString& logNo);
    // "TEL" + number + "," + LOG_NO + "," + port, for the other workstations.
    void lanTelMessage(const QString& message);
    // A call's procedure has ended (logNo 0 when nothing was written).
    void callHandled(const QString& telNo, int logNo);
    // Neither the database nor the journal took this call: it is kept in memory for the next
    // try only. Tell the user in a window that stays.
    void callNotKept(const QString& telNo, const QDateTime& when, const QString& why);

private:
    bool getTelsWithRetry(const QString& number, TTels& tels);
    // Phone book and call history of one call in one transaction, committed once; returns the
    // LOG_NO. Throws on a database error, leaving neither row (tels holds what was found by
    // then; *logNo the key taken, 0 when none was). onKey runs with the key before the LOG row
    // is written.
    int writeCall(const QString& number, const QDateTime& when, const QString& type, int portNo,
                  TTels& tels, int* logNo = nullptr, const std::function<void(int)>& onKey = {});
    // Writes one call (journal entry e, on disk when onDisk) to the database, or keeps it for a
    // later try. Returns the LOG_NO written, 0 when it was kept or refused.
    int storeCall(const CallJournal::Entry& e, bool onDisk, TTels& tels);
    // Keeps a call the database did not take (with the key its write had taken, if any).
    void journalCall(const CallJournal::Entry& e, bool onDisk, const QString& why, int logNo);
    // A call the database refuses for its own values: moved to the file of refused calls and
    // logged. Kept in the journal it would hold up every later call for good.
    void refuseCall(const CallJournal::Entry& entry, bool fromJournal, const std::exception& e);
    void safeRefresh(const TUpTable& request);
    void completeCustomer(CallWrite& w, const QString& telNo, TTels& tels);
    bool refreshRunning();

    TdmCmn& m_db;
    std::unique_ptr<MobileSupervisor> m_supervisor;
    Speaker m_speaker;
    MasterCache m_masters;
    mutable std::mutex m_queueLock;
    std::deque<IncomingCall> m_queue;
    // Journal ids of the calls queued or being handled: the replay leaves them to their call.
    QSet<QString> m_liveIds;
    // Calls neither the database nor the journal could take, for the next try.
    QList<CallJournal::Entry> m_unkept;
    bool m_processing = false;
    CallJournal m_journal;
    QTimer m_journalTimer;
    bool m_flushing = false;
    std::unique_ptr<LanLink> m_lan;
    std::unique_ptr<ExternalLink> m_links;
};
