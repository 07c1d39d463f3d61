#include "folderfeed.h"

#include "filemodel.h"
#include "nametypes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QThreadPool>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panes {

namespace {
// A portion of changes is sized to take about this long on the GUI thread,
// half a frame, so that the view still paints in time.
constexpr qint64 portionNs = 8000000;
// A removal costs the model a sort of every name in the folder first; its
// portions are given more room, still well under the tenth of a second
// that a user notices.
constexpr qint64 removalMs = 35;

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}
} // namespace

bool FolderFeed::Signature::operator==(const Signature &other) const
{
    return inode == other.inode && mode == other.mode && size == other.size
        && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

FolderFeed::FolderFeed(FileModel *model, NameTypes *names)
    : QObject(model)
    , m_model(model)
    , m_nameTypes(names)
    , m_watcher(new QFileSystemWatcher(this))
    , m_lister(new QThreadPool(this))
{
    m_lister->setMaxThreadCount(1);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderFeed::changed);
    m_catchUp.setInterval(catchUpMs);
    m_catchUp.setSingleShot(true);
    connect(&m_catchUp, &QTimer::timeout, this, [this]() {
        if (m_dirty && !m_listing)
            startListing();
    });
    // Other events run between two portions.
    m_portion.setInterval(0);
    m_portion.setSingleShot(true);
    connect(&m_portion, &QTimer::timeout, this, &FolderFeed::applyPortion);
}

FolderFeed::~FolderFeed()
{
    m_lister->clear();
    m_lister->waitForDone();
}

void FolderFeed::show(const QString &folder)
{
    const QStringList watched = m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    ++m_generation;
    m_folder = folder;
    m_names.clear();
    m_seen.clear();
    m_gone.clear();
    m_updates.clear();
    m_dirty = false;
    m_resendWanted = false;
    m_portion.stop();
    m_model->setFeeding(false);
    if (folder.isEmpty())
        return;
    // The model lists the folder itself when it is shown; from now on what
    // changes comes from here. The first listing only learns the names
    // and their state, hidden ones included, so that those removed later
    // leave the model too and those unchanged are not handed over again.
    m_watcher->addPath(folder);
    m_baselineWanted = true;
    if (!m_listing)
        startListing(true);
}

void FolderFeed::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (!held && m_dirty && !m_listing)
        startListing();
}

bool FolderFeed::isBusy() const
{
    return m_dirty || m_listing || !m_gone.isEmpty() || !m_updates.isEmpty();
}

void FolderFeed::takeTypes(const QString &folder, const QStringList &names)
{
    if (folder != m_folder) {
        m_model->takeTypes(folder, names);
        return;
    }
    // The reader hands over its results in batches, which can pile up in
    // one event pass: they wait for their portions here. Files the model
    // does not show (gone since, filtered out) are left out: an update
    // would add them.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString &name : names) {
        const QString path = prefix + name;
        if (!m_updates.contains(name) && m_model->index(path).isValid())
            m_updates.insert(name, QFileInfo(path));
    }
    if (!m_updates.isEmpty()) {
        m_model->setFeeding(true);
        m_portion.start();
    }
}

void FolderFeed::changed()
{
    m_dirty = true;
    // The model's own first listing and the feed's may have seen the folder
    // on either side of this change: the next listing hands over every entry.
    if (m_baselineRunning)
        m_resendWanted = true;
    if (m_listing)
        return;
    if (m_held) {
        if (!m_catchUp.isActive())
            m_catchUp.start();
        return;
    }
    startListing();
}

void FolderFeed::startListing(bool baseline)
{
    bool resend = false;
    if (baseline) {
        m_baselineWanted = false;
    } else {
        m_dirty = false;
        resend = m_resendWanted;
        m_resendWanted = false;
    }
    m_listing = true;
    m_baselineRunning = baseline;
    const QString folder = m_folder;
    const quint64 generation = m_generation;
    // The destructor waits for the thread: this lives while a job runs, and
    // the queued call is dropped once it is gone.
    m_lister->start([this, folder, generation, baseline, resend]() {
        const Listing listing = list(folder, generation, baseline, resend);
        QMetaObject::invokeMethod(
            this, [this, listing]() { take(listing); }, Qt::QueuedConnection);
    });
}

FolderFeed::Listing FolderFeed::list(
    const QString &folder, quint64 generation, bool baseline, bool resend)
{
    Listing listing;
    listing.generation = generation;
    listing.baseline = baseline;
    if (generation != m_listedGeneration || resend) {
        // A folder newly shown: everything is news to the model's rows here.
        m_listed.clear();
        m_listedGeneration = generation;
    }
    const int fd = ::open(
        QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return listing;
    }
    QHash<QString, Signature> listed;
    listed.reserve(m_listed.size());
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // readdir() tells its end from a failure by errno alone, and the calls
    // for each entry may leave errno set: it is cleared before every call.
    for (;;) {
        errno = 0;
        const struct dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString name = QFile::decodeName(raw);
        struct stat status;
        if (::fstatat(::dirfd(dir), raw, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile: the next listing does not find it
        const Signature signature { status.st_ino, status.st_mode, qint64(status.st_size),
            nanoseconds(status.st_mtim), nanoseconds(status.st_ctim) };
        listing.names << name;
        const auto before = m_listed.constFind(name);
        // The first listing tells what the model lists by itself: later
        // ones hand over only what differs from it.
        if (!baseline && (before == m_listed.constEnd() || !(*before == signature))) {
            QFileInfo info(prefix + name);
            // Read here, not on the GUI thread when the model looks.
            info.refresh();
            info.isSymLink();
            info.size();
            info.lastModified();
            // What the name tells is asked here, so that the GUI thread
            // finds it told when the model asks for the icon and the type.
            if (S_ISREG(status.st_mode))
                m_nameTypes->tell(name);
            listing.changed.append({ name, info });
        }
        listed.insert(name, signature);
    }
    listing.complete = errno == 0;
    ::closedir(dir);
    if (listing.complete)
        m_listed.swap(listed);
    return listing;
}

void FolderFeed::take(const Listing &listing)
{
    m_listing = false;
    m_baselineRunning = false;
    if (listing.generation != m_generation) {
        // A listing of the folder shown before; the one shown now may have
        // changed meanwhile.
        if (m_baselineWanted)
            startListing(true);
        else if (m_dirty && !m_held)
            startListing();
        return;
    }
    if (listing.complete && listing.baseline) {
        m_names = listing.names;
        m_seen = QSet<QString>(listing.names.cbegin(), listing.names.cend());
    } else if (listing.complete) {
        // Gone: what the latest listings or the model's rows named and this
        // one does not.
        const QSet<QString> now(listing.names.cbegin(), listing.names.cend());
        QSet<QString> gone;
        for (const QStringList &before : { QStringList(m_seen.cbegin(), m_seen.cend()), m_gone }) {
            for (const QString &name : before) {
                if (!now.contains(name))
                    gone.insert(name);
            }
        }
        // The rows are asked only without a listing before (the first
        // one could not be taken): they are what it named.
        if (m_seen.isEmpty()) {
            const QModelIndex root = m_model->index(m_folder);
            for (int row = 0, rows = m_model->rowCount(root); row < rows; ++row) {
                const QString name = m_model->fileName(m_model->index(row, 0, root));
                if (!now.contains(name))
                    gone.insert(name);
            }
        }
        m_gone = QStringList(gone.cbegin(), gone.cend());
        m_names = listing.names;
        m_seen = now;
        for (const QString &name : std::as_const(m_gone))
            m_updates.remove(name);
        for (const auto &update : listing.changed)
            m_updates.insert(update.first, update.second);
    }
    if (m_dirty && !m_held)
        startListing();
    else if (m_dirty)
        m_catchUp.start();
    if (!m_gone.isEmpty() || !m_updates.isEmpty()) {
        m_model->setFeeding(true);
        m_portion.start();
    } else if (!isBusy()) {
        m_model->setFeeding(false);
        emit settled();
    }
}

void FolderFeed::applyPortion()
{
    QElapsedTimer clock;
    clock.start();
    if (!m_gone.isEmpty()) {
        const int count = std::min<int>(m_removalsPerPortion, int(m_gone.size()));
        // The model drops what the list leaves out: this portion.
        QStringList keep = m_names;
        keep.reserve(m_names.size() + m_gone.size() - count);
        for (int i = count; i < m_gone.size(); ++i)
            keep << m_gone.at(i);
        m_gone.erase(m_gone.begin(), m_gone.begin() + count);
        m_model->takeListing(m_folder, keep);
        // The model sorts the whole list at each call, whatever the portion:
        // portions grow while that leaves room, and stay large enough to
        // be worth it.
        const qint64 spent = clock.elapsed();
        if (spent < removalMs / 2)
            m_removalsPerPortion = std::min(m_removalsPerPortion * 2, 20000);
        else if (spent > removalMs)
            m_removalsPerPortion = std::max(m_removalsPerPortion / 2, 128);
    }
    if (!m_updates.isEmpty() && clock.nsecsElapsed() < portionNs) {
        const qint64 start = clock.nsecsElapsed();
        FileModel::FileUpdates portion;
        auto it = m_updates.begin();
        while (it != m_updates.end() && portion.size() < m_updatesPerPortion) {
            portion.append({ it.key(), it.value() });
            it = m_updates.erase(it);
        }
        m_model->takeUpdates(m_folder, portion);
        // The next portion is sized by what an entry cost in this one,
        // growing at most fourfold.
        const qint64 spent = std::max<qint64>(clock.nsecsElapsed() - start, 1);
        const qint64 fitting = portionNs * portion.size() / spent;
        m_updatesPerPortion = int(std::clamp<qint64>(fitting, 8, qint64(portion.size()) * 4));
    }
    if (!m_gone.isEmpty() || !m_updates.isEmpty()) {
        m_portion.start();
        return;
    }
    // Sorted once for the whole batch, not for each portion.
    m_model->setFeeding(false);
    if (!isBusy())
        emit settled();
}

} // namespace panes
