#pragma once

#include "devices/DeviceThread.h"
#include "devices/TCommX.h"

#include <memory>

// The receiver thread of an open TCommX: waits for input, reads it into the component's input
// buffer (undoing the driver's error marking), and hands line errors, breaks and received
// characters to the main thread, waiting each time until the handler has run. A device that
// hangs up (unplugged) is no longer polled; the thread then only waits for the close.
class TCommReceiveThread : public DeviceThread
{
public:
    TCommReceiveThread(TCommX& owner, std::shared_ptr<TCommX::Handoff> session);
    ~TCommReceiveThread() override;

private:
    void run() override;
    void markHungUp();

    TCommX& m_owner;
    int m_fd;
    std::shared_ptr<TCommX::Handoff> m_session;
};
