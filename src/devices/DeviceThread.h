#pragma once

#include "devices/UniqueFd.h"

#include <atomic>
#include <thread>

// A worker thread that sleeps in poll() and is woken through an event descriptor. The
// destructor ends the thread and waits for it.
class DeviceThread
{
public:
    DeviceThread();
    virtual ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // Wakes the thread from its poll().
    void wake();
    // Asks the thread to end and wakes it.
    void terminate();
    bool terminated() const { return m_terminated.load(); }

protected:
    // Starts run() on the new thread; call at the end of the derived constructor.
    void start();
    // Ends and joins the thread; the derived destructor calls it before its members go.
    void stop();
    virtual void run() = 0;
    int wakeFd() const { return m_wake.get(); }
    // Clears pending wake-ups.
    void drainWake();

private:
    UniqueFd m_wake;
    std::atomic<bool> m_terminated{false};
    std::thread m_thread;
};
