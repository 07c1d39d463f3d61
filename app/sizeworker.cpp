#include "sizeworker.h"

#include "filemanip.h"

#include <QFile>
#include <QMetaObject>
#include <QPair>

#include <algorithm>
#include <vector>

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

// The folder path leads to (links followed) and every folder above it up to
// the root, from the folder up; empty when path is no folder.
std::vector<FolderKey> folderAndAbove(const QString &path)
{
    std::vector<FolderKey> keys;
    int current = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat status;
    while (current >= 0 && ::fstat(current, &status) == 0) {
        // The root is its own "..".
        if (!keys.empty() && keys.back() == keyOf(status))
            break;
        keys.push_back(keyOf(status));
        const int above = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = above;
    }
    if (current >= 0)
        ::close(current);
    return keys;
}

// Whether the folder of item lies inside another item's folder, or is the
// folder of an earlier item: then that item counts it.
bool isCountedByAnother(const std::vector<std::vector<FolderKey>> &folders, int item)
{
    const std::vector<FolderKey> &own = folders[size_t(item)];
    if (own.empty())
        return false;
    for (int other = 0; other < int(folders.size()); ++other) {
        if (other == item || folders[size_t(other)].empty())
            continue;
        const FolderKey &key = folders[size_t(other)].front();
        if (key == own.front() ? other < item
                               : std::find(own.begin() + 1, own.end(), key) != own.end())
            return true;
    }
    return false;
}

} // namespace

SelectionSize measureSelection(const QStringList &files, const std::atomic<bool> &cancelled)
{
    std::vector<std::vector<FolderKey>> folders;
    for (const QString &file : files)
        folders.push_back(folderAndAbove(file));
    SelectionSize result;
    for (int item = 0; item < files.size(); ++item) {
        if (cancelled.load())
            break;
        if (isCountedByAnother(folders, item))
            continue;
        bool complete = true;
        result.bytes += vo::FileManip::size(files.at(item), &complete);
        result.complete = result.complete && complete;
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
