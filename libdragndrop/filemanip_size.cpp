// Size of a file or a folder tree, on open folders (see filemanip_walk_p.h
// for what the walk promises).

#include "filemanip.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"
#include "filemanip_walkdriver_p.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vo {

using namespace filemanip_p;

namespace {

// The bytes of a folder tree, a visitor of the walk driver: regular files
// (links followed) with their size, folders with their content, anything
// else 0, as are entries that vanish, cannot be read or whose links are
// broken. Each folder counts once, however many links reach it, so a link
// cycle ends and a tree of shared subtrees is measured in the time of its
// distinct folders. The entries come in the file system's order, the folders
// of a level after its files.
class Measurement : public WalkVisitor {
public:
    explicit Measurement(const OpenFolder &top) { m_counted.insert(top.key()); }
    qint64 measure(WalkLevel &top)
    {
        m_walk.walkContent(top);
        return m_total;
    }
    // Whether every entry could be looked at and every folder read.
    bool isComplete() const { return m_complete; }

    Order order() const override { return Order::AsListed; }
    // What could be read before a failing read still counts.
    bool walksPartialListing(const WalkLevel &) override
    {
        m_complete = false;
        return true;
    }
    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override;
    bool openAfterFiles(WalkLevel &level, const WalkEntry &entry, WalkLevel *child) override;
    Next lost(WalkLevel &) override
    {
        m_complete = false;
        return Next::StopLevel;
    }

private:
    QSet<FolderKey> m_counted;
    qint64 m_total = 0;
    bool m_complete = true;
    WalkDriver m_walk { *this, 1 };
};

WalkVisitor::Next Measurement::entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child)
{
    Q_UNUSED(child);
    struct stat status;
    if (!entryStatus(level.folder.fd(), entry.name, &status, true)) {
        // A broken link holds nothing; anything else is a part that could not
        // be looked at (or vanished while it was measured).
        if (!(entryStatus(level.folder.fd(), entry.name, &status, false)
                && S_ISLNK(status.st_mode)))
            m_complete = false;
        return Next::Go;
    }
    if (S_ISREG(status.st_mode)) {
        m_total += status.st_size;
    } else if (S_ISDIR(status.st_mode)) {
        entry.key = keyOf(status);
        if (!m_counted.contains(entry.key)) {
            m_counted.insert(entry.key);
            return Next::AfterFiles;
        }
    }
    return Next::Go;
}

bool Measurement::openAfterFiles(WalkLevel &level, const WalkEntry &entry, WalkLevel *child)
{
    // A folder that changed since its status was read is not this one.
    if (!m_walk.openChild(level.folder.fd(), entry.name, OpenFolder::FollowLink, &child->folder)
        || !(child->folder.key() == entry.key)) {
        m_complete = false;
        return false;
    }
    // Only a folder reached without a link has this folder as its "..".
    child->reachedByEntry = entry.type == DT_DIR;
    return true;
}

// The bytes of path, file or folder tree; *complete false where part of it
// could not be read.
qint64 measure(const QString &path, bool *complete)
{
    const QByteArray encoded = QFile::encodeName(withoutTrailingSeparators(path));
    struct stat status;
    if (encoded.isEmpty() || ::stat(encoded.constData(), &status) != 0) {
        // Nothing there, or a link that leads nowhere, holds nothing; what
        // exists and cannot be looked at is unread.
        *complete = encoded.isEmpty() || errno == ENOENT || errno == ENOTDIR;
        return 0;
    }
    if (S_ISREG(status.st_mode))
        return status.st_size;
    if (!S_ISDIR(status.st_mode))
        return 0;
    WalkLevel top;
    if (!top.folder.open(AT_FDCWD, encoded.constData(), OpenFolder::FollowLink)) {
        *complete = false;
        return 0;
    }
    Measurement measurement(top.folder);
    const qint64 bytes = measurement.measure(top);
    *complete = measurement.isComplete();
    return bytes;
}

} // namespace

qint64 FileManip::size(const QString &path)
{
    bool complete = true;
    return measure(path, &complete);
}

qint64 FileManip::size(const QString &path, bool *complete)
{
    bool whole = true;
    const qint64 bytes = measure(path, &whole);
    if (complete)
        *complete = whole;
    return bytes;
}

} // namespace vo
