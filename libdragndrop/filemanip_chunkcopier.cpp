// The mover of the bytes of a single-file copy.

#include "filemanip_filecopy_p.h"
#include "filemanip_longcall_p.h"
#include "filemanip_p.h"
#include "filemanip_spliceahead_p.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

// What the kernel copies per call. A chunk of 65,535 bytes ends one byte short
// of a page, so copying chunk by chunk would start every call in the middle
// of a page; whole pages make the copy markedly faster. Larger calls gain
// nothing measurable (spans of 4, 8 and 16 MiB into another file system
// measure the same as 1 MiB, and as cp), and one call runs without events: where the system
// holds back a writer that outruns a slow medium, a call of 1 MiB is what
// the window and the cancel button wait for.
constexpr qint64 kernelSpan = 1 << 20;

// What is reserved ahead of the copy in one call: large enough that the
// calls are few, small enough that one takes a fraction of a millisecond.
constexpr qint64 reserveStep = 64 << 20;

// True for a file on ext4. It cannot share blocks between files, so the
// kernel copy writes every byte through the page cache, and delayed
// allocation then reserves each block as it is written: a sixth of the
// kernel's time for a large file, which reserving the blocks of a stretch at
// once spares. Elsewhere the kernel copy may share the blocks instead, which
// a reservation would only make slower; on tmpfs a reservation allocates the
// pages ahead of the bytes, which measures slower than letting each write
// allocate its own.
bool sharesNoBlocks(int fd)
{
    struct statfs medium;
    return ::fstatfs(fd, &medium) == 0 && medium.f_type == EXT4_SUPER_MAGIC;
}

// False where a clone into fd is refused at once: ext4 and tmpfs share no
// extents between files, so their refusal is not worth a thread of its own.
bool mayCloneInto(int fd)
{
    struct statfs medium;
    return ::fstatfs(fd, &medium) != 0
        || (medium.f_type != EXT4_SUPER_MAGIC && medium.f_type != TMPFS_MAGIC);
}

} // namespace

ChunkCopier::~ChunkCopier() = default;

void Descriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool setLength(int fd, qint64 length)
{
    struct stat status;
    if (::fstat(fd, &status) == 0 && qint64(status.st_size) == length)
        return true;
    return ::ftruncate(fd, off_t(length)) == 0;
}

ChunkCopier::ChunkCopier(
    int in, const struct stat &source, int out, Target target, std::function<bool()> letEventsRun)
    : m_in(in)
    , m_out(out)
    , m_size(source.st_size)
    , m_sparse(target == Target::NewFile && S_ISREG(source.st_mode) && source.st_size > 0
          && qint64(source.st_blocks) * 512 < qint64(source.st_size)
          && !filemanip_p::breaksFilesWithHoles(out))
    , m_seekable(target != Target::Stream)
    , m_letEventsRun(std::move(letEventsRun))
    , m_splices(target != Target::Stream && S_ISREG(source.st_mode) && source.st_size > kernelSpan)
{
    m_reserving
        = target == Target::NewFile && !m_sparse && m_size > kernelSpan && sharesNoBlocks(out);
}

// A file system that shares extents between files (btrfs, xfs) clones the
// whole file in one call, in a fraction of the time that cloning it span by
// span takes. A file of one span is copied by one call anyway; anything the
// call refuses (another file system, one that cannot share) is copied span
// by span. The call takes as long as the file has extents, tens of
// milliseconds for a large file written piece by piece: events run meanwhile.
bool ChunkCopier::cloneWhole()
{
    if (!m_seekable || m_size <= kernelSpan)
        return false;
    int result = -1;
    const auto clone = [this, &result] { result = ::ioctl(m_out, FICLONE, m_in); };
    if (m_letEventsRun && mayCloneInto(m_out))
        makeLongCall(clone, [this] { m_letEventsRun(); });
    else
        clone();
    // The copy holds what the source holds now, which may be more or less
    // than its status said.
    struct stat cloned;
    if (result != 0 || ::fstat(m_out, &cloned) != 0)
        return false;
    m_position = cloned.st_size;
    m_atEnd = true;
    m_reserving = false;
    return true;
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

// A pipe that holds one span, for the splices across file systems. The kernel
// copies through a pipe for sendfile too, one of 64 KiB, and then writes the
// destination in pieces of 64 KiB; one span written at once takes markedly
// less time (a tenth less into tmpfs). False where no pipe can be
// had (descriptors used up): sendfile does the copy then. A pipe that cannot
// grow copies in the pieces it holds.
bool ChunkCopier::openPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    m_pipeReadEnd.reset(ends[0]);
    m_pipeWriteEnd.reset(ends[1]);
    ::fcntl(ends[1], F_SETPIPE_SZ, int(kernelSpan));
    m_pipeSize = ::fcntl(ends[1], F_GETPIPE_SZ);
    return m_pipeSize > 0;
}

// One span spliced from the source into the pipe and from there into the
// destination: the bytes stored, or -1 with errno where the source's side
// refuses (nothing taken from it then). Where the destination takes less
// than the pipe holds, the source goes back to the first byte not stored and
// the buffer goes on from there, which tells the fault of a write (a full
// medium, a limit) or copies on where the destination takes no splice; only
// a source that cannot go back fails the copy at once, as a write. A whole
// span starts the next ones ahead on the pool, where the copy lets events run
// between its chunks (see filemanip_spliceahead_p.h).
ssize_t ChunkCopier::spliceSpan(size_t span, CopyFault *fault)
{
    const size_t bytes = qMin<size_t>(span, size_t(m_pipeSize));
    std::optional<SplicedSpan> ahead;
    if (m_ahead)
        ahead = m_ahead->take();
    if (!ahead)
        m_ahead.reset();
    const SplicedSpan result = ahead
        ? *ahead
        : spliceThroughPipe(m_in, m_pipeWriteEnd.get(), m_pipeReadEnd.get(), m_out, bytes);
    if (result.taken <= 0) {
        errno = result.error;
        return result.taken;
    }
    const ssize_t left = result.taken - result.stored;
    if (left == 0) {
        if (!m_ahead && mayGoAhead(result.taken))
            startAhead(bytes, result.taken);
        return result.taken;
    }
    m_ahead.reset();
    m_pipeReadEnd.reset();
    m_pipeWriteEnd.reset();
    m_mode = Mode::Buffer;
    if (::lseek(m_in, -off_t(left), SEEK_CUR) < 0)
        *fault = { CopyFault::Writing, result.error ? result.error : ENOSPC };
    return result.stored;
}

// Spans ahead are what the copy would splice next only while it splices
// whole spans of a file without holes and reserves nothing between them,
// and only on a thread that lets events run between its chunks.
bool ChunkCopier::mayGoAhead(ssize_t justCopied) const
{
    return m_letEventsRun && !m_sparse && !m_reserving && m_position + justCopied < m_size;
}

void ChunkCopier::startAhead(size_t span, ssize_t justCopied)
{
    m_ahead.reset(new SplicesAhead);
    if (!m_ahead->start(m_in, m_pipeWriteEnd.get(), m_pipeReadEnd.get(), m_out, span,
            m_size - m_position - justCopied))
        m_ahead.reset();
}

void ChunkCopier::stopAhead()
{
    m_ahead.reset();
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
    if (m_position == 0 && m_handedOut == 0 && !m_cloneTried) {
        m_cloneTried = true;
        // Cloned: the whole file is one chunk.
        if (cloneWhole()) {
            m_handedOut = m_position;
            return m_position;
        }
        // Read from start to end: the kernel then reads ahead twice as far,
        // which keeps a cold source's device busy while the copy writes.
        // Only a hint; a source that takes none is copied all the same.
        if (m_size > kernelSpan)
            ::posix_fadvise(m_in, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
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
            if (m_mode == Mode::Kernel)
                copied = ::copy_file_range(m_in, nullptr, m_out, nullptr, span, 0);
            else if (m_mode == Mode::Splice)
                copied = spliceSpan(span, fault);
            else
                copied = ::sendfile(m_out, m_in, nullptr, span);
        while (copied < 0 && errno == EINTR && fault->side == CopyFault::None);
        if (fault->side != CopyFault::None)
            return -1;
        if (copied > 0) {
            m_position += copied;
        } else if (copied == 0 && m_position == m_size && m_size > 0 && m_mode != Mode::Buffer) {
            m_atEnd = true;
        } else if (copied == 0 || m_mode == Mode::Sendfile || m_mode == Mode::Buffer) {
            // Short of the size the status gave, or refused: the buffer
            // confirms the end or tells which side fails.
            m_mode = Mode::Buffer;
        } else if (m_mode == Mode::Kernel && m_splices && openPipe()) {
            // Another file system (EXDEV), or a file the kernel copy does
            // not take.
            m_mode = Mode::Splice;
        } else {
            // The same, without a pipe of its own, or a source that does
            // not splice.
            m_pipeReadEnd.reset();
            m_pipeWriteEnd.reset();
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
            if (!m_letEventsRun || !m_letEventsRun()) {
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
    stopAhead();
    if (!m_seekable)
        return true;
    // A source that shrank while it was copied leaves reserved blocks past
    // the end; cutting the file at its length, even the length it has, gives
    // them back. An old file written over keeps its old bytes past the new
    // end until it is cut there. Any file must end where the copy ended: a
    // length that the file system still reports otherwise is a write that
    // did not take, although every call succeeded. A file of the right
    // length is not cut (the FAT driver refuses even that).
    const bool cut = m_sparse || m_position < m_reservedEnd;
    struct stat written;
    if (!cut && ::fstat(m_out, &written) == 0 && qint64(written.st_size) == m_position)
        return true;
    if (::ftruncate(m_out, off_t(m_position)) != 0 || ::fstat(m_out, &written) != 0) {
        *fault = { CopyFault::Writing, errno };
        return false;
    }
    if (qint64(written.st_size) != m_position) {
        *fault = { CopyFault::Writing, EIO };
        return false;
    }
    return true;
}

} // namespace filemanip_p
} // namespace vo
