// One file copied ahead into an unnamed file of the top target folder, on a
// copier's thread, and the room the copies ahead may take.

#include "filemanip_aheadshared_p.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool unchanged(const struct stat &now, const struct stat &then)
{
    return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_mode == then.st_mode
        && now.st_size == then.st_size && sameTime(now.st_mtim, then.st_mtim)
        && sameTime(now.st_ctim, then.st_ctim);
}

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
    // A regular file never waits for a reader, and this thread runs no
    // events.
    ChunkCopier copier(in.get(), status, out.get(), Target::NewFile, {});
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

} // namespace filemanip_p
} // namespace vo
