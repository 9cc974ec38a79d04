#include "calls/CallCenter.h"

#include "app/AppException.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Lifecycle.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "calls/CommandMessage.h"
#include "calls/ExternalLink.h"
#include "data/DbPath.h"
#include "data/FbError.h"
#include "data/Records.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "devices/CallerId.h"
#include "devices/MobilePhone.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

const QString kIncoming = QStringLiteral("着信");
const QString kOutgoing = QStringLiteral("発信");

// Lets the event loop run for about 200 ms (twenty rounds with 10 ms pauses).
void pumpEvents200ms()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// A call the database refuses for its own values (a number longer than the columns hold, a
// text it cannot convert), told by the database's error codes.
bool refusedForItsValues(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    return fb && fb->valueRefused();
}

// The text of a zero time in the long time format.
QString zeroTime()
{
    return QStringLiteral("0:00:00");
}

} // namespace

CallCenter::CallCenter(TdmCmn& db, std::unique_ptr<SpeechEngine> engine, QObject* parent)
    : QObject(parent), m_db(db), m_supervisor(std::make_unique<MobileSupervisor>()),
      m_speaker(std::move(engine)), m_masters(db)
{
    qRegisterMetaType<TUpTable>();
    // A phone's ring: show the receiving phone, then queue the call.
    connect(m_supervisor.get(), &MobileSupervisor::calledPhone, this,
            &CallCenter::calledPhoneShown);
    connect(
        m_supervisor.get(), &MobileSupervisor::incomingCall, this,
        [this](const QString& telNo, const QString& logNo, int portNo, const QString& readName,
               const QDateTime& when) { StartTelThread(telNo, logNo, readName, portNo, when); });
    m_journalTimer.setInterval(5000);
    connect(&m_journalTimer, &QTimer::timeout, this, [this] {
        if (!m_processing)
            flushJournal();
    });
    if (!m_journal.isEmpty()) {
        // Calls left from an earlier run (one that was killed, or a database that was away):
        // written as soon as the event loop runs, in their order, then every few seconds
        // until none is left.
        m_journalTimer.start();
        QTimer::singleShot(0, this, [this] {
            if (!m_processing)
                flushJournal();
        });
    }

    m_links = std::make_unique<ExternalLink>(db);
    m_lan = std::make_unique<LanLink>();
    connect(this, &CallCenter::lanTelMessage, m_lan.get(), &LanLink::UpdateTelIvent);
    // A client: the server's calls are queued like the own phones' (read, not written).
    connect(m_lan.get(), &LanLink::telReceived, this,
            [this](const QString& telNo, const QString& logNo, int portNo) {
                StartTelThread(telNo, logNo, QString(), portNo);
            });
    connect(m_lan.get(), &LanLink::refreshReceived, this,
            [this](const TUpTable& request) { safeRefresh(request); });
    // Calls whose message never arrived are listed, not announced.
    connect(m_lan.get(), &LanLink::callsMissed, this,
            [this](int) { safeRefresh(TUpTable::of({0})); });
}

void CallCenter::startLan()
{
    LanLink::Settings s;
    if (gConfig.lanMode)
        s.role = gConfig.clientRole ? LanLink::Role::Client : LanLink::Role::Server;
    s.serverPort = static_cast<quint16>(gConfig.udpServerPort);
    s.clientPort = static_cast<quint16>(gConfig.udpClientPort);
    s.broadcastAddress = gConfig.udpBroadcastAddress;
    // A client believes the host of the shared database, or the one named when the database
    // is elsewhere; and only calls the shared log holds.
    s.serverHost = gConfig.udpServerAddress.isEmpty() ? DbPath::host(gConfig.effectiveDbPath())
                                                      : gConfig.udpServerAddress;
    m_lan->setCallCheck([this](int logNo) -> std::optional<LanLink::TelFields> {
        const auto logged = m_db.LoggedIncomingCall(logNo);
        if (!logged)
            return std::nullopt;
        return LanLink::TelFields{logged->telNo, QString::number(logNo), logged->portNo};
    });
    m_lan->InitNMUDP(s);
    m_lan->startCallWatch(
        [this](int after) {
            try {
                return m_db.NewestLogNo(after);
            } catch (...) {
                // A connection the network broke is opened afresh by the next look.
                try {
                    m_db.disconnect();
                } catch (...) {
                }
                throw;
            }
        },
        [this] { return queuedCalls() == 0 && !m_processing && !refreshBusy; });
}

void CallCenter::refreshEverywhere(const TUpTable& request)
{
    safeRefresh(request);
    m_lan->UpdateTelIvent(LanLink::othMessage(request));
}

CallCenter::~CallCenter() = default;

// ---------------------------------------------------------------- incoming calls

void CallCenter::StartTelThread(const QString& telNo, const QString& logNo,
                                const QString& calledReadName, int portNo, const QDateTime& when)
{
    IncomingCall call{
        telNo, logNo, portNo, calledReadName, when.isValid() ? when : QDateTime::currentDateTime(),
        {}};
    // A call this workstation writes is on disk before anything else happens to it: a kill at
    // any moment from here on loses nothing (the next start writes what is not done).
    if (!gConfig.clientRole && logNo.isEmpty()) {
        const QString number = telNo.isEmpty() ? QStringLiteral(" ") : telNo;
        const CallJournal::Entry e{CallJournal::newId(), call.when, number, kIncoming, portNo, {}};
        try {
            m_journal.append(e);
            call.journalId = e.id;
        } catch (const std::exception& ex) {
            // Not on disk: the call still goes to the database; kept in memory should that fail.
            writeLogAlways(QStringLiteral("call not in the journal at receipt: ") +
                           exceptionMessage(ex));
        }
    }
    {
        std::lock_guard lock(m_queueLock);
        if (!call.journalId.isEmpty())
            m_liveIds.insert(call.journalId);
        m_queue.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, &CallCenter::processQueue, Qt::QueuedConnection);
}

int CallCenter::queuedCalls() const
{
    std::lock_guard lock(m_queueLock);
    return static_cast<int>(m_queue.size());
}

bool CallCenter::refreshRunning()
{
    // Everything runs on the main thread: a refresh in progress is further down the stack,
    // letting events run. Ask it to stop and come back once it has ended.
    if (!refreshBusy)
        return false;
    refreshCancel = true;
    QTimer::singleShot(10, this, &CallCenter::processQueue);
    return true;
}

void CallCenter::processQueue()
{
    if (m_processing)
        return; // a call is being handled further down the stack; it takes the next one after
    m_processing = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_processing};
    for (;;) {
        if (refreshRunning())
            return;
        IncomingCall call;
        {
            std::lock_guard lock(m_queueLock);
            if (m_queue.empty())
                return;
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        int logNo = 0;
        try {
            logNo = TelReceiveProc(call);
        } catch (const std::exception& e) {
            writeLogAlways(QStringLiteral("TelReceiveProc error: ") + exceptionMessage(e));
        }
        {
            // From now on a call not written is the replay's (it stays pending in the journal).
            std::lock_guard lock(m_queueLock);
            m_liveIds.remove(call.journalId);
        }
        Q_EMIT callHandled(call.telNo, logNo);
    }
}

bool CallCenter::getTelsWithRetry(const QString& number, TTels& tels)
{
    try {
        return m_db.GetTels(number, tels);
    } catch (const std::exception& e) {
        m_db.ReDBConnect(exceptionMessage(e));
    }
    return m_db.GetTels(number, tels); // a second failure abandons the call
}

void CallCenter::completeCustomer(CallWrite& w, const QString& telNo, TTels& tels)
{
    // A phone-book entry still carrying the unknown-caller name takes the customer's name
    // once the number has become a customer. Failures here are ignored (a failed statement
    // is undone on its own; the call's transaction goes on).
    if (tels.CALLER != gConfig.unknownName)
        return;
    try {
        // The entry as stored: a number reported in another form (+81…) found it folded.
        const QString stored = tels.TEL_NO.isEmpty() ? telNo : tels.TEL_NO;
        QString name, kana;
        if (w.GetCustInfo(stored, name, kana)) {
            tels.TEL_NO = stored;
            tels.CUST_TEL_NON = stored;
            tels.CALLER = name;
            tels.READ_NAME = kana;
            w.UpdateTels(tels);
        }
    } catch (const std::exception&) {
    }
}

int CallCenter::TelReceiveProc(const QString& telNo, const QString& logNo, int portNo,
                               const QString& calledReadName)
{
    return TelReceiveProc(
        IncomingCall{telNo, logNo, portNo, calledReadName, QDateTime::currentDateTime(), {}});
}

int CallCenter::TelReceiveProc(const IncomingCall& call)
{
    const QString& telNo = call.telNo;
    const int portNo = call.portNo;
    const QString& calledReadName = call.calledReadName;
    writeLog(QStringLiteral("TelReceiveProc TelNo=") + telNo + QStringLiteral(" LogNo=") +
             call.logNo + QStringLiteral(" PortNo=") + QString::number(portNo) +
             QStringLiteral(" CalledReadName=") + calledReadName);
    const QString number = telNo.isEmpty() ? QStringLiteral(" ") : telNo;
    writeLog(QStringLiteral("TelNo=") + telNo);
    // The call's time is when it was reported, however long it waited in the queue.
    callTime = call.when.isValid() ? call.when : QDateTime::currentDateTime();
    QString logNo = call.logNo;
    int written = 0;
    TTels tels;
    const bool withheld = CallerId::isWithheld(telNo);

    if (gConfig.clientRole) {
        // A client reads what the server wrote.
        if (withheld || !getTelsWithRetry(number, tels))
            tels = TTels();
    } else {
        const CallJournal::Entry e{call.journalId.isEmpty() ? CallJournal::newId() : call.journalId,
                                   callTime,
                                   number,
                                   kIncoming,
                                   portNo,
                                   {}};
        written = storeCall(e, !call.journalId.isEmpty(), tels);
        if (written > 0) {
            logNo = QString::number(written);
            writeLog(QStringLiteral("LogNo1=") + logNo);
            if (gConfig.lanMode)
                Q_EMIT lanTelMessage(QStringLiteral("TEL") + telNo + QLatin1Char(',') + logNo +
                                     QLatin1Char(',') + QString::number(portNo));
        }
    }
    if (withheld) {
        // A caller who sent no number is shown and said by the reason.
        tels.CALLER = telNo;
        tels.READ_NAME = CallerId::withheldReading(telNo);
        tels.CUST_TEL_NON.clear();
    } else if (tels.CALLER.isEmpty() && !gConfig.clientRole) {
        // (A client shows what the server wrote: nothing when the number is not found.)
        tels.CALLER = gConfig.unknownName;
        tels.READ_NAME = gConfig.unknownKana;
    }

    // Calls of ports this workstation does not follow are only listed.
    if (!gConfig.targetAll) {
        writeLog(QStringLiteral("PortNo=") + QString::number(portNo));
        if (!gConfig.targetPorts.contains(QString::number(portNo))) {
            writeLog(QStringLiteral("着信対象外ポートのため着信表示処理しない"));
            safeRefresh(TUpTable::of({0, 1}));
            return written;
        }
    }

    Q_EMIT dateToToday();
    safeRefresh(TUpTable::of({0, 1}));
    if (const int listed = logNo.toInt(); listed > 0)
        Q_EMIT callListed(listed);
    Q_EMIT callerShown(telNo, tels.CALLER);
    if (!gConfig.jouchu) {
        writeLog(QStringLiteral("GisJouchu=false"));
        Q_EMIT focusLogGrid();
    } else {
        writeLog(QStringLiteral("GisJouchu=true"));
        if (gConfig.jouchuOpen) {
            writeLog(QStringLiteral("GisJouchuOpen=true"));
            Q_EMIT openMainWindow();
        } else if ((isWindowVisible && isWindowVisible()) || !gConfig.showBalloon) {
            writeLog(QStringLiteral("frmMain.Visible=true"));
        } else {
            writeLog(QStringLiteral("frmMain.Visible=false"));
            Q_EMIT balloonRequested(telNo + QLatin1Char(' ') + tels.CALLER);
        }
    }

    if (m_speaker.speechEngineCreated() && gConfig.speakEnabled)
        m_speaker.Speech(Speaker::buildSentence(gConfig, tels.READ_NAME, calledReadName));

    Q_EMIT blinkRequested();

    if (gConfig.linkAutoLaunch) {
        // A link that fails (its text file cannot be written) ends the remaining steps; the
        // call is recorded already and stays so.
        try {
            m_links->ExecCustProg(gConfig.linkIfNo, telNo, portNo);
        } catch (const std::exception& e) {
            handleAppException(exceptionMessage(e));
            return written;
        }
    }

    if (gConfig.autoCustInfo && !tels.CUST_TEL_NON.isEmpty())
        Q_EMIT customerPageRequested(tels.CUST_TEL_NON, logNo);
    return written;
}

// ---------------------------------------------------------------- outgoing calls

QString CallCenter::GetCallerName(const QString& telNo)
{
    writeLog(QStringLiteral("GetCallerName TelNo=") + telNo);
    if (telNo.isEmpty())
        return {};
    TTels tels;
    if (m_db.GetTels(telNo, tels))
        return tels.CALLER;
    QString name, kana;
    if (m_db.GetCustInfo(telNo, name, kana))
        return name;
    return gConfig.unknownName;
}

bool CallCenter::ComTelCall(int index, const QString& telNo)
{
    writeLog(QStringLiteral("TfrmMain.ComTelCall ComIdx=") + QString::number(index));
    if (telNo.isEmpty()) {
        prompter().info(QStringLiteral("電話番号を入力してください。"));
        Q_EMIT focusNumberField();
        return false;
    }
    // Only what a phone dials reaches it: separators are dropped, anything else refuses.
    QString dialled;
    if (!CallerId::dialString(telNo, &dialled)) {
        writeLog(QStringLiteral("dial refused, not a phone number: ") +
                 QString::fromLatin1(telNo.left(80).toUtf8().toPercentEncoding(" +*#,-()")));
        prompter().warn(QStringLiteral("発信できない文字が含まれています。\r\n電話番号は数字と "
                                       "* # + で入力してください。"));
        Q_EMIT focusNumberField();
        return false;
    }
    writeLog(QStringLiteral("strCallTel=") + dialled);
    QTimer* timer = m_supervisor->MobileTimer();
    timer->stop();
    MobilePhone* phone = m_supervisor->device(index);
    const int port = phone ? phone->PortNo : -1;
    const int tail = phone ? phone->TelNoTail : -1;
    const QString com = phone ? phone->portName() : QStringLiteral("COM-1");
    try {
        if (!phone)
            throw RibbotaError(QStringLiteral("携帯電話が設定されていません。"));
        // A serial phone dials on a freshly opened port; a hands-free phone keeps its link, so
        // no call is missed meanwhile.
        if (phone->reopensToDial()) {
            const quint64 table = m_supervisor->tableGeneration();
            phone->DisConnect();
            pumpEvents200ms();
            // The phones may have been set up anew meanwhile (the port window): this one is gone.
            if (m_supervisor->tableGeneration() != table)
                throw RibbotaError(QStringLiteral("携帯電話の設定が変更されました。"));
            phone->Connect(port);
        }
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("Connectエラー ") + com + QStringLiteral(" E.Message=") +
                 exceptionMessage(e));
        prompter().error(QStringLiteral("携帯電話への接続に失敗しました。\r\n通信設定、携帯電話との"
                                        "接続状態を確認してください。(") +
                         com + QLatin1Char(')'));
        timer->start(500);
        return false;
    }
    const quint64 table = m_supervisor->tableGeneration();
    if (phone->reopensToDial())
        pumpEvents200ms();
    try {
        if (m_supervisor->tableGeneration() != table)
            throw RibbotaError(QStringLiteral("携帯電話の設定が変更されました。"));
        phone->SendCall(dialled);
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("SendCallエラー ") + com + QStringLiteral(" E.Message=") +
                 exceptionMessage(e));
        prompter().error(QStringLiteral("携帯電話の発信処理に失敗しました。\r\n通信設定、携帯電話と"
                                        "の接続状態を確認してください。(") +
                         com + QLatin1Char(')'));
        timer->start(500);
        return false;
    }
    timer->start(500);
    CallDataInsert(dialled, tail);
    Q_EMIT focusLogGrid();
    return true;
}

void CallCenter::CallDataInsert(const QString& telNo, int portNo)
{
    writeLog(QStringLiteral("TfrmMain.CallDataInsert TelNo=") + telNo + QStringLiteral(" PortNo=") +
             QString::number(portNo));
    const QDateTime now = QDateTime::currentDateTime();
    TTels tels;
    storeCall({CallJournal::newId(), now, telNo, kOutgoing, portNo, {}}, false, tels);
    Q_EMIT dateToToday();
    safeRefresh(TUpTable::of({0, 1}));
    QString name = tels.CALLER;
    try {
        name = GetCallerName(telNo);
    } catch (const std::exception&) {
    }
    Q_EMIT callerShown(telNo, name);
    writeLog(QStringLiteral("TfrmMain.CallDataInsert end"));
}

int CallCenter::writeCall(const QString& number, const QDateTime& when, const QString& type,
                          int portNo, TTels& tels, int* logNo,
                          const std::function<void(int)>& onKey)
{
    if (logNo)
        *logNo = 0;
    // One transaction: the phone book, the key and the call commit together or not at all.
    CallWrite w(m_db);
    if (CallerId::isWithheld(number)) {
        // A caller who sent no number: the call is listed, nothing is looked up or added to
        // the phone book.
        tels = TTels();
    } else if (w.GetTels(number, tels)) {
        completeCustomer(w, number, tels);
    } else {
        writeLog(QStringLiteral("not found tel"));
        QString name, kana;
        if (!w.GetCustInfo(number, name, kana)) {
            name = gConfig.unknownName;
            kana = gConfig.unknownKana;
        }
        tels.TEL_NO = number;
        tels.CUST_TEL_NON = number;
        tels.CALLER = name;
        tels.READ_NAME = kana;
        w.InsertTels(tels);
    }
    writeLog(QStringLiteral("CustTelNon=") + tels.CUST_TEL_NON + QStringLiteral(", Caller=") +
             tels.CALLER + QStringLiteral(", ReadName=") + tels.READ_NAME);
    const int key = w.TakeLogNo();
    if (logNo)
        *logNo = key;
    if (onKey)
        onKey(key);
    TLog log;
    log.DT_FROM = when;
    log.TEL_NO = number;
    log.TEL_TYPE = type;
    log.TEL_TERM = zeroTime();
    log.TEL_TIME = 0;
    log.PORT_NO = portNo;
    w.InsertLog(log, key);
    w.commit();
    return key;
}

int CallCenter::storeCall(const CallJournal::Entry& e, bool onDisk, TTels& tels)
{
    // Calls kept from a time the database was away go first, in their order.
    if (!flushJournal()) {
        journalCall(e, onDisk, QStringLiteral("journal waiting"), 0);
        return 0;
    }
    const auto markKey = [&](int key) {
        // The key is on disk before the row is written: a kill after the commit does not
        // write the call twice at the next start.
        if (onDisk)
            m_journal.markKey(e.id, key);
    };
    int key = 0;
    for (int attempt = 0;; ++attempt) {
        try {
            const int written = writeCall(e.telNo, e.dt, e.type, e.portNo, tels, &key, markKey);
            if (onDisk) {
                try {
                    m_journal.markDone(e.id);
                    m_journal.removeIfDone(); // nothing else waiting: no file left behind
                } catch (const std::exception& ex) {
                    // The key marked before the write tells the replay the row is there.
                    writeLogAlways(QStringLiteral("journal done mark not written: ") +
                                   exceptionMessage(ex));
                }
            }
            return written;
        } catch (const std::exception& ex) {
            if (refusedForItsValues(ex)) {
                try {
                    refuseCall(e, onDisk, ex);
                } catch (const std::exception&) {
                    // Stays in the journal.
                }
                return 0;
            }
            if (attempt == 0 && key == 0) {
                // Nothing was written before the failure: once more after a reconnect.
                m_db.ReDBConnect(exceptionMessage(ex));
                continue;
            }
            journalCall(e, onDisk, exceptionMessage(ex), key);
            return 0;
        }
    }
}

void CallCenter::journalCall(const CallJournal::Entry& entry, bool onDisk, const QString& why,
                             int logNo)
{
    writeLogAlways(QStringLiteral("call kept in the journal (") + why + QStringLiteral("): ") +
                   entry.type + QLatin1Char(' ') + entry.telNo + QStringLiteral(" port ") +
                   QString::number(entry.portNo) + QLatin1Char(' ') +
                   entry.dt.toString(Qt::ISODate));
    m_journalTimer.start();
    if (onDisk)
        return; // in the journal since it was reported (with its key, if one was taken)
    CallJournal::Entry e = entry;
    if (logNo > 0)
        e.logNos.append(logNo); // the write may have reached LOG before its failure showed
    try {
        m_journal.append(e);
    } catch (const std::exception& ex) {
        writeLogAlways(QStringLiteral("call kept in memory only, journal not writable: ") +
                       exceptionMessage(ex));
        m_unkept.append(e);
        Q_EMIT callNotKept(e.telNo, e.dt, exceptionMessage(ex));
    }
}

void CallCenter::refuseCall(const CallJournal::Entry& e, bool fromJournal,
                            const std::exception& error)
{
    const QString why = exceptionMessage(error).left(500);
    QString where;
    try {
        if (fromJournal)
            m_journal.moveToRefused(e, why);
        else
            m_journal.appendRefused(e, why);
        where = QStringLiteral(", kept in ") + m_journal.refusedPath();
    } catch (const std::exception& io) {
        if (fromJournal)
            throw; // stays in the journal
        where = QStringLiteral(", not kept: ") + exceptionMessage(io);
    }
    writeLogAlways(QStringLiteral("call not stored, the database refuses it: ") + e.type +
                   QLatin1Char(' ') + e.telNo.left(40) +
                   QStringLiteral(" (%1 characters) port %2 ").arg(e.telNo.size()).arg(e.portNo) +
                   e.dt.toString(Qt::ISODate) + QStringLiteral(": ") + why.left(200) + where);
}

bool CallCenter::flushJournal()
{
    if (m_flushing)
        return false;
    m_flushing = true;
    const auto done = qScopeGuard([this] { m_flushing = false; });
    // Calls only memory holds go to the journal as soon as it takes them again.
    while (!m_unkept.isEmpty()) {
        try {
            m_journal.append(m_unkept.first());
            writeLogAlways(QStringLiteral("call kept in memory now in the journal: ") +
                           m_unkept.first().telNo);
            m_unkept.removeFirst();
        } catch (const std::exception&) {
            break;
        }
    }
    QList<CallJournal::Entry> entries = m_journal.pending();
    {
        // The calls in the queue are written by their own procedure.
        std::lock_guard lock(m_queueLock);
        entries.removeIf([this](const CallJournal::Entry& e) { return m_liveIds.contains(e.id); });
    }
    entries.append(m_unkept);
    if (entries.isEmpty()) {
        m_journalTimer.stop();
        m_journal.removeIfDone();
        return true;
    }
    for (const CallJournal::Entry& e : entries) {
        const bool inMemory =
            std::any_of(m_unkept.cbegin(), m_unkept.cend(),
                        [&e](const CallJournal::Entry& u) { return u.id == e.id; });
        if (inMemory) {
            try {
                TTels tels;
                writeCall(e.telNo, e.dt, e.type, e.portNo, tels);
                m_unkept.removeIf([&e](const CallJournal::Entry& u) { return u.id == e.id; });
                continue;
            } catch (const std::exception& ex) {
                writeLog(QStringLiteral("call in memory still waiting: ") + exceptionMessage(ex));
                m_journalTimer.start();
                return false;
            }
        }
        try {
            // A write of this call that was started before (its key is marked) may have been
            // committed with its done marker lost: the key tells. Identical calls (same number,
            // phone and second) are separate entries with keys of their own.
            int logNo = m_db.FirstExistingLog(e.logNos);
            if (logNo == 0) {
                TTels tels;
                logNo = writeCall(e.telNo, e.dt, e.type, e.portNo, tels, nullptr,
                                  [&](int key) { m_journal.markKey(e.id, key); });
            }
            m_journal.markDone(e.id);
            writeLogAlways(QStringLiteral("journal call written: LOG_NO=") +
                           QString::number(logNo));
        } catch (const std::exception& ex) {
            if (refusedForItsValues(ex)) {
                try {
                    refuseCall(e, true, ex);
                    continue;
                } catch (const std::exception&) {
                }
            }
            writeLog(QStringLiteral("journal still waiting: ") + exceptionMessage(ex));
            m_journalTimer.start();
            return false;
        }
    }
    m_journal.removeIfDone();
    m_journalTimer.stop();
    safeRefresh(TUpTable::of({0, 1}));
    return true;
}

void CallCenter::safeRefresh(const TUpTable& request)
{
    // The list follows the database; while the database is away the call goes on without it.
    try {
        Q_EMIT refreshRequested(request);
    } catch (const std::exception& e) {
        writeLogAlways(QStringLiteral("refresh failed: ") + exceptionMessage(e));
    }
}

void CallCenter::DisconnectLine()
{
    writeLog(QStringLiteral("TfrmMain.DisconnectLine"));
    callTime = QDateTime();
}

// ---------------------------------------------------------------- command messages

void CallCenter::OnDemoActivate(quint32 dwData, const QByteArray& data)
{
    writeLog(QStringLiteral("TfrmMain.OnDemoActivate"));
    if (dwData == Lifecycle::kShowWindowId) {
        Q_EMIT openMainWindow();
        return;
    }
    if (dwData != Lifecycle::kCopyDataId)
        return;
    const CommandMessage m = CommandMessage::parse(CommandMessage::textOf(data));
    if (!m.isCommand) {
        if (gConfig.clientRole) {
            writeLog(QStringLiteral("OnDemoActivate: clientのため処理抜ける"));
            return;
        }
        Q_EMIT calledPhoneShown(QStringLiteral("090xxxxxxx"), QStringLiteral("デモショップ"));
        StartTelThread(m.text, QString(), QStringLiteral("でもしょっぷ"), 1);
        return;
    }
    if (m.command == QLatin1String("dial")) {
        const QString telNo = m.params.value(QStringLiteral("telno"));
        Q_EMIT callerShown(telNo, GetCallerName(telNo));
        ComTelCall(0, telNo);
    }
}
