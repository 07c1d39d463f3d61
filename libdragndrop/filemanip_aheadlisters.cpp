// The listers of the copy ahead: the files of a source tree, or of a batch,
// found in the walk's order on a worker thread.

#include "filemanip_aheadshared_p.h"

#include <mutex>

#include <dirent.h>
#include <sys/stat.h>

namespace vo {
namespace filemanip_p {

QByteArray folderKeyBytes(const FolderKey &folder)
{
    return QByteArray(reinterpret_cast<const char *>(&folder), int(sizeof folder));
}

QByteArray keyOfEntry(const FolderKey &folder, const char *name)
{
    return folderKeyBytes(folder).append(name);
}

namespace {

// The source tree, listed depth first in the walk's order on descriptors of
// its own: every folder opened without following a link at its name,
// relative to the folder that holds it.
class TreeLister : public AheadLister {
public:
    // Opens the top folder anew, so that its listing is its own; it is
    // listed on the worker, as the first file is asked for.
    TreeLister(int top, const FolderKey &skip)
        : m_top(std::make_shared<OpenFolder>())
        , m_skip(skip)
    {
        if (!m_top->open(top, ".", OpenFolder::RefuseLink))
            m_top.reset();
    }

    bool next(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> *folder, QByteArray *name,
        QByteArray *key) override
    {
        if (m_top)
            enter(shared, std::move(m_top));
        while (!m_levels.empty()) {
            Level &level = m_levels.back();
            if (level.next >= level.listing.count()) {
                m_levels.pop_back();
                continue;
            }
            const int i = level.next++;
            const char *const entry = level.listing.name(i);
            unsigned char type = level.listing.type(i);
            struct stat status;
            if (type == DT_UNKNOWN && entryStatus(level.folder->fd(), entry, &status, false))
                type = IFTODT(status.st_mode);
            if (type == DT_REG && i >= level.firstAhead) {
                *folder = level.folder;
                *name = QByteArray(entry);
                *key = keyOfEntry(level.folder->key(), entry);
                return true;
            }
            if (type != DT_DIR || int(m_levels.size()) > deepestListed)
                continue;
            auto inner = std::make_shared<OpenFolder>();
            // The target folder inside its own source is refused by the walk.
            if (inner->open(level.folder->fd(), entry, OpenFolder::RefuseLink)
                && !(inner->key() == m_skip))
                enter(shared, std::move(inner));
        }
        return false;
    }

private:
    struct Level {
        std::shared_ptr<OpenFolder> folder;
        FolderListing listing;
        int next = 0;
        int firstAhead = 0; // the files before it the walk has passed
    };

    void enter(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> folder)
    {
        Level level;
        if (!folder->list(&level.listing, nullptr))
            return;
        level.listing.sortByName();
        level.firstAhead = firstAhead(shared, *folder, level.listing);
        level.folder = std::move(folder);
        m_levels.push_back(std::move(level));
    }

    // In a folder the walk has entered, its files up to the one the walk
    // took last there are passed: none before it took its first one there,
    // all of them where that file is gone.
    static int firstAhead(
        CopyAhead::Shared &shared, const OpenFolder &folder, const FolderListing &listing)
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        const auto entered = shared.lastTaken.constFind(folderKeyBytes(folder.key()));
        if (entered == shared.lastTaken.constEnd())
            return 0;
        const QByteArray &last
            = shared.walk.folder == folder.key() ? shared.walk.name : entered.value();
        if (last.isEmpty())
            return 0;
        for (int i = 0; i < listing.count(); ++i)
            if (last == listing.name(i))
                return i + 1;
        return listing.count();
    }

    std::shared_ptr<OpenFolder> m_top;
    FolderKey m_skip;
    std::vector<Level> m_levels;
};

// Loose files by their paths.
class FileLister : public AheadLister {
public:
    explicit FileLister(std::vector<QByteArray> paths)
        : m_paths(std::move(paths))
    {
    }
    bool next(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> *folder, QByteArray *name,
        QByteArray *key) override
    {
        m_next = qMax(m_next, size_t(shared.walkIndex.load(std::memory_order_relaxed) + 1));
        if (m_next >= m_paths.size())
            return false;
        folder->reset();
        *name = m_paths[m_next++];
        *key = *name;
        return true;
    }

private:
    std::vector<QByteArray> m_paths;
    size_t m_next = 0;
};

} // namespace

std::unique_ptr<AheadLister> listTree(int top, const FolderKey &skip)
{
    return std::unique_ptr<AheadLister>(new TreeLister(top, skip));
}

std::unique_ptr<AheadLister> listFiles(std::vector<QByteArray> paths)
{
    return std::unique_ptr<AheadLister>(new FileLister(std::move(paths)));
}

} // namespace filemanip_p
} // namespace vo
