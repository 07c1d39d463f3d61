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

struct Releases {
    std::mutex mutex;
    std::condition_variable changed;
    int pending = 0;
};

Releases &releases()
{
    static Releases instance;
    return instance;
}

std::function<void()> &releaseObserver()
{
    static std::function<void()> observer;
    return observer;
}

void releaseRemoved(int fd)
{
    if (fd < 0)
        return;
    Releases &shared = releases();
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait(lock, [&shared] { return shared.pending < mostHeldForRemoval; });
        ++shared.pending;
    }
    const auto release = [fd, &shared] {
        if (releaseObserver())
            releaseObserver()();
        ::close(fd);
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.pending;
        }
        shared.changed.notify_all();
    };
    // The pool's threads give the device several files' blocks at once.
    if (!libraryWorkers().start(release))
        release();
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

bool unlinkHeld(int folder, const char *name, int flags, int hold)
{
    if (::unlinkat(folder, name, flags) == 0) {
        releaseRemoved(hold);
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
    Releases &shared = releases();
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.changed.wait(lock, [&shared] { return shared.pending == 0; });
}

} // namespace filemanip_p
} // namespace vo
