// The receiving file of a single-file copy and the mover of its bytes.

#include "filemanip_copy_p.h"
#include "filemanip_p.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vo {
namespace copying {

namespace {

// What the kernel copies per call. A chunk of 65,535 bytes ends one byte short
// of a page, so copying chunk by chunk would start every call in the middle
// of a page; whole pages make the copy markedly faster. Larger calls gain
// nothing measurable, and one call runs without events: where the system
// holds back a writer that outruns a slow medium, a call of 1 MiB is what
// the window and the cancel button wait for.
constexpr qint64 kernelSpan = 1 << 20;

// What is reserved ahead of the copy in one call: large enough that the
// calls are few, small enough that one takes a fraction of a millisecond.
constexpr qint64 reserveStep = 64 << 20;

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

// Whether replacing the old file by a new one loses nothing of it.
bool mayReplaceByNewFile(const Entry &entry, const struct stat &old)
{
    return S_ISREG(old.st_mode) && old.st_nlink == 1 && old.st_uid == ::geteuid()
        && !hasOwnAttributes(entry);
}

// True for a file on ext4. It cannot share blocks between files, so the
// kernel copy writes every byte through the page cache, and delayed
// allocation then reserves each block as it is written: a sixth of the
// kernel's time for a large file, which reserving the blocks of a stretch at
// once spares. Elsewhere the kernel copy may share the blocks instead, which
// a reservation would only make slower.
bool sharesNoBlocks(int fd)
{
    struct statfs medium;
    return ::fstatfs(fd, &medium) == 0 && medium.f_type == EXT4_SUPER_MAGIC;
}

// The first of the temporary names beside name that make() takes, trying the
// next one only while a name is taken already; a null array, with errno set,
// when none is taken.
template <typename Make> QByteArray firstFreeTemporaryName(const QByteArray &name, const Make &make)
{
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        const QByteArray candidate = temporaryName(name, attempt);
        if (make(candidate))
            return candidate;
        if (errno != EEXIST)
            break;
    }
    return QByteArray();
}

} // namespace

void Descriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool Destination::createTemporary(const Entry &entry)
{
    m_temporary = firstFreeTemporaryName(entry.name, [&](const QByteArray &name) {
        m_fd.reset(::openat(entry.dirFd, name.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return m_fd.isValid();
    });
    return !m_temporary.isNull();
}

bool Destination::open(const Entry &entry, const struct stat *existing)
{
    m_dirFd = entry.dirFd;
    m_final = entry.name;
    if (!existing || S_ISLNK(existing->st_mode)) {
        if (!createTemporary(entry))
            return false;
        m_kind = existing ? Kind::Replacing : Kind::New;
        m_seekable = true;
        return true;
    }
    if (S_ISREG(existing->st_mode)) {
        // The old file must take bytes, as it would have to in place.
        if (::faccessat(entry.dirFd, entry.name.constData(), W_OK, AT_EACCESS) != 0)
            return false;
        m_seekable = true;
        if (mayReplaceByNewFile(entry, *existing) && createTemporary(entry)) {
            // A new file takes the folder's or the user's group; the old one's
            // is kept where the user may give it, else the old file stays.
            if (::fchown(m_fd.get(), uid_t(-1), existing->st_gid) == 0) {
                m_kind = Kind::Replacing;
                return true;
            }
            discard();
            m_dirFd = entry.dirFd;
            m_final = entry.name;
        }
        m_fd.reset(::openat(entry.dirFd, entry.name.constData(), writeFlags | O_TRUNC));
        m_kind = Kind::InPlaceFile;
        return m_fd.isValid();
    }
    // A folder fails here, as it must (EISDIR); a pipe without a reader too
    // (ENXIO). Devices and pipes take the bytes where they are.
    m_fd.reset(::openat(entry.dirFd, entry.name.constData(), writeFlags | O_TRUNC));
    m_kind = Kind::InPlaceOther;
    m_seekable = false;
    return m_fd.isValid();
}

void Destination::adopt(int unnamedFd, const Entry &entry)
{
    m_fd.reset(unnamedFd);
    m_kind = Kind::Unnamed;
    m_dirFd = entry.dirFd;
    m_final = entry.name;
    m_temporary.clear();
    m_seekable = true;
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

// Some file systems report a failed write only when the file is closed; the
// name just given is then taken back.
bool Destination::closeUnnamed()
{
    if (::close(m_fd.release()) == 0)
        return true;
    const int error = errno;
    ::unlinkat(m_dirFd, (m_temporary.isEmpty() ? m_final : m_temporary).constData(), 0);
    m_temporary.clear();
    m_kind = Kind::None;
    errno = error;
    return false;
}

Destination::Commit Destination::linkIntoPlace()
{
    if (!linkUnnamed(m_fd.get(), m_dirFd, m_final.constData())) {
        if (errno == EEXIST)
            return Commit::NameTaken;
        const int error = errno;
        discard();
        errno = error;
        return Commit::Failed;
    }
    if (!closeUnnamed())
        return Commit::Failed;
    m_kind = Kind::None;
    return Commit::Done;
}

bool Destination::renameIntoPlace(bool mayReplace)
{
    if (mayReplace)
        return ::renameat(m_dirFd, m_temporary.constData(), m_dirFd, m_final.constData()) == 0;
    return filemanip_p::renameWithoutReplacing(
        m_dirFd, m_temporary.constData(), m_dirFd, m_final.constData(), true);
}

Destination::Commit Destination::commit(const struct stat &source)
{
    if (m_kind == Kind::Unnamed)
        return linkIntoPlace();
    if (!m_temporary.isEmpty()) {
        // Kept where the file system can hold them; one without permission
        // bits (a FAT medium, say) still receives the whole content.
        ::fchmod(m_fd.get(), source.st_mode & 0777);
        const struct timespec times[2] = { { 0, UTIME_OMIT }, source.st_mtim };
        ::futimens(m_fd.get(), times);
    }
    // Some file systems report a failed write only when the file is closed.
    if (::close(m_fd.release()) != 0) {
        const int error = errno;
        discard();
        errno = error;
        return Commit::Failed;
    }
    if (m_temporary.isEmpty()) {
        m_kind = Kind::None;
        return Commit::Done;
    }
    if (!renameIntoPlace(m_kind == Kind::Replacing)) {
        if (errno == EEXIST && m_kind == Kind::New)
            return Commit::NameTaken;
        const int error = errno;
        discard();
        errno = error;
        return Commit::Failed;
    }
    m_temporary.clear();
    m_kind = Kind::None;
    return Commit::Done;
}

bool Destination::replace()
{
    if (m_kind == Kind::Unnamed) {
        // A name of its own beside the final one first, as a temporary file
        // would have; then the rename over what took the final name.
        m_temporary = firstFreeTemporaryName(m_final, [this](const QByteArray &name) {
            return linkUnnamed(m_fd.get(), m_dirFd, name.constData());
        });
        if (m_temporary.isNull()) {
            const int error = errno;
            discard();
            errno = error;
            return false;
        }
        if (!closeUnnamed())
            return false;
        m_kind = Kind::Replacing;
    }
    if (renameIntoPlace(true)) {
        m_temporary.clear();
        m_kind = Kind::None;
        return true;
    }
    const int error = errno;
    discard();
    errno = error;
    return false;
}

void Destination::discard()
{
    m_fd.reset();
    if (!m_temporary.isEmpty())
        ::unlinkat(m_dirFd, m_temporary.constData(), 0);
    else if (m_kind == Kind::InPlaceFile)
        ::unlinkat(m_dirFd, m_final.constData(), 0);
    m_temporary.clear();
    m_kind = Kind::None;
}

ChunkCopier::ChunkCopier(int in, const struct stat &source, int out, bool outSeekable,
    std::function<bool()> waitForReader)
    : m_in(in)
    , m_out(out)
    , m_size(source.st_size)
    , m_sparse(outSeekable && S_ISREG(source.st_mode) && source.st_size > 0
          && qint64(source.st_blocks) * 512 < qint64(source.st_size))
    , m_waitForReader(std::move(waitForReader))
{
    m_reserving = outSeekable && !m_sparse && m_size > kernelSpan && sharesNoBlocks(out);
}

// The blocks of the next stretch of the destination, reserved at once so
// that its bytes need not reserve them one by one as they are written. The
// length grows only as the bytes arrive, so a partial file looks as before.
// Where the reservation fails (a full medium), the copy goes on without and
// meets the fault where it would have met it; a failed call may still have
// reserved part of its stretch, which finish() gives back if it stays unused.
void ChunkCopier::reserveAhead()
{
    const qint64 start = m_reservedEnd;
    m_reservedEnd = qMin(m_size, start + reserveStep);
    if (m_reservedEnd <= start
        || ::fallocate(m_out, FALLOC_FL_KEEP_SIZE, off_t(start), off_t(m_reservedEnd - start)) != 0)
        m_reserving = false;
}

// Moves both files to the next data extent at or after the position. False
// at the end of the data; a file system that cannot tell holes gives one
// extent to the end.
bool ChunkCopier::seekData()
{
    const off_t data = ::lseek(m_in, off_t(m_position), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO)
            return false;
        m_sparse = false;
        return true;
    }
    off_t hole = ::lseek(m_in, data, SEEK_HOLE);
    if (hole < 0)
        hole = off_t(qMax<qint64>(m_size, data));
    if (::lseek(m_in, data, SEEK_SET) < 0 || ::lseek(m_out, data, SEEK_SET) < 0) {
        // Positions unknown: the buffer copies from a known place on.
        ::lseek(m_in, off_t(m_position), SEEK_SET);
        ::lseek(m_out, off_t(m_position), SEEK_SET);
        m_sparse = false;
        return true;
    }
    m_position = data;
    m_dataEnd = hole;
    return true;
}

qint64 ChunkCopier::next(CopyFault *fault)
{
    if (m_reserving && m_reservedEnd < m_position + kernelSpan)
        reserveAhead();
    const qint64 chunkEnd = m_handedOut + chunkSize;
    while (m_mode != Mode::Buffer && !m_atEnd && m_position < chunkEnd) {
        if (m_sparse && m_position >= m_dataEnd) {
            if (!seekData()) {
                // The rest is a hole; finish() gives the file its length.
                m_position = qMax(m_position, m_size);
                m_atEnd = true;
            }
            continue;
        }
        const size_t span
            = size_t(m_sparse ? qMin(kernelSpan, m_dataEnd - m_position) : kernelSpan);
        ssize_t copied;
        do
            copied = m_mode == Mode::Kernel
                ? ::copy_file_range(m_in, nullptr, m_out, nullptr, span, 0)
                : ::sendfile(m_out, m_in, nullptr, span);
        while (copied < 0 && errno == EINTR);
        if (copied > 0) {
            m_position += copied;
        } else if (copied == 0 && m_position == m_size && m_size > 0) {
            m_atEnd = true;
        } else if (copied == 0 || m_mode == Mode::Sendfile) {
            // Short of the size the status gave, or refused: the buffer
            // confirms the end or tells which side fails.
            m_mode = Mode::Buffer;
        } else {
            // Another file system (EXDEV), or a file the kernel copy does
            // not take.
            m_mode = Mode::Sendfile;
        }
    }
    // A whole chunk, or the last one the kernel copied.
    const qint64 ready = qMin<qint64>(m_position - m_handedOut, chunkSize);
    if (ready == chunkSize || m_atEnd) {
        m_handedOut += ready;
        return ready;
    }

    // The kernel stopped inside this chunk; the buffer completes it.
    if (!m_buffer)
        m_buffer.reset(new char[chunkSize]);
    ssize_t read;
    do
        read = ::read(m_in, m_buffer.get(), size_t(chunkSize - ready));
    while (read < 0 && errno == EINTR);
    if (read < 0) {
        *fault = { CopyFault::Reading, errno };
        return -1;
    }
    if (read == 0)
        m_atEnd = true;
    if (!writeAll(m_buffer.get(), read, fault))
        return -1;
    m_position += read;
    m_handedOut = m_position;
    return ready + read;
}

bool ChunkCopier::writeAll(const char *data, qint64 size, CopyFault *fault)
{
    for (qint64 written = 0; written < size;) {
        const ssize_t stored = ::write(m_out, data + written, size_t(size - written));
        if (stored > 0) {
            written += stored;
            continue;
        }
        if (stored < 0 && errno == EINTR)
            continue;
        if (stored < 0 && errno == EAGAIN) {
            // A pipe whose reader is slow: wait for room, with events.
            struct pollfd room = { m_out, POLLOUT, 0 };
            ::poll(&room, 1, 50);
            if (!m_waitForReader()) {
                *fault = { CopyFault::Cancelled, 0 };
                return false;
            }
            continue;
        }
        // A write that stores nothing without an error is a full medium.
        *fault = { CopyFault::Writing, stored < 0 ? errno : ENOSPC };
        return false;
    }
    return true;
}

bool ChunkCopier::finish(CopyFault *fault)
{
    // A source that shrank while it was copied leaves reserved blocks past
    // the end; cutting the file at its length gives them back.
    const bool trim = m_sparse || m_position < m_reservedEnd;
    if (trim && ::ftruncate(m_out, off_t(m_position)) != 0) {
        *fault = { CopyFault::Writing, errno };
        return false;
    }
    return true;
}

} // namespace copying
} // namespace vo
