// Descriptors of removed entries, closed on helper threads.

#include "filemanip_release_p.h"

#include "filemanip_workers_p.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

std::function<void()> &releaseObserver()
{
    static std::function<void()> observer;
    return observer;
}

} // namespace

void setReleaseObserver(std::function<void()> beforeClose)
{
    releaseObserver() = std::move(beforeClose);
}

int holdForRemoval(int folder, const char *name)
{
    return ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

void RemovedReleased::release(int fd)
{
    if (fd < 0)
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pending < mostHeldForRemoval; });
        ++m_pending;
    }
    const auto close = [fd, this] {
        if (releaseObserver())
            releaseObserver()();
        ::close(fd);
        // Told under the lock: the removal may go as soon as it sees none
        // pending.
        const std::lock_guard<std::mutex> lock(m_mutex);
        --m_pending;
        m_changed.notify_all();
    };
    // The pool's threads give the device several files' blocks at once.
    if (!libraryWorkers().start(close))
        close();
}

bool unlinkHeld(int folder, const char *name, int flags, int hold, RemovedReleased *released)
{
    if (::unlinkat(folder, name, flags) == 0) {
        released->release(hold);
        return true;
    }
    const int error = errno;
    if (hold >= 0)
        ::close(hold);
    errno = error;
    return false;
}

RemovedReleased::~RemovedReleased()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending == 0; });
}

} // namespace filemanip_p
} // namespace vo
