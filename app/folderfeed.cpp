#include "folderfeed.h"

#include "filemodel.h"
#include "iconprovider.h"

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
// A portion of changes stops after about this long on the GUI thread, half
// a frame, so that the view still paints in time.
constexpr qint64 portionNs = 8000000;
// The changes taken between two looks at the clock.
constexpr int changesPerStep = 16;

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

FolderFeed::FolderFeed(FileModel *model, IconProvider *icons)
    : QObject(model)
    , m_model(model)
    , m_icons(icons)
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
    m_gone.clear();
    m_updates.clear();
    m_retypes.clear();
    m_retypesLater.clear();
    m_dirty = false;
    m_portion.stop();
    if (folder.isEmpty())
        return;
    // The first listing hands the model every entry, hidden ones included,
    // and learns their state, so that those unchanged later are not handed
    // over again.
    if (!m_held)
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
    if (m_folder.isEmpty())
        return;
    if (held) {
        // The files an operation of ours makes here would wake the watch in
        // nearly every event pass of the operation: the watch rests, and the
        // folder is listed once in catchUpMs instead.
        m_watcher->removePath(m_folder);
        m_dirty = true;
        if (!m_listing)
            m_catchUp.start();
        return;
    }
    // What changed since the last look, and from now on as it comes.
    m_watcher->addPath(m_folder);
    m_dirty = true;
    if (!m_listing)
        startListing();
}

bool FolderFeed::isBusy() const
{
    return m_dirty || m_listing || !m_gone.isEmpty() || !m_updates.isEmpty() || !m_retypes.isEmpty()
        || !m_retypesLater.isEmpty();
}

void FolderFeed::takeTypes(const QString &folder, const QStringList &names)
{
    // The model holds the folder shown only.
    if (folder != m_folder)
        return;
    // The reader hands over its results in batches, which can pile up in
    // one event pass: they wait for their portions here, after the entries
    // that a listing still hands over.
    for (const QString &name : names)
        m_retypes.insert(name);
    if (!m_retypes.isEmpty())
        m_portion.start();
}

void FolderFeed::changed()
{
    m_dirty = true;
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
    if (baseline)
        m_baselineWanted = false;
    else
        m_dirty = false;
    m_listing = true;
    const QString folder = m_folder;
    const quint64 generation = m_generation;
    // The destructor waits for the thread: this lives while a job runs, and
    // the queued call is dropped once it is gone.
    m_lister->start([this, folder, generation, baseline]() {
        QMetaObject::invokeMethod(
            this, [this, listing = list(folder, generation, baseline)]() mutable { take(listing); },
            Qt::QueuedConnection);
    });
}

FolderFeed::Listing FolderFeed::list(const QString &folder, quint64 generation, bool baseline)
{
    Listing listing;
    listing.generation = generation;
    listing.baseline = baseline;
    if (generation != m_listedGeneration || baseline) {
        // A folder newly shown: everything is news to the model here.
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
    const quint64 pass = ++m_listings;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QCollator collator = naturalCollator();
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
        QString name = QFile::decodeName(raw);
        struct stat status;
        if (::fstatat(::dirfd(dir), raw, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile: the next listing does not find it
        const Signature signature { status.st_ino, status.st_mode, qint64(status.st_size),
            nanoseconds(status.st_mtim), nanoseconds(status.st_ctim), pass };
        auto before = m_listed.find(name);
        // A name listed before keeps its one string, which the model's
        // entry shares too: a folder of many files is not held twice over.
        if (before != m_listed.end())
            name = before.key();
        listing.names.insert(name);
        // Later listings hand over only what differs from the one before.
        if (before == m_listed.end() || !(*before == signature)) {
            listing.changed.insert(
                name, readEntry(QFileInfo(prefix + name), name, m_icons, collator));
            m_listed.insert(name, signature);
        } else {
            before->listedIn = pass;
        }
    }
    listing.complete = errno == 0;
    ::closedir(dir);
    if (listing.complete) {
        // Gone: what this listing did not find.
        for (auto it = m_listed.begin(); it != m_listed.end();)
            it = it->listedIn == pass ? std::next(it) : m_listed.erase(it);
    } else {
        // Not taken: what it handed over is handed over again by the next
        // one, as news.
        for (auto it = listing.changed.cbegin(); it != listing.changed.cend(); ++it)
            m_listed.remove(it.key());
    }
    // The types once every name has been told: a type asks for the content
    // to be read where the name leaves it open, and that reader holds the
    // MIME database, which telling a new name waits for.
    for (FileEntry &read : listing.changed)
        read.type = m_icons->type(QFileInfo(prefix + read.name), read.name);
    return listing;
}

void FolderFeed::take(Listing &listing)
{
    m_listing = false;
    if (listing.generation != m_generation) {
        // A listing of the folder shown before; the one shown now may have
        // changed meanwhile.
        if (m_baselineWanted)
            startListing(true);
        else if (m_dirty && !m_held)
            startListing();
        else if (m_dirty)
            m_catchUp.start();
        return;
    }
    if (listing.baseline) {
        // What could be read of the folder, even when not all of it.
        m_model->takeFolder(m_folder, listing.changed.values());
    } else if (listing.complete) {
        // Gone: what the model holds and this listing does not name, and
        // what waits to come in and is gone again.
        const QSet<QString> &now = listing.names;
        m_gone.clear();
        for (const QString &name : m_model->names()) {
            if (!now.contains(name))
                m_gone << name;
        }
        for (auto it = m_updates.begin(); it != m_updates.end();) {
            if (now.contains(it.key()))
                ++it;
            else
                it = m_updates.erase(it);
        }
        if (m_updates.isEmpty()) {
            m_updates.swap(listing.changed);
        } else {
            for (auto it = listing.changed.begin(); it != listing.changed.end(); ++it)
                m_updates.insert(it.key(), std::move(it.value()));
        }
    }
    // Held, nothing watches the folder: it is looked at again in
    // catchUpMs, whatever happened.
    if (m_held)
        m_dirty = true;
    if (m_dirty && !m_held)
        startListing();
    else if (m_dirty)
        m_catchUp.start();
    m_retypes.unite(m_retypesLater);
    m_retypesLater.clear();
    if (!m_gone.isEmpty() || !m_updates.isEmpty() || !m_retypes.isEmpty())
        m_portion.start();
    else if (!isBusy())
        emit settled();
}

void FolderFeed::applyPortion()
{
    QElapsedTimer clock;
    clock.start();
    const QString prefix
        = m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
    // The model puts each change in its place at once: a few at a time
    // until the portion's time is spent.
    while (clock.nsecsElapsed() < portionNs) {
        if (!m_gone.isEmpty()) {
            const int count = std::min<int>(changesPerStep, int(m_gone.size()));
            m_model->dropEntries(m_folder, m_gone.mid(m_gone.size() - count));
            m_gone.erase(m_gone.end() - count, m_gone.end());
        } else if (!m_updates.isEmpty()) {
            QList<FileEntry> step;
            auto it = m_updates.begin();
            while (it != m_updates.end() && step.size() < changesPerStep) {
                step.append(it.value());
                it = m_updates.erase(it);
            }
            m_model->takeEntries(m_folder, step);
        } else if (!m_retypes.isEmpty()) {
            // The type that the content told, through the provider as
            // when the entry was read.
            QList<FileEntry> step;
            auto it = m_retypes.begin();
            for (int taken = 0; it != m_retypes.end() && taken < changesPerStep; ++taken) {
                const FileEntry *held = m_model->entry(*it);
                // A listing that runs may hand the entry over with the
                // type it was told before the content was read: asked
                // again once that listing has landed.
                if (m_listing)
                    m_retypesLater.insert(*it);
                if (held) {
                    FileEntry entry = *held;
                    entry.type = m_icons->type(QFileInfo(prefix + entry.name), entry.name);
                    step.append(entry);
                }
                it = m_retypes.erase(it);
            }
            m_model->takeEntries(m_folder, step);
        } else {
            break;
        }
    }
    if (!m_gone.isEmpty() || !m_updates.isEmpty() || !m_retypes.isEmpty()) {
        m_portion.start();
        return;
    }
    if (!m_retypesLater.isEmpty())
        return; // taken up once the listing has landed
    if (!isBusy())
        emit settled();
}

} // namespace panes
