// A removal walk on a thread of its own (see filemanip_walkthread_p.h).

#include "filemanip_walkthread_p.h"

#include "filemanip_walk_p.h"
#include "filemanip_workers_p.h"

#include <QtGlobal>

#include <chrono>

namespace vo {
namespace filemanip_p {

bool canWalkOffGuiThread(const EventPacer &pacer)
{
    return pacer.isOnGuiThread() && !isWalkObserved();
}

bool walkOffGuiThread(EventPacer &pacer, GuiHandOver &handOver,
    const std::function<bool(GuiHandOver &)> &work, bool *result)
{
    // The walk runs at once on a thread of the library's pool; this thread
    // waits for it below, and the walk touches the hand-over only while it
    // holds its lock, so that nothing of it outlives this call.
    const bool started = libraryWorkers().startNow([&handOver, &work] {
        const bool done = work(handOver);
        const std::lock_guard<std::mutex> lock(handOver.m_mutex);
        handOver.m_result = done;
        handOver.m_finished = true;
        handOver.m_changed.notify_all();
    });
    if (!started) {
        qWarning("Removal runs without its walk thread: no thread could be started");
        return false;
    }

    std::unique_lock<std::mutex> lock(handOver.m_mutex);
    while (!handOver.m_finished) {
        if (handOver.m_task && !handOver.m_taskDone) {
            const std::function<void()> *const task = handOver.m_task;
            lock.unlock();
            (*task)();
            lock.lock();
            handOver.m_taskDone = true;
            handOver.m_changed.notify_all();
            continue;
        }
        const qint64 due = pacer.nsecsUntilDue();
        if (due > 0) {
            handOver.m_changed.wait_for(lock, std::chrono::nanoseconds(due));
            continue;
        }
        // Whatever these events start (another removal too) runs here, on
        // this thread, with a walk thread of its own.
        lock.unlock();
        pacer.tick();
        lock.lock();
    }
    *result = handOver.m_result;
    return true;
}

void GuiHandOver::runOnGuiThread(const std::function<void()> &task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_task = &task;
    m_taskDone = false;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_taskDone; });
    m_task = nullptr;
}

void runOnGuiThread(GuiHandOver *handOver, const std::function<void()> &task)
{
    if (handOver)
        handOver->runOnGuiThread(task);
    else
        task();
}

} // namespace filemanip_p
} // namespace vo
