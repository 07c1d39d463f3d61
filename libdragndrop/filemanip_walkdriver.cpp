// The one recursion of the tree operations (see filemanip_walkdriver_p.h).

#include "filemanip_walkdriver_p.h"

#include <optional>
#include <vector>

namespace vo {
namespace filemanip_p {

// A visitor that answers AfterFiles from entry() has to override this, since the false returned
// here leaves every such folder out.
bool WalkVisitor::openAfterFiles(WalkLevel &level, const WalkEntry &entry, WalkLevel *child)
{
    Q_UNUSED(level);
    Q_UNUSED(entry);
    Q_UNUSED(child);
    return false;
}

WalkVisitor::Next WalkVisitor::back(WalkLevel &level, const WalkEntry &entry, WalkLevel &child)
{
    Q_UNUSED(level);
    Q_UNUSED(entry);
    Q_UNUSED(child);
    return Next::Go;
}

// Only with two folders per level does descend() let go of, register and take back level.partner.
WalkDriver::WalkDriver(WalkVisitor &visitor, int foldersPerLevel, int spareDescriptors)
    : m_visitor(visitor)
    , m_levels(foldersPerLevel, spareDescriptors)
    , m_paired(foldersPerLevel == 2)
{
}

bool WalkDriver::openChild(int holder, const char *name, OpenFolder::LinkRule rule, OpenFolder *child)
{
    observeWalk(WalkMoment::BeforeOpen, holder, name);
    return child->open(holder, name, rule, &m_levels);
}

bool WalkDriver::walkContent(WalkLevel &level)
{
    FolderListing listing;
    // The visitor is asked only once list() has failed. If it refuses, the level still gets its
    // leave(), and the true returned lets the level above go on to back().
    if (!level.folder.list(&listing, &m_pacer) && !m_visitor.walksPartialListing(level)) {
        m_visitor.leave(level);
        return true;
    }
    if (m_visitor.order() == WalkVisitor::Order::ByName)
        listing.sortByName(&m_pacer);
    const bool paces = m_visitor.pacesEntries();

    Outcome outcome = Outcome::Whole;
    // These entries point into listing, so it must outlive them and must not be sorted or refilled
    // once the loop below has begun.
    std::vector<WalkEntry> afterFiles;
    for (int i = 0; i < listing.count() && outcome == Outcome::Whole; ++i) {
        if (!m_visitor.mayGoOn()) {
            outcome = Outcome::WalkStopped;
            break;
        }
        if (paces)
            m_pacer.tick();
        WalkEntry entry { &listing, i, listing.name(i), listing.type(i), {} };
        observeWalk(WalkMoment::BeforeUse, level.folder.fd(), entry.name);
        // A new child for each entry: its destructor closes the folders at the end of the pass,
        // before the next sibling is opened.
        WalkLevel child;
        child.depth = level.depth + 1;
        const WalkVisitor::Next next = m_visitor.entry(level, entry, &child);
        // Copied after the visit, so that a key the visitor stored in the entry reaches
        // openAfterFiles().
        if (next == WalkVisitor::Next::AfterFiles)
            afterFiles.push_back(entry);
        else
            outcome = afterEntry(level, entry, child, next);
    }
    // The folders after the files, each in the order it was met.
    for (WalkEntry &entry : afterFiles) {
        if (outcome != Outcome::Whole)
            break;
        WalkLevel child;
        child.depth = level.depth + 1;
        if (m_visitor.openAfterFiles(level, entry, &child))
            outcome = descend(level, entry, child);
    }
    m_visitor.leave(level);
    // LevelStopped counts as true: the rest of this level was skipped, but the levels above go on.
    return outcome != Outcome::WalkStopped;
}

// The level itself gets no leave() here, and an AfterFiles answer is not put off but ends like Go.
bool WalkDriver::walkEntry(WalkLevel &level, WalkEntry &entry)
{
    WalkLevel child;
    child.depth = level.depth + 1;
    const WalkVisitor::Next next = m_visitor.entry(level, entry, &child);
    return afterEntry(level, entry, child, next) != Outcome::WalkStopped;
}

WalkDriver::Outcome WalkDriver::afterEntry(
    WalkLevel &level, WalkEntry &entry, WalkLevel &child, WalkVisitor::Next next)
{
    switch (next) {
    case WalkVisitor::Next::Descend:
        return descend(level, entry, child);
    case WalkVisitor::Next::StopLevel:
        return Outcome::LevelStopped;
    case WalkVisitor::Next::StopWalk:
        return Outcome::WalkStopped;
    case WalkVisitor::Next::Go:
    case WalkVisitor::Next::AfterFiles:
        break;
    }
    return Outcome::Whole;
}

WalkDriver::Outcome WalkDriver::descend(WalkLevel &level, WalkEntry &entry, WalkLevel &child)
{
    // Deep down a level lets go of its descriptors while the subfolder is
    // walked and takes them back through the subfolder's "..": only a
    // subfolder reached through its own entry leads back there.
    if (child.reachedByEntry && !m_levels.keepsOpen(level.depth)) {
        // With three levels kept, depths 0 to 2 stay open, and depth 3 lets go here before its
        // child at depth 4 is walked.
        level.folder.letGoForNow();
        if (m_paired)
            level.partner.letGoForNow();
    }
    bool whole;
    {
        // The braces end both registrations before comeBack() runs. The partner, registered last,
        // is destroyed first, which suits the pop_back() in each destructor.
        std::optional<KeptLevels::Walking> walkingFolder;
        std::optional<KeptLevels::Walking> walkingPartner;
        if (child.reachedByEntry) {
            walkingFolder.emplace(m_levels, &level.folder);
            if (m_paired)
                walkingPartner.emplace(m_levels, &level.partner);
        }
        whole = walkContent(child);
    }
    // A level that cannot be found again has moved: the walk stops there, as
    // at a vanished entry.
    if (!level.folder.comeBack(child.folder, &m_levels)
        || (m_paired && !level.partner.comeBack(child.partner, &m_levels)))
        return m_visitor.lost(level) == WalkVisitor::Next::StopWalk ? Outcome::WalkStopped
                                                                      : Outcome::LevelStopped;
    // Tested only after the level has come back, so that its own leave() finds the folder open
    // even when the walk is stopped.
    if (!whole)
        return Outcome::WalkStopped;
    // Also reached when the child ended with StopLevel. The answer of back() is handled like that
    // of entry(), so it can stop this level or the walk.
    return afterEntry(level, entry, child, m_visitor.back(level, entry, child));
}

} // namespace filemanip_p
} // namespace vo
