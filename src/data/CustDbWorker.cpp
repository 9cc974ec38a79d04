#include "data/CustDbWorker.h"

#include "app/Errors.h"
#include "data/CustDbLink.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

std::atomic<int> gHanging{0};

} // namespace

// What the caller and its thread share. The thread holds it too, so a thread left hanging
// keeps it alive until it ends.
struct CustDbWorker::Shared
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void(CustDbLink&)>> jobs;
    bool stop = false;
    bool ended = false; // the thread has closed its connection and is about to end
    std::atomic<bool> open{false};
};

CustDbWorker::CustDbWorker() = default;

CustDbWorker::~CustDbWorker()
{
    if (!m_shared)
        return;
    std::unique_lock lock(m_shared->lock);
    m_shared->stop = true;
    m_shared->wake.notify_all();
    // The connection is closed on its thread before the program goes on to end (its libraries
    // are torn down at exit); a thread that does not get there in time counts as hanging.
    if (!m_shared->wake.wait_for(lock, std::chrono::milliseconds(kCallLookupMs),
                                 [this] { return m_shared->ended; }))
        ++gHanging;
}

int CustDbWorker::hangingThreads()
{
    return gHanging.load();
}

std::shared_ptr<CustDbWorker::Shared> CustDbWorker::startThread()
{
    auto shared = std::make_shared<Shared>();
    std::thread([shared] {
        // The connection lives and dies on this thread (ODBC connections belong to theirs).
        CustDbLink link;
        for (;;) {
            std::function<void(CustDbLink&)> job;
            {
                std::unique_lock lock(shared->lock);
                shared->wake.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
                if (shared->jobs.empty())
                    break;
                job = std::move(shared->jobs.front());
                shared->jobs.pop_front();
            }
            job(link);
            std::lock_guard lock(shared->lock);
            if (shared->stop && shared->jobs.empty())
                break;
        }
        link.close();
        std::lock_guard lock(shared->lock);
        shared->ended = true;
        shared->wake.notify_all();
    }).detach();
    return shared;
}

bool CustDbWorker::resting() const
{
    return m_restMs > 0 && m_restTimer.isValid() && m_restTimer.elapsed() < m_restMs;
}

void CustDbWorker::resetRest()
{
    m_restMs = 0;
    m_restTimer.invalidate();
}

bool CustDbWorker::isOpen() const
{
    return m_shared && m_shared->open.load();
}

bool CustDbWorker::execute(const std::function<void(CustDbLink&)>& work, int timeoutMs)
{
    if (!m_shared)
        m_shared = startThread();
    struct Done
    {
        std::mutex lock;
        std::condition_variable cv;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard lock(shared->lock);
        shared->jobs.push_back([work, done, shared](CustDbLink& link) {
            work(link);
            shared->open = link.isOpen();
            std::lock_guard l(done->lock);
            done->finished = true;
            done->cv.notify_all();
        });
    }
    shared->wake.notify_all();

    std::unique_lock lock(done->lock);
    if (done->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return done->finished; }))
        return true;
    lock.unlock();
    // The thread hangs in the source: it is left to itself and ends when the source lets it
    // go; the next statement gets a new thread.
    m_shared.reset();
    {
        std::lock_guard l(shared->lock);
        shared->stop = true;
        shared->jobs.clear();
    }
    ++gHanging;
    std::thread([done] {
        std::unique_lock l(done->lock);
        done->cv.wait(l, [&] { return done->finished; });
        --gHanging;
    }).detach();
    return false;
}

FbResult CustDbWorker::select(const QString& connectionText, const QString& sql,
                              const QVariantList& params, int timeoutMs)
{
    if (resting())
        throw CustDbTimeout(
            QStringLiteral("外部顧客データベースが応答しないため、参照を休止しています。"));
    struct Outcome
    {
        std::optional<FbResult> result;
        QString error;
    };
    // Shared with a thread that may outlive this call.
    auto outcome = std::make_shared<Outcome>();
    const auto work = [outcome, connectionText, sql, params](CustDbLink& link) {
        try {
            if (link.connectionString() != connectionText)
                link.setConnectionString(connectionText);
            const bool wasOpen = link.isOpen();
            try {
                outcome->result = link.select(sql, params);
            } catch (const std::exception&) {
                // The next statement connects anew: a database that was away answers once back.
                link.close();
                if (!wasOpen)
                    throw;
                // A connection that had been open may have been lost meanwhile: once more.
                try {
                    outcome->result = link.select(sql, params);
                } catch (const std::exception&) {
                    link.close();
                    throw;
                }
            }
        } catch (const std::exception& e) {
            outcome->error = exceptionMessage(e);
            if (outcome->error.isEmpty())
                outcome->error = QStringLiteral("外部顧客データベースの参照に失敗しました。");
        }
    };
    if (!execute(work, timeoutMs)) {
        m_restMs = m_restMs == 0 ? kFirstRestMs : std::min(m_restMs * 2, kMaxRestMs);
        m_restTimer.start();
        throw CustDbTimeout(QStringLiteral("外部顧客データベースが %1 秒以内に応答しませんでした。")
                                .arg(timeoutMs / 1000.0, 0, 'g', 3));
    }
    if (!outcome->result)
        throw RibbotaError(outcome->error);
    resetRest();
    return std::move(*outcome->result);
}

void CustDbWorker::close()
{
    if (m_shared)
        execute([](CustDbLink& link) { link.close(); }, kCallLookupMs);
}
