// Plain worker threads for the tasks the operations run on the side.

#include "filemanip_workers_p.h"

#include <QThread>
#include <QtGlobal>

#include <system_error>
#include <utility>

namespace vo {
namespace filemanip_p {

WorkerThreads::WorkerThreads(int most)
    : m_most(most)
{
}

WorkerThreads::~WorkerThreads()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

// With m_mutex held.
bool WorkerThreads::addThread()
{
    try {
        m_threads.emplace_back([this] { serve(); });
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

bool WorkerThreads::queue(std::function<void()> task, std::deque<std::function<void()>> *into)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const int queued = int(m_tasks.size() + m_urgent.size());
    if (m_idle <= queued && int(m_threads.size()) - m_beyondMost < m_most && !addThread()
        && m_threads.empty()) {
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
        if (int(m_threads.size()) > m_most)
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
        m_queued.wait(lock, [this] { return m_ending || !m_urgent.empty() || !m_tasks.empty(); });
        --m_idle;
        std::deque<std::function<void()>> &queue = m_urgent.empty() ? m_tasks : m_urgent;
        if (queue.empty())
            return;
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

int workerCount()
{
    return qBound(2, QThread::idealThreadCount() - 1, 8);
}

WorkerThreads &libraryWorkers()
{
    static WorkerThreads pool(workerCount());
    return pool;
}

} // namespace filemanip_p
} // namespace vo
