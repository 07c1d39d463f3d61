// Size of a file or a folder tree, on open folders (see filemanip_walk_p.h
// for what the walk promises), its folders measured by several threads at
// once where the machine has the processors for it.

#include "filemanip.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"
#include "filemanip_walkdriver_p.h"
#include "filemanip_workers_p.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vo {

using namespace filemanip_p;

namespace {

class Measurement;

// What the threads measuring one tree share: the folders counted, the
// folders opened and waiting for a thread to walk them, and the sums. The
// thread that called size walks the tree and hands folders over only while
// a helper would take them at once; it walks whatever is still waiting
// itself, so that a size called on a pool thread whose helpers never start
// still ends. The total does not depend on which thread walks what: every
// folder is walked once, by the thread that counts it first.
class SharedMeasurement : public std::enable_shared_from_this<SharedMeasurement> {
public:
    // helpers: the pool threads that may join; spare: the descriptors the
    // measurement may take, shared by its threads.
    SharedMeasurement(const OpenFolder &top, int helpers, int spare)
        : m_helpersMost(helpers)
        , m_sparePerThread(spare < 0 ? -1 : spare / (helpers + 1))
    {
        m_counted.insert(top.key());
    }

    int sparePerThread() const { return m_sparePerThread; }
    // Counts the folder; false when it was counted before.
    bool count(const FolderKey &key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_counted.contains(key))
            return false;
        m_counted.insert(key);
        return true;
    }
    bool isCounted(const FolderKey &key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_counted.contains(key);
    }
    // Whether a folder handed over now would be taken by a helper.
    bool wantsFolder()
    {
        if (m_helpersMost == 0)
            return false;
        const std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_waiting.size()) < m_helpersMost;
    }
    // Leaves an open folder, counted, to the next thread that takes one.
    void handOver(std::unique_ptr<WalkLevel> folder);
    // The caller's part: walks top with own, then what is waiting, until
    // every folder handed over has been walked.
    void measureAll(Measurement &own, WalkLevel &top);
    void add(qint64 bytes, bool complete)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_total += bytes;
        m_complete = m_complete && complete;
    }
    // Read once measureAll() returned.
    qint64 total() const { return m_total; }
    bool isComplete() const { return m_complete; }

private:
    // A helper's part: walks folders that wait until none does.
    void help();
    // Walks what is waiting with own until nothing is; with lock held on
    // entry and on return.
    void walkWaiting(Measurement &own, std::unique_lock<std::mutex> &lock);

    const int m_helpersMost;
    const int m_sparePerThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QSet<FolderKey> m_counted;
    std::deque<std::unique_ptr<WalkLevel>> m_waiting;
    int m_helpers = 0; // started or queued on the pool, not yet ended
    int m_walking = 0; // folders taken from m_waiting and not walked yet
    qint64 m_total = 0;
    bool m_complete = true;
};

// The bytes of a folder tree, a visitor of the walk driver: regular files
// (links followed) with their size, folders with their content, anything
// else 0, as are entries that vanish, cannot be read or whose links are
// broken. Each folder counts once, however many links reach it, so a link
// cycle ends and a tree of shared subtrees is measured in the time of its
// distinct folders. The entries come in the file system's order, the folders
// of a level after its files.
class Measurement : public WalkVisitor {
public:
    explicit Measurement(SharedMeasurement &shared)
        : m_shared(shared)
        , m_walk(*this, 1, shared.sparePerThread())
    {
    }
    // Walks the open level's content and adds what it holds to the shared
    // sums.
    void walk(WalkLevel &level)
    {
        m_total = 0;
        m_complete = true;
        m_walk.walkContent(level);
        m_shared.add(m_total, m_complete);
    }
    EventPacer &pacer() { return m_walk.pacer(); }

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
    SharedMeasurement &m_shared;
    qint64 m_total = 0;
    bool m_complete = true;
    WalkDriver m_walk;
};

WalkVisitor::Next Measurement::entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child)
{
    Q_UNUSED(child);
    // A folder as listed is known by the status of its open folder: no
    // status of its entry is needed before.
    if (entry.type == DT_DIR)
        return Next::AfterFiles;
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
        if (!m_shared.isCounted(entry.key))
            return Next::AfterFiles;
    }
    return Next::Go;
}

bool Measurement::openAfterFiles(WalkLevel &level, const WalkEntry &entry, WalkLevel *child)
{
    // Folders handed over are not walked here, and the events get no
    // chance in their walk: they get it here.
    m_walk.pacer().tick();
    std::unique_ptr<WalkLevel> handed;
    if (m_shared.wantsFolder())
        handed = std::make_unique<WalkLevel>();
    OpenFolder *const folder = handed ? &handed->folder : &child->folder;
    // A folder that changed since its status was read is not this one.
    if (!m_walk.openChild(level.folder.fd(), entry.name, OpenFolder::FollowLink, folder)
        || (entry.type != DT_DIR && !(folder->key() == entry.key))) {
        m_complete = false;
        return false;
    }
    if (!m_shared.count(folder->key()))
        return false;
    if (handed) {
        m_shared.handOver(std::move(handed));
        return false;
    }
    // Only a folder reached without a link has this folder as its "..".
    child->reachedByEntry = entry.type == DT_DIR;
    return true;
}

void SharedMeasurement::handOver(std::unique_ptr<WalkLevel> folder)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waiting.push_back(std::move(folder));
    m_changed.notify_all();
    if (m_helpers >= m_helpersMost)
        return;
    ++m_helpers;
    lock.unlock();
    // The helper holds the shared part: it may start after the caller
    // returned, and then finds nothing waiting.
    if (!libraryWorkers().start([self = shared_from_this()] { self->help(); })) {
        lock.lock();
        --m_helpers;
    }
}

void SharedMeasurement::walkWaiting(Measurement &own, std::unique_lock<std::mutex> &lock)
{
    while (!m_waiting.empty()) {
        std::unique_ptr<WalkLevel> folder = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_walking;
        lock.unlock();
        own.walk(*folder);
        folder.reset();
        lock.lock();
        --m_walking;
    }
}

void SharedMeasurement::help()
{
    Measurement own(*this);
    std::unique_lock<std::mutex> lock(m_mutex);
    walkWaiting(own, lock);
    --m_helpers;
    m_changed.notify_all();
}

void SharedMeasurement::measureAll(Measurement &own, WalkLevel &top)
{
    own.walk(top);
    EventPacer &pacer = own.pacer();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        walkWaiting(own, lock);
        if (m_walking == 0) {
            // A helper that starts late holds the shared part until then:
            // not the folders counted, which may be many.
            QSet<FolderKey>().swap(m_counted);
            return;
        }
        // On the GUI thread the events run at the walk's pace meanwhile.
        if (!pacer.isOnGuiThread()) {
            m_changed.wait(lock);
            continue;
        }
        const qint64 due = pacer.nsecsUntilDue();
        if (due > 0) {
            m_changed.wait_for(lock, std::chrono::nanoseconds(due));
            continue;
        }
        lock.unlock();
        pacer.tick();
        lock.lock();
    }
}

// The pool threads that may help measure a tree: none where a test looks
// into the walk (its hooks act at the walk's exact moments, on the calling
// thread) or where the processors or the descriptors are too few for it.
int helpersFor(int spare)
{
    if (isWalkObserved())
        return 0;
    constexpr int descriptorsPerThread = 128;
    const int processors = QThread::idealThreadCount();
    return qMax(0, std::min({ workerCount(), processors - 1, spare / descriptorsPerThread - 1 }));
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
    const int spare = spareDescriptors();
    const auto shared = std::make_shared<SharedMeasurement>(top.folder, helpersFor(spare), spare);
    Measurement own(*shared);
    shared->measureAll(own, top);
    *complete = shared->isComplete();
    return shared->total();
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
