// Plain worker threads for the tasks the operations run on the side.

#include "filemanip_workers_p.h"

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

bool WorkerThreads::start(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_idle <= int(m_tasks.size()) && int(m_threads.size()) < m_most) {
        try {
            m_threads.emplace_back([this] { serve(); });
        } catch (const std::system_error &) {
            // Out of threads: those that run take the task, else the caller.
            if (m_threads.empty())
                return false;
        }
    }
    m_tasks.push_back(std::move(task));
    lock.unlock();
    m_queued.notify_one();
    return true;
}

void WorkerThreads::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_queued.wait(lock, [this] { return m_ending || !m_tasks.empty(); });
        --m_idle;
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace filemanip_p
} // namespace vo
