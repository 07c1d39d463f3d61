// Small files of a folder copied ahead of the walk, on worker threads, into
// unnamed files of the target folder.

#include "filemanip_copyahead_p.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

// Files handed to the workers beyond the one whose turn it is: enough to keep
// them busy, few enough that a cancel drops little work and that the unnamed
// files hold few descriptors.
constexpr int lookAhead = 32;

// Few workers: the files of one folder meet at the folder's lock in the
// kernel, and the walk itself takes one processor.
int workerCount()
{
    return qBound(1, QThread::idealThreadCount() - 1, 3);
}

// The framework's pool: it hands the files to its threads measurably faster
// than plain threads behind one condition variable do. Each of its threads
// opens descriptors for an event dispatcher as it starts, and ends the
// process when it cannot; a copy ahead is therefore started only where its
// descriptors, those of the threads included, are to spare
// (descriptorsNeeded()).
QThreadPool &workers()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(workerCount());
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

enum State : int { Waiting, Running, Copied, Failed, Taken };

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file, not written, renamed, linked or given other permissions
// since its status was read.
bool unchanged(const struct stat &now, const struct stat &then)
{
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_mode == then.st_mode
        && now.st_size == then.st_size && sameTime(now.st_mtim, then.st_mtim)
        && sameTime(now.st_ctim, then.st_ctim);
}

// Whether a file could be made in the folder now: the user may write there,
// and the folder has not been removed (a removed one takes no new entries).
bool takesNewFiles(int folder)
{
    struct stat status;
    return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 && ::fstat(folder, &status) == 0
        && status.st_nlink > 0;
}

// Nothing at the name, not even a broken link.
bool isFreeName(int folder, const char *name)
{
    struct stat status;
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

} // namespace

struct CopyAheadJob {
    explicit CopyAheadJob(const char *entry)
        : name(entry)
    {
    }
    const char *name;
    std::atomic<int> state { Waiting };
    CopiedAhead copy;
};

struct CopyAhead::Shared {
    int sourceFd;
    int targetFd;
    std::function<void()> whileWaiting;
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<bool> noUnnamedFiles { false };
};

namespace {

// What the single-file copy does with a file of at most one chunk, into an
// unnamed file: the same opening of the source, the same mover of the bytes,
// the same permission bits and modification time. False where any step
// fails or the file is no small regular file; the walk then meets that
// itself, at the file's turn.
bool copyInto(CopyAhead::Shared &shared, CopyAheadJob &job)
{
    if (shared.noUnnamedFiles.load(std::memory_order_relaxed))
        return false;
    // The status is read before the open as well: a file whose permissions
    // were taken away between the open and its status would otherwise look
    // readable at its turn although it was opened before.
    struct stat before;
    if (::fstatat(shared.sourceFd, job.name, &before, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(before.st_mode) || before.st_size > chunkSize)
        return false;
    Descriptor in(::openat(
        shared.sourceFd, job.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat &status = job.copy.source;
    if (!in.isValid() || ::fstat(in.get(), &status) != 0 || !unchanged(status, before))
        return false;
    Descriptor out(::openat(shared.targetFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!out.isValid()) {
        // A file system without unnamed files: the walk copies alone.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            shared.noUnnamedFiles.store(true, std::memory_order_relaxed);
        return false;
    }
    // A regular file never waits for a reader.
    ChunkCopier copier(in.get(), status, out.get(), Target::NewFile, [] { return false; });
    CopyFault fault;
    qint64 total = 0;
    for (;;) {
        const qint64 copied = copier.next(&fault);
        if (copied < 0)
            return false;
        if (copied == 0)
            break;
        total += copied;
        // Grown while it was copied: more than the one chunk the walk hands
        // out for it.
        if (total > status.st_size)
            return false;
    }
    if (total != status.st_size || !copier.finish(&fault))
        return false;
    giveModeOf(out.get(), status);
    const struct timespec times[2] = { { 0, UTIME_OMIT }, status.st_mtim };
    ::futimens(out.get(), times);
    job.copy.file.reset(out.release());
    return true;
}

void runJob(const std::shared_ptr<CopyAhead::Shared> &shared, CopyAheadJob *job)
{
    int state = Waiting;
    if (!job->state.compare_exchange_strong(state, Running))
        return; // taken by the walk, or dropped
    const bool copied = copyInto(*shared, *job);
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        job->state.store(copied ? Copied : Failed);
    }
    shared->finished.notify_all();
}

// Claims a job for the walk; a running one is waited for first, with the
// walk's event passes while the kernel keeps the worker waiting. Returns the
// state the job ended in.
int claim(CopyAhead::Shared &shared, CopyAheadJob &job)
{
    int state = Waiting;
    if (job.state.compare_exchange_strong(state, Taken))
        return Waiting;
    if (state == Running) {
        const auto done = [&job] { return job.state.load() != Running; };
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (!shared.finished.wait_for(lock, std::chrono::milliseconds(4), done)) {
            lock.unlock();
            if (shared.whileWaiting)
                shared.whileWaiting();
            lock.lock();
        }
    }
    return job.state.exchange(Taken);
}

} // namespace

CopyAhead::CopyAhead(
    int sourceFd, int targetFd, bool targetIsNew, std::function<void()> whileWaiting)
    : m_shared(std::make_shared<Shared>())
    , m_targetIsNew(targetIsNew)
{
    m_shared->sourceFd = sourceFd;
    m_shared->targetFd = targetFd;
    m_shared->whileWaiting = std::move(whileWaiting);
}

CopyAhead::~CopyAhead()
{
    // No job touches the folders after this: those not begun never will,
    // those running are waited for.
    for (const std::shared_ptr<CopyAheadJob> &job : m_window)
        claim(*m_shared, *job);
}

bool CopyAhead::isAvailable()
{
    static const bool available = QThread::idealThreadCount() > 1;
    return available;
}

int CopyAhead::descriptorsNeeded()
{
    // The unnamed files handed out, and per worker a source, a copy and the
    // few descriptors of the event dispatcher its thread makes as it starts.
    return lookAhead + 1 + 6 * workerCount();
}

int CopyAhead::add(const char *name)
{
    m_names.push_back(name);
    return int(m_names.size()) - 1;
}

void CopyAhead::startUpTo(int slot)
{
    if (m_shared->noUnnamedFiles.load(std::memory_order_relaxed))
        return;
    const int end = qMin(slot, int(m_names.size()));
    for (int next = m_windowStart + int(m_window.size()); next < end; ++next) {
        auto job = std::make_shared<CopyAheadJob>(m_names[size_t(next)]);
        m_window.push_back(job);
        const std::shared_ptr<Shared> shared = m_shared;
        // A file no worker takes is the walk's at its turn.
        workers().start([shared, job] { runJob(shared, job.get()); });
    }
}

bool CopyAhead::take(int slot, CopiedAhead *copy)
{
    if (slot < 0 || slot >= int(m_names.size()))
        return false;
    // The files passed over are dropped.
    while (!m_window.empty() && m_windowStart < slot) {
        claim(*m_shared, *m_window.front());
        m_window.pop_front();
        ++m_windowStart;
    }
    if (m_window.empty()) {
        // A file whose turn has come before it was handed out is the walk's.
        m_windowStart = slot + 1;
        startUpTo(slot + 1 + lookAhead);
        return false;
    }
    startUpTo(slot + 1 + lookAhead);
    const std::shared_ptr<CopyAheadJob> held = std::move(m_window.front());
    m_window.pop_front();
    ++m_windowStart;
    CopyAheadJob &job = *held;
    if (claim(*m_shared, job) != Copied)
        return false;
    // The source as it is now must be the file that was copied, and the
    // target folder must take a new file now as it would for the walk; in a
    // folder that was there before the copy, nothing may have the name (what
    // has it is the walk's to ask about).
    struct stat now;
    if (::fstatat(m_shared->sourceFd, job.name, &now, AT_SYMLINK_NOFOLLOW) != 0
        || !unchanged(now, job.copy.source) || !takesNewFiles(m_shared->targetFd)
        || (!m_targetIsNew && !isFreeName(m_shared->targetFd, job.name))) {
        job.copy.file.reset();
        return false;
    }
    copy->file.reset(job.copy.file.release());
    copy->source = job.copy.source;
    return true;
}

} // namespace filemanip_p
} // namespace vo
