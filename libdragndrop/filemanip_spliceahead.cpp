// Spans of a large copy across file systems spliced ahead on the pool (see
// filemanip_spliceahead_p.h).

#include "filemanip_spliceahead_p.h"

#include "filemanip_workers_p.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <fcntl.h>

namespace vo {
namespace filemanip_p {

namespace {

// Spans done and not yet taken at most: two keep the thread busy while the
// copy wakes up for the first, and bound what is written past the chunks.
constexpr size_t spansAhead = 2;

} // namespace

SplicedSpan spliceThroughPipe(int in, int pipeIn, int pipeOut, int out, size_t span)
{
    // A read that fails or meets the end leaves stored at 0 and the pipe untouched, since nothing
    // went into it.
    SplicedSpan result;
    do
        result.taken = ::splice(in, nullptr, pipeIn, nullptr, span, 0);
    while (result.taken < 0 && errno == EINTR);
    if (result.taken <= 0) {
        result.error = result.taken < 0 ? errno : 0;
        return result;
    }
    // One call may store less than asked: of 65536 taken with 40000 stored, the next call asks for
    // 25536. Leaving the loop early keeps taken - stored bytes in the pipe.
    while (result.stored < result.taken) {
        const ssize_t stored
            = ::splice(pipeOut, nullptr, out, nullptr, size_t(result.taken - result.stored), 0);
        if (stored > 0) {
            result.stored += stored;
        } else if (stored == 0 || errno != EINTR) {
            result.error = stored < 0 ? errno : 0;
            break;
        }
    }
    return result;
}

struct SplicesAhead::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SplicedSpan> done;
    bool running = false;
    // Never set back to false, so a start() after stop() splices nothing.
    bool stopping = false;
};

SplicesAhead::SplicesAhead()
    : m_shared(std::make_shared<Shared>())
{
}

SplicesAhead::~SplicesAhead()
{
    stop();
}

bool SplicesAhead::start(int in, int pipeIn, int pipeOut, int out, size_t span, qint64 bytesLeft)
{
    // The task holds its own reference, as it may still be releasing the mutex when stop() has
    // returned and the object is gone.
    const std::shared_ptr<Shared> shared = m_shared;
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        // Set before the task exists, so that a take() or stop() right after start() waits for it.
        shared->running = true;
    }
    const bool started = libraryWorkers().startNow([=] {
        qint64 left = bytesLeft;
        std::unique_lock<std::mutex> lock(shared->mutex);
        while (!shared->stopping && left > 0) {
            // With two results untaken the thread sleeps until take() or stop() wakes it, then
            // checks stopping again.
            if (shared->done.size() >= spansAhead) {
                shared->changed.wait(lock);
                continue;
            }
            // Unlocked while the kernel moves bytes, so that take() can fetch earlier results
            // meanwhile.
            lock.unlock();
            const SplicedSpan result = spliceThroughPipe(in, pipeIn, pipeOut, out, span);
            lock.lock();
            shared->done.push_back(result);
            shared->changed.notify_all();
            // The span that is not whole is already queued, so it is the last result take()
            // returns.
            if (!result.whole(span))
                break;
            left -= result.taken;
        }
        // From here on the task leaves the descriptors alone, which is what stop() waits for.
        shared->running = false;
        shared->changed.notify_all();
    });
    if (!started) {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->running = false;
    }
    return started;
}

std::optional<SplicedSpan> SplicesAhead::take()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // Results left over when the thread ends are still handed out first.
    m_shared->changed.wait(lock, [this] { return !m_shared->done.empty() || !m_shared->running; });
    if (m_shared->done.empty())
        return std::nullopt;
    const SplicedSpan result = m_shared->done.front();
    m_shared->done.pop_front();
    m_shared->changed.notify_all();
    return result;
}

void SplicesAhead::stop()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->changed.notify_all();
    m_shared->changed.wait(lock, [this] { return !m_shared->running; });
}

} // namespace filemanip_p
} // namespace vo
