// Removal of files and folder trees, on open folders (see
// filemanip_walk_p.h for what the walk promises).

#include "filemanip.h"
#include "filemanip_p.h"
#include "filemanip_release_p.h"
#include "filemanip_walk_p.h"
#include "filemanip_walkthread_p.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

class Removal;

// One entry of a folder that is being emptied, handed from the walk to
// remove(), which takes it at its start: remove works on it through the
// folder held open instead of looking its path up again.
struct HeldEntry {
    OpenFolder *holder;
    const char *name;
    unsigned char type; // as listed; DT_UNKNOWN when the listing does not tell
    const QString *holderText;
    Removal *removal;
    int depth;
};
thread_local HeldEntry *t_heldEntry = nullptr;

// The walk of one removal: the entries of each folder in listing order,
// depth first, each handed to remove(). The first entry that stays stops the
// walk; it has reported itself.
class Removal {
public:
    // parent guards the widget the removal reports to; it is kept and read
    // on the GUI thread (or the worker thread the removal runs on).
    explicit Removal(QPointer<QWidget> *parent)
        : m_parent(parent)
    {
    }
    bool removeContent(OpenFolder &folder, const QString &folderText, int depth);
    QWidget *parent() const { return m_parent->data(); }
    KeptLevels &levels() { return m_levels; }
    // On a walk thread, where descriptors are to spare, removed entries are
    // let go by helpers (see filemanip_release_p.h).
    bool releasesByHelpers()
    {
        if (!m_releasesByHelpers)
            m_releasesByHelpers = isWalkThread() && m_levels.hasRoomToHold(mostHeldForRemoval);
        return *m_releasesByHelpers;
    }

private:
    // Gone when its window is closed while the walk lets events run.
    QPointer<QWidget> *m_parent;
    EventPacer m_pacer;
    KeptLevels m_levels { 1 };
    std::optional<bool> m_releasesByHelpers;
};

// The guard of the widget a removal reports to: the walk thread's, which
// the GUI thread keeps, or one of its own.
class ParentGuard {
public:
    explicit ParentGuard(QWidget *parent)
    {
        m_guard = walkThreadParent();
        if (!m_guard)
            m_guard = &m_own.emplace(parent);
    }
    ParentGuard(const ParentGuard &) = delete;
    ParentGuard &operator=(const ParentGuard &) = delete;
    QPointer<QWidget> *get() const { return m_guard; }

private:
    std::optional<QPointer<QWidget>> m_own;
    QPointer<QWidget> *m_guard;
};

// Runs a removal that starts on the GUI thread on a walk thread; false when
// it is to run in place.
bool removedOffGuiThread(QWidget *parent, const std::function<bool()> &removal, bool *result)
{
    EventPacer pacer;
    return canWalkOffGuiThread(pacer) && walkOffGuiThread(pacer, parent, removal, result);
}

bool Removal::removeContent(OpenFolder &folder, const QString &folderText, int depth)
{
    FolderListing listing;
    // A folder that cannot be read is as empty to the walk as it is to a
    // listing; removing the folder then fails, and that is reported.
    if (!folder.list(&listing, &m_pacer))
        return true;
    listing.sortByName(&m_pacer);
    for (int i = 0; i < listing.count(); ++i) {
        m_pacer.tick();
        const char *const name = listing.name(i);
        observeWalk(WalkMoment::BeforeUse, folder.fd(), name);
        HeldEntry entry { &folder, name, listing.type(i), &folderText, this, depth };
        t_heldEntry = &entry;
        // The entry reports to this removal's parent.
        if (!FileManip::remove(QString(), nullptr))
            return false;
    }
    return true;
}

// Whether status is that of the root folder of this process.
bool isRootFolder(const struct stat &status)
{
    struct stat root;
    return S_ISDIR(status.st_mode) && ::stat("/", &root) == 0 && keyOf(root) == keyOf(status);
}

// Why a caller's path is never removed, if it is not: a path whose last
// component is "." or ".." names a folder only by its place, from inside it
// or below it, and its removal would take the walk's own way out; the root
// holds the whole system.
enum class Refusal { None, DotPath, Root };

Refusal refusalOf(const QString &path)
{
    const QString trimmed = withoutTrailingSeparators(path);
    const QString last = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    if (last == QLatin1String(".") || last == QLatin1String(".."))
        return Refusal::DotPath;
    struct stat status;
    const QByteArray encoded = QFile::encodeName(trimmed);
    if (trimmed == QLatin1String("/")
        || (!encoded.isEmpty() && ::lstat(encoded.constData(), &status) == 0
            && isRootFolder(status)))
        return Refusal::Root;
    return Refusal::None;
}

} // namespace

bool FileManip::removeDirContent(const QString &path, QWidget *parent)
{
    bool removed = false;
    if (!isWalkThread()
        && removedOffGuiThread(
            parent, [&] { return FileManip::removeDirContent(path, parent); }, &removed))
        return removed;

    // Everything removed is freed before the operation ends.
    std::optional<RemovedReleased> released;
    if (isWalkThread())
        released.emplace();
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty())
        return false;
    // The caller's folder: a link to a folder is followed, as it always was.
    OpenFolder folder;
    if (!folder.open(AT_FDCWD, encoded.constData(), OpenFolder::FollowLink)) {
        // A folder that cannot be read has nothing that a listing shows.
        struct stat status;
        return errno == EACCES && ::stat(encoded.constData(), &status) == 0
            && S_ISDIR(status.st_mode);
    }
    // The root's content is the whole system; it is refused before anything
    // is touched, whatever path or link leads there.
    if (isRootFolder(folder.status())) {
        const char *const operation = Q_FUNC_INFO;
        runOnGuiThread([&] {
            FILEMANIP_REPORT_FAILURE_AS(operation, dialogParent(parent),
                QObject::tr("Remove failed"),
                QObject::tr("Cannot remove the content of directory %1.\nIt is the root "
                            "directory.")
                    .arg(shownPath(path, false)),
                "FILEMANIP_REMOVEFAILED",
                QStringLiteral(
                    "Cannot remove the content of directory %1. It is the root directory.")
                    .arg(path));
        });
        return false;
    }
    const ParentGuard guard(parent);
    Removal removal(guard.get());
    return removal.removeContent(folder, QDir(path).absolutePath(), 0);
}

bool FileManip::remove(const QString &path, QWidget *parent)
{
    // An entry handed over by the walk of an enclosing removal, or the
    // caller's path.
    HeldEntry *const held = std::exchange(t_heldEntry, nullptr);
    // A folder named by the caller is removed on a walk thread; a file goes
    // here, with one call.
    if (!held && !isWalkThread()) {
        const QByteArray encoded = QFile::encodeName(withoutTrailingSeparators(path));
        struct stat status;
        bool removed = false;
        if (!encoded.isEmpty() && ::lstat(encoded.constData(), &status) == 0
            && S_ISDIR(status.st_mode)
            && removedOffGuiThread(
                parent, [&] { return FileManip::remove(path, parent); }, &removed))
            return removed;
    }
    // The walk of the caller's path, or the one that handed the entry over.
    std::optional<ParentGuard> guard;
    std::optional<Removal> ownRemoval;
    if (!held)
        ownRemoval.emplace(guard.emplace(parent).get());
    Removal &removal = held ? *held->removal : *ownRemoval;
    // Everything removed is freed before the operation ends.
    const bool releaseByHelpers = removal.releasesByHelpers();
    std::optional<RemovedReleased> released;
    if (!held && releaseByHelpers)
        released.emplace();
    // Reports are made on the GUI thread, located at this operation.
    const char *const operation = Q_FUNC_INFO;
    const auto boxParent = [&] { return dialogParent(held ? held->removal->parent() : parent); };

    OpenFolder ownHolder;
    QByteArray ownName;
    if (!held) {
        // Refused before anything is touched.
        const Refusal refusal = refusalOf(path);
        if (refusal == Refusal::DotPath) {
            runOnGuiThread([&] {
                FILEMANIP_REPORT_FAILURE_AS(operation, boxParent(), QObject::tr("Remove failed"),
                    QObject::tr("Cannot remove %1.\nA path that ends in \".\" or \"..\" is never "
                                "removed.")
                        .arg(shownPath(path, false)),
                    "FILEMANIP_REMOVEFAILED",
                    QStringLiteral(
                        "Cannot remove %1. A path that ends in \".\" or \"..\" is never removed.")
                        .arg(path));
            });
            return false;
        }
        if (refusal == Refusal::Root) {
            runOnGuiThread([&] {
                FILEMANIP_REPORT_FAILURE_AS(operation, boxParent(), QObject::tr("Remove failed"),
                    QObject::tr("Cannot remove directory %1.\nIt is the root directory.")
                        .arg(shownPath(path, false)),
                    "FILEMANIP_REMOVEFAILED",
                    QStringLiteral("Cannot remove directory %1. It is the root directory.")
                        .arg(path));
            });
            return false;
        }
        QByteArray holderPath;
        splitPath(path, &holderPath, &ownName);
        if (!ownHolder.open(AT_FDCWD, holderPath.constData(), OpenFolder::FollowLink))
            return false;
    }
    OpenFolder &holder = held ? *held->holder : ownHolder;
    const char *const name = held ? held->name : ownName.constData();
    const auto shown = [&] { return held ? entryText(*held->holderText, name) : path; };

    bool isFolder = false;
    const unsigned char listedType = held ? held->type : static_cast<unsigned char>(DT_UNKNOWN);
    if (listedType == DT_DIR || listedType == DT_UNKNOWN) {
        struct stat status;
        // The caller's path that does not exist is not removed; an entry of
        // the walk that vanished since the listing is gone, as was asked.
        if (!entryStatus(holder.fd(), name, &status, false))
            return held && errno == ENOENT;
        isFolder = S_ISDIR(status.st_mode);
    }

    // Whatever is not a folder goes itself: a file, a link (never what it
    // points to), a pipe, a socket, a device. An entry that changed between
    // the listing and now is taken as what it is now, once: a link or a file
    // that took a folder's place goes itself, a folder that took a file's
    // place is walked; one that keeps changing is left as vanished.
    OpenFolder folder;
    bool opened = false;
    for (int turn = 0; turn < 2 && !opened; ++turn) {
        if (!isFolder) {
            const int hold = releaseByHelpers ? holdForRemoval(holder.fd(), name) : -1;
            // What another program removed meanwhile is gone too.
            if (unlinkHeld(holder.fd(), name, 0, hold) || errno == ENOENT)
                return true;
            if (errno != EISDIR) {
                runOnGuiThread([&] {
                    FILEMANIP_REPORT_FAILURE_AS(operation, boxParent(),
                        QObject::tr("Remove failed"),
                        QObject::tr("Cannot remove file %1.\nCheck permission.")
                            .arg(shownPath(shown(), false)),
                        "FILEMANIP_REMOVEFAILED",
                        QStringLiteral("Cannot remove file %1. Check permission.").arg(shown()));
                });
                return false;
            }
        }
        observeWalk(WalkMoment::BeforeOpen, holder.fd(), name);
        opened = folder.open(holder.fd(), name, OpenFolder::RefuseLink, &removal.levels());
        if (opened)
            break;
        if (errno == ENOENT)
            return true;
        isFolder = !(errno == ELOOP || errno == ENOTDIR);
        // A folder that cannot be opened (no read permission) has a content
        // that cannot be listed; only an empty one can go.
        if (isFolder)
            break;
        if (turn == 1)
            return false;
    }

    if (opened) {
        if (folder.isOtherMount(holder)) {
            runOnGuiThread([&] {
                FILEMANIP_REPORT_FAILURE_AS(operation, boxParent(), QObject::tr("Remove failed"),
                    QObject::tr(
                        "Cannot remove directory %1.\nAnother file system is mounted there.")
                        .arg(shownPath(shown(), false)),
                    "FILEMANIP_REMOVEFAILED",
                    QStringLiteral(
                        "Cannot remove directory %1. Another file system is mounted there.")
                        .arg(shown()));
            });
            return false;
        }
        const int depth = held ? held->depth + 1 : 0;
        const QString folderText = held ? shown() : QDir(path).absolutePath();
        if (!removal.levels().keepsOpen(depth - 1))
            holder.letGoForNow();
        bool emptied;
        {
            const KeptLevels::Walking walking(removal.levels(), &holder);
            emptied = removal.removeContent(folder, folderText, depth);
        }
        // A holder that cannot be found again has moved: the walk stops
        // there, as at a vanished entry.
        if (!holder.comeBack(folder, &removal.levels()))
            return false;
        if (!emptied)
            return false;
    }

    // A folder that was walked is held by its own descriptor until it is gone.
    const int hold = opened && releaseByHelpers ? folder.release() : -1;
    folder.close();
    if (unlinkHeld(holder.fd(), name, AT_REMOVEDIR, hold) || errno == ENOENT)
        return true;
    runOnGuiThread([&] {
        FILEMANIP_REPORT_FAILURE_AS(operation, boxParent(), QObject::tr("Remove failed"),
            QObject::tr("Cannot remove directory %1.\nCheck permission.")
                .arg(shownPath(shown(), false)),
            "FILEMANIP_REMOVEFAILED",
            QStringLiteral("Cannot remove directory %1. Check permission.").arg(shown()));
    });
    return false;
}

} // namespace vo
