#pragma once

#include "app/Errors.h"
#include "data/FbResult.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class CustDbLink;

// Runs the statements of the external customer database on a thread of its own, with its own
// connection, and waits for each at most a given time. A source that refuses, accepts and never
// answers, stalls in the middle of a statement or sits behind a slow driver therefore holds the
// caller for that time and no longer: the statement counts as failed (CustDbTimeout), the
// thread that hangs is left to itself (it ends when its source lets it go) and the link rests
// for a while before it is tried again, a little longer after each time-out.
class CustDbWorker
{
public:
    // A call's lookup waits this long.
    static constexpr int kCallLookupMs = 3000;
    // A window's search waits this long.
    static constexpr int kWindowQueryMs = 15000;
    // The rest after the first time-out, doubled after each next one up to kMaxRestMs.
    static constexpr int kFirstRestMs = 10000;
    static constexpr int kMaxRestMs = 300000;

    CustDbWorker();
    // Never waits for a thread that hangs.
    ~CustDbWorker();
    CustDbWorker(const CustDbWorker&) = delete;
    CustDbWorker& operator=(const CustDbWorker&) = delete;

    // Runs one read statement on the database `connectionText` names (see CustDbLink), opening
    // the connection when needed and once more on a new one when an open connection failed.
    // Throws RibbotaError with the driver's message, or CustDbTimeout when no answer came within
    // timeoutMs or the link is resting after a time-out.
    FbResult select(const QString& connectionText, const QString& sql, const QVariantList& params,
                    int timeoutMs = kCallLookupMs);
    // Closes the connection (on its thread; does not wait for a thread that hangs).
    void close();
    // Ends the rest after a time-out (new settings, the user's own test of the link).
    void resetRest();
    bool resting() const;
    // Whether the connection was open after the last statement.
    bool isOpen() const;

    // Threads left hanging in a source that never answered, in this process.
    static int hangingThreads();

private:
    struct Shared;
    static std::shared_ptr<Shared> startThread();
    // Runs work on the thread; false when it did not end within timeoutMs (the thread is then
    // left to itself).
    bool execute(const std::function<void(CustDbLink&)>& work, int timeoutMs);

    std::shared_ptr<Shared> m_shared;
    QElapsedTimer m_restTimer;
    int m_restMs = 0;
};

// No answer from the external customer database within the wait, or the link resting after one.
class CustDbTimeout : public RibbotaError
{
public:
    using RibbotaError::RibbotaError;
};
