// Size of a file or a folder tree, on open folders (see filemanip_walk_p.h
// for what the walk promises).

#include "filemanip.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"

#include <QFile>
#include <QSet>

#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vo {

using namespace filemanip_p;

namespace {

// The bytes of a folder tree: regular files (links followed) with their
// size, folders with their content, anything else 0, as are entries that
// vanish, cannot be read or whose links are broken. Each folder counts once,
// however many links reach it, so a link cycle ends and a tree of shared
// subtrees is measured in the time of its distinct folders.
class Measurement {
public:
    explicit Measurement(const OpenFolder &top) { m_counted.insert(top.key()); }
    qint64 below(OpenFolder &folder, int depth);

private:
    QSet<FolderKey> m_counted;
    EventPacer m_pacer;
    KeptLevels m_levels { 1 };
};

qint64 Measurement::below(OpenFolder &folder, int depth)
{
    FolderListing listing;
    // What could be read before a failing read still counts.
    folder.list(&listing, &m_pacer);
    qint64 total = 0;
    std::vector<std::pair<int, FolderKey>> subfolders;
    for (int i = 0; i < listing.count(); ++i) {
        m_pacer.tick();
        const char *const name = listing.name(i);
        observeWalk(WalkMoment::BeforeUse, folder.fd(), name);
        struct stat status;
        if (!entryStatus(folder.fd(), name, &status, true))
            continue;
        if (S_ISREG(status.st_mode)) {
            total += status.st_size;
        } else if (S_ISDIR(status.st_mode)) {
            const FolderKey key = keyOf(status);
            if (!m_counted.contains(key)) {
                m_counted.insert(key);
                subfolders.emplace_back(i, key);
            }
        }
    }

    // The folders after the files, each in the folder's own order.
    for (const auto &subfolder : subfolders) {
        OpenFolder child;
        const char *const name = listing.name(subfolder.first);
        // A folder that changed since its status was read is not this one.
        observeWalk(WalkMoment::BeforeOpen, folder.fd(), name);
        if (!child.open(folder.fd(), name, OpenFolder::FollowLink, &m_levels)
            || !(child.key() == subfolder.second))
            continue;
        // Only a folder reached without a link has this folder as its "..".
        const bool reachedByEntry = listing.type(subfolder.first) == DT_DIR;
        if (reachedByEntry && !m_levels.keepsOpen(depth))
            folder.letGoForNow();
        {
            std::optional<KeptLevels::Walking> walking;
            if (reachedByEntry)
                walking.emplace(m_levels, &folder);
            total += below(child, depth + 1);
        }
        if (!folder.comeBack(child, &m_levels))
            break;
    }
    return total;
}

} // namespace

qint64 FileManip::size(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(withoutTrailingSeparators(path));
    struct stat status;
    if (encoded.isEmpty() || ::stat(encoded.constData(), &status) != 0)
        return 0;
    if (S_ISREG(status.st_mode))
        return status.st_size;
    OpenFolder top;
    if (!S_ISDIR(status.st_mode)
        || !top.open(AT_FDCWD, encoded.constData(), OpenFolder::FollowLink))
        return 0;
    Measurement measurement(top);
    return measurement.below(top, 0);
}

} // namespace vo
