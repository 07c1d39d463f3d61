// The receiving file of a single-file copy: a new file, or an old one
// replaced or written over, and the mode bits a copy gets.

#include "filemanip_filecopy_p.h"
#include "filemanip_longcall_p.h"
#include "filemanip_p.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {
// Temporary names tried before a copy gives up on one beside the final name.
constexpr int temporaryAttempts = 100;

constexpr int writeFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The folder part of a name (with its closing "/") and the last component.
void splitName(const QByteArray &name, QByteArray *folder, QByteArray *last)
{
    const int slash = name.lastIndexOf('/');
    *folder = name.left(slash + 1);
    *last = name.mid(slash + 1);
}

// ".NAME.part", then ".NAME.2.part" and so on; NAME is cut from its end where
// the whole would be longer than a file name may be.
QByteArray temporaryName(const QByteArray &name, int attempt)
{
    QByteArray folder;
    QByteArray last;
    splitName(name, &folder, &last);
    const QByteArray ending
        = attempt == 0 ? QByteArray(".part") : '.' + QByteArray::number(attempt + 1) + ".part";
    const int room = NAME_MAX - 1 - int(ending.size());
    return folder + '.' + last.left(room) + ending;
}

// True when the entry carries extended attributes that a new file would not
// get: ACLs, user attributes, capabilities. The security label is given to a
// new file by the system's policy and does not count. Where they cannot be
// listed they are assumed to exist.
bool hasOwnAttributes(const Entry &entry)
{
    const QByteArray path = entry.dirFd == AT_FDCWD
        ? entry.name
        : "/proc/self/fd/" + QByteArray::number(entry.dirFd) + '/' + entry.name;
    char names[4096];
    const ssize_t size = ::llistxattr(path.constData(), names, sizeof names);
    if (size < 0)
        return errno != ENOTSUP;
    for (ssize_t at = 0; at < size; at += ssize_t(std::strlen(names + at)) + 1) {
        if (std::strncmp(names + at, "security.", 9) != 0)
            return true;
    }
    return false;
}

// The one place that decides whether an old file may be replaced by a new
// one: only where that loses nothing of it. Otherwise it is written in place.
bool mayReplaceByNewFile(const Entry &entry, const struct stat &old)
{
    return S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == ::geteuid()
        && !hasOwnAttributes(entry);
}

// With mayReplaceByNewFile, the other half of that decision: whether the new
// file made beside the old one carries the old one's group, given to it
// where the user may, or the same already. A medium without owners (FAT:
// ENOSYS, exFAT: EPERM) shows every file with the mount's owner and group,
// so nothing of the old file is lost there either.
bool keepsGroup(int fd, const struct stat &old)
{
    if (::fchown(fd, uid_t(-1), old.st_gid) == 0 || errno == ENOSYS)
        return true;
    struct stat made;
    return ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
}

bool isObject(const struct stat &status, dev_t device, ino_t inode)
{
    return status.st_dev == device && status.st_ino == inode;
}

// Whether name (in the folder dirFd) is the entry of the open file fd.
bool isNamedBy(int fd, int dirFd, const QByteArray &name)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0
        && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && isObject(named, opened.st_dev, opened.st_ino);
}

// A lock on the whole file, held by the open file (not the process) for as
// long as it is open.
struct flock wholeFileLock(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// A copy holds its file locked while the file has a temporary name, so that
// other copies can tell it from one left behind. The lock is shared: a
// descriptor opened anew for the same file takes it while the first one
// still holds it, so that the file is never seen unlocked on the way.
void lockWhileNamedTemporarily(int fd)
{
    const struct flock lock = wholeFileLock(F_RDLCK);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// A temporary file left by a copy that ended without cleaning up (killed, or
// its machine stopped): a file of the running user with one link that no
// copy holds locked.
bool isStaleTemporary(int dirFd, const char *name)
{
    const Descriptor fd(
        ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    struct flock lock = wholeFileLock(F_WRLCK);
    return fd.isValid() && ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode)
        && status.st_nlink == 1 && status.st_uid == ::geteuid()
        && ::fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
}

// The first of the temporary names beside name (in the folder dirFd) that
// make() takes, trying the next one only while a name is taken already by a
// copy that is still running; what a copy that ended without cleaning up
// left under a name is removed first. A null array, with errno set, when
// none is taken.
template <typename Make>
QByteArray firstFreeTemporaryName(int dirFd, const QByteArray &name, const Make &make)
{
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        const QByteArray candidate = temporaryName(name, attempt);
        if (make(candidate))
            return candidate;
        if (errno != EEXIST)
            break;
        // Looking at what has the name may fail in its own way (a link, a
        // file that may not be read): that only leaves the name taken.
        if (isStaleTemporary(dirFd, candidate.constData())
            && ::unlinkat(dirFd, candidate.constData(), 0) == 0) {
            if (make(candidate))
                return candidate;
            if (errno != EEXIST)
                break;
        }
        errno = EEXIST;
    }
    return QByteArray();
}

// Whether the medium of fd has room for size bytes more, with some to spare
// for the file system's own blocks.
bool hasRoomFor(int fd, qint64 size)
{
    struct statvfs medium;
    return ::fstatvfs(fd, &medium) == 0
        && qint64(medium.f_bavail) * qint64(medium.f_frsize) >= size + size / 32 + (64 << 10);
}

// Makes sure that newSize bytes can be written over the old file fd without
// running out of room: the blocks are reserved without changing its length
// (the old content stays as it is). A file system that reserves nothing (a
// FAT medium) must have the room free; *unreserved is then what the
// overwrite still takes from it. False, with errno set, where the room is
// not there: a full medium, the process's file size limit.
bool reserveForOverwrite(int fd, const struct stat &old, qint64 newSize, qint64 *unreserved)
{
    *unreserved = 0;
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(newSize) > quint64(limit.rlim_cur)) {
        errno = EFBIG;
        return false;
    }
    if (newSize == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize)) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    *unreserved = qMax<qint64>(0, newSize - qint64(old.st_blocks) * 512);
    if (*unreserved == 0 || hasRoomFor(fd, *unreserved))
        return true;
    errno = ENOSPC;
    return false;
}

// Gives back blocks reserved past the end of a file. The last one is cut
// whole: a hole that ends inside a block keeps that block.
void releaseReserve(int fd, qint64 reservedEnd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || reservedEnd <= qint64(status.st_size))
        return;
    const qint64 block = qMax<qint64>(status.st_blksize, 512);
    const qint64 end = (reservedEnd + block - 1) / block * block;
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, status.st_size,
        off_t(end - qint64(status.st_size)));
}

// Writes the whole content of from over to, from the start, and gives to
// the same length. The kernel copies within one file system (and shares the
// blocks where the file system can); else a read and a write through one
// buffer.
bool overwriteWith(int from, int to)
{
    struct stat status;
    if (::fstat(from, &status) != 0)
        return false;
    const off_t length = status.st_size;
    off_t in = 0;
    off_t out = 0;
    bool kernel = true;
    std::unique_ptr<char[]> buffer;
    while (in < length) {
        if (kernel) {
            const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(length - in), 0);
            if (copied > 0 || (copied < 0 && errno == EINTR))
                continue;
            if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS
                && errno != EOPNOTSUPP)
                return false;
            // Refused, or stopped short: the buffer goes on from here.
            kernel = false;
            buffer.reset(new char[chunkSize]);
        }
        const ssize_t read = ::pread(from, buffer.get(), chunkSize, in);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            if (read == 0)
                errno = EIO; // the copy shrank under us
            return false;
        }
        for (ssize_t done = 0; done < read;) {
            const ssize_t stored
                = ::pwrite(to, buffer.get() + done, size_t(read - done), in + done);
            if (stored < 0 && errno == EINTR)
                continue;
            if (stored <= 0) {
                if (stored == 0)
                    errno = ENOSPC;
                return false;
            }
            done += stored;
        }
        in += read;
    }
    return setLength(to, length);
}

} // namespace

bool keepModeAndTime(int fd, const struct stat &source)
{
    mode_t mode = source.st_mode & 07777;
    if (mode & (S_ISUID | S_ISGID)) {
        // A setuid or setgid copy would run with the rights of whoever owns
        // the copy, not of whoever owns the source.
        struct stat copy;
        if (::fstat(fd, &copy) != 0) {
            mode &= ~mode_t(S_ISUID | S_ISGID);
        } else {
            if (copy.st_uid != source.st_uid)
                mode &= ~mode_t(S_ISUID);
            if ((mode & S_ISGID) && copy.st_gid != source.st_gid
                && ::fchown(fd, uid_t(-1), source.st_gid) != 0)
                mode &= ~mode_t(S_ISGID);
        }
    }
    ::fchmod(fd, mode);
    const struct timespec times[2] = { { 0, UTIME_OMIT }, source.st_mtim };
    return ::futimens(fd, times) == 0;
}

bool Destination::createUnnamed(const Entry &entry)
{
    QByteArray folder;
    QByteArray last;
    splitName(entry.name, &folder, &last);
    const char *const where = folder.isEmpty() ? "." : folder.constData();
    m_fd.reset(::openat(entry.dirFd, where, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!m_fd.isValid())
        return false;
    // Some file systems (xfs, btrfs) make one in a folder that has been
    // removed, which could never give it a name: refused as a new name is.
    struct stat status;
    if (::fstatat(entry.dirFd, where, &status, 0) != 0 || status.st_nlink == 0) {
        m_fd.reset();
        errno = ENOENT;
        return false;
    }
    return true;
}

bool Destination::createTemporary(const Entry &entry)
{
    m_temporary = firstFreeTemporaryName(entry.dirFd, entry.name, [&](const QByteArray &name) {
        m_fd.reset(::openat(entry.dirFd, name.constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return m_fd.isValid();
    });
    if (m_temporary.isNull())
        return false;
    lockWhileNamedTemporarily(m_fd.get());
    return true;
}

// An unnamed file where the file system has them, so that a crash leaves
// nothing; else a temporary name.
bool Destination::createNewFile(const Entry &entry)
{
    m_temporary.clear();
    if (createUnnamed(entry)) {
        m_kind = Kind::Unnamed;
        return true;
    }
    if (!createTemporary(entry))
        return false;
    m_kind = Kind::New;
    return true;
}

Destination::Opened Destination::openInPlace(
    const Entry &entry, const struct stat &existing, qint64 newSize)
{
    Descriptor old(::openat(entry.dirFd, entry.name.constData(), writeFlags));
    struct stat status;
    if (!old.isValid() || ::fstat(old.get(), &status) != 0)
        return Opened::No;
    if (!isObject(status, existing.st_dev, existing.st_ino))
        return Opened::Changed;
    qint64 unreserved;
    if (!reserveForOverwrite(old.get(), status, newSize, &unreserved))
        return Opened::NoRoom;
    m_reservedEnd = qMax<qint64>(newSize, status.st_size);
    if (hasRoomFor(old.get(), newSize + unreserved) && createNewFile(entry)) {
        // The copy is made beside the old file and written over it only when
        // it is whole: a failure on the way leaves the old content.
        m_oldFile.reset(old.release());
        m_target = Target::NewFile;
        return Opened::Yes;
    }
    // A folder that takes no new file, or a medium with room for the new
    // length only: straight over the old bytes, into the reserved blocks.
    m_fd.reset(old.release());
    m_kind = Kind::InPlaceFile;
    m_target = Target::OldFile;
    m_oldWritten = true;
    return Opened::Yes;
}

Destination::Opened Destination::open(
    const Entry &entry, const struct stat *existing, qint64 newSize)
{
    m_dirFd = entry.dirFd;
    m_final = entry.name;
    replaceInstead(existing);
    if (!existing || S_ISLNK(existing->st_mode)) {
        m_target = Target::NewFile;
        return createNewFile(entry) ? Opened::Yes : Opened::No;
    }
    if (S_ISREG(existing->st_mode)) {
        // The old file must take bytes, as it would have to in place.
        if (::faccessat(entry.dirFd, entry.name.constData(), W_OK, AT_EACCESS) != 0)
            return Opened::No;
        if (mayReplaceByNewFile(entry, *existing) && createNewFile(entry)) {
            // A new file takes the folder's or the user's group; where it
            // cannot carry the old one's, the old file stays.
            if (keepsGroup(m_fd.get(), *existing)) {
                m_target = Target::NewFile;
                return Opened::Yes;
            }
            drop(false, {});
        }
        m_replaces = false;
        return openInPlace(entry, *existing, newSize);
    }
    // A folder fails here, as it must (EISDIR); a pipe without a reader too
    // (ENXIO). Devices and pipes take the bytes where they are.
    m_replaces = false;
    m_fd.reset(::openat(entry.dirFd, entry.name.constData(), writeFlags | O_TRUNC));
    m_kind = Kind::InPlaceOther;
    m_target = Target::Stream;
    return m_fd.isValid() ? Opened::Yes : Opened::No;
}

void Destination::adopt(int unnamedFd, const Entry &entry, std::vector<int> *closeLater)
{
    m_fd.reset(unnamedFd);
    m_closeLater = closeLater;
    m_kind = Kind::Unnamed;
    m_target = Target::NewFile;
    m_dirFd = entry.dirFd;
    m_final = entry.name;
    m_temporary.clear();
    m_attributesGiven = true;
    m_replaces = false;
}

void Destination::replaceInstead(const struct stat *existing)
{
    m_replaces = existing != nullptr;
    m_replacedDevice = existing ? existing->st_dev : 0;
    m_replacedInode = existing ? existing->st_ino : 0;
}

namespace {

// Gives an unnamed file a name in a folder; never replaces anything (EEXIST).
// The kernel names a descriptor directly where it lets its opener do so, else
// through /proc.
bool linkUnnamed(int fd, int dirFd, const char *name)
{
    static std::atomic<bool> throughProc { false };
    if (!throughProc.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, path.constData(), dirFd, name, AT_SYMLINK_FOLLOW) != 0)
        return false;
    throughProc.store(true, std::memory_order_relaxed);
    return true;
}

} // namespace

// The unnamed copy gets a name of its own beside the final one, as a
// temporary file would have, so that it can be renamed over another entry.
bool Destination::nameNewFile()
{
    lockWhileNamedTemporarily(m_fd.get());
    m_temporary = firstFreeTemporaryName(m_dirFd, m_final, [this](const QByteArray &name) {
        return linkUnnamed(m_fd.get(), m_dirFd, name.constData());
    });
    if (m_temporary.isNull())
        return false;
    m_kind = Kind::New;
    return true;
}

namespace {

// A call whose time grows with the bytes of a file: the kernel's write of a
// whole copy over an old file (0.4 s for 1 GiB on ext4), or the freeing of a
// file's blocks as its last name or descriptor goes, for which a medium
// mounted with discard waits (0.15 to 0.2 s for 1 GiB). It is made on a
// thread of its own for a file of more than a mebibyte; a smaller one is not
// worth the hand-over.
void makeCallFor(
    qint64 bytes, const std::function<void()> &call, const std::function<void()> &letEventsRun)
{
    if (bytes > qint64(1) << 20)
        makeLongCall(call, letEventsRun);
    else
        call();
}

} // namespace

// Swaps the copy with what has the final name, atomically, and keeps the
// swap only when that was the object to replace; else swaps back. Where the
// file system cannot swap, the name is looked at just before the rename.
Destination::Commit Destination::exchangeIntoPlace(const std::function<void()> &letEventsRun)
{
    const char *const temporary = m_temporary.constData();
    const char *const final = m_final.constData();
    struct stat displaced;
    if (::renameat2(m_dirFd, temporary, m_dirFd, final, RENAME_EXCHANGE) == 0) {
        if (::fstatat(m_dirFd, temporary, &displaced, AT_SYMLINK_NOFOLLOW) == 0
            && isObject(displaced, m_replacedDevice, m_replacedInode)) {
            // The replaced file's blocks are freed here.
            makeCallFor(
                qint64(displaced.st_blocks) * 512,
                [this, temporary] { ::unlinkat(m_dirFd, temporary, 0); }, letEventsRun);
            m_temporary.clear();
            return Commit::Done;
        }
        if (::renameat2(m_dirFd, temporary, m_dirFd, final, RENAME_EXCHANGE) != 0)
            return Commit::Failed;
        return Commit::NameTaken;
    }
    if (errno == ENOENT) {
        // The final name is free now, unless the copy itself is gone.
        return ::fstatat(m_dirFd, temporary, &displaced, AT_SYMLINK_NOFOLLOW) == 0
            ? Commit::NameTaken
            : Commit::Failed;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return Commit::Failed;
    if (::fstatat(m_dirFd, final, &displaced, AT_SYMLINK_NOFOLLOW) != 0
        || !isObject(displaced, m_replacedDevice, m_replacedInode))
        return Commit::NameTaken;
    // The replaced file's blocks are freed by the rename.
    int renamed = -1;
    int error = 0;
    makeCallFor(
        qint64(displaced.st_blocks) * 512,
        [this, temporary, final, &renamed, &error] {
            renamed = ::renameat(m_dirFd, temporary, m_dirFd, final);
            error = errno;
        },
        letEventsRun);
    if (renamed != 0) {
        errno = error;
        return Commit::Failed;
    }
    m_temporary.clear();
    return Commit::Done;
}

Destination::Commit Destination::putIntoPlace(const std::function<void()> &letEventsRun)
{
    if (m_kind == Kind::Unnamed && !m_replaces) {
        if (linkUnnamed(m_fd.get(), m_dirFd, m_final.constData()))
            return Commit::Done;
        return errno == EEXIST ? Commit::NameTaken : Commit::Failed;
    }
    if (m_kind == Kind::Unnamed && !nameNewFile())
        return Commit::Failed;
    if (!closeNamedCopy())
        return Commit::Failed;
    if (m_replaces)
        return exchangeIntoPlace(letEventsRun);
    if (filemanip_p::renameWithoutReplacing(
            m_dirFd, m_temporary.constData(), m_dirFd, m_final.constData(), true)) {
        m_temporary.clear();
        return Commit::Done;
    }
    return errno == EEXIST ? Commit::NameTaken : Commit::Failed;
}

// Some file systems report a failed write only when the file is closed, and
// a FUSE driver may keep the last bytes until then: the copy under its
// temporary name is closed once, and held from then on (locked, so that no
// other copy takes it for one left behind) through a descriptor opened anew.
bool Destination::closeNamedCopy()
{
    if (m_closed || !m_fd.isValid())
        return true;
    Descriptor reopened(::openat(m_dirFd, m_temporary.constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (reopened.isValid())
        lockWhileNamedTemporarily(reopened.get());
    if (::close(m_fd.release()) != 0 || !reopened.isValid())
        return false;
    m_fd.reset(reopened.release());
    m_closed = true;
    return true;
}

bool Destination::writeOverOldFile(const std::function<void()> &letEventsRun)
{
    if (!m_temporary.isEmpty() && !closeNamedCopy())
        return false;
    m_oldWritten = true;
    // Within one file system the kernel writes the whole copy over in one
    // call, and the copy's blocks are freed as it closes.
    bool written = false;
    int error = 0;
    const auto overwrite = [this, &written, &error] {
        written = overwriteWith(m_fd.get(), m_oldFile.get());
        error = errno;
        m_fd.reset();
    };
    makeCallFor(m_reservedEnd, overwrite, letEventsRun);
    if (!written) {
        errno = error;
        return false;
    }
    releaseReserve(m_oldFile.get(), m_reservedEnd);
    return ::close(m_oldFile.release()) == 0;
}

Destination::Commit Destination::commit(
    const struct stat &source, const std::function<void()> &letEventsRun)
{
    Commit result;
    if (m_oldFile.isValid()) {
        result = writeOverOldFile(letEventsRun) ? Commit::Done : Commit::Failed;
    } else if (m_kind == Kind::InPlaceFile || m_kind == Kind::InPlaceOther) {
        result = ::close(m_fd.release()) == 0 ? Commit::Done : Commit::Failed;
    } else {
        if (!m_attributesGiven && m_fd.isValid()) {
            keepModeAndTime(m_fd.get(), source);
            m_attributesGiven = true;
        }
        result = putIntoPlace(letEventsRun);
        if (result == Commit::Done && m_kind == Kind::Unnamed && m_closeLater) {
            // Linked as it was, on a file system whose close reports
            // nothing: the caller lets go of it later.
            m_closeLater->push_back(m_fd.release());
        } else if (result == Commit::Done && m_fd.isValid() && ::close(m_fd.release()) != 0) {
            // Reported only by the close: the name just given is taken back.
            const int error = errno;
            ::unlinkat(m_dirFd, m_final.constData(), 0);
            errno = error;
            result = Commit::Failed;
        }
    }
    if (result == Commit::NameTaken)
        return result;
    const int error = errno;
    if (result == Commit::Done)
        m_kind = Kind::None;
    drop(false, letEventsRun);
    errno = error;
    return result;
}

void Destination::drop(bool removeOldFile, const std::function<void()> &letEventsRun)
{
    if (m_oldFile.isValid() && !m_oldWritten)
        releaseReserve(m_oldFile.get(), m_reservedEnd);
    // The old file is removed by its name only while the name still holds
    // it: another file put there during the copy is none of this copy's.
    const bool removeFinal = removeOldFile && m_temporary.isEmpty() && m_kind == Kind::InPlaceFile
        && m_oldWritten && isNamedBy(m_fd.get(), m_dirFd, m_final);
    // The blocks of what the copy made are freed as its descriptor or its
    // name goes; a copy put in place (the kind is None then) keeps them.
    struct stat made;
    const qint64 bytes = m_kind != Kind::None && m_fd.isValid() && ::fstat(m_fd.get(), &made) == 0
        ? qint64(made.st_blocks) * 512
        : 0;
    makeCallFor(
        bytes,
        [this, removeFinal] {
            m_fd.reset();
            m_oldFile.reset();
            if (!m_temporary.isEmpty())
                ::unlinkat(m_dirFd, m_temporary.constData(), 0);
            else if (removeFinal)
                ::unlinkat(m_dirFd, m_final.constData(), 0);
        },
        letEventsRun);
    m_temporary.clear();
    m_kind = Kind::None;
    m_oldWritten = false;
    m_closed = false;
}

void Destination::discard(const std::function<void()> &letEventsRun)
{
    drop(true, letEventsRun);
}

void Destination::abandon(const std::function<void()> &letEventsRun)
{
    drop(false, letEventsRun);
}

} // namespace filemanip_p
} // namespace vo
