#ifndef VO_FILEMANIP_COPY_P_H
#define VO_FILEMANIP_COPY_P_H

// The two ends of a single-file copy, reached through open folders: the file
// that receives the bytes (a temporary name beside the final one, or the old
// file written in place) and the mover of the bytes in chunks. Not part of
// the public API.

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace vo {
namespace copying {

// Not 65,536: the chunk size is part of the progress arithmetic that callers
// see (a full chunk advances the dialog by 65 steps).
constexpr int chunkSize = 65535;

// Closes the descriptor it holds when it goes away.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    void reset(int fd = -1);
    // Gives up the descriptor without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// An entry named relative to an open folder. With AT_FDCWD the name may be a
// whole path; the folders on the way are then followed as the kernel does.
struct Entry {
    int dirFd;
    QByteArray name;
};

// Which side of the copy failed, and the system's error code.
struct CopyFault {
    enum Side { None, Reading, Writing, Cancelled };
    Side side = None;
    int error = 0;
};

// The file that receives the bytes.
//
// A new file is written under a temporary name beside its final one
// (".NAME.part", created exclusively) and renamed into place only when it is
// whole, without replacing anything that took the name meanwhile; a crash
// leaves at most the temporary file, never a partial file under the final
// name. An existing regular file is replaced the same way only where that
// loses nothing: one link, owned by the running user, no extended attributes
// beyond the security label, in a folder that takes the temporary file.
// Otherwise it is emptied and written in place, so that its owner, its mode,
// its other hard links and everything else attached to it stay. A folder, a
// device, a pipe or a socket is opened where it is, non-blocking, and never
// renamed over or removed: a pipe without a reader refuses at once.
class Destination {
public:
    enum class Commit { Done, Failed, NameTaken };

    ~Destination() { discard(); }

    // existing: what the final name holds now (lstat), or null when nothing.
    // A link at the final name is replaced as an entry of its own, never
    // written through. False, with errno set, when nothing can be written.
    bool open(const Entry &entry, const struct stat *existing);
    // Takes an unnamed file (O_TMPFILE) of the entry's folder that holds the
    // whole copy, its permission bits and modification time, as a new file
    // for the entry: commit() gives it the final name without replacing
    // anything, replace() puts it in place of what took the name meanwhile,
    // discard() drops it.
    void adopt(int unnamedFd, const Entry &entry);
    int fd() const { return m_fd.get(); }
    // A regular file, so that holes can be left in it.
    bool isSeekable() const { return m_seekable; }

    // Gives a file made from the temporary name the source's permission bits
    // and modification time, closes it and puts it in place. NameTaken when
    // a new file's name was taken by something else meanwhile; the copy then
    // waits under its temporary name for replace() or discard(). Failed with
    // errno set when the close or the rename fails; the copy is then removed.
    Commit commit(const struct stat &source);
    // Puts a waiting copy in place of whatever took its name.
    bool replace();

    // Closes and removes what this copy wrote: the temporary file, or a file
    // emptied in place. A device or a pipe is only closed.
    void discard();

private:
    bool createTemporary(const Entry &entry);
    bool renameIntoPlace(bool mayReplace);
    Commit linkIntoPlace();
    bool closeUnnamed();

    enum class Kind { None, New, Unnamed, Replacing, InPlaceFile, InPlaceOther };
    Descriptor m_fd;
    Kind m_kind = Kind::None;
    int m_dirFd = -1;
    QByteArray m_final;
    QByteArray m_temporary;
    bool m_seekable = false;
};

// Moves the bytes one chunk at a time. The kernel copies the file without
// passing it through this process where it can, in page-aligned spans ahead
// of the chunks that are handed out: copy_file_range on one file system,
// sendfile across file systems. From a refusal of both on, a read and a write
// through one buffer do the rest of the file, which also tells a failing
// read from a failing write. A file with fewer blocks than its length has
// holes; its data is found with SEEK_DATA and SEEK_HOLE and the holes are
// skipped, yet counted as copied bytes in the chunks, so that the progress
// is that of the whole length. The end of a file is confirmed by a read
// only when the kernel copy stopped short of the size the status gave
// (a file in /proc reports none). On ext4 the blocks of a file larger than
// one span are reserved stretch by stretch ahead of the copy, without
// changing its length; whatever a source that shrank left reserved past the
// end is given back when the copy finishes.
class ChunkCopier {
public:
    // waitForReader is called while a pipe does not take bytes yet; it
    // processes events and returns false to give up (a cancel).
    ChunkCopier(int in, const struct stat &source, int out, bool outSeekable,
        std::function<bool()> waitForReader);

    // The bytes of the next chunk (0 at the end of the file), or -1 with
    // fault filled in.
    qint64 next(CopyFault *fault);
    // Gives the destination its whole length when the file ends in a hole.
    bool finish(CopyFault *fault);

private:
    enum class Mode { Kernel, Sendfile, Buffer };
    void reserveAhead();
    bool seekData();
    bool writeAll(const char *data, qint64 size, CopyFault *fault);

    int m_in;
    int m_out;
    qint64 m_size;
    bool m_sparse;
    Mode m_mode = Mode::Kernel;
    bool m_atEnd = false;
    qint64 m_handedOut = 0; // bytes of the chunks returned so far
    qint64 m_position = 0; // bytes in the destination (holes included)
    qint64 m_dataEnd = 0; // end of the data extent being copied
    bool m_reserving = false; // blocks of the destination are reserved ahead
    qint64 m_reservedEnd = 0; // up to here
    std::function<bool()> m_waitForReader;
    std::unique_ptr<char[]> m_buffer;
};

} // namespace copying
} // namespace vo

#endif
