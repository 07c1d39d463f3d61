// A long system call made on another thread while events run (see
// filemanip_longcall_p.h).

#include "filemanip_longcall_p.h"

#include "filemanip_workers_p.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vo {
namespace filemanip_p {

namespace {

// How long the window waits at most for an event pass while the call runs:
// the pace at which the walks let events run.
constexpr std::chrono::milliseconds eventInterval(8);

std::atomic<LongCallObserver> g_longCallObserver { nullptr };

void observeLongCall()
{
    if (const LongCallObserver observer = g_longCallObserver.load(std::memory_order_acquire))
        observer();
}

} // namespace

void setLongCallObserver(LongCallObserver observer)
{
    g_longCallObserver.store(observer, std::memory_order_release);
}

void makeLongCall(const std::function<void()> &call, const std::function<void()> &letEventsRun)
{
    struct Handover {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    } handover;
    const auto makeCall = [&call] {
        observeLongCall();
        call();
    };
    // The pool's thread touches the hand-over last while it holds its lock,
    // and this thread takes that lock before it returns: nothing of this
    // frame outlives the call.
    const bool started = letEventsRun && libraryWorkers().startNow([&handover, &makeCall] {
        makeCall();
        const std::lock_guard<std::mutex> lock(handover.mutex);
        handover.done = true;
        handover.ended.notify_all();
    });
    if (!started) {
        makeCall();
        return;
    }
    std::unique_lock<std::mutex> lock(handover.mutex);
    while (!handover.ended.wait_for(lock, eventInterval, [&handover] { return handover.done; })) {
        lock.unlock();
        letEventsRun();
        lock.lock();
    }
}

} // namespace filemanip_p
} // namespace vo
