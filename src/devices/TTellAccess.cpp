#include "devices/TTellAccess.h"

#include "app/Errors.h"
#include "app/ThreadLogger.h"
#include "devices/CallerId.h"
#include "devices/TCommX.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const QString kDial = QStringLiteral("ATD");
const QString kOwnNumber = QStringLiteral("AT+CNUM");
const QString kClipOn = QStringLiteral("AT+CLIP=1");
const QString kOk = QStringLiteral("OK");
const QString kError = QStringLiteral("ERROR");
const QString kTimeOut = QStringLiteral("受信タイムアウト");

// Counts the events being handled; survives the object being destroyed by a handler.
class EventScope
{
public:
    EventScope(TTellAccess* owner, int& depth) : m_owner(owner), m_depth(depth) { ++m_depth; }
    ~EventScope()
    {
        if (m_owner)
            --m_depth;
    }
    bool alive() const { return !m_owner.isNull(); }

private:
    QPointer<TTellAccess> m_owner;
    int& m_depth;
};

} // namespace

bool TTellAccess::isDialResult(const QString& trimmedLine)
{
    static const QStringList results = {QStringLiteral("NO CARRIER"), QStringLiteral("BUSY"),
                                        QStringLiteral("NO ANSWER"), QStringLiteral("NO DIALTONE"),
                                        QStringLiteral("NO DIAL TONE")};
    return results.contains(trimmedLine);
}

bool TTellAccess::isUnsolicitedReport(const QString& trimmedLine)
{
    // "+" or "^", a name of capital letters and digits, then a colon or nothing more:
    // "+CREG: 1", "^RSSI:12", "^SYSSTART". The caller's number and the extended ring are calls;
    // the own number and "+CME ERROR:" answer the program's own commands. A line whose name is
    // damaged is no report: after a ring it is a number line that came garbled.
    static const QRegularExpression report(QStringLiteral("^[+^][A-Z][A-Z0-9_ ]*(?::|$)"));
    if (!report.match(trimmedLine).hasMatch())
        return false;
    for (const char* own : {"+CLIP", "+CRING", "+CNUM", "+CME ERROR"})
        if (trimmedLine.startsWith(QLatin1String(own)))
            return false;
    return true;
}

TTellAccess::TTellAccess(int responseTimeout, int logLevel, std::unique_ptr<TThreadLogger> logger,
                         QObject* parent)
    : MobilePhone(parent), m_logger(std::move(logger)), m_comm(std::make_unique<TCommX>()),
      m_logLevel(logLevel)
{
    const quint32 r = QRandomGenerator::global()->bounded(2147483647u);
    m_tag = QStringLiteral("%1").arg(r, 10, 10, QLatin1Char('0'));

    m_responseTimer.setInterval(responseTimeout);
    m_responseTimer.setSingleShot(true);
    m_repeatTimer.setInterval(kRepeatInterval);
    m_repeatTimer.setSingleShot(true);
    connect(&m_responseTimer, &QTimer::timeout, this, &TTellAccess::responseTimeout);
    connect(&m_repeatTimer, &QTimer::timeout, this, &TTellAccess::repeatTimeout);

    m_comm->OnReceive = [this](TCommX*, int size) { commReceive(size); };
    m_comm->OnError = [this](TCommX*, int state) { commError(state); };
    m_comm->OnBreak = [this](TCommX*) { commBreak(); };
}

TTellAccess::~TTellAccess()
{
    m_comm->OnReceive = nullptr;
    m_comm->OnError = nullptr;
    m_comm->OnBreak = nullptr;
    m_comm.reset();
}

void TTellAccess::log(const QString& text)
{
    if (m_logLevel <= 0 || !m_logger)
        return;
    try {
        m_logger->add(QLatin1Char('<') + m_tag + QStringLiteral("> COM") + QString::number(PortNo) +
                      QStringLiteral(": ") + text);
    } catch (...) {
        // The device log must never disturb the phone.
    }
}

void TTellAccess::Connect(int portNo)
{
    log(QStringLiteral("connecting..."));
    PortNo = portNo;
    try {
        m_comm->setPortNo(portNo);
        m_comm->setBitRate(19200);
        m_comm->setParityBit(TCommParityBits::cpbNone);
        m_comm->setCharSize(8);
        m_comm->setStopBit(TCommStopBits::csb1);
        m_comm->setFlowCtrl(TCommFlowCtrls::cfcRtsCts);
        m_comm->setBufLenTrans(2048);
        m_comm->setTimeOutReceive(100);
        m_comm->Open();
    } catch (const RibbotaError& e) {
        log(QStringLiteral("connect error. Message=") + e.message());
        DisConnect();
        throw;
    }
    log(QStringLiteral("connected."));
}

void TTellAccess::DisConnect()
{
    Active = false;
    try {
        m_comm->Close();
    } catch (const std::exception& e) {
        log(QStringLiteral("DisConnect PortClose error. Message=") + exceptionMessage(e));
    }
    log(QStringLiteral("disconnect."));
}

void TTellAccess::send(const QString& command)
{
    m_comm->SendString(command.toLatin1() + '\r');
    log(QStringLiteral("send message:") + command);
    m_responseTimer.start();
}

void TTellAccess::SendCall(const QString& telNo)
{
    // Only what a phone dials goes into the dial command: a line end or a ";" from outside
    // would start a command of its own.
    QString dialled;
    if (!CallerId::dialString(telNo, &dialled) || dialled != telNo) {
        log(QStringLiteral("dial refused, not a dial string: ") +
            QString::fromLatin1(telNo.toUtf8().toPercentEncoding(" +*#,")));
        throw RibbotaError(QStringLiteral("電話番号に発信できない文字が含まれています。"));
    }
    m_mode = RequestMode::Call;
    send(kDial + telNo + QLatin1Char(';'));
}

void TTellAccess::SendGetTellNo()
{
    m_mode = RequestMode::Incoming;
    m_incomingNumber.clear();
    m_incomingStage = 0;
    send(kClipOn);
}

void TTellAccess::SendGetOwnTellNo()
{
    m_mode = RequestMode::OwnNumber;
    m_ownNumber.clear();
    m_ownStage = 0;
    send(kOwnNumber);
}

void TTellAccess::commReceive(int size)
{
    EventScope scope(this, m_eventDepth);
    // Any data at all counts as an answer.
    m_responseTimer.stop();
    // Each piece with the time it was read from the phone: a call's time is when its line
    // came, however long the main thread was held up before it got here.
    const QList<TCommX::Received> pieces = m_comm->ReceiveTimed(size);
    for (const TCommX::Received& piece : pieces) {
        // What arrived while these lines were handled stays in the port's input for the next
        // event: purging the input here would throw it away.
        const QString text = QString::fromLatin1(piece.bytes);
        log(QStringLiteral("recieve message:") + text);
        m_lineBuffer += text;
        m_lineTime = piece.at;
        for (;;) {
            // CR, LF and CR LF each end a line. Line ends in front of any text never end one:
            // the blank line a phone sends before a result joins the result.
            qsizetype first = 0;
            while (first < m_lineBuffer.size() && (m_lineBuffer.at(first) == QLatin1Char('\r') ||
                                                   m_lineBuffer.at(first) == QLatin1Char('\n')))
                ++first;
            qsizetype cr = -1;
            for (qsizetype i = std::max<qsizetype>(first + 1, 1); i < m_lineBuffer.size(); ++i) {
                const QChar c = m_lineBuffer.at(i);
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    cr = i;
                    break;
                }
            }
            if (cr < 0)
                break;
            qsizetype end = cr + 1;
            if (m_lineBuffer.at(cr) == QLatin1Char('\r') && end < m_lineBuffer.size() &&
                m_lineBuffer.at(end) == QLatin1Char('\n'))
                ++end;
            const QString line = m_lineBuffer.left(end);
            m_lineBuffer.remove(0, end);
            if (!line.isEmpty() && !parseLine(line))
                return;
        }
    }
    if (m_lineBuffer.size() > kLineBufferLimit) {
        const qsizetype dropped = m_lineBuffer.size() - kLineBufferLimit;
        m_lineBuffer.remove(0, dropped);
        log(QStringLiteral("line buffer overflow: %1 characters without a line end dropped")
                .arg(dropped));
    }
}

void TTellAccess::protocolError()
{
    log(QStringLiteral("called ErrEvent.(1)"));
    if (OnErr) {
        const ErrEvent handler = OnErr;
        handler(this, 1);
    }
}

bool TTellAccess::report(const QString& telNo)
{
    if (!OnReceiveTellNo || telNo.isEmpty())
        return true;
    QPointer<TTellAccess> self(this);
    const TelNoEvent handler = OnReceiveTellNo;
    handler(this, telNo);
    // Logged once the call is taken: the handler keeps it on disk before it returns, so a call
    // this log shows as reported is never lost.
    if (self.isNull())
        return false;
    log(QStringLiteral("called ReceiveTellNo event.") + telNo);
    return true;
}

bool TTellAccess::parseLine(const QString& line)
{
    QPointer<TTellAccess> self(this);
    const QString trimmed = line.trimmed();
    // Reports the phone sends on its own (network registration, a text message, signal
    // strength) answer nothing and ring nothing, whatever the program waits for.
    if (isUnsolicitedReport(trimmed)) {
        log(QStringLiteral("unsolicited report: ") + trimmed);
        return true;
    }
    // The end of a dial ("NO CARRIER" when the call is over) comes whenever the other side
    // hangs up, long after the dial's own "OK": it belongs to no request that may be waiting.
    if (isDialResult(trimmed)) {
        log(QStringLiteral("dial result: ") + trimmed);
        return true;
    }
    const bool ring = CallerId::isRing(trimmed);
    if (ring) {
        m_mode = RequestMode::Incoming;
        m_incomingNumber.clear();
        m_incomingStage = 2;
        if (!ringing())
            m_callInPeriod = false; // a new ringing period
        m_ringing.start();
        m_lastRing.start();
    }

    switch (m_mode) {
    case RequestMode::Call:
        if (line.contains(kOk))
            log(QStringLiteral("発信成功"));
        break;

    case RequestMode::OwnNumber:
        if (m_ownStage == 0) {
            if (line.contains(kOwnNumber)) {
                m_ownStage = 1;
            } else {
                m_ownStage = -1;
                protocolError();
            }
        } else if (m_ownStage == 1) {
            if (line.contains(kError)) {
                m_ownStage = -1;
                protocolError();
                break;
            }
            const qsizetype q0 = line.indexOf(QStringLiteral("\"0"));
            if (q0 >= 0) {
                m_ownStage = 2;
                const qsizetype start = q0 + 1;
                const qsizetype end = line.indexOf(QStringLiteral("\","), start);
                m_ownNumber = end >= 0 ? line.mid(start, end - start) : line;
            } else {
                m_ownNumber = line;
            }
            log(QStringLiteral("called ReceiveOwnTellNo event.(") + m_ownNumber + QLatin1Char(')'));
            if (OnReceiveOwnTellNo) {
                const TelNoEvent handler = OnReceiveOwnTellNo;
                handler(this, m_ownNumber);
            }
        }
        break;

    case RequestMode::Incoming:
        if (m_incomingStage == 0) {
            if (line.contains(kClipOn)) {
                m_incomingStage = 1;
            } else {
                m_incomingStage = -1;
                protocolError();
            }
        } else if (m_incomingStage == 1) {
            if (line.contains(kOk)) {
                m_incomingStage = 2;
                log(QStringLiteral("着信待ち"));
            } else {
                m_incomingStage = -1;
                protocolError();
            }
        } else if (m_incomingStage == 2 && !ring) {
            if (CallerId::isClipLine(trimmed))
                return clipLine(trimmed);
            // Answers to the program's own commands that a ring cut into, blank lines, torn
            // or garbled lines: no caller information, so no call.
            log(QStringLiteral("ignored while waiting for calls: ") + trimmed);
        }
        break;
    }
    return !self.isNull();
}

bool TTellAccess::ringing() const
{
    return m_ringing.isValid() && m_ringing.elapsed() < kRepeatInterval;
}

bool TTellAccess::clipLine(const QString& trimmed)
{
    const CallerId::Clip clip = CallerId::parseClip(trimmed);
    const bool afterRing = m_lastRing.isValid() && m_lastRing.elapsed() < kRepeatInterval;
    m_ringing.start();
    if (clip.kind == CallerId::Clip::Kind::Unreadable) {
        // The caller-ID line of a ring came and its number cannot be read: the call is there.
        // Only right after a ring, and only while this ringing gave no call yet (a garbled
        // repeat of a call already reported is that call).
        if (!afterRing || m_callInPeriod) {
            log(QStringLiteral("unreadable caller line ignored: ") + trimmed);
            return true;
        }
        m_callInPeriod = true;
        m_incomingNumber = CallerId::kReadError;
        return report(m_incomingNumber);
    }
    m_callInPeriod = true;
    // A number, or the reason a caller sent none, is reported once while it repeats.
    m_incomingNumber = clip.number;
    m_repeatTimer.stop();
    m_repeatTimer.start();
    if (m_incomingNumber == m_lastReported)
        return true;
    m_lastReported = m_incomingNumber;
    return report(m_incomingNumber);
}

void TTellAccess::responseTimeout()
{
    EventScope scope(this, m_eventDepth);
    m_responseTimer.stop();
    Active = false;
    if (OnReceiveTimeOut) {
        const TimeOutEvent handler = OnReceiveTimeOut;
        handler(this, kTimeOut);
        if (!scope.alive())
            return;
    }
    log(QStringLiteral("called ReceiveTimeOut event."));
}

void TTellAccess::repeatTimeout()
{
    m_repeatTimer.stop();
    m_lastReported.clear();
}

void TTellAccess::commError(int errorState)
{
    EventScope scope(this, m_eventDepth);
    Active = false;
    log(QStringLiteral("called ErrEvent.(") + QString::number(errorState) + QLatin1Char(')'));
    if (OnErr) {
        const ErrEvent handler = OnErr;
        handler(this, errorState);
    }
}

void TTellAccess::commBreak()
{
    EventScope scope(this, m_eventDepth);
    log(QStringLiteral("called BreakEvent."));
    if (OnBreak) {
        const BreakEvent handler = OnBreak;
        handler(this);
    }
}
