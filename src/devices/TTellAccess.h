#pragma once

#include "devices/MobilePhone.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TCommX;
class TThreadLogger;

// Drives one mobile phone through the AT commands of its modem port: switches caller-line
// presentation on and reports each incoming number, asks the phone for its own number, dials.
//
// Answers arrive as events on the main thread. The protocol state is the request mode (what
// the last command was) and a stage per request; an unsolicited RING switches to incoming
// calls from any state. Received text is cut into lines at CR (or CR LF); a CR at the very
// start of the buffer never ends a line, so the blank line in front of a result joins it.
class TTellAccess : public MobilePhone
{
    Q_OBJECT
public:
    enum class RequestMode
    {
        Call,
        OwnNumber,
        Incoming
    };

    static constexpr int kRepeatInterval = 4500;
    // Received text without a line end is kept up to this many characters; the oldest part
    // of a longer run is dropped (and logged).
    static constexpr int kLineBufferLimit = 4096;

    using TelNoEvent = std::function<void(TTellAccess* sender, const QString& telNo)>;
    using ErrEvent = std::function<void(TTellAccess* sender, int errorCode)>;
    using BreakEvent = std::function<void(TTellAccess* sender)>;
    using TimeOutEvent = std::function<void(TTellAccess* sender, const QString& message)>;

    // logLevel 0 switches the device log off; the logger (may be null) is owned from now on.
    TTellAccess(int responseTimeout, int logLevel, std::unique_ptr<TThreadLogger> logger,
                QObject* parent = nullptr);
    ~TTellAccess() override;

    Kind kind() const override { return Kind::Serial; }
    QString portName() const override { return QStringLiteral("COM") + QString::number(PortNo); }
    bool reopensToDial() const override { return true; }

    TelNoEvent OnReceiveTellNo;
    TelNoEvent OnReceiveOwnTellNo;
    ErrEvent OnErr;
    BreakEvent OnBreak;
    TimeOutEvent OnReceiveTimeOut;

    // Opens the port at 19200 bit/s, 8N1, RTS/CTS. Raises ECommError (after logging and
    // closing) when the port cannot be opened; on a port that is open already it fails with
    // "ポートは、すでにオープンされています" and leaves the port closed.
    void Connect(int portNo) override;
    void DisConnect() override;
    void SendCall(const QString& telNo) override;
    void SendGetTellNo();
    void SendGetOwnTellNo();

    // "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE": how a dial ended (a trimmed line).
    static bool isDialResult(const QString& trimmedLine);
    // A report the phone sends on its own: "+" or "^", a name, a colon ("+CREG:", "+CMTI:",
    // "^RSSI:"), other than the caller's number "+CLIP:", the ring "+CRING:" and the answers
    // "+CNUM:" and "+CME ERROR:". It only goes to the device log.
    static bool isUnsolicitedReport(const QString& trimmedLine);

    TCommX& comm() { return *m_comm; }
    const QString& instanceTag() const { return m_tag; }
    RequestMode requestMode() const { return m_mode; }
    int ownStage() const { return m_ownStage; }
    int incomingStage() const { return m_incomingStage; }
    const QString& lineBuffer() const { return m_lineBuffer; }
    const QString& lastReportedNumber() const { return m_lastReported; }
    // When the line being handled was read from the phone (the time of a reported call, for
    // the OnReceiveTellNo handler).
    const QDateTime& reportTime() const { return m_lineTime; }
    bool responseTimerActive() const { return m_responseTimer.isActive(); }
    // True while one of this phone's events is being handled: the phone must then not be
    // deleted directly (use deleteLater()).
    bool inEvent() const override { return m_eventDepth > 0; }

private:
    void log(const QString& text);
    void send(const QString& command);
    void commReceive(int size);
    void commError(int errorState);
    void commBreak();
    void responseTimeout();
    void repeatTimeout();
    // Returns false when this object was destroyed by an event handler.
    bool parseLine(const QString& line);
    bool report(const QString& telNo);
    bool clipLine(const QString& trimmedLine);
    bool ringing() const;
    void protocolError();

    std::unique_ptr<TThreadLogger> m_logger;
    QTimer m_responseTimer;
    QTimer m_repeatTimer;
    // Goes first, so the port is closed while the logger and timers still exist.
    std::unique_ptr<TCommX> m_comm;
    QString m_tag;
    int m_logLevel;
    RequestMode m_mode = RequestMode::Call;
    int m_ownStage = 0;
    int m_incomingStage = 0;
    QString m_incomingNumber;
    QString m_lastReported;
    // The ringing period: restarted by each ring and caller-ID line; it lasts while they come
    // less than kRepeatInterval apart. A caller-ID line that cannot be read gives a read-error
    // call only right after a ring and only while the period gave no call yet.
    QElapsedTimer m_ringing;
    QElapsedTimer m_lastRing;
    bool m_callInPeriod = false;
    QString m_ownNumber;
    QString m_lineBuffer;
    QDateTime m_lineTime;
    int m_eventDepth = 0;
};
