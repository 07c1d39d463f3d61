#ifndef VO_FILEMANIP_WALK_P_H
#define VO_FILEMANIP_WALK_P_H

// The walk under every tree operation (size, removal, folder copy; its one
// recursion is the driver of filemanip_walkdriver_p.h). It works
// on open folders: each folder is opened relative to the folder that holds
// it, its entries are read from the open folder, and every status, removal
// and creation is made relative to an open folder. Path strings are kept only
// for the texts of boxes, records and labels.
//
// What the tree operations promise:
// - Nothing outside a tree is touched through the tree. Inside a tree a link
//   is never followed by removal or copy: a folder is opened with O_NOFOLLOW,
//   so a link swapped in for a folder between the listing and the use fails
//   to open as a folder and is met as what it is now, a link: removal deletes
//   the link itself, the copy refuses it as a folder reached through a link.
//   Only size follows links, as it always has, and counts each folder
//   (device and inode) once.
// - The folder named by the caller, and the folders above it, are the
//   caller's: a path such as a linked Documents folder is followed there. A
//   trailing separator never changes what is acted on: "x/" is x itself.
// - Removal never enters another file system mounted inside the tree: the
//   mount point is reported and what is mounted there stays whole.
// - A copy never writes into its own source: before the target folder is
//   made, the source is looked for among the target's folders up to the
//   root, and every source folder below among those and the target folders
//   made since, by device and inode, so that no link, bind mount or ".."
//   hides the one inside the other.
// - Any depth: no path is ever handed to the system below the caller's
//   folder. One descriptor is held per level (two for a copy, one per tree)
//   up to a depth budgeted from the descriptors the process may still open
//   (KeptLevels); below it a level gives up its descriptor while a subfolder
//   is walked and opens itself again through the subfolder's "..", checked
//   to be the same folder (device and inode). A walk that cannot come back
//   to a folder it left stops there, as at a missing entry.
// - A low limit of open files never stops a walk: an open that fails for
//   want of descriptors gives up the levels kept open and is tried again,
//   and the copy ahead of small files is left out where descriptors are
//   short.
// - An entry that vanished between the listing and its use is met as
//   missing; what each operation then does is its own rule (removal counts
//   it as removed, size counts 0, the copy reports it).
// - Names are bytes: an entry whose name the file name encoding cannot
//   spell is measured, removed and copied like any other, and shown escaped
//   (nameText()).
// - Removal refuses the root and a caller's path ending in "." or "..".
// - A cancel of the copy stops every level after its current entry; what
//   was copied stays, and every folder made so far has its final mode.
// - On the GUI thread the walk lets the event loop paint and run timers (no
//   user input) at least every 10 ms; on another thread it processes no
//   events. A removal started on the GUI thread walks on a thread of its
//   own while the GUI thread runs those events (filemanip_walkthread_p.h).

#include "dragndrop_export.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHashFunctions>
#include <QString>

#include <utility>
#include <vector>

#include <sys/stat.h>

namespace vo {
namespace filemanip_p {

// A folder's identity on the machine: its device and inode.
struct FolderKey {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderKey &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

inline FolderKey keyOf(const struct stat &status)
{
    return { quint64(status.st_dev), quint64(status.st_ino) };
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
inline size_t qHash(const FolderKey &key, size_t seed = 0)
#else
inline uint qHash(const FolderKey &key, uint seed = 0)
#endif
{
    return ::qHash(key.inode, seed) ^ ::qHash(key.device, seed);
}

// Lets the event loop run paint and timer events, no user input, at least
// every 10 ms during a long walk, and only on the GUI thread: an operation
// running on a worker thread must not process events.
class EventPacer {
public:
    EventPacer();
    void tick()
    {
        if (m_onGuiThread && m_clock.hasExpired(intervalMs))
            letEventsRun();
    }
    bool isOnGuiThread() const { return m_onGuiThread; }
    // Nanoseconds until tick() lets events run; 0 or less once it would.
    qint64 nsecsUntilDue() const { return (intervalMs + 1) * 1000000 - m_clock.nsecsElapsed(); }

private:
    static constexpr qint64 intervalMs = 8;
    void letEventsRun();
    QElapsedTimer m_clock;
    bool m_onGuiThread;
};

// The names of a folder's entries, "." and ".." left out, each with the type
// the listing reported (a d_type value; DT_UNKNOWN where the file system does
// not tell). They come in the order the file system gives them, until
// sortByName() puts them in the order of the framework's folder listing.
class FolderListing {
public:
    // By name, case ignored, as the framework's folder listing sorts them
    // unless told otherwise; the walks of removal and copy meet the entries
    // in that order. A pacer, when given, lets events run between the steps
    // of a long sort.
    void sortByName(EventPacer *pacer = nullptr);

    int count() const { return int(m_entries.size()); }
    const char *name(int index) const { return m_names.constData() + m_entries[index].offset; }
    QByteArray nameBytes(int index) const { return QByteArray(name(index)); }
    unsigned char type(int index) const { return m_entries[index].type; }

private:
    friend class OpenFolder;
    struct Entry {
        int offset;
        unsigned char type;
    };
    QByteArray m_names; // each name followed by a zero byte
    std::vector<Entry> m_entries;
};

class KeptLevels;

// A folder held open by its descriptor, with the status read when it was
// opened.
class OpenFolder {
public:
    enum LinkRule { FollowLink, RefuseLink };

    OpenFolder() = default;
    ~OpenFolder() { close(); }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    // Opens the folder name inside holder (a descriptor, or AT_FDCWD for a
    // path) for reading. False with errno set: ELOOP or ENOTDIR for a link
    // under RefuseLink, ENOTDIR for anything else that is no folder. levels,
    // when given, are those of the walk, given up when descriptors run out.
    bool open(int holder, const char *name, LinkRule rule, KeptLevels *levels = nullptr);
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const struct stat &status() const { return m_status; }
    FolderKey key() const { return keyOf(m_status); }
    // Gives up the descriptor without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // True when other is on another file system or another mount than this
    // folder (a bind mount of the same file system counts as another).
    bool isOtherMount(const OpenFolder &other) const;
    void close();

    // Reads every entry. False with errno set when the folder cannot be read.
    bool list(FolderListing *listing, EventPacer *pacer) const;

    // A level deep in a walk lets go of its descriptor for now while child,
    // a folder inside it, is walked, and comes back afterwards through the
    // child's "..". False when the folder found there is not this one any
    // more. True at once when the folder is open.
    void letGoForNow();
    bool isLetGoForNow() const { return m_fd < 0 && m_letGo; }
    bool comeBack(const OpenFolder &child, KeptLevels *levels);

private:
    int m_fd = -1;
    bool m_letGo = false;
    bool m_hasMountId = false;
    quint64 m_mountId = 0;
    struct stat m_status { };
};

// The levels of one walk that keep their folders open while a subfolder is
// walked; deeper levels let go of their folders for now. How deep: from the
// descriptors the process may still open when the walk starts (its limit,
// getrlimit, less those open), with room left for the files copied and
// copied ahead, and at most 128 levels. When an open fails for want of
// descriptors (EMFILE, ENFILE) the walk gives up every level that it keeps
// open and can come back to, keeps none from then on, and tries again.
class KeptLevels {
public:
    // spare: the descriptors this walk may take, where walks running at
    // once share them; negative to count them when first asked.
    explicit KeptLevels(int foldersPerLevel, int spare = -1);
    KeptLevels(const KeptLevels &) = delete;
    KeptLevels &operator=(const KeptLevels &) = delete;

    // Whether a level at depth (0 for the top) keeps its folders open while
    // its subfolder is walked.
    bool keepsOpen(int depth) const
    {
        budget();
        return depth < m_kept;
    }
    // Whether removed entries may be held for helpers to let go (each held
    // one takes a descriptor until it is let go).
    bool hasRoomToHold(int held) const;

    // While a subfolder reached through its own entry of folder (not through
    // a link) is walked: folder is one to give up when descriptors run out,
    // as it can come back through the subfolder's "..".
    class Walking {
    public:
        Walking(KeptLevels &levels, OpenFolder *folder);
        ~Walking() { m_levels.m_waiting.pop_back(); }
        Walking(const Walking &) = delete;
        Walking &operator=(const Walking &) = delete;

    private:
        KeptLevels &m_levels;
    };

    // After an open failed: true when it failed for want of descriptors and
    // levels were given up, so that it is worth another try.
    bool relieve();

private:
    // Counted when first asked: a walk that meets no folder never asks.
    void budget() const;

    int m_perLevel;
    mutable int m_spare;
    mutable int m_kept = 0;
    mutable bool m_budgeted = false;
    std::vector<OpenFolder *> m_waiting; // from the top down
};

// The descriptors the process may still open: its limit less those open.
int spareDescriptors();

// Splits a caller's path into the folder that holds its last component and
// that component (both encoded): "a/b/" gives "a" and "b", "b" gives "." and
// "b", "/b" gives "/" and "b", "/" gives "/" and ".".
void splitPath(const QString &path, QByteArray *holder, QByteArray *name);

// Opens the folder that holds the last component of a caller's path (the
// caller's links on the way followed) as holder, and gives that component
// as name (see splitPath). False with errno set when it cannot be opened.
bool openHolderOf(const QString &path, OpenFolder *holder, QByteArray *name);

// An entry's status, links not followed (follow false) or followed.
bool entryStatus(int folder, const char *name, struct stat *status, bool follow);

// The open folder and every folder above it up to the root, by device and
// inode, found through each one's "..": what lies above it on disk and across
// mounts, whatever path (a link, a bind mount) it was reached by. Empty when
// folder is not open.
std::vector<FolderKey> foldersUpToRoot(int folder);

// The text of an entry's name for boxes and records. A name that the file
// name encoding cannot decode exactly (Latin-1 bytes on a UTF-8 system, say)
// is shown as the log writes a line: each byte that cannot be decoded as
// "\xe9", control characters as "\n", "\t", "\r" or "\x1b", and a backslash
// as two, so that the text never passes for the name of another entry.
QString nameText(const char *name);

// The text of an entry's path for boxes and records: folderText "/" name.
QString entryText(const QString &folderText, const char *name);

// A test's look into the walk, so that a swap of an entry can be made at the
// moment a hostile user would aim for: called, when set, just before the walk
// uses an entry it listed and just before it opens an entry as a folder,
// with the open folder that holds the entry and the entry's name.
enum class WalkMoment { BeforeUse, BeforeOpen };
using WalkObserver = void (*)(WalkMoment moment, int folder, const char *name);
DRAGNDROP_EXPORT void setWalkObserver(WalkObserver observer);

extern WalkObserver g_walkObserver;
inline bool isWalkObserved()
{
    return g_walkObserver != nullptr;
}
inline void observeWalk(WalkMoment moment, int folder, const char *name)
{
    if (Q_UNLIKELY(g_walkObserver))
        g_walkObserver(moment, folder, name);
}

} // namespace filemanip_p
} // namespace vo

#endif
