#ifndef VO_FILEMANIP_COPYAHEAD_P_H
#define VO_FILEMANIP_COPYAHEAD_P_H

// The copy of files ahead of their turn. Not part of the public API.
//
// Copying a small file is nearly all system calls: opening the two files,
// creating an inode, moving a few pages. A copy that did them one file after
// the other, on the thread that also runs the dialog, would spend most of
// its time waiting for the kernel. So a folder copy lists its source tree
// ahead of the walk, in the walk's order, on a thread of the library's pool,
// and hands the files it meets to the pool's other threads, which copy each
// one into an unnamed file (O_TMPFILE) of the top target folder: nobody can
// see it, and a crash leaves nothing. A batch of loose files hands its files
// over the same way, into unnamed files of the receiving folder. When the
// walk reaches a file, it takes that copy, links it into the file's own
// target folder (which lies on the same mount) and goes through every step
// of the single-file copy with it — the label, the progress chunk by chunk,
// the event passes, the cancel test, putting the file in place under its
// name, the question when the name was taken meanwhile, the reports — so
// that nothing a user or a caller sees changes. Where anything differs (the
// source changed since it was copied, the target folder takes no files now
// or lies elsewhere, something has the name, the copy ahead failed or was
// not made), the unnamed file is dropped and the walk copies the file
// itself. On a file system whose close reports nothing, the copiers close the
// copies the walk has put in place, so that the walk does not wait for that.
//
// What is ahead is bounded: a number of files and a number of bytes, both
// chosen from the machine, so that a cancel drops little work, the unnamed
// files hold few descriptors and little room on the device.

#include "filemanip_filecopy_p.h"
#include "filemanip_walk_p.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace vo {
namespace filemanip_p {

// A file copied ahead: an unnamed file with the source's content, permission
// bits and modification time, the status of the source it was copied from,
// and the chunks the copy was made in, as the single-file copy hands them
// out to the progress.
struct CopiedAhead {
    Descriptor file;
    struct stat source = {};
    std::vector<qint64> chunks;
    // Takes the file's descriptor once it is in place, where the file
    // system's close reports nothing; null where the close is to be checked.
    std::vector<int> *closeLater = nullptr;
};

// Where a file's copy goes at its turn: the open target folder and the
// copy's name in it, whether the
// walk made it (so that it holds only what the walk put there), and whether
// it takes an unnamed file of the top target folder as one made in it would
// be: the top target folder itself, or a folder the walk made inside it
// through folders it made (each one got its group and inherited defaults
// from the one above it).
struct AheadTarget {
    int folder;
    const char *name; // of the copy in it
    bool isNew;
    bool inheritsFromTop;
};

struct WalkPosition;

class CopyAhead {
public:
    // Whether workers and unnamed files are there at all.
    static bool isAvailable();
    // The descriptors a copy ahead holds at most at a time; where they are
    // not to spare the walk copies alone.
    static int descriptorsNeeded();

    // The copy of the tree of sourceTop (an open folder) into topTarget (an
    // open folder). whileWaiting is called now and then while the walk
    // waits for a copy that a worker is still making.
    static std::unique_ptr<CopyAhead> forTree(
        int sourceTop, int topTarget, std::function<void()> whileWaiting);
    // The copy of loose files (encoded absolute paths, in the order of the
    // batch; what is no file among them is left to the batch) into the
    // receiving folder (open).
    static std::unique_ptr<CopyAhead> forFiles(
        const std::vector<QByteArray> &paths, int receiving, std::function<void()> whileWaiting);

    // Stops at once: drops every copy not taken, lets the running ones stop
    // at their next chunk and waits for them.
    ~CopyAhead();
    CopyAhead(const CopyAhead &) = delete;
    CopyAhead &operator=(const CopyAhead &) = delete;

    // At the turn of the file name in the open source folder sourceFolder
    // (of key sourceKey) of a tree: its copy when it was made ahead and the
    // source is still the file that was copied, unchanged, the target folder
    // still takes new files and, in a folder that was there before, nothing
    // has the file's name. False otherwise; the caller copies the file
    // itself then. Copies passed over are dropped.
    bool takeInTree(int sourceFolder, const FolderKey &sourceKey, const char *name,
        const AheadTarget &target, CopiedAhead *copy);
    // The same at the turn of a loose file, by its place in the batch, its
    // encoded absolute path and the status its entry has now (its link not
    // followed), as the caller has just read it.
    bool takeFile(int index, const QByteArray &path, const struct stat &now,
        const AheadTarget &target, CopiedAhead *copy);
    // The walk enters the source folder of this key (before it lists it).
    void enterFolder(const FolderKey &source);

    struct Shared;

private:
    explicit CopyAhead(std::shared_ptr<Shared> shared);
    // sourceNow: the source's status as the caller has just read it, or null
    // for one read here.
    bool take(const Entry &source, const struct stat *sourceNow, const QByteArray &key,
        const WalkPosition &position, const AheadTarget &target, CopiedAhead *copy);

    std::shared_ptr<Shared> m_shared;
    std::vector<int> m_closeLater; // of copies put in place since the last take
};

} // namespace filemanip_p
} // namespace vo

#endif
