/*
 * Opens a pseudo-terminal pair step by step: a master from posix_openpt, granted and unlocked,
 * then the slave opened by its name, set raw, and the master made non-blocking. Any failure
 * returns false with the step's name and errno text. Members are set only after every step works,
 * and the old pair is closed first, so a failure leaves the object closed.
 */
#include "PseudoTerminal.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>

namespace {

// Always returns false, so callers can return it directly; errno must still hold the failing
// call's error.
bool failed(QString* error, const char* what)
{
    if (error)
        *error = QString::fromLatin1(what) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool PseudoTerminal::open(QString* error)
{
    close();
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.valid())
        return failed(error, "posix_openpt");
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0)
        return failed(error, "unlockpt");
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) != 0)
        return failed(error, "ptsname");
    UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave.valid())
        return failed(error, "open slave");
    termios t{};
    // Raw mode turns off echo and CR/LF translation, so bytes pass unchanged; a failing tcgetattr
    // is ignored.
    if (::tcgetattr(slave.get(), &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave.get(), TCSANOW, &t);
    }
    const int flags = ::fcntl(master.get(), F_GETFL);
    ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK);
    m_master = std::move(master);
    m_slave = std::move(slave);
    m_slavePath = QFile::decodeName(name);
    return true;
}

void PseudoTerminal::close()
{
    m_slave.reset();
    m_master.reset();
    m_slavePath.clear();
}
