// Plain worker threads for the tasks the operations run on the side.

#include "filemanip_workers_p.h"

#include <QThread>
#include <QtGlobal>

#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>

namespace vo {
namespace filemanip_p {

WorkerThreads::WorkerThreads(int most)
    : m_most(most)
{
}

// With m_mutex held.
bool WorkerThreads::addThread()
{
    try {
        std::thread([this] { serve(); }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    ++m_threads;
    return true;
}

bool WorkerThreads::queue(std::function<void()> task, std::deque<std::function<void()>> *into)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const int queued = int(m_tasks.size() + m_urgent.size());
    if (m_idle <= queued && m_threads - m_beyondMost < m_most && !addThread() && m_threads == 0) {
        // Out of threads: those that run take the task, else the caller.
        return false;
    }
    into->push_back(std::move(task));
    lock.unlock();
    m_queued.notify_one();
    return true;
}

bool WorkerThreads::start(std::function<void()> task)
{
    return queue(std::move(task), &m_tasks);
}

bool WorkerThreads::startFirst(std::function<void()> task)
{
    return queue(std::move(task), &m_urgent);
}

bool WorkerThreads::startNow(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_idle <= int(m_urgent.size())) {
        if (!addThread())
            return false;
        if (m_threads > m_most)
            ++m_beyondMost;
    }
    m_urgent.push_back(std::move(task));
    lock.unlock();
    m_queued.notify_one();
    return true;
}

void WorkerThreads::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_queued.wait(lock, [this] { return !m_urgent.empty() || !m_tasks.empty(); });
        --m_idle;
        std::deque<std::function<void()>> &queue = m_urgent.empty() ? m_tasks : m_urgent;
        std::function<void()> task = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        task();
        lock.lock();
        // A thread started beyond the most stays, idle, as one of the most
        // once another has gone; until then the pool is larger by it, which
        // costs no descriptor and only as many threads as walks ran at once.
    }
}

void WorkerThreads::beforeFork()
{
    m_mutex.lock();
}

void WorkerThreads::afterForkInParent()
{
    m_mutex.unlock();
}

void WorkerThreads::afterForkInChild()
{
    // The parent's work is the parent's: left, never run nor destroyed here,
    // where what it refers to belongs to threads that do not exist.
    new std::deque<std::function<void()>>(std::move(m_tasks));
    new std::deque<std::function<void()>>(std::move(m_urgent));
    m_tasks.clear();
    m_urgent.clear();
    m_threads = 0;
    m_idle = 0;
    m_beyondMost = 0;
    // The parent's threads still count as waiting in the condition
    // variable, which a signal would wait for: it starts anew.
    new (&m_queued) std::condition_variable;
    m_mutex.unlock();
}

int workerCount()
{
    return qBound(2, QThread::idealThreadCount() - 1, 8);
}

WorkerThreads &libraryWorkers()
{
    // Never destroyed: its threads may still wait for work as the process
    // ends.
    static WorkerThreads *const pool = [] {
        auto *const made = new WorkerThreads(workerCount());
        ::pthread_atfork([] { libraryWorkers().beforeFork(); },
            [] { libraryWorkers().afterForkInParent(); },
            [] { libraryWorkers().afterForkInChild(); });
        return made;
    }();
    return *pool;
}

} // namespace filemanip_p
} // namespace vo
