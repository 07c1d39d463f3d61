#ifndef VO_FILEMANIP_WALKDRIVER_P_H
#define VO_FILEMANIP_WALKDRIVER_P_H

// The one recursion under size, removal and folder copy. The driver lists
// each folder, puts the entries in the order the operation asks for, lets
// events run, calls the test's observer at its moments, keeps levels open or
// lets them go while a subfolder is walked, and comes back to them through
// the subfolder's "..". What is done at an entry is the operation's: it is a
// visitor with a pre-order visit of an entry (which may open the entry as a
// subfolder to go into) and post-order visits of the subfolder (leave) and
// of its entry once the level holding it is back (back), the shape of fts's
// FTS_D, FTS_F and FTS_DP. Not part of the public API.

#include "filemanip_walk_p.h"

#include <functional>

namespace vo {
namespace filemanip_p {

// One level of a walk: the folder walked and, for a copy, the folder its
// content goes into. Both let go of their descriptors together.
struct WalkLevel {
    OpenFolder folder;
    OpenFolder partner; // the copy's target folder; not open for the others
    int depth = 0; // 0 for the folder a walk starts in
    // Whether the folder was reached through its own entry, not through a
    // link: only then is its ".." the level above, to come back through.
    bool reachedByEntry = true;
};

// An entry of a level, as the driver hands it to the visitor.
struct WalkEntry {
    const FolderListing *listing; // null for an entry named by the caller
    int index;
    const char *name;
    unsigned char type; // as listed (a d_type value), DT_UNKNOWN where not told
    FolderKey key; // a folder to walk after the files: its identity then
};

class WalkDriver;

class WalkVisitor {
public:
    enum class Order {
        AsListed, // the file system's order
        ByName, // the framework's folder listing order (sortByName)
    };
    // What the walk does after the visit of an entry.
    enum class Next {
        Go, // on to the next entry
        Descend, // into the subfolder the visitor opened as the child level
        AfterFiles, // into the folder once every entry of the level was met
        StopLevel, // the rest of this level is left out; the levels above go on
        StopWalk, // every level ends (each still gets its post-order visit)
    };

    virtual ~WalkVisitor() = default;
    virtual Order order() const = 0;
    // Whether events get a chance before each entry (the copy lets them run
    // in the copy of each file instead).
    virtual bool pacesEntries() const { return true; }
    // Checked before each entry: false ends the walk there.
    virtual bool mayGoOn() { return true; }
    // After a read of level's folder failed (errno set): whether the
    // entries read before the failure are walked.
    virtual bool walksPartialListing(const WalkLevel &level) = 0;
    // The pre-order visit of an entry. For Descend the visitor has opened
    // the entry as child's folder (through WalkDriver::openChild).
    virtual Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) = 0;
    // For AfterFiles: opens the entry as child's folder; false leaves it out.
    virtual bool openAfterFiles(WalkLevel &level, const WalkEntry &entry, WalkLevel *child);
    // The post-order visit of a level: its content is done or stopped; it is
    // still open, the level above may have let go.
    virtual void leave(WalkLevel &level) { Q_UNUSED(level); }
    // After the child walked from entry ended whole and level is back.
    virtual Next back(WalkLevel &level, const WalkEntry &entry, WalkLevel &child);
    // level could not be found again after one of its subfolders: StopLevel
    // or StopWalk.
    virtual Next lost(WalkLevel &level) = 0;
};

class WalkDriver {
public:
    // foldersPerLevel: the descriptors each kept level holds (2 for a copy);
    // spareDescriptors: those the walk may take (see KeptLevels), negative
    // for all the process may still open.
    WalkDriver(WalkVisitor &visitor, int foldersPerLevel, int spareDescriptors = -1);
    WalkDriver(const WalkDriver &) = delete;
    WalkDriver &operator=(const WalkDriver &) = delete;

    // Walks the content of the open level and gives it its post-order visit.
    // False when the walk was stopped (StopWalk).
    bool walkContent(WalkLevel &level);
    // Visits one entry of level named by the caller as if it had been
    // listed there, and the tree below it. False when the walk was stopped.
    bool walkEntry(WalkLevel &level, WalkEntry &entry);

    // Opens name in the folder holder as a folder, the test's observer told
    // first; descriptors that run out are given back by the kept levels.
    bool openChild(int holder, const char *name, OpenFolder::LinkRule rule, OpenFolder *child);

    KeptLevels &levels() { return m_levels; }
    EventPacer &pacer() { return m_pacer; }

private:
    enum class Outcome { Whole, LevelStopped, WalkStopped };
    Outcome afterEntry(WalkLevel &level, WalkEntry &entry, WalkLevel &child, WalkVisitor::Next next);
    Outcome descend(WalkLevel &level, WalkEntry &entry, WalkLevel &child);

    WalkVisitor &m_visitor;
    EventPacer m_pacer;
    KeptLevels m_levels;
    bool m_paired; // each level has a partner folder
};

} // namespace filemanip_p
} // namespace vo

#endif
