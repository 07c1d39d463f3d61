#ifndef VO_FILEMANIP_WORKERS_P_H
#define VO_FILEMANIP_WORKERS_P_H

// The library's worker threads: every operation that runs work on the side
// (files copied ahead, removed entries let go, a removal walk, the folders a
// size measures) runs it on this one pool. Not part of the public API.
//
// They are plain threads without an event loop. A thread of the framework
// makes an event dispatcher as it starts, which opens descriptors, and ends
// the process when it cannot; under a low limit of open files a walk must
// never end there. These take no descriptor of their own.
//
// The pool lives as long as the process and its threads end with it; no
// operation leaves work queued when it returns, but for the helpers of a size
// that found every thread busy: they end at once when they start, holding
// nothing of the files. A child made by fork() has
// none of its parent's threads: it starts with an empty pool of its own.

#include "dragndrop_export.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vo {
namespace filemanip_p {

class DRAGNDROP_EXPORT WorkerThreads {
public:
    explicit WorkerThreads(int most);
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    // Queues task for the next free thread; a thread is started when none is
    // free and fewer than the most run. False, with nothing queued, when no
    // thread runs and none can be started: the caller then does the work.
    bool start(std::function<void()> task);
    // The same, with task ahead of those queued by start(): for work that
    // feeds the queue.
    bool startFirst(std::function<void()> task);
    // Runs task at once, ahead of everything queued: on a free thread, else
    // on one started for it beyond the most, which ends with the task (a
    // walk that another thread waits for must not wait behind queued work).
    // False, with nothing done, when no thread could be started.
    bool startNow(std::function<void()> task);

private:
    friend DRAGNDROP_EXPORT WorkerThreads &libraryWorkers();
    bool addThread();
    bool queue(std::function<void()> task, std::deque<std::function<void()>> *into);
    void serve();
    // Around fork(): the child takes the pool over without its parent's
    // threads and work.
    void beforeFork();
    void afterForkInParent();
    void afterForkInChild();

    const int m_most;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_urgent;
    std::deque<std::function<void()>> m_tasks;
    int m_threads = 0;
    int m_idle = 0;
    int m_beyondMost = 0; // threads started by startNow() beyond the most
};

// The one pool of the library, made when first asked for, with as many
// threads as workerCount().
WorkerThreads &libraryWorkers();

// The threads that copy files ahead at a time: one fewer than the
// processors (the walk takes one), at least two, since the copies wait for
// the device more than they compute, and at most eight.
int workerCount();

} // namespace filemanip_p
} // namespace vo

#endif
