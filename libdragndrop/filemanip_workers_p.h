#ifndef VO_FILEMANIP_WORKERS_P_H
#define VO_FILEMANIP_WORKERS_P_H

// Threads that run the small tasks of a removal on the side (removed
// entries let go). Not part of the public API.
//
// They are plain threads without an event loop. A thread of the framework
// makes an event dispatcher as it starts, which opens descriptors, and ends
// the process when it cannot; under a low limit of open files a walk must
// never end there. These take no descriptor of their own.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vo {
namespace filemanip_p {

class WorkerThreads {
public:
    explicit WorkerThreads(int most);
    // Runs what is queued, then ends the threads.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    // Queues task for the next free thread; a thread is started when none is
    // free and fewer than the most run. False, with nothing queued, when no
    // thread runs and none can be started: the caller then does the work.
    bool start(std::function<void()> task);

private:
    void serve();

    const int m_most;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_ending = false;
};

} // namespace filemanip_p
} // namespace vo

#endif
