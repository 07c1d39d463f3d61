#include "sizeworker.h"

#include "filemanip.h"

#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QPair>
#include <QSet>

#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panes {

namespace {

// A folder by device and inode, links followed, so that one folder reached
// by several paths is recognised.
using FolderKey = QPair<quint64, quint64>;

FolderKey keyOf(const struct stat &status)
{
    return FolderKey(quint64(status.st_dev), quint64(status.st_ino));
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Names that the file name encoding cannot decode exactly are out of the
// framework's (and so the library's) reach: they are not counted.
bool isReachableName(const char *name)
{
    for (const char *c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            const QByteArray bytes(name);
            return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
        }
    }
    return true;
}

// The folders below the selected items, visited once each. Reads listings
// only: an entry's status is looked up when it may be a folder (a folder, a
// link, a file system that does not tell the type), never for plain files.
struct Survey {
    explicit Survey(const std::atomic<bool> &flag)
        : cancelled(flag)
    {
    }

    // Walks the folder open at fd (taken over and closed).
    void below(int fd, int item)
    {
        const int listing = ::dup(fd);
        if (listing < 0) {
            // Out of descriptors (see the subfolders below): not surveyed.
            ::close(fd);
            return;
        }
        DIR *const folder = ::fdopendir(listing);
        if (!folder) {
            ::close(listing);
            ::close(fd);
            complete = false;
            return;
        }
        std::vector<QByteArray> subfolders;
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(folder);
            if (!entry) {
                if (errno != 0)
                    complete = false;
                break;
            }
            if (cancelled.load(std::memory_order_relaxed))
                break;
            const char *const name = entry->d_name;
            if (isDotOrDotDot(name))
                continue;
            if (!isReachableName(name)) {
                complete = false;
                continue;
            }
            const unsigned char type = entry->d_type;
            if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
                continue;
            struct stat status;
            if (::fstatat(fd, name, &status, 0) != 0) {
                // A broken link holds nothing to count; anything else is a
                // part that cannot be looked at.
                if (type != DT_LNK)
                    complete = false;
                continue;
            }
            if (S_ISDIR(status.st_mode) && enter(keyOf(status), item))
                subfolders.emplace_back(name);
        }
        ::closedir(folder);

        for (const QByteArray &name : subfolders) {
            if (cancelled.load(std::memory_order_relaxed))
                break;
            const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub < 0) {
                // One descriptor is held per level: past the process's limit
                // the survey cannot look further, which says nothing about
                // whether the library can (it walks deeper trees).
                if (errno != EMFILE && errno != ENFILE)
                    complete = false;
                continue;
            }
            if (::faccessat(fd, name.constData(), R_OK | X_OK, 0) != 0) {
                complete = false;
                ::close(sub);
                continue;
            }
            below(sub, item);
        }
        ::close(fd);
    }

    // True when the folder is met for the first time. A folder that is
    // another item itself is then inside this item and not counted again.
    bool enter(const FolderKey &key, int item)
    {
        if (seen.contains(key)) {
            const auto root = roots.constFind(key);
            if (root != roots.cend() && root.value() != item)
                contained.insert(root.value());
            return false;
        }
        seen.insert(key);
        return true;
    }

    const std::atomic<bool> &cancelled;
    QSet<FolderKey> seen;
    QHash<FolderKey, int> roots; // folder key of a selected item -> its index
    QSet<int> contained; // items whose folder another item counts already
    bool complete = true;
};

} // namespace

SelectionSize measureSelection(const QStringList &files, const std::atomic<bool> &cancelled)
{
    Survey survey(cancelled);
    for (int item = 0; item < files.size(); ++item) {
        if (cancelled.load())
            break;
        const QByteArray path = QFile::encodeName(files.at(item));
        struct stat status;
        if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        const FolderKey key = keyOf(status);
        // Reached already from an earlier item (or the same folder twice):
        // counted there.
        if (survey.seen.contains(key)) {
            survey.contained.insert(item);
            continue;
        }
        survey.seen.insert(key);
        survey.roots.insert(key, item);
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::access(path.constData(), R_OK | X_OK) != 0) {
            survey.complete = false;
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        survey.below(fd, item);
    }

    SelectionSize result;
    result.complete = survey.complete;
    for (int item = 0; item < files.size(); ++item) {
        if (cancelled.load())
            break;
        if (!survey.contained.contains(item))
            result.bytes += vo::FileManip::size(files.at(item));
    }
    return result;
}

SizeWorker::SizeWorker(QObject *parent)
    : QObject(parent)
    , m_measurer(measureSelection)
{
    // Two threads: a superseded measurement still inside one FileManip::size
    // call does not hold up the next one.
    m_pool.setMaxThreadCount(2);
}

SizeWorker::~SizeWorker()
{
    cancel();
    m_pool.waitForDone();
}

void SizeWorker::measure(const QStringList &files)
{
    // The same selection announced again (the model re-sorts, the pane is
    // activated) keeps the measurement that is under way.
    if (m_pending && files == m_pendingFiles)
        return;
    cancel();
    m_pending = true;
    m_pendingFiles = files;
    const quint64 generation = m_generation;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    const Measurer measurer = m_measurer;
    m_pool.start(QRunnable::create([this, measurer, files, cancelled, generation]() {
        const SelectionSize size = measurer(files, *cancelled);
        if (cancelled->load())
            return;
        // Queued: delivered on the worker's (the GUI) thread. The pool is
        // waited for before this object goes, so this stays valid.
        QMetaObject::invokeMethod(
            this, [this, generation, files, size]() { deliver(generation, files, size); },
            Qt::QueuedConnection);
    }));
}

void SizeWorker::cancel()
{
    ++m_generation;
    m_pending = false;
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    // Requests not yet started need not start at all.
    m_pool.clear();
}

void SizeWorker::deliver(quint64 generation, const QStringList &files, const SelectionSize &size)
{
    // The cancel flag and this check both guard against a stale result: the
    // flag may be set after the result was posted.
    if (generation != m_generation)
        return;
    m_pending = false;
    emit measured(files, size.bytes, size.complete);
}

} // namespace panes
