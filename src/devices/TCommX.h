#pragma once

#include "devices/UniqueFd.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <termios.h>

class TCommTransThread;
class TCommReceiveThread;

enum class TCommParityBits
{
    cpbNone,
    cpbOdd,
    cpbEven
};
enum class TCommStopBits
{
    csb1,
    csb1p5,
    csb2
};
enum class TCommFlowCtrls
{
    cfcRtsCts,
    cfcDtrDsr,
    cfcXonXoff,
    cfcHalfHigh,
    cfcHalfLow,
    cfcNone
};

// One serial port, "COM" + PortNo, resolved to a device through the serial device map.
//
// While the port is open a sender thread writes the queued chunks in order and a receiver
// thread waits for input, breaks and line errors. Every event reaches the owner on the main
// thread: the receiver posts it there and waits until the handler has returned, so the owner
// can read the data inside OnReceive. Close() ends both threads and waits for them; a receiver
// waiting for the main thread is released by the close, so Close() never deadlocks, even when
// it is called from inside an event handler.
//
// Setting a property stores it and, while the port is open, applies it at once (PortNo closes
// and reopens the port). Failures raise ECommError with a fixed Japanese message.
//
// All public operations belong to the main thread.
class TCommX : public QObject
{
    Q_OBJECT
public:
    using TCommReceiveEvent = std::function<void(TCommX* sender, int receiveSize)>;
    using TCommBreakEvent = std::function<void(TCommX* sender)>;
    using TCommErrEvent = std::function<void(TCommX* sender, int errorState)>;

    // Line error bits: overrun 2, parity 4, framing 8.
    static constexpr int kLineErrorMask = 0x0E;
    // At most this many chunks wait for the sender thread.
    static constexpr int kMaxQueuedChunks = 32;

    explicit TCommX(QObject* parent = nullptr);
    ~TCommX() override;
    TCommX(const TCommX&) = delete;
    TCommX& operator=(const TCommX&) = delete;

    int PortNo() const { return m_portNo; }
    void setPortNo(int value);
    int BitRate() const { return m_bitRate; }
    void setBitRate(int value);
    int CharSize() const { return m_charSize; }
    void setCharSize(int value);
    TCommParityBits ParityBit() const { return m_parityBit; }
    void setParityBit(TCommParityBits value);
    TCommStopBits StopBit() const { return m_stopBit; }
    void setStopBit(TCommStopBits value);
    TCommFlowCtrls FlowCtrl() const { return m_flowCtrl; }
    void setFlowCtrl(TCommFlowCtrls value);
    int TimeOutTrans() const { return m_timeOutTrans; }
    void setTimeOutTrans(int ms);
    int TimeOutReceive() const { return m_timeOutReceive; }
    void setTimeOutReceive(int ms);
    char XonChar() const { return m_xonChar; }
    void setXonChar(char value);
    char XoffChar() const { return m_xoffChar; }
    void setXoffChar(char value);
    int BufLenTrans() const { return m_bufLenTrans; }
    void setBufLenTrans(int value);
    int BufLenReceive() const { return m_bufLenReceive; }
    void setBufLenReceive(int value);
    // The open port's file descriptor, -1 while closed.
    int Handle() const { return m_fd.get(); }
    bool isOpen() const { return m_fd.valid(); }

    TCommReceiveEvent OnReceive;
    TCommBreakEvent OnBreak;
    TCommErrEvent OnError;

    void Open();
    void Close();

    // Queues bytes for the sender thread; waits only for room in the queue (with the event loop
    // running). True at once for size 0; false when the port is closed.
    virtual bool SendData(const char* data, int size);
    bool SendString(const QByteArray& text);
    // Reads up to size bytes of the received input; waits up to TimeOutReceive ms for the first
    // byte (with the event loop running). -1 when the port is closed or buffer is null.
    virtual int ReceiveData(char* buffer, int size);
    // Bytes received and not yet read; 0 while closed.
    int ReceiveCount() const;
    // Bytes received, each piece with the local time it was read from the device.
    struct Received
    {
        QByteArray bytes;
        QDateTime at;
    };
    // Takes up to size received bytes at once (no waiting), in pieces as they came.
    QList<Received> ReceiveTimed(int size);
    // While an event's handler runs, input is read on up to this many bytes in all (beyond
    // BufLenReceive), so that it keeps the time it came.
    static constexpr int kReadAheadLimit = 64 * 1024;
    // Discards queued and in-flight output; returns when nothing is pending.
    void PurgeSend();
    // Discards the received input.
    void PurgeReceive();
    void SetRts(bool on);
    void SetDtr(bool on);

    // The device the port was opened on; empty while closed.
    const QString& devicePath() const { return m_devicePath; }
    int pendingChunks() const;
    qint64 pendingBytes() const;
    // False once the device refused a modem-line request (a pseudo-terminal has no lines).
    bool modemLinesSupported() const { return m_modemLines.load(); }
    // The device hung up (unplugged) while the port was open.
    bool hungUp() const { return m_hungUp.load(); }
    // Character time in ms used for the half-duplex RTS timing.
    int charTime() const { return m_charTime.load(); }

private:
    friend class TCommTransThread;
    friend class TCommReceiveThread;

    enum class Event
    {
        Receive,
        Break,
        Error
    };
    // One open session's link between the receiver thread and the main thread.
    struct Handoff
    {
        std::mutex lock;
        std::condition_variable cv;
        bool stop = false;
        quint64 posted = 0;
        quint64 done = 0;
    };

    // Receiver thread: runs the event on the main thread and waits until it has run or the
    // port is being closed.
    // whileWaiting, when set, runs about every 10 ms until the handler has run.
    void handOff(const std::shared_ptr<Handoff>& session, Event event, int param,
                 const std::function<void()>& whileWaiting = {});
    // Main thread.
    void dispatch(const Handoff* session, Event event, int param);

    // Sender thread side of the queue.
    bool takeChunk(QByteArray* chunk);
    void finishChunk(qsizetype size);
    bool hasQueuedChunk() const;
    // Receiver thread side of the input.
    int inputRoom() const;
    // Room for input read while the main thread is busy (beyond the receive buffer's length).
    int readAheadRoom() const;
    void appendInput(const QByteArray& data);
    void clearInputLocked();

    bool setModemLine(int line, bool on);
    void purgeOutput();
    void writeDcb(const termios& t, const char16_t* message);
    void applyBitRate();
    void applyCharSize();
    void applyParityBit();
    void applyStopBit();
    void applyFlowCtrl();
    void applyTimeouts();
    void applyXonChar();
    void applyXoffChar();
    void applyBuffers();

    int m_portNo = 1;
    int m_bitRate = 9600;
    int m_charSize = 8;
    TCommParityBits m_parityBit = TCommParityBits::cpbNone;
    TCommStopBits m_stopBit = TCommStopBits::csb1;
    TCommFlowCtrls m_flowCtrl = TCommFlowCtrls::cfcRtsCts;
    int m_timeOutTrans = 3000;
    int m_timeOutReceive = 3000;
    char m_xonChar = 17;
    char m_xoffChar = 19;
    int m_bufLenTrans = 2048;
    int m_bufLenReceive = 2048;

    UniqueFd m_fd;
    QString m_devicePath;
    termios m_dcb{};
    bool m_closing = false;

    // Values the threads read while the main thread may change them.
    std::atomic<int> m_charTime{2};
    std::atomic<int> m_timeOutTransNow{3000};
    std::atomic<int> m_flowNow{0};
    std::atomic<int> m_inputCap{2048};
    std::atomic<bool> m_parityOn{false};
    std::atomic<bool> m_modemLines{true};
    std::atomic<bool> m_hungUp{false};
    std::atomic<bool> m_purge{false};

    // The write lock serialises writes against output purges; the queue lock guards the
    // chunk queue and its counters; the input lock guards the received bytes.
    std::mutex m_writeLock;
    mutable std::mutex m_queueLock;
    std::deque<QByteArray> m_sendQueue;
    qint64 m_pendingBytes = 0;
    int m_pendingChunks = 0;
    mutable std::mutex m_inputLock;
    QByteArray m_input;
    // When the input came: the bytes up to `end` (counted over the whole session) at `at`.
    struct Arrival
    {
        qint64 end;
        QDateTime at;
    };
    std::deque<Arrival> m_arrivals;
    qint64 m_appended = 0;
    qint64 m_taken = 0;

    std::shared_ptr<Handoff> m_handoff;
    std::unique_ptr<TCommTransThread> m_sender;
    std::unique_ptr<TCommReceiveThread> m_receiver;
};
