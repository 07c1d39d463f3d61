#ifndef VO_FILEMANIP_FILECOPY_P_H
#define VO_FILEMANIP_FILECOPY_P_H

// The two ends of a single-file copy, reached through open folders: the file
// that receives the bytes (a temporary name beside the final one, or the old
// file written in place) and the mover of the bytes in chunks. Not part of
// the public API.

#include "filemanip.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

class QProgressDialog;
class QWidget;

namespace vo {
namespace filemanip_p {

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

struct CopiedAhead;

// How the single-file copy meets its two files.
struct FileCopyTerms {
    // A dialog of its own where the caller gives none.
    bool createProgress = true;
    // The overwrite question where the destination's name is taken.
    bool confirmOverwrite = true;
    // The entries are those of a walk inside a tree: a link at either name
    // is an entry of its own, never followed. A caller's link at the
    // destination leads to the file that is overwritten.
    bool insideTree = false;
    // The walk made the destination's folder, so nothing is expected at its
    // name and it is not looked up first (one system call less per file).
    // Should a name appear there meanwhile, the copy meets it when it is put
    // in place, and it is overwritten only as the overwrite question says
    // (asked then, after the copy).
    bool destFolderIsNew = false;
    // The file copied already into an unnamed file on the destination's
    // mount (see filemanip_copyahead_p.h), from the file the source names
    // now; the copy then goes on from the label with it, as if it had just
    // copied the bytes.
    CopiedAhead *ahead = nullptr;
};

// The single-file copy behind FileManip::copyFileToFile and the folder copy:
// its checks, texts, questions, progress, cancel and result, on entries of
// open folders (AT_FDCWD with a path for a caller's files). srcPath and
// destPath are used only for texts, records and labels; nothing is reached
// through them. Records are located at reporter, the public operation's
// signature.
// - The source is opened relative to its folder without following a link at
//   its name (a link there is refused as a link) and without blocking (a pipe
//   is refused as a file that is not one); what was opened is what is copied.
// - The destination is looked up, created and renamed relative to its folder.
//   Inside a tree a link at its name is an entry of its own: after the
//   overwrite question (asked when the link leads somewhere) the link itself
//   is replaced by the copy, and nothing is ever written where it leads.
// True when the copy ran (also when it was cancelled), false when it was
// refused or failed; every failure has been reported.
// outcome, where given, tells what became of the file: Copied or Replaced
// (an object at the destination's name was overwritten), Skipped where the
// overwrite question was not answered Yes or the copy was cancelled, Failed
// where it was refused or failed.
bool copyFileAt(const Entry &source, const QString &srcPath, Entry destination,
    const QString &destPath, QWidget *parent, QProgressDialog *progress, const FileCopyTerms &terms,
    const char *reporter, FileManip::ItemOutcome::Result *outcome = nullptr);

// The signatures of the public copies as Q_FUNC_INFO spells them there: the
// folder copy reports its files as copyFileToFile, and copyDirIntoDir its
// walk as copyDirToDir, as the operations have always been recorded.
constexpr char copyFileToFileSignature[] = "static bool vo::FileManip::copyFileToFile(const "
                                           "QString&, const QString&, QWidget*, QProgressDialog*, "
                                           "bool, bool)";
constexpr char copyFileIntoDirSignature[] = "static void vo::FileManip::copyFileIntoDir(const "
                                            "QString&, const QString&, QWidget*, QProgressDialog*)";
constexpr char copyDirIntoDirSignature[] = "static void vo::FileManip::copyDirIntoDir(const "
                                           "QString&, const QString&, QWidget*, QProgressDialog*)";
constexpr char copyDirToDirSignature[] = "static void vo::FileManip::copyDirToDir(const QString&, "
                                         "const QString&, QWidget*, QProgressDialog*)";

// FileManip::copyFileIntoDir and FileManip::copyDirIntoDir, reporting their
// own refusals as reporter, that also tell in outcome (where given) what
// became of the item: its result (see FileManip::ItemOutcome) and, where it
// landed, its target.
void copyFileIntoFolder(const QString &srcPath, const QString &destDir, QWidget *parent,
    QProgressDialog *progress, FileManip::ItemOutcome *outcome, const char *reporter);
// What went wrong inside a folder copy that went on past it: an entry
// refused or failed (it has been reported), or an overwrite question not
// answered Yes.
struct CopyFaults {
    bool failed = false;
    bool refused = false;
};

// faults, where given, also tells what went wrong inside the folder's tree.
void copyFolderIntoFolder(const QString &srcDir, const QString &destDir, QWidget *parent,
    QProgressDialog *progress, FileManip::ItemOutcome *outcome, const char *reporter,
    CopyFaults *faults = nullptr);
// FileManip::copyDirToDir, that also tells its result in outcome and what
// went wrong inside its tree in faults (each where given).
void copyFolderToPath(const QString &srcDir, const QString &targetDir, QWidget *parent,
    QProgressDialog *progress, FileManip::ItemOutcome::Result *outcome, CopyFaults *faults);

// Which side of the copy failed, and the system's error code.
struct CopyFault {
    enum Side { None, Reading, Writing, Cancelled };
    Side side = None;
    int error = 0;
};

// What the bytes of a copy are written into: a pipe or a device, a new file
// that starts empty, or an old file written over in place, whose old bytes
// must be overwritten everywhere (no holes skipped) and whose length is set
// at the end.
enum class Target { Stream, NewFile, OldFile };

// Gives the file fd this length, where it has another: some file systems
// (a FAT medium through FUSE) refuse to set a length at all, also the one
// a file has. False with errno set.
bool setLength(int fd, qint64 length);

// Gives a copy the mode bits and the modification time of source. The mode
// bits a copy of source gets (fd: the copy, a file or a folder): the
// permission bits and the sticky bit; setuid only where the copy has the
// source's owner, setgid only where it has, or may be given, the source's
// group. Kept where the file system can hold them; one without modes (a FAT
// medium, say) still has the content.
// False with errno set when the time could not be set.
bool keepModeAndTime(int fd, const struct stat &source);

// The file that receives the bytes.
//
// A new file is written as an unnamed file of its folder (O_TMPFILE) and
// linked in under its final name only when it is whole; where the file
// system has no unnamed files, under a temporary name beside the final one
// (".NAME.part", created exclusively and locked while it is written), which a
// later copy of the same name removes when no copy holds it any more. It is
// put in place without replacing anything that took the name meanwhile; a
// crash leaves no partial file under the final name. An existing regular
// file is replaced the same way only where that loses nothing (see
// mayReplaceByNewFile). Otherwise it is written in place, so that its owner,
// its mode, its other hard links and everything else attached to it stay:
// its new length is reserved first (a refusal changes nothing), the copy is
// made into a new file beside it, and only the whole copy is written over
// the old bytes; where the folder takes no new file, the bytes go over the
// old ones directly. A folder, a device, a pipe or a socket is opened where
// it is, non-blocking, and never renamed over or removed: a pipe without a
// reader refuses at once.
//
// What the user agreed to replace is what is replaced: the object at the
// final name when the copy was opened (device and inode) is held until the
// copy is put in place; another object found there is never replaced
// without a new answer (commit() gives NameTaken).
class Destination {
public:
    enum class Opened {
        Yes,
        No, // errno set
        NoRoom, // the old file's new length cannot be reserved; errno set
        Changed, // the final name no longer holds the existing object
    };
    enum class Commit { Done, Failed, NameTaken };

    ~Destination() { discard({}); }

    // existing: what the final name holds now (lstat), the object the user
    // agreed to replace, or null when nothing. newSize: the bytes that are
    // going to be written. A link at the final name is replaced as an entry
    // of its own, never written through.
    Opened open(const Entry &entry, const struct stat *existing, qint64 newSize);
    // Takes an unnamed file (O_TMPFILE) of the entry's folder that holds the
    // whole copy, its permission bits and modification time, as a new file
    // for the entry. closeLater, where given, takes its descriptor once it
    // is in place instead of a close here: only for a file system whose
    // close reports nothing.
    void adopt(int unnamedFd, const Entry &entry, std::vector<int> *closeLater = nullptr);
    int fd() const { return m_fd.get(); }
    Target target() const { return m_target; }

    // Gives a new file the source's mode and modification time and puts it
    // in place, or writes the whole copy over an old file. NameTaken when
    // the final name holds another object than the one this copy replaces
    // (something, where it replaces nothing); the copy then waits for
    // replaceInstead() or discard(). Failed with errno set when a write, the
    // close or the rename fails; what this copy made is then dropped.
    // A large copy written over an old file, and the freeing of a large file
    // that the copy replaces, run on a thread of the library's pool while
    // letEventsRun is called every few milliseconds (see
    // filemanip_longcall_p.h); empty: in place.
    Commit commit(const struct stat &source, const std::function<void()> &letEventsRun);
    // After NameTaken: the copy is to replace this object (lstat of the
    // final name; null: nothing) instead; commit() again to put it there.
    void replaceInstead(const struct stat *existing);

    // After a cancel: drops what this copy made; an old file whose bytes
    // were already written over is removed, as it holds no whole content.
    // A large copy's blocks are freed as in commit(), while letEventsRun
    // lets events run.
    void discard(const std::function<void()> &letEventsRun);
    // After a failure: drops what this copy made; an old file stays.
    void abandon(const std::function<void()> &letEventsRun);

private:
    bool createUnnamed(const Entry &entry);
    bool createTemporary(const Entry &entry);
    bool createNewFile(const Entry &entry);
    Opened openInPlace(const Entry &entry, const struct stat &existing, qint64 newSize);
    Commit putIntoPlace(const std::function<void()> &letEventsRun);
    Commit exchangeIntoPlace(const std::function<void()> &letEventsRun);
    bool closeNamedCopy();
    bool writeOverOldFile(const std::function<void()> &letEventsRun);
    bool nameNewFile();
    void drop(bool removeOldFile, const std::function<void()> &letEventsRun);

    enum class Kind { None, New, Unnamed, InPlaceFile, InPlaceOther };
    Descriptor m_fd;
    Descriptor m_oldFile; // an old file written over from the copy in m_fd
    Kind m_kind = Kind::None;
    Target m_target = Target::NewFile;
    int m_dirFd = -1;
    QByteArray m_final;
    QByteArray m_temporary;
    bool m_attributesGiven = false; // adopted: mode and time are set
    std::vector<int> *m_closeLater = nullptr;
    bool m_replaces = false; // the final name holds the object below
    dev_t m_replacedDevice = 0;
    ino_t m_replacedInode = 0;
    qint64 m_reservedEnd = 0; // an old file's blocks are reserved up to here
    bool m_oldWritten = false; // its bytes have been written over
    bool m_closed = false; // m_fd: the named copy, opened anew after its close
};

// Moves the bytes one chunk at a time. The kernel copies the file without
// passing it through this process where it can, in page-aligned spans ahead
// of the chunks that are handed out: copy_file_range on one file system;
// across file systems, for a regular file larger than one span, a splice of
// each span into a pipe of the copy's own (the source's pages, not copied)
// and out of it into the destination, the spans after the first on a thread
// of the library's pool a few spans ahead of the chunks handed out, where the
// copy lets events run (see filemanip_spliceahead_p.h); else sendfile. From a refusal of all on,
// a read and a write
// through one buffer do the rest of the file, which also tells a failing
// read from a failing write. A file with fewer blocks than its length has
// holes; its data is found with SEEK_DATA and SEEK_HOLE and the holes are
// skipped, yet counted as copied bytes in the chunks, so that the progress
// is that of the whole length. The end of a file is confirmed by a read
// only when the kernel copy stopped short of the size the status gave
// (a file in /proc reports none). On ext4 the blocks of a file larger than
// one span are reserved stretch by stretch ahead of the copy, without
// changing its length; whatever a source that shrank left reserved past the
// end is given back when the copy finishes. Where source and destination lie
// on one file system that shares extents, a file larger than one span is
// cloned whole in one call and handed out as one chunk; that call runs on a
// thread of the library's pool while this one lets events run (see
// filemanip_longcall_p.h). The destination's length is checked against what
// was copied when the copy finishes.
class SplicesAhead;

class ChunkCopier {
public:
    // letEventsRun processes events and returns false to give up (a cancel).
    // It is called while a pipe does not take bytes yet, which gives up at
    // once, and while a clone runs, whose end is waited for all the same.
    // Empty on a thread that runs no events: a clone is then made in place,
    // and a pipe that takes no bytes gives up.
    ChunkCopier(int in, const struct stat &source, int out, Target target,
        std::function<bool()> letEventsRun);
    ~ChunkCopier();
    ChunkCopier(const ChunkCopier &) = delete;
    ChunkCopier &operator=(const ChunkCopier &) = delete;

    // The bytes of the next chunk (0 at the end of the file), or -1 with
    // fault filled in.
    qint64 next(CopyFault *fault);
    // Gives the destination its whole length when the file ends in a hole,
    // and checks that a file has the length copied (a fault where not).
    bool finish(CopyFault *fault);
    // Waits for the spans spliced ahead and stops splicing them: before the
    // destination is given up or put in place, so that nothing writes into
    // it afterwards.
    void stopAhead();

private:
    enum class Mode { Kernel, Splice, Sendfile, Buffer };
    bool cloneWhole();
    bool openPipe();
    ssize_t spliceSpan(size_t span, CopyFault *fault);
    bool mayGoAhead(ssize_t justCopied) const;
    void startAhead(size_t span, ssize_t justCopied);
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
    bool m_seekable; // a regular file, not a pipe or a device
    bool m_cloneTried = false;
    std::function<bool()> m_letEventsRun;
    std::unique_ptr<char[]> m_buffer;
    bool m_splices; // may copy through a pipe of its own (Mode::Splice)
    Descriptor m_pipeReadEnd;
    Descriptor m_pipeWriteEnd;
    qint64 m_pipeSize = 0; // the bytes the pipe holds at once
    // Spans spliced on the pool, ahead of the chunks; declared after the pipe
    // and the descriptors it uses, so that it stops before they close.
    std::unique_ptr<SplicesAhead> m_ahead;
};

} // namespace filemanip_p
} // namespace vo

#endif
