// Files copied ahead of the walk, on the library's worker threads, into
// unnamed files of the top target folder.

#include "filemanip_copyahead_p.h"

#include "filemanip_workers_p.h"

#include <QHash>
#include <QSet>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

// Files listed ahead of the one whose turn it is, per worker: enough to keep
// the workers busy across the folders of a tree, few enough that a cancel
// drops little work and that the unnamed files hold few descriptors.
constexpr int filesAheadPerWorker = 16;

// Levels below the top that are listed ahead; deeper folders the walk
// copies alone. Each takes a descriptor while it is listed.
constexpr int deepestListed = 24;

// A file up to this size is copied ahead; a larger one the walk copies
// itself in spans that are large already.
constexpr qint64 largestAhead = 16 * 1024 * 1024;

// Bytes copied ahead and not taken yet at most, and at most this share of
// the room left on the target's file system, so that a copy ahead never takes
// the room a file before it needs: where less is left, or the device reports
// itself full, nothing more is copied ahead and what is ahead is dropped.
constexpr qint64 mostBytesAhead = 64 * 1024 * 1024;
constexpr qint64 roomShare = 64;
// Files copied ahead between two looks at the room left.
constexpr int roomLookedAtEvery = 32;
// Files the lister lists between two takings of the lock.
constexpr int listedAtOnce = 8;

int filesAhead()
{
    return filesAheadPerWorker * workerCount();
}

enum State : int { Waiting, Running, Copied, Failed, Taken, Dropped };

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

QByteArray folderKeyBytes(const FolderKey &folder)
{
    return QByteArray(reinterpret_cast<const char *>(&folder), int(sizeof folder));
}

QByteArray keyOfEntry(const FolderKey &folder, const char *name)
{
    return folderKeyBytes(folder).append(name);
}

} // namespace

// One file handed to the workers: the open source folder that holds it
// (null for a path), its name there, and the copy once it is made.
struct AheadJob {
    std::shared_ptr<OpenFolder> folder;
    QByteArray name;
    QByteArray key;
    std::atomic<int> state { Waiting };
    bool dropped = false; // passed over while it ran; under the mutex
    qint64 bytes = 0; // counted among the bytes ahead; under the mutex
    gid_t group = 0; // of the unnamed file
    CopiedAhead copy;
};

// Where the walk is: the folder of the file whose turn it is last took, and
// that file, or its place in a batch.
struct WalkPosition {
    FolderKey folder;
    QByteArray name;
    int index = -1;
};

// Lists what is to be copied ahead, in the walk's order, one file at a time
// on a worker thread. A lister that finds itself behind the walk (the walk
// copied files alone while no worker was free to list) passes over what the
// walk has passed.
class AheadLister {
public:
    virtual ~AheadLister() = default;
    // The next file, or false at the end. Called on one thread at a time.
    virtual bool next(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> *folder,
        QByteArray *name, QByteArray *key)
        = 0;
};

struct CopyAhead::Shared {
    std::mutex mutex;
    std::condition_variable finished; // for the walk, when it waits
    std::condition_variable roomAhead; // for the lister
    std::condition_variable jobQueued; // for the copiers
    std::function<void()> whileWaiting;
    std::atomic<bool> stopped { false };
    std::atomic<bool> noUnnamedFiles { false };
    std::atomic<bool> noRoom { false };
    OpenFolder host; // where the unnamed files are made (O_PATH)
    struct statx hostStatus = {};
    // What a file made in a folder without setgid gets: the group the
    // process works as, read once for the copy.
    gid_t group = ::getegid();
    int most = 0; // files ahead at most
    qint64 mostBytes = 0;

    // Under the mutex:
    std::deque<std::shared_ptr<AheadJob>> window; // in the walk's order
    QHash<QByteArray, std::shared_ptr<AheadJob>> byKey;
    std::deque<std::shared_ptr<AheadJob>> pending; // listed, for the copiers to take
    // Counted without the mutex, by the copiers as they begin.
    std::atomic<qint64> bytesAhead { 0 };
    std::atomic<int> jobsStarted { 0 };
    int running = 0; // jobs a worker copies now
    int copiers = 0; // threads that take jobs from pending
    int idleCopiers = 0; // of them, those waiting for a job
    // Who waits for a condition variable: it is signalled only then, so that
    // a file taken or copied costs no wake-up call where nobody sleeps.
    bool walkWaits = false;
    bool listerWaits = false;
    std::unique_ptr<AheadLister> lister;
    bool listing = false; // a worker runs the lister
    bool listed = false; // it has met the end
    WalkPosition walk;
    QSet<QByteArray> entered; // the keys of the folders the walk has entered
};

namespace {

// The source tree, listed depth first in the walk's order on descriptors of
// its own: every folder opened without following a link at its name,
// relative to the folder that holds it.
class TreeLister : public AheadLister {
public:
    // Opens the top folder anew, so that its listing is its own; it is
    // listed on the worker, as the first file is asked for.
    TreeLister(int top, const FolderKey &skip)
        : m_top(std::make_shared<OpenFolder>())
        , m_skip(skip)
    {
        if (!m_top->open(top, ".", OpenFolder::RefuseLink))
            m_top.reset();
    }

    bool next(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> *folder, QByteArray *name,
        QByteArray *key) override
    {
        if (m_top)
            enter(shared, std::move(m_top));
        while (!m_levels.empty()) {
            Level &level = m_levels.back();
            if (level.next >= level.listing.count()) {
                m_levels.pop_back();
                continue;
            }
            const int i = level.next++;
            const char *const entry = level.listing.name(i);
            unsigned char type = level.listing.type(i);
            struct stat status;
            if (type == DT_UNKNOWN && entryStatus(level.folder->fd(), entry, &status, false))
                type = IFTODT(status.st_mode);
            if (type == DT_REG && i >= level.firstAhead) {
                *folder = level.folder;
                *name = QByteArray(entry);
                *key = keyOfEntry(level.folder->key(), entry);
                return true;
            }
            if (type != DT_DIR || int(m_levels.size()) > deepestListed)
                continue;
            auto inner = std::make_shared<OpenFolder>();
            // The target folder inside its own source is refused by the walk.
            if (inner->open(level.folder->fd(), entry, OpenFolder::RefuseLink)
                && !(inner->key() == m_skip))
                enter(shared, std::move(inner));
        }
        return false;
    }

private:
    struct Level {
        std::shared_ptr<OpenFolder> folder;
        FolderListing listing;
        int next = 0;
        int firstAhead = 0; // the files before it the walk has passed
    };

    void enter(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> folder)
    {
        Level level;
        if (!folder->list(&level.listing, nullptr))
            return;
        level.listing.sortByName();
        level.firstAhead = firstAhead(shared, *folder, level.listing);
        level.folder = std::move(folder);
        m_levels.push_back(std::move(level));
    }

    // In a folder the walk has entered, its files up to the one the walk
    // took last are passed; in one it has left, all of them.
    static int firstAhead(
        CopyAhead::Shared &shared, const OpenFolder &folder, const FolderListing &listing)
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        if (!shared.entered.contains(folderKeyBytes(folder.key())))
            return 0;
        if (!(shared.walk.folder == folder.key()))
            return listing.count();
        for (int i = 0; i < listing.count(); ++i)
            if (shared.walk.name == listing.name(i))
                return i + 1;
        return listing.count();
    }

    std::shared_ptr<OpenFolder> m_top;
    FolderKey m_skip;
    std::vector<Level> m_levels;
};

// Loose files by their paths.
class FileLister : public AheadLister {
public:
    explicit FileLister(std::vector<QByteArray> paths)
        : m_paths(std::move(paths))
    {
    }
    bool next(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> *folder, QByteArray *name,
        QByteArray *key) override
    {
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            m_next = qMax(m_next, size_t(shared.walk.index + 1));
        }
        if (m_next >= m_paths.size())
            return false;
        folder->reset();
        *name = m_paths[m_next++];
        *key = *name;
        return true;
    }

private:
    std::vector<QByteArray> m_paths;
    size_t m_next = 0;
};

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

// Whether the room left on the target's file system is large enough for
// copying ahead beside bytesAhead; sets noRoom where not.
// The bytes that may still be written on the file system of folder.
qint64 freeRoom(int folder)
{
    struct statvfs room;
    return ::fstatvfs(folder, &room) == 0 ? qint64(room.f_bavail) * qint64(room.f_frsize) : 0;
}

bool hasRoom(CopyAhead::Shared &shared, qint64 bytesAhead)
{
    if (freeRoom(shared.host.fd()) / roomShare >= bytesAhead + qint64(shared.most) * chunkSize)
        return true;
    shared.noRoom = true;
    return false;
}

// Under the shared mutex, once the room runs short: the copies made ahead
// and not taken are dropped, so that the walk's own copies find the room
// they would have found without them.
void giveBackRoomLocked(CopyAhead::Shared &shared)
{
    for (const std::shared_ptr<AheadJob> &job : shared.window) {
        if (job->state.load() != Copied)
            continue;
        job->copy.file.reset();
        shared.bytesAhead -= job->bytes;
        job->bytes = 0;
        job->state = Failed;
    }
}

// What the single-file copy does with a file, into an unnamed file of the
// host folder: the same opening of the source, the same mover of the bytes,
// the same permission bits and modification time, the chunks recorded as
// the copier hands them out. False where any step fails, the file is no
// regular file or too large, or the copy ahead stops; the walk then meets
// that itself, at the file's turn.
bool copyInto(CopyAhead::Shared &shared, AheadJob &job)
{
    if (shared.noUnnamedFiles.load(std::memory_order_relaxed)
        || shared.noRoom.load(std::memory_order_relaxed))
        return false;
    const int holder = job.folder ? job.folder->fd() : AT_FDCWD;
    // The status is read before the open as well: a file whose permissions
    // were taken away between the open and its status would otherwise look
    // readable at its turn although it was opened before.
    struct stat before;
    if (::fstatat(holder, job.name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(before.st_mode) || before.st_size > largestAhead)
        return false;
    if (before.st_size > chunkSize && shared.bytesAhead.load() + before.st_size > shared.mostBytes)
        return false;
    job.bytes = before.st_size;
    const qint64 ahead = shared.bytesAhead.fetch_add(job.bytes) + job.bytes;
    if (shared.jobsStarted.fetch_add(1) % roomLookedAtEvery == roomLookedAtEvery - 1
        && !hasRoom(shared, ahead))
        return false;
    Descriptor in(::openat(
        holder, job.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat &status = job.copy.source;
    if (!in.isValid() || ::fstat(in.get(), &status) != 0 || !unchanged(status, before))
        return false;
    Descriptor out(::openat(shared.host.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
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
        if (shared.stopped.load(std::memory_order_relaxed))
            return false;
        const qint64 copied = copier.next(&fault);
        if (copied < 0) {
            if (fault.error == ENOSPC || fault.error == EDQUOT)
                shared.noRoom = true;
            return false;
        }
        if (copied == 0)
            break;
        total += copied;
        // Grown while it was copied: more than the walk counts for it.
        if (total > status.st_size)
            return false;
        job.copy.chunks.push_back(copied);
    }
    if (total != status.st_size || !copier.finish(&fault)) {
        if (fault.error == ENOSPC || fault.error == EDQUOT)
            shared.noRoom = true;
        return false;
    }
    struct stat made;
    if (!keepModeAndTime(out.get(), status) || ::fstat(out.get(), &made) != 0)
        return false;
    job.group = made.st_gid;
    job.copy.file.reset(out.release());
    return true;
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
        lock.unlock();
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
        job->folder.reset();
        job->state.store(copied && !job->dropped ? Copied : Failed);
        --shared->running;
        if (shared->walkWaits)
            shared->finished.notify_all();
        // The next job is taken under the same lock.
    }
    // What is left is the walk's: no copier takes it now.
    if (--shared->copiers == 0)
        for (const std::shared_ptr<AheadJob> &job : shared->pending)
            dropLocked(*shared, *job);
    if (shared->copiers == 0)
        shared->pending.clear();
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
    return std::unique_ptr<CopyAhead>(new CopyAhead(makeShared(topTarget, std::move(whileWaiting),
        std::unique_ptr<AheadLister>(new TreeLister(sourceTop, skip)))));
}

std::unique_ptr<CopyAhead> CopyAhead::forFiles(
    const std::vector<QByteArray> &paths, int receiving, std::function<void()> whileWaiting)
{
    return std::unique_ptr<CopyAhead>(new CopyAhead(makeShared(
        receiving, std::move(whileWaiting), std::unique_ptr<AheadLister>(new FileLister(paths)))));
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
}

bool CopyAhead::isAvailable()
{
    static const bool available = QThread::idealThreadCount() > 1;
    return available;
}

int CopyAhead::descriptorsNeeded()
{
    // The unnamed files ahead, the folders that hold them and those being
    // listed, and per worker a source and a copy.
    return 2 * filesAhead() + deepestListed + 2 * workerCount() + 2;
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
    m_shared->entered.insert(folderKeyBytes(source));
}

bool CopyAhead::take(const Entry &source, const struct stat *sourceNow, const QByteArray &key,
    const WalkPosition &position, const AheadTarget &target, CopiedAhead *copy)
{
    Shared &shared = *m_shared;
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.walk = position;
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
    copy->source = job->copy.source;
    copy->chunks = std::move(job->copy.chunks);
    return true;
}

} // namespace filemanip_p
} // namespace vo
