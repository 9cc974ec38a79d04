/*
 * Runs a worker whose poll() is woken through an eventfd counter. terminate() sets the flag before
 * writing, so the woken run() sees it set.
 */
#include "devices/DeviceThread.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>

DeviceThread::DeviceThread() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_wake.valid())
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

DeviceThread::~DeviceThread()
{
    stop();
}

void DeviceThread::start()
{
    m_thread = std::thread([this] { run(); });
}

void DeviceThread::stop()
{
    terminate();
    if (m_thread.joinable())
        m_thread.join();
}

void DeviceThread::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.get(), &one, sizeof one);
}

void DeviceThread::terminate()
{
    m_terminated = true;
    wake();
}

void DeviceThread::drainWake()
{
    std::uint64_t count = 0;
    // One read resets the counter; the loop ends when the non-blocking read fails on an empty
    // counter.
    while (::read(m_wake.get(), &count, sizeof count) > 0) {
    }
}
