// Files copied ahead of the walk, into unnamed files of the top target
// folder: the lister and the copiers run on the library's worker threads,
// and the walk takes each copy at its turn.

#include "filemanip_copyahead_p.h"

#include "filemanip_aheadshared_p.h"
#include "filemanip_workers_p.h"

#include <QThread>

#include <chrono>
#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

// Files listed ahead of the one whose turn it is, per worker: enough to keep
// the workers busy across the folders of a tree, few enough that a cancel
// drops little work and that the unnamed files hold few descriptors.
constexpr int filesAheadPerWorker = 16;

// Files the lister lists between two takings of the lock.
constexpr int listedAtOnce = 8;

int filesAhead()
{
    return filesAheadPerWorker * workerCount();
}

// Nothing at the name, not even a broken link.
bool isFreeName(int folder, const char *name)
{
    struct stat status;
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// The folder's status with its mount; false where it cannot be read.
bool folderStatus(int folder, struct statx *status)
{
    return ::statx(folder, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_BASIC_STATS | STATX_MNT_ID,
               status)
        == 0;
}

bool sameMount(const struct statx &a, const struct statx &b)
{
    if (a.stx_dev_major != b.stx_dev_major || a.stx_dev_minor != b.stx_dev_minor)
        return false;
    const bool known = (a.stx_mask & STATX_MNT_ID) && (b.stx_mask & STATX_MNT_ID);
    return !known || a.stx_mnt_id == b.stx_mnt_id;
}

// Under the shared mutex: takes the job out of the lookup and gives back
// what it holds, or lets its worker do that when it ends.
void dropLocked(CopyAhead::Shared &shared, AheadJob &job)
{
    shared.byKey.remove(job.key);
    int state = Waiting;
    if (job.state.compare_exchange_strong(state, Dropped)) {
        job.folder.reset();
        return;
    }
    if (state == Running) {
        job.dropped = true;
        return;
    }
    job.copy.file.reset();
    shared.bytesAhead -= job.bytes;
    job.bytes = 0;
}

void closeAll(const std::vector<int> &fds)
{
    for (const int fd : fds)
        ::close(fd);
}

// A copier that finds no job for this long gives its thread back to the
// pool; the lister starts one again when it queues jobs.
constexpr auto copierIdleTime = std::chrono::milliseconds(20);

// One worker's copies: takes the listed jobs in the walk's order, one after
// the other, so that a file costs no hand-over to the pool and no wake-up
// while the copies keep up.
void runCopier(const std::shared_ptr<CopyAhead::Shared> &shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        if (shared->pending.empty() && !shared->stopped.load()) {
            ++shared->idleCopiers;
            shared->jobQueued.wait_for(lock, copierIdleTime,
                [&shared] { return !shared->pending.empty() || shared->stopped.load(); });
            --shared->idleCopiers;
        }
        if (shared->pending.empty() || shared->stopped.load())
            break;
        const std::shared_ptr<AheadJob> job = std::move(shared->pending.front());
        shared->pending.pop_front();
        int state = Waiting;
        if (!job->state.compare_exchange_strong(state, Running))
            continue; // taken by the walk, or dropped
        // Counted under the mutex, so that the end of the copy ahead waits
        // for every job that has begun.
        ++shared->running;
        std::vector<int> closing;
        closing.swap(shared->toClose);
        lock.unlock();
        closeAll(closing);
        const bool copied = copyInto(*shared, *job);
        // Its folder's last holder closes it, outside the lock.
        job->folder.reset();
        lock.lock();
        if (shared->noRoom.load())
            giveBackRoomLocked(*shared);
        if (!copied || job->dropped) {
            job->copy.file.reset();
            shared->bytesAhead -= job->bytes;
            job->bytes = 0;
        }
        job->state.store(copied && !job->dropped ? Copied : Failed);
        --shared->running;
        if (shared->walkWaits)
            shared->finished.notify_all();
        // The next job is taken under the same lock.
    }
    // What no copier is left to take is the walk's.
    if (--shared->copiers == 0) {
        for (const std::shared_ptr<AheadJob> &job : shared->pending)
            dropLocked(*shared, *job);
        shared->pending.clear();
    }
    if (shared->walkWaits)
        shared->finished.notify_all();
}

// Under the shared mutex, once jobs jobs are queued: as many idle copiers
// woken, and copiers started for the rest, up to one fewer than the workers
// of the pool (the lister takes one). False where none could be started and
// none runs.
bool wakeCopiersLocked(const std::shared_ptr<CopyAhead::Shared> &shared, int jobs)
{
    const int woken = qMin(jobs, shared->idleCopiers);
    for (int i = 0; i < woken; ++i)
        shared->jobQueued.notify_one();
    const int most = qMax(1, workerCount() - 1);
    for (int i = woken; i < jobs && shared->copiers < most; ++i) {
        if (!libraryWorkers().start([shared] { runCopier(shared); }))
            break;
        ++shared->copiers;
    }
    return shared->copiers > 0;
}

void startLister(const std::shared_ptr<CopyAhead::Shared> &shared);

// Lists files and hands them to the workers until as many are ahead as the
// copy ahead holds at most; runs again when the walk has taken some.
void runLister(const std::shared_ptr<CopyAhead::Shared> &shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    const auto hasRoom = [&shared] {
        return shared->stopped.load() || int(shared->window.size()) <= shared->most / 2;
    };
    while (!shared->stopped.load() && !shared->noRoom.load()) {
        // While the walk takes copies it stays on its thread, ready; a walk
        // that takes none for a while (a question open, a large file) gets
        // the thread back for the pool, and starts it again when it takes.
        if (int(shared->window.size()) >= shared->most) {
            shared->listerWaits = true;
            const bool room
                = shared->roomAhead.wait_for(lock, std::chrono::milliseconds(20), hasRoom);
            shared->listerWaits = false;
            if (!room)
                break;
        }
        // A few files at a time, so that the lock is taken once for them.
        const int room = qMin(listedAtOnce, shared->most - int(shared->window.size()));
        lock.unlock();
        std::vector<std::shared_ptr<AheadJob>> listed;
        bool more = true;
        while (more && int(listed.size()) < room) {
            auto job = std::make_shared<AheadJob>();
            more = shared->lister->next(*shared, &job->folder, &job->name, &job->key);
            if (more)
                listed.push_back(std::move(job));
        }
        lock.lock();
        // Stopped meanwhile: what was listed is dropped with its folders.
        if (shared->stopped.load())
            break;
        for (std::shared_ptr<AheadJob> &job : listed) {
            shared->window.push_back(job);
            shared->byKey.insert(job->key, job);
            shared->pending.push_back(std::move(job));
        }
        // A file no worker takes is the walk's at its turn.
        if (!listed.empty() && !wakeCopiersLocked(shared, int(listed.size()))) {
            for (const std::shared_ptr<AheadJob> &left : shared->pending)
                dropLocked(*shared, *left);
            shared->pending.clear();
        }
        if (!more) {
            shared->listed = true;
            break;
        }
    }
    shared->listing = false;
    if (shared->listed || shared->stopped.load())
        shared->lister.reset();
    if (shared->walkWaits)
        shared->finished.notify_all();
}

// Under the shared mutex.
void startLister(const std::shared_ptr<CopyAhead::Shared> &shared)
{
    if (shared->listing || shared->listed || shared->stopped.load() || !shared->lister)
        return;
    shared->listing = true;
    // Ahead of the copies it queued, so that it never falls behind the walk.
    if (!libraryWorkers().startFirst([shared] { runLister(shared); }))
        shared->listing = false;
}

// Waits, with the walk's event passes, until pred holds; the lock is held
// again when it returns.
template <typename Pred>
void waitFor(CopyAhead::Shared &shared, std::unique_lock<std::mutex> &lock, Pred pred)
{
    shared.walkWaits = true;
    while (!shared.finished.wait_for(lock, std::chrono::milliseconds(4), pred)) {
        shared.walkWaits = false;
        lock.unlock();
        if (shared.whileWaiting)
            shared.whileWaiting();
        lock.lock();
        shared.walkWaits = true;
    }
    shared.walkWaits = false;
}

// A copy that a worker is making as the walk reaches it ends within a few
// microseconds as a rule: the walk looks again for that long, without the
// lock, before it sleeps, which spares both threads a wake-up. done() must
// read atomics only.
template <typename Done> void waitBriefly(std::unique_lock<std::mutex> &lock, Done done)
{
    if (done())
        return;
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    lock.lock();
}

// Whether a close on the file system of folder only lets go of the
// descriptor: these have no flush of their own, so that a close there never
// reports a failed write.
bool closeReportsNothing(int folder)
{
    struct statfs system;
    if (::fstatfs(folder, &system) != 0)
        return false;
    switch (system.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<CopyAhead::Shared> makeShared(
    int host, std::function<void()> whileWaiting, std::unique_ptr<AheadLister> lister)
{
    auto shared = std::make_shared<CopyAhead::Shared>();
    shared->whileWaiting = std::move(whileWaiting);
    shared->most = filesAhead();
    if (!shared->host.open(host, ".", OpenFolder::FollowLink)
        || !folderStatus(shared->host.fd(), &shared->hostStatus) || !hasRoom(*shared, 0)) {
        shared->stopped = true;
        return shared;
    }
    shared->mostBytes = qMin(mostBytesAhead, freeRoom(shared->host.fd()) / roomShare);
    shared->closeReportsNothing = closeReportsNothing(shared->host.fd());
    shared->lister = std::move(lister);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    startLister(shared);
    return shared;
}

} // namespace

CopyAhead::CopyAhead(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{
}

std::unique_ptr<CopyAhead> CopyAhead::forTree(
    int sourceTop, int topTarget, std::function<void()> whileWaiting)
{
    struct stat target;
    const FolderKey skip = ::fstat(topTarget, &target) == 0 ? keyOf(target) : FolderKey();
    return std::unique_ptr<CopyAhead>(
        new CopyAhead(makeShared(topTarget, std::move(whileWaiting), listTree(sourceTop, skip))));
}

std::unique_ptr<CopyAhead> CopyAhead::forFiles(
    const std::vector<QByteArray> &paths, int receiving, std::function<void()> whileWaiting)
{
    return std::unique_ptr<CopyAhead>(
        new CopyAhead(makeShared(receiving, std::move(whileWaiting), listFiles(paths))));
}

CopyAhead::~CopyAhead()
{
    Shared &shared = *m_shared;
    shared.stopped = true;
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.roomAhead.notify_all();
    shared.jobQueued.notify_all();
    for (const std::shared_ptr<AheadJob> &job : shared.window)
        dropLocked(shared, *job);
    shared.window.clear();
    // No worker touches the folders after this: those not begun never will,
    // those running stop at their next chunk and are waited for.
    waitFor(shared, lock, [&shared] { return !shared.listing && shared.running == 0; });
    shared.pending.clear();
    shared.byKey.clear();
    shared.lister.reset();
    shared.host.close();
    closeAll(shared.toClose);
    closeAll(m_closeLater);
}

bool CopyAhead::isAvailable()
{
    static const bool available = QThread::idealThreadCount() > 1;
    return available;
}

int CopyAhead::descriptorsNeeded()
{
    // The unnamed files ahead, the folders that hold them and those being
    // listed, the copies in place not closed yet, and per worker a source
    // and a copy.
    return 2 * filesAhead() + deepestListed + mostClosedLate + 2 * workerCount() + 3;
}

bool CopyAhead::takeInTree(int sourceFolder, const FolderKey &sourceKey, const char *name,
    const AheadTarget &target, CopiedAhead *copy)
{
    const QByteArray entry(name);
    return take(Entry { sourceFolder, entry }, nullptr, keyOfEntry(sourceKey, name),
        WalkPosition { sourceKey, entry, -1 }, target, copy);
}

bool CopyAhead::takeFile(int index, const QByteArray &path, const struct stat &now,
    const AheadTarget &target, CopiedAhead *copy)
{
    return take(Entry { AT_FDCWD, path }, &now, path, WalkPosition { {}, {}, index }, target, copy);
}

void CopyAhead::enterFolder(const FolderKey &source)
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->lastTaken.insert(folderKeyBytes(source), QByteArray());
}

bool CopyAhead::take(const Entry &source, const struct stat *sourceNow, const QByteArray &key,
    const WalkPosition &position, const AheadTarget &target, CopiedAhead *copy)
{
    Shared &shared = *m_shared;
    // Closed once the lock is let go again, where no copier is there to
    // close them or too many wait.
    struct Closing {
        std::vector<int> fds;
        ~Closing() { closeAll(fds); }
    } closing;
    std::unique_lock<std::mutex> lock(shared.mutex);
    if (!m_closeLater.empty()) {
        shared.toClose.insert(shared.toClose.end(), m_closeLater.begin(), m_closeLater.end());
        m_closeLater.clear();
        if (shared.copiers == 0 || int(shared.toClose.size()) > mostClosedLate)
            closing.fds.swap(shared.toClose);
    }
    // The folder the walk goes on from keeps the file it took there last.
    if (position.index < 0 && !shared.walk.name.isEmpty()
        && !(shared.walk.folder == position.folder))
        shared.lastTaken.insert(folderKeyBytes(shared.walk.folder), shared.walk.name);
    shared.walk = position;
    shared.walkIndex.store(position.index, std::memory_order_relaxed);
    const std::shared_ptr<AheadJob> job = shared.byKey.value(key);
    if (!job) {
        // A full window that has not met the walk's file holds what the walk
        // has passed: it is dropped, and the lister goes on from the walk.
        if (int(shared.window.size()) >= shared.most) {
            for (const std::shared_ptr<AheadJob> &passed : shared.window)
                dropLocked(shared, *passed);
            shared.window.clear();
            if (shared.listerWaits)
                shared.roomAhead.notify_one();
            startLister(m_shared);
        }
        return false;
    }
    // The files passed over are the walk's no more.
    while (shared.window.front() != job) {
        dropLocked(shared, *shared.window.front());
        shared.window.pop_front();
    }
    shared.window.pop_front();
    shared.byKey.remove(key);
    if (int(shared.window.size()) <= shared.most / 2) {
        if (shared.listerWaits)
            shared.roomAhead.notify_one();
        startLister(m_shared);
    }

    // A file whose turn has come before a worker began is the walk's.
    int state = Waiting;
    if (job->state.compare_exchange_strong(state, Taken)) {
        job->folder.reset();
        return false;
    }
    waitBriefly(lock, [&job] { return job->state.load() != Running; });
    waitFor(shared, lock, [&job] { return job->state.load() != Running; });
    if (job->state.load() != Copied)
        return false;
    Descriptor file(job->copy.file.release());
    shared.bytesAhead -= job->bytes;
    job->bytes = 0;
    lock.unlock();

    // The source as it is now must be the file that was copied; the target
    // folder must take a new file now as it would for the walk, lie on the
    // mount of the unnamed file and give a file made in it what the unnamed
    // one got; in a folder that was there before the copy, nothing may have
    // the name (what has it is the walk's to ask about).
    struct stat now;
    if (sourceNow)
        now = *sourceNow;
    else if (::fstatat(source.dirFd, source.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    struct statx folder;
    const auto groupOfNewFile = [&folder, &shared] {
        return (folder.stx_mode & S_ISGID) ? gid_t(folder.stx_gid) : shared.group;
    };
    if (!unchanged(now, job->copy.source) || !folderStatus(target.folder, &folder)
        || folder.stx_nlink == 0 || !sameMount(folder, shared.hostStatus)
        || !(target.inheritsFromTop || folder.stx_ino == shared.hostStatus.stx_ino)
        || groupOfNewFile() != job->group
        || ::faccessat(target.folder, ".", W_OK | X_OK, AT_EACCESS) != 0
        || (!target.isNew && !isFreeName(target.folder, target.name)))
        return false;
    copy->file.reset(file.release());
    copy->closeLater = shared.closeReportsNothing ? &m_closeLater : nullptr;
    copy->source = job->copy.source;
    copy->chunks = std::move(job->copy.chunks);
    return true;
}

} // namespace filemanip_p
} // namespace vo
