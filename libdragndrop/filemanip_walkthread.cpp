// A removal walk on a thread of its own (see filemanip_walkthread_p.h).

#include "filemanip_walkthread_p.h"

#include "filemanip_walk_p.h"
#include "filemanip_workers_p.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vo {
namespace filemanip_p {

namespace {

// What the GUI thread and a walk thread share: the task handed back, the
// end of the work, and the widget the work was started for.
struct Channel {
    explicit Channel(QWidget *widget)
        : parent(widget)
    {
    }
    std::mutex mutex;
    std::condition_variable changed;
    const std::function<void()> *task = nullptr;
    bool taskDone = false;
    bool finished = false;
    bool result = false;
    QPointer<QWidget> parent;
};

thread_local Channel *t_channel = nullptr;

} // namespace

bool canWalkOffGuiThread(const EventPacer &pacer)
{
    return pacer.isOnGuiThread() && !t_channel && !isWalkObserved();
}

bool isWalkThread()
{
    return t_channel != nullptr;
}

QPointer<QWidget> *walkThreadParent()
{
    return t_channel ? &t_channel->parent : nullptr;
}

bool walkOffGuiThread(
    EventPacer &pacer, QWidget *parent, const std::function<bool()> &work, bool *result)
{
    // The parent is guarded here, on the thread that owns it; the walk
    // thread only hands the guard back.
    Channel channel(parent);
    // The walk runs at once on a thread of the library's pool; this thread
    // waits for it below, and the walk touches the channel only while it
    // holds its lock, so that nothing of it outlives this call.
    const bool started = libraryWorkers().startNow([&channel, &work] {
        t_channel = &channel;
        const bool done = work();
        t_channel = nullptr;
        const std::lock_guard<std::mutex> lock(channel.mutex);
        channel.result = done;
        channel.finished = true;
        channel.changed.notify_all();
    });
    if (!started) {
        qWarning("Removal runs without its walk thread: no thread could be started");
        return false;
    }

    std::unique_lock<std::mutex> lock(channel.mutex);
    while (!channel.finished) {
        if (channel.task && !channel.taskDone) {
            const std::function<void()> *const task = channel.task;
            lock.unlock();
            (*task)();
            lock.lock();
            channel.taskDone = true;
            channel.changed.notify_all();
            continue;
        }
        const qint64 due = pacer.nsecsUntilDue();
        if (due > 0) {
            channel.changed.wait_for(lock, std::chrono::nanoseconds(due));
            continue;
        }
        // Whatever these events start (another removal too) runs here, on
        // this thread, with a walk thread of its own.
        lock.unlock();
        pacer.tick();
        lock.lock();
    }
    *result = channel.result;
    return true;
}

void runOnGuiThread(const std::function<void()> &task)
{
    Channel *const channel = t_channel;
    if (!channel) {
        task();
        return;
    }
    std::unique_lock<std::mutex> lock(channel->mutex);
    channel->task = &task;
    channel->taskDone = false;
    channel->changed.notify_all();
    channel->changed.wait(lock, [channel] { return channel->taskDone; });
    channel->task = nullptr;
}

} // namespace filemanip_p
} // namespace vo
