#pragma once

#include "app/User.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SingleInstance;

// Process life cycle pieces that need no window: the single-instance guard with the "/s"
// forwarding, the restart with the logged-in user, and the run-once shutdown latch.
namespace Lifecycle {

inline const QString kExeName = QStringLiteral("ribbota3");
// dwData of every message the program sends on the command channel.
constexpr quint32 kCopyDataId = 1;
// dwData of the request a second start sends: bring the running window to the front.
constexpr quint32 kShowWindowId = 2;

enum class GuardResult
{
    FirstInstance,  // continue the start
    Forwarded,      // "/s" text handed to the running instance; end quietly
    AlreadyRunning, // running window brought to the front, warning shown; end
    HandleMissing,  // "/s" form, but the running instance's handle could not be read; end
};

// args are the command-line parameters without the program path.
GuardResult runInstanceGuard(SingleInstance& guard, const QStringList& args);

// The user id and password to log in with at start without the login window: the two
// command-line parameters, or the private hand-over a restart left for this process.
struct Credentials
{
    QString userId;
    QString password;
};
std::optional<Credentials> startCredentials(const QStringList& args);

// Takes the restart hand-over at once, whether or not a login will use it: the file is read
// and removed and the variable is removed from this process's environment, so that no program
// started from here inherits it. What was taken waits for startCredentials, which hands it out
// once.
void takeHandOver();

// Starts the executable again for the logged-in user. The password never appears on the
// command line: it travels in a file readable by this user only, named by an environment
// variable, which the new process reads and deletes. Returns an empty string on success,
// else the message "Exec Error <errno>".
QString restart(const QString& exePath, const TUser& user);

// A termination request (SIGTERM, SIGINT, SIGHUP) must end the process even when closing a
// device or the database hangs: after `seconds` the process ends with `exitCode`, and the
// operation log says so. Every call is committed or in the journal by then. Armed once.
void endWithin(int seconds, int exitCode);

// Environment variable naming the hand-over file.
inline const char* const kHandOverEnv = "RIBBOTA3_RESTART_FILE";

// A latch that runs its function once, however often it is triggered.
class RunOnce
{
public:
    explicit RunOnce(std::function<void()> fn) : m_fn(std::move(fn)) {}
    // True when this call ran the function.
    bool operator()();
    bool done() const { return m_done; }

private:
    std::function<void()> m_fn;
    bool m_done = false;
};

} // namespace Lifecycle
