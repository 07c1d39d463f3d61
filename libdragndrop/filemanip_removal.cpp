// Removal of files and folder trees, on open folders (see
// filemanip_walk_p.h for what the walk promises).

#include "filemanip.h"
#include "filemanip_p.h"
#include "filemanip_release_p.h"
#include "filemanip_walk_p.h"
#include "filemanip_walkdriver_p.h"
#include "filemanip_walkthread_p.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <deque>
#include <functional>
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

// The guard of the widget a removal reports to: the walk thread's hand-over
// keeps it on the GUI thread; a removal in place keeps one of its own.
class ParentGuard {
public:
    ParentGuard(QWidget *parent, GuiHandOver *handOver)
    {
        m_guard = handOver ? handOver->parent() : &m_own.emplace(parent);
    }
    ParentGuard(const ParentGuard &) = delete;
    ParentGuard &operator=(const ParentGuard &) = delete;
    QPointer<QWidget> *get() const { return m_guard; }

private:
    std::optional<QPointer<QWidget>> m_own;
    QPointer<QWidget> *m_guard;
};

// The walk of one removal, a visitor of the walk driver: the entries of each
// folder in name order, depth first, a folder removed once its content is
// gone. The first entry that stays stops the walk; it has reported itself.
// Reports are made on the GUI thread, located at the public operation
// (reporter).
class Removal : public WalkVisitor {
public:
    // handOver: the walk thread's way to the GUI thread, or null where the
    // removal runs on the GUI thread itself.
    Removal(QWidget *parent, const char *reporter, GuiHandOver *handOver)
        : m_handOver(handOver)
        , m_guard(parent, handOver)
        , m_reporter(reporter)
    {
    }

    // Removes the content of the open top level, named folderText.
    bool removeContent(WalkLevel &top, const QString &folderText)
    {
        m_texts.push_back(folderText);
        return m_walk.walkContent(top);
    }
    // Removes the entry of holder that the caller named path, and all of it.
    bool removeNamed(WalkLevel &holder, const char *name, const QString &path)
    {
        m_callerPath = path;
        WalkEntry entry { nullptr, 0, name, DT_UNKNOWN, {} };
        return m_walk.walkEntry(holder, entry);
    }

    // Reports a refusal: record, then box, on the GUI thread.
    void report(const QString &text, const QString &details) const;

    Order order() const override { return Order::ByName; }
    // A folder that cannot be read is as empty to the walk as it is to a
    // listing; removing the folder then fails, and that is reported.
    bool walksPartialListing(const WalkLevel &) override { return false; }
    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override;
    void leave(WalkLevel &) override { m_texts.pop_back(); }
    Next back(WalkLevel &level, const WalkEntry &entry, WalkLevel &child) override;
    // A holder that cannot be found again has moved: the walk stops there,
    // as at a vanished entry.
    Next lost(WalkLevel &) override { return Next::StopWalk; }

private:
    // The text of an entry for boxes and records.
    QString shown(const WalkEntry &entry) const
    {
        return entry.listing ? entryText(m_texts.back(), entry.name) : m_callerPath;
    }
    // On a walk thread, where descriptors are to spare, removed entries are
    // let go by helpers (see filemanip_release_p.h).
    bool releasesByHelpers()
    {
        if (!m_releasesByHelpers)
            m_releasesByHelpers = m_handOver && m_walk.levels().hasRoomToHold(mostHeldForRemoval);
        return *m_releasesByHelpers;
    }
    // Removes the folder name of holder, held by hold (or -1) until it is
    // gone; reported when it stays.
    Next removeFolder(OpenFolder &holder, const WalkEntry &entry, int hold);

    // Everything removed is freed before the operation ends; it goes last.
    RemovedReleased m_released;
    GuiHandOver *m_handOver;
    // Gone when its window is closed while the walk lets events run.
    ParentGuard m_guard;
    const char *m_reporter;
    QString m_callerPath;
    std::deque<QString> m_texts; // the folders walked, from the top down
    WalkDriver m_walk { *this, 1 };
    std::optional<bool> m_releasesByHelpers;
};

void Removal::report(const QString &text, const QString &details) const
{
    runOnGuiThread(m_handOver, [&] {
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, dialogParent(m_guard.get()->data()),
            QObject::tr("Remove failed"), text, "FILEMANIP_REMOVEFAILED", details);
    });
}

WalkVisitor::Next Removal::entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child)
{
    OpenFolder &holder = level.folder;
    const char *const name = entry.name;
    const bool named = !entry.listing;
    bool isFolder = false;
    if (entry.type == DT_DIR || entry.type == DT_UNKNOWN) {
        struct stat status;
        // The caller's path that does not exist is not removed; an entry of
        // the walk that vanished since the listing is gone, as was asked.
        if (!entryStatus(holder.fd(), name, &status, false))
            return !named && errno == ENOENT ? Next::Go : Next::StopWalk;
        isFolder = S_ISDIR(status.st_mode);
    }

    // Whatever is not a folder goes itself: a file, a link (never what it
    // points to), a pipe, a socket, a device. An entry that changed between
    // the listing and now is taken as what it is now, once: a link or a file
    // that took a folder's place goes itself, a folder that took a file's
    // place is walked; one that keeps changing is left as vanished.
    OpenFolder &folder = child->folder;
    bool opened = false;
    for (int turn = 0; turn < 2 && !opened; ++turn) {
        if (!isFolder) {
            const int hold = releasesByHelpers() ? holdForRemoval(holder.fd(), name) : -1;
            // What another program removed meanwhile is gone too.
            if (unlinkHeld(holder.fd(), name, 0, hold, &m_released) || errno == ENOENT)
                return Next::Go;
            if (errno != EISDIR) {
                report(QObject::tr("Cannot remove file %1.\nCheck permission.")
                           .arg(shownPath(shown(entry), false)),
                    QStringLiteral("Cannot remove file %1. Check permission.").arg(shown(entry)));
                return Next::StopWalk;
            }
        }
        opened = m_walk.openChild(holder.fd(), name, OpenFolder::RefuseLink, &folder);
        if (opened)
            break;
        if (errno == ENOENT)
            return Next::Go;
        isFolder = !(errno == ELOOP || errno == ENOTDIR);
        // A folder that cannot be opened (no read permission) has a content
        // that cannot be listed; only an empty one can go.
        if (isFolder)
            break;
        if (turn == 1)
            return Next::StopWalk;
    }
    if (!opened)
        return removeFolder(holder, entry, -1);
    if (folder.isOtherMount(holder)) {
        report(QObject::tr("Cannot remove directory %1.\nAnother file system is mounted there.")
                   .arg(shownPath(shown(entry), false)),
            QStringLiteral("Cannot remove directory %1. Another file system is mounted there.")
                .arg(shown(entry)));
        return Next::StopWalk;
    }
    m_texts.push_back(named ? QDir(m_callerPath).absolutePath() : shown(entry));
    return Next::Descend;
}

WalkVisitor::Next Removal::back(WalkLevel &level, const WalkEntry &entry, WalkLevel &child)
{
    // A folder that was walked is held by its own descriptor until it is gone.
    const int hold = releasesByHelpers() ? child.folder.release() : -1;
    child.folder.close();
    return removeFolder(level.folder, entry, hold);
}

WalkVisitor::Next Removal::removeFolder(OpenFolder &holder, const WalkEntry &entry, int hold)
{
    if (unlinkHeld(holder.fd(), entry.name, AT_REMOVEDIR, hold, &m_released) || errno == ENOENT)
        return Next::Go;
    report(QObject::tr("Cannot remove directory %1.\nCheck permission.")
               .arg(shownPath(shown(entry), false)),
        QStringLiteral("Cannot remove directory %1. Check permission.").arg(shown(entry)));
    return Next::StopWalk;
}

// Runs a removal that starts on the GUI thread on a walk thread; false when
// it is to run in place.
bool removedOffGuiThread(
    QWidget *parent, const std::function<bool(GuiHandOver &)> &removal, bool *result)
{
    EventPacer pacer;
    if (!canWalkOffGuiThread(pacer))
        return false;
    GuiHandOver handOver(parent);
    return walkOffGuiThread(pacer, handOver, removal, result);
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

// The content of the caller's folder path goes, on the GUI thread or on a
// walk thread with its handOver.
bool removeContentOf(
    const QString &path, QWidget *parent, const char *reporter, GuiHandOver *handOver)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty())
        return false;
    // The caller's folder: a link to a folder is followed, as it always was.
    WalkLevel top;
    if (!top.folder.open(AT_FDCWD, encoded.constData(), OpenFolder::FollowLink)) {
        // A folder that cannot be read has nothing that a listing shows.
        struct stat status;
        return errno == EACCES && ::stat(encoded.constData(), &status) == 0
            && S_ISDIR(status.st_mode);
    }
    Removal removal(parent, reporter, handOver);
    // The root's content is the whole system; it is refused before anything
    // is touched, whatever path or link leads there.
    if (isRootFolder(top.folder.status())) {
        removal.report(
            QObject::tr("Cannot remove the content of directory %1.\nIt is the root directory.")
                .arg(shownPath(path, false)),
            QStringLiteral("Cannot remove the content of directory %1. It is the root directory.")
                .arg(path));
        return false;
    }
    return removal.removeContent(top, QDir(path).absolutePath());
}

// The caller's path goes, and all of it, on the GUI thread or on a walk
// thread with its handOver.
bool removePath(const QString &path, QWidget *parent, const char *reporter, GuiHandOver *handOver)
{
    Removal removal(parent, reporter, handOver);
    // Refused before anything is touched.
    const Refusal refusal = refusalOf(path);
    if (refusal == Refusal::DotPath) {
        removal.report(QObject::tr("Cannot remove %1.\nA path that ends in \".\" or \"..\" is "
                                   "never removed.")
                           .arg(shownPath(path, false)),
            QStringLiteral(
                "Cannot remove %1. A path that ends in \".\" or \"..\" is never removed.")
                .arg(path));
        return false;
    }
    if (refusal == Refusal::Root) {
        removal.report(QObject::tr("Cannot remove directory %1.\nIt is the root directory.")
                           .arg(shownPath(path, false)),
            QStringLiteral("Cannot remove directory %1. It is the root directory.").arg(path));
        return false;
    }
    // The caller's folders above the path are followed; the holder is the
    // level above the walk's top.
    QByteArray name;
    WalkLevel holder;
    holder.depth = -1;
    if (!openHolderOf(path, &holder.folder, &name))
        return false;
    return removal.removeNamed(holder, name.constData(), path);
}

} // namespace

bool FileManip::removeDirContent(const QString &path, QWidget *parent)
{
    const char *const operation = Q_FUNC_INFO;
    bool removed = false;
    if (removedOffGuiThread(
            parent,
            [&](GuiHandOver &handOver) {
                return removeContentOf(path, parent, operation, &handOver);
            },
            &removed))
        return removed;
    return removeContentOf(path, parent, operation, nullptr);
}

bool FileManip::remove(const QString &path, QWidget *parent)
{
    const char *const operation = Q_FUNC_INFO;
    // A folder is removed on a walk thread; a file goes here, with one call.
    const QByteArray encoded = QFile::encodeName(withoutTrailingSeparators(path));
    struct stat status;
    bool removed = false;
    if (!encoded.isEmpty() && ::lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && removedOffGuiThread(
            parent,
            [&](GuiHandOver &handOver) { return removePath(path, parent, operation, &handOver); },
            &removed))
        return removed;
    return removePath(path, parent, operation, nullptr);
}

} // namespace vo
