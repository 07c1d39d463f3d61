#ifndef VO_FILEMANIP_COPYAHEAD_P_H
#define VO_FILEMANIP_COPYAHEAD_P_H

// The copy of a folder's small files ahead of their turn. Not part of the
// public API.
//
// Copying a small file is nearly all system calls: opening the two files,
// creating an inode, moving a few pages. A folder copy that did them one file
// after the other, on the thread that also runs the dialog, would spend most
// of its time waiting for the kernel. So the folder copy hands the files of
// the folder it is copying to worker threads, which copy each one into an
// unnamed file of the target folder (O_TMPFILE): nobody can see it, and a
// crash leaves nothing. When the walk reaches the file, it takes that copy
// and goes through every step of the single-file copy with it — the label,
// the progress, the event passes, the cancel test, putting the file in place
// under its name, the question when the name was taken meanwhile, the
// reports — so that nothing a user or a caller sees changes. Where anything
// differs (the source changed since it was copied, the target folder takes
// no files now, something has the name, the copy ahead failed, the file is
// larger than one progress chunk), the unnamed file is dropped and the walk
// copies the file itself.

#include "filemanip_filecopy_p.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace vo {
namespace filemanip_p {

// A file copied ahead: an unnamed file of the target folder with the
// source's content, permission bits and modification time, and the status of
// the source it was copied from.
struct CopiedAhead {
    Descriptor file;
    struct stat source = {};
};

struct CopyAheadJob;

class CopyAhead {
public:
    // The folders stay open, unmoved, for as long as this object lives.
    // targetIsNew: the walk made the target folder, so that it holds only
    // what the walk put there. whileWaiting is called now and then while the
    // walk waits for a copy that a worker is still making.
    CopyAhead(int sourceFd, int targetFd, bool targetIsNew, std::function<void()> whileWaiting);
    // Waits for the copies that are running and drops every copy not taken.
    ~CopyAhead();
    CopyAhead(const CopyAhead &) = delete;
    CopyAhead &operator=(const CopyAhead &) = delete;

    // Whether workers and unnamed files are there at all.
    static bool isAvailable();
    // The descriptors a copy ahead holds at most at a time; where they are
    // not to spare the walk copies alone.
    static int descriptorsNeeded();

    // The files of the folder in the order of the walk, all before the
    // first take(); the names stay valid for as long as this object lives.
    // Returns the file's slot.
    int add(const char *name);

    // At the turn of a slot: its copy when it was made ahead and the source
    // is still the file that was copied, unchanged, the target folder still
    // takes new files and, in a folder that was there before, nothing has
    // the file's name. False otherwise; the caller copies the file itself
    // then.
    bool take(int slot, CopiedAhead *copy);

    struct Shared;

private:
    // Hands the files up to (not including) slot to the workers.
    void startUpTo(int slot);

    std::shared_ptr<Shared> m_shared;
    bool m_targetIsNew;
    std::vector<const char *> m_names;
    // The files handed out and not taken yet, from slot m_windowStart on.
    std::deque<std::shared_ptr<CopyAheadJob>> m_window;
    int m_windowStart = 0;
};

} // namespace filemanip_p
} // namespace vo

#endif
