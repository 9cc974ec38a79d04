#pragma once

#include "devices/DeviceThread.h"

#include <QByteArray>

class TCommX;

// The sender thread of an open TCommX: writes the queued chunks in order, with the half-duplex
// RTS lead-in and lead-out around each batch. A write that times out is retried for its
// unwritten rest until it completes, the output is purged or the thread ends.
class TCommTransThread : public DeviceThread
{
public:
    explicit TCommTransThread(TCommX& owner);
    ~TCommTransThread() override;

private:
    void run() override;
    void writeChunk(const QByteArray& chunk);
    void leadIn();
    void leadOut();
    bool halfDuplex() const;
    void sleepMs(int ms);

    TCommX& m_owner;
    int m_fd;
};
