// Moving a list of files and folders into a folder on another file system,
// where no rename can carry them: every item is copied under the batch's one
// progress dialog, every copy is read back against its original and flushed
// to its device, and only then are the originals removed. A cancel or a
// failure before that leaves every original in place and removes again what
// the move added to the receiving folder, never what was there before.

#include "filemanip.h"
#include "filemanip_filecopy_p.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"
#include "filemanip_walkdriver_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

const char moveFailedId[] = "FILEMANIP_MOVEFAILED";

// What was below an item's target before the move, by path relative to the
// target ("" for the target itself), with device and inode: an entry the
// move made, or one it put in the place of another, is told apart from one
// that was there.
using Presence = QHash<QByteArray, FolderKey>;

QByteArray below(const QByteArray &relative, const char *name)
{
    return relative.isEmpty() ? QByteArray(name) : relative + '/' + name;
}

// A walk of what lies below an item's target, on the walk driver, that knows
// each level's path relative to the target ("" for the target itself).
// Entries come in the file system's order, each folder right after its
// entry; a folder that cannot be read holds nothing to the walk.
class TargetWalk : public WalkVisitor {
public:
    Order order() const override { return Order::AsListed; }
    bool walksPartialListing(const WalkLevel &) override { return false; }
    Next lost(WalkLevel &) override { return Next::StopLevel; }

protected:
    explicit TargetWalk(int foldersPerLevel)
        : m_walk(*this, foldersPerLevel)
    {
    }
    const QByteArray &pathOf(const WalkLevel &level) const { return m_paths[size_t(level.depth)]; }
    // Opens the folder entry of level (and, paired, of its partner) as
    // child, which the walk goes into next; false when it cannot.
    bool openChild(WalkLevel &level, const char *name, WalkLevel *child, bool paired)
    {
        if (!m_walk.openChild(level.folder.fd(), name, OpenFolder::RefuseLink, &child->folder)
            || (paired
                && !m_walk.openChild(
                    level.partner.fd(), name, OpenFolder::RefuseLink, &child->partner)))
            return false;
        m_paths.resize(size_t(child->depth) + 1);
        m_paths[size_t(child->depth)] = below(pathOf(level), name);
        return true;
    }

    WalkDriver m_walk;

private:
    std::vector<QByteArray> m_paths { QByteArray() };
};

// Notes every entry below a folder, with its identity, in present.
class PresenceNote : public TargetWalk {
public:
    explicit PresenceNote(Presence *present)
        : TargetWalk(1)
        , m_present(present)
    {
    }
    void walk(WalkLevel &top) { m_walk.walkContent(top); }

    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override
    {
        struct stat status;
        if (!entryStatus(level.folder.fd(), entry.name, &status, false))
            return Next::Go;
        m_present->insert(below(pathOf(level), entry.name), keyOf(status));
        return S_ISDIR(status.st_mode) && openChild(level, entry.name, child, false) ? Next::Descend
                                                                                     : Next::Go;
    }

private:
    Presence *m_present;
};

// Notes every entry of the folder name of holder, and everything below it,
// in present.
void notePresent(int holder, const char *name, Presence *present)
{
    struct stat status;
    if (!entryStatus(holder, name, &status, false))
        return;
    present->insert(QByteArray(), keyOf(status));
    PresenceNote note(present);
    WalkLevel top;
    if (S_ISDIR(status.st_mode) && top.folder.open(holder, name, OpenFolder::RefuseLink))
        note.walk(top);
}

// What the copy of an item made below its target, noted as soon as that
// copy ends: each entry not there before whose name is in the source, by
// path relative to the target ("" for the target itself) with device and
// inode, and the folders that were there and that the copy went into. Only
// these entries are taken back: one whose identity has changed since (a
// file another program put in its place) is that program's and stays.
struct Made {
    Presence created;
    QSet<QByteArray> entered;
};

// Notes what the copy made below a target (each level's folder) from the
// source (its partner); before is what was there before.
class MadeNote : public TargetWalk {
public:
    MadeNote(const Presence &before, Made *made)
        : TargetWalk(2)
        , m_before(before)
        , m_made(made)
    {
    }
    void walk(WalkLevel &top) { m_walk.walkContent(top); }

    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override
    {
        struct stat status;
        struct stat original;
        if (!entryStatus(level.folder.fd(), entry.name, &status, false)
            || !entryStatus(level.partner.fd(), entry.name, &original, false))
            return Next::Go;
        const QByteArray inner = below(pathOf(level), entry.name);
        const bool wasThere = m_before.contains(inner);
        if (!wasThere)
            m_made->created.insert(inner, keyOf(status));
        if (!S_ISDIR(status.st_mode) || !S_ISDIR(original.st_mode))
            return Next::Go;
        if (wasThere)
            m_made->entered.insert(inner);
        return openChild(level, entry.name, child, true) ? Next::Descend : Next::Go;
    }

private:
    const Presence &m_before;
    Made *m_made;
};

// Notes in made what the copy made at the item's target, the entry name of
// holder, from the item at sourcePath.
void noteMade(
    int holder, const char *name, const QByteArray &sourcePath, const Presence &before, Made *made)
{
    struct stat status;
    if (!entryStatus(holder, name, &status, false))
        return;
    if (!before.contains(QByteArray()))
        made->created.insert(QByteArray(), keyOf(status));
    if (!S_ISDIR(status.st_mode))
        return;
    MadeNote note(before, made);
    WalkLevel top;
    if (top.folder.open(holder, name, OpenFolder::RefuseLink)
        && top.partner.open(AT_FDCWD, sourcePath.constData(), OpenFolder::RefuseLink)) {
        if (before.contains(QByteArray()))
            made->entered.insert(QByteArray());
        note.walk(top);
    }
}

// Whether the entry at relative, with status, is one the copy made and
// still the same object.
bool isMade(const Made &made, const QByteArray &relative, const struct stat &status)
{
    const auto created = made.created.constFind(relative);
    return created != made.created.constEnd() && *created == keyOf(status);
}

// Takes back what the copy made below a target (made says what). A folder
// it made goes once it is empty; one that holds another program's entry
// stays with it.
class TakeBack : public TargetWalk {
public:
    explicit TakeBack(const Made &made)
        : TargetWalk(1)
        , m_made(made)
    {
    }
    // True when everything made is gone; *removed is set when anything was
    // removed.
    bool walk(WalkLevel &top, bool *removed)
    {
        m_walk.walkContent(top);
        *removed = *removed || m_removed;
        return m_whole;
    }

    bool walksPartialListing(const WalkLevel &) override
    {
        m_whole = false;
        return false;
    }
    Next lost(WalkLevel &) override
    {
        m_whole = false;
        return Next::StopLevel;
    }
    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override
    {
        struct stat status;
        if (!entryStatus(level.folder.fd(), entry.name, &status, false))
            return Next::Go;
        const QByteArray inner = below(pathOf(level), entry.name);
        const bool mine = isMade(m_made, inner, status);
        if (!S_ISDIR(status.st_mode)) {
            if (mine)
                remove(level.folder.fd(), entry.name, 0);
            return Next::Go;
        }
        if (!mine && !m_made.entered.contains(inner))
            return Next::Go;
        if (!openChild(level, entry.name, child, false)
            || !(child->folder.key() == keyOf(status))) {
            m_whole = false;
            return Next::StopLevel;
        }
        // A folder that the copy made has the source's mode by now, which
        // may let nobody write in it.
        if (mine)
            ::fchmod(child->folder.fd(), S_IRWXU);
        m_mine.resize(size_t(child->depth) + 1);
        m_mine[size_t(child->depth)] = mine;
        return Next::Descend;
    }
    Next back(WalkLevel &level, const WalkEntry &entry, WalkLevel &child) override
    {
        child.folder.close();
        if (m_mine[size_t(child.depth)])
            remove(level.folder.fd(), entry.name, AT_REMOVEDIR);
        return Next::Go;
    }
    void remove(int holder, const char *name, int flags)
    {
        m_removed = true;
        m_whole = (::unlinkat(holder, name, flags) == 0 || errno == ENOENT) && m_whole;
    }

private:
    const Made &m_made;
    std::vector<bool> m_mine;
    bool m_whole = true;
    bool m_removed = false;
};

// Takes back what made says the copy made at the item's target, the entry
// name of holder. True when all of it is gone; *removed is set when
// anything was removed.
bool takeBack(int holder, const char *name, const Made &made, bool *removed)
{
    struct stat status;
    if (!entryStatus(holder, name, &status, false))
        return true;
    const bool mine = isMade(made, QByteArray(), status);
    if (!S_ISDIR(status.st_mode)) {
        if (!mine)
            return true;
        *removed = true;
        return ::unlinkat(holder, name, 0) == 0 || errno == ENOENT;
    }
    TakeBack taking(made);
    if (!mine && !made.entered.contains(QByteArray()))
        return true;
    WalkLevel top;
    if (!top.folder.open(holder, name, OpenFolder::RefuseLink)
        || !(top.folder.key() == keyOf(status)))
        return false;
    if (mine)
        ::fchmod(top.folder.fd(), S_IRWXU);
    bool whole = taking.walk(top, removed);
    top.folder.close();
    if (mine) {
        *removed = true;
        whole = (::unlinkat(holder, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && whole;
    }
    return whole;
}

// Whether fsync's answer means the data is on the device: a file system that
// has nothing to flush (EINVAL, ENOSYS for some special and FUSE ones) keeps
// nothing back either.
bool flushed(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS;
}

// Reads up to size bytes, fewer only at the end of the file; -1 on a failure.
ssize_t readFully(int fd, char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += size_t(got);
    }
    return ssize_t(done);
}

// The check of the copies: each copy holds the same kinds of entries under
// the same names as its original (a folder that was there may hold more),
// each file the same bytes; every copied file and folder is flushed to its
// device on the way, each folder after what it holds. A visitor of the walk
// driver: each level's folder is the original, its partner the copy.
class CopyCheck : public WalkVisitor {
public:
    enum class Verdict { Whole, Differs, NotWritten, Cancelled };

    CopyCheck(qint64 total, const FileManip::CopyCheckProgress &progress)
        : m_total(total)
        , m_progress(progress)
        , m_left(chunk, Qt::Uninitialized)
        , m_right(chunk, Qt::Uninitialized)
    {
    }
    // False when the observer cancelled.
    bool tell()
    {
        m_pacer.tick();
        return !m_progress || m_progress(m_checked, m_total);
    }
    // The item named sourceName in sourceHolder and its copy.
    Verdict item(int sourceHolder, const char *sourceName, int copyHolder, const char *copyName);

    Order order() const override { return Order::AsListed; }
    bool walksPartialListing(const WalkLevel &) override
    {
        m_verdict = Verdict::Differs;
        return false;
    }
    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override;
    // A folder is flushed after what it holds.
    void leave(WalkLevel &level) override
    {
        if (m_verdict == Verdict::Whole && !flushed(level.partner.fd()))
            m_verdict = Verdict::NotWritten;
    }
    Next lost(WalkLevel &) override
    {
        m_verdict = Verdict::Differs;
        return Next::StopWalk;
    }

private:
    static constexpr int chunk = 1 << 20;
    // A file and its copy; anything else differs.
    Verdict entry(int sourceHolder, const char *sourceName, int copyHolder, const char *copyName);
    Verdict file(int sourceHolder, const char *sourceName, int copyHolder, const char *copyName);

    qint64 m_total;
    qint64 m_checked = 0;
    const FileManip::CopyCheckProgress &m_progress;
    QByteArray m_left;
    QByteArray m_right;
    EventPacer m_pacer;
    Verdict m_verdict = Verdict::Whole; // of the item being checked
    WalkDriver m_walk { *this, 2 }; // a source and a copy folder per level
};

CopyCheck::Verdict CopyCheck::item(
    int sourceHolder, const char *sourceName, int copyHolder, const char *copyName)
{
    struct stat status;
    if (!entryStatus(sourceHolder, sourceName, &status, false) || !S_ISDIR(status.st_mode))
        return entry(sourceHolder, sourceName, copyHolder, copyName);
    WalkLevel top;
    if (!top.folder.open(sourceHolder, sourceName, OpenFolder::RefuseLink, &m_walk.levels())
        || !top.partner.open(copyHolder, copyName, OpenFolder::RefuseLink, &m_walk.levels()))
        return Verdict::Differs;
    m_verdict = Verdict::Whole;
    m_walk.walkContent(top);
    return m_verdict;
}

CopyCheck::Verdict CopyCheck::entry(
    int sourceHolder, const char *sourceName, int copyHolder, const char *copyName)
{
    struct stat source;
    struct stat copy;
    if (entryStatus(sourceHolder, sourceName, &source, false)
        && entryStatus(copyHolder, copyName, &copy, false) && S_ISREG(source.st_mode)
        && S_ISREG(copy.st_mode))
        return file(sourceHolder, sourceName, copyHolder, copyName);
    // Links, pipes, sockets and devices are never copied.
    return Verdict::Differs;
}

WalkVisitor::Next CopyCheck::entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child)
{
    const char *const name = entry.name;
    struct stat status;
    if (!entryStatus(level.folder.fd(), name, &status, false) || !S_ISDIR(status.st_mode)) {
        m_verdict = this->entry(level.folder.fd(), name, level.partner.fd(), name);
        return m_verdict == Verdict::Whole ? Next::Go : Next::StopWalk;
    }
    struct stat copyStatus;
    if (!entryStatus(level.partner.fd(), name, &copyStatus, false) || !S_ISDIR(copyStatus.st_mode)
        || !m_walk.openChild(level.folder.fd(), name, OpenFolder::RefuseLink, &child->folder)
        || !m_walk.openChild(level.partner.fd(), name, OpenFolder::RefuseLink, &child->partner)) {
        m_verdict = Verdict::Differs;
        return Next::StopWalk;
    }
    return Next::Descend;
}

CopyCheck::Verdict CopyCheck::file(
    int sourceHolder, const char *sourceName, int copyHolder, const char *copyName)
{
    const Descriptor source(
        ::openat(sourceHolder, sourceName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const Descriptor copy(::openat(copyHolder, copyName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat sourceStatus;
    struct stat copyStatus;
    if (!source.isValid() || !copy.isValid() || ::fstat(source.get(), &sourceStatus) != 0
        || ::fstat(copy.get(), &copyStatus) != 0 || !S_ISREG(sourceStatus.st_mode)
        || sourceStatus.st_size != copyStatus.st_size)
        return Verdict::Differs;
    ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(copy.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        const ssize_t left = readFully(source.get(), m_left.data(), chunk);
        const ssize_t right = readFully(copy.get(), m_right.data(), chunk);
        if (left < 0 || left != right
            || std::memcmp(m_left.constData(), m_right.constData(), size_t(left)) != 0)
            return Verdict::Differs;
        if (left == 0)
            break;
        m_checked += left;
        if (!tell())
            return Verdict::Cancelled;
    }
    return flushed(copy.get()) ? Verdict::Whole : Verdict::NotWritten;
}

// One item of the batch and what became of it.
struct Item {
    QString source; // as the list names it
    QString sourcePath; // absolute, what is copied and removed
    QString target; // where its copy goes
    QByteArray targetName; // its name in the receiving folder
    bool isFolder = false;
    qint64 bytes = 0;
    Presence before; // what was at its target before
    Made made; // what its copy made there
    bool began = false; // its copy was started
    bool copyRemoved = false; // something of its copy was removed again
    FileManip::ItemOutcome::Result result = FileManip::ItemOutcome::Skipped;
};

// A folder is named by its own folder name, so that a path written with a
// trailing separator still gives a name; anything else by its file name.
QString itemName(const QString &path, const QFileInfo &info)
{
    return info.isDir() ? QDir(path).dirName() : info.fileName();
}

QString kindText(const Item &item)
{
    return item.isFolder ? QObject::tr("directory") : QObject::tr("file");
}

QString kindDetail(const Item &item)
{
    return item.isFolder ? QStringLiteral("directory") : QStringLiteral("file");
}

// How the copy phase of the batch ended.
enum class Stop {
    None, // every item was copied
    Cancelled, // in the progress dialog
    Refused, // a question was not answered Yes
    Failed, // a failure was reported, or the dialog went with its window
};

// The move of one batch, on the GUI thread; its reports are located at the
// public operation.
class AcrossMove {
public:
    AcrossMove(const QString &destDir, QWidget *parent, const char *reporter)
        : m_destDir(destDir)
        , m_parent(parent)
        , m_boxParent(dialogParent(parent))
        , m_reporter(reporter)
    {
    }

    // Lays out the items; false when the receiving folder cannot be opened
    // (reported).
    bool prepare(const QStringList &files, bool autoRename);
    Stop copyItems();
    Stop checkCopies(const FileManip::CopyCheckProgress &progress);
    void removeCopies();
    void removeOriginals();
    void fillOutcomes(QList<FileManip::ItemOutcome> *outcomes) const;
    QWidget *boxParent() const { return liveWidget(m_boxParent); }

private:
    Stop copyItem(Item &item, const QPointer<QProgressDialog> &dialog, MoveReceiver *receiver);
    void reportNotWhole(const Item &item, CopyCheck::Verdict verdict);

    QString m_destDir;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_boxParent;
    const char *m_reporter;
    OpenFolder m_receiving;
    QList<Item> m_items;
};

bool AcrossMove::prepare(const QStringList &files, bool autoRename)
{
    for (const QString &file : files) {
        Item item;
        item.source = file;
        // "x/" is x itself.
        const QFileInfo info(withoutTrailingSeparators(file));
        item.sourcePath = info.absoluteFilePath();
        item.isFolder = info.isDir() && !info.isSymLink();
        QString name = itemName(file, info);
        if (autoRename)
            name = freeNumberedName(m_destDir, info.fileName(), name);
        item.target = QDir(m_destDir).absolutePath() + QLatin1Char('/') + name;
        item.targetName = QFile::encodeName(name);
        m_items << item;
    }
    // Every copy is checked, flushed and, where need be, removed again
    // through the receiving folder as it is opened here.
    if (m_receiving.open(AT_FDCWD, QFile::encodeName(QDir(m_destDir).absolutePath()).constData(),
            OpenFolder::FollowLink))
        return true;
    // The move's own checks say what is wrong with the folder where they
    // can; only a folder that passes them and still cannot be opened gets
    // this report.
    QStringList asked = files;
    if (!FileManip::checkMoveFileListPossible(asked, m_destDir, m_parent, false))
        return false;
    FILEMANIP_REPORT_FAILURE_AS(m_reporter, m_boxParent.data(), QObject::tr("Move failed"),
        QObject::tr("Cannot write in directory %1.\n").arg(shownPath(m_destDir, false))
            + QObject::tr("Check permission."),
        moveFailedId, QStringLiteral("Move failed. Cannot write in directory %1.").arg(m_destDir));
    return false;
}

Stop AcrossMove::copyItems()
{
    qint64 total = 0;
    for (Item &item : m_items) {
        item.bytes = FileManip::size(item.sourcePath);
        total += item.bytes;
    }
    // A child of the dialog parent, deleted with it when that window goes
    // away while events are processed.
    const QPointer<QProgressDialog> dialog = createOwnProgress(
        QObject::tr("Copying..."), total, m_boxParent, QObject::tr("Please wait"));
    MoveReceiver receiver(m_destDir);
    Stop stop = Stop::None;
    for (Item &item : m_items) {
        stop = copyItem(item, dialog, &receiver);
        if (stop != Stop::None)
            break;
    }
    finishOwnProgress(dialog);
    return stop;
}

Stop AcrossMove::copyItem(
    Item &item, const QPointer<QProgressDialog> &dialog, MoveReceiver *receiver)
{
    // Files may have changed on disk while earlier items were copied.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!dialog)
        return Stop::Failed;
    const QFileInfo info(withoutTrailingSeparators(item.source));
    item.result = FileManip::ItemOutcome::Failed;
    if (!passesMoveChecks(info, *receiver, item.target, m_boxParent, m_reporter))
        return Stop::Failed;
    struct stat itemStatus;
    struct stat targetStatus;
    if (item.sourcePath == item.target
        || (::lstat(QFile::encodeName(item.sourcePath).constData(), &itemStatus) == 0
            && entryStatus(m_receiving.fd(), item.targetName.constData(), &targetStatus, false)
            && keyOf(itemStatus) == keyOf(targetStatus))) {
        reportSameItem(m_boxParent, m_reporter);
        return Stop::Failed;
    }

    notePresent(m_receiving.fd(), item.targetName.constData(), &item.before);
    item.began = true;
    // With a numbered name the target is free; under its own name the copy
    // asks before it replaces a file, and fills a folder of that name. Its
    // records are those of the public copy it stands for.
    const bool ownName = QFileInfo(item.target).fileName() == info.fileName();
    const QString destDir = QDir(m_destDir).absolutePath();
    FileManip::ItemOutcome copied;
    CopyFaults faults;
    if (item.isFolder && ownName) {
        copyFolderIntoFolder(
            item.sourcePath, destDir, m_parent, dialog, &copied, copyDirIntoDirSignature, &faults);
    } else if (item.isFolder) {
        copyFolderToPath(item.sourcePath, item.target, m_parent, dialog, &copied.result, &faults);
    } else if (ownName) {
        copyFileIntoFolder(
            item.sourcePath, destDir, m_parent, dialog, &copied, copyFileIntoDirSignature);
    } else {
        FileCopyTerms terms;
        terms.createProgress = false;
        copyFileAt(Entry { AT_FDCWD, QFile::encodeName(item.sourcePath) }, item.sourcePath,
            Entry { AT_FDCWD, QFile::encodeName(item.target) }, item.target, m_parent, dialog,
            terms, copyFileToFileSignature, &copied.result);
    }

    noteMade(m_receiving.fd(), item.targetName.constData(), QFile::encodeName(item.sourcePath),
        item.before, &item.made);
    // A dialog gone with its window ends the copy; the item is not whole.
    if (!dialog)
        return Stop::Failed;
    if (dialog->wasCanceled()) {
        item.result = FileManip::ItemOutcome::Skipped;
        return Stop::Cancelled;
    }
    if (copied.result == FileManip::ItemOutcome::Failed || faults.failed)
        return Stop::Failed;
    if (copied.result == FileManip::ItemOutcome::Skipped || faults.refused) {
        item.result = FileManip::ItemOutcome::Skipped;
        return Stop::Refused;
    }
    item.result = FileManip::ItemOutcome::Skipped;
    return Stop::None;
}

Stop AcrossMove::checkCopies(const FileManip::CopyCheckProgress &progress)
{
    qint64 total = 0;
    for (const Item &item : std::as_const(m_items))
        total += item.bytes;
    CopyCheck check(total, progress);
    if (!check.tell())
        return Stop::Cancelled;
    for (Item &item : m_items) {
        const QByteArray source = QFile::encodeName(item.sourcePath);
        const CopyCheck::Verdict verdict = check.item(
            AT_FDCWD, source.constData(), m_receiving.fd(), item.targetName.constData());
        if (verdict == CopyCheck::Verdict::Cancelled)
            return Stop::Cancelled;
        if (verdict != CopyCheck::Verdict::Whole) {
            item.result = FileManip::ItemOutcome::Failed;
            reportNotWhole(item, verdict);
            return Stop::Failed;
        }
    }
    // The new names in the receiving folder reach the device too.
    if (!flushed(m_receiving.fd()) && !m_items.isEmpty()) {
        m_items.first().result = FileManip::ItemOutcome::Failed;
        reportNotWhole(m_items.first(), CopyCheck::Verdict::NotWritten);
        return Stop::Failed;
    }
    return Stop::None;
}

void AcrossMove::reportNotWhole(const Item &item, CopyCheck::Verdict verdict)
{
    const bool differs = verdict == CopyCheck::Verdict::Differs;
    FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent(), QObject::tr("Move failed"),
        QObject::tr("Cannot move %1 %2.\n").arg(kindText(item), shownPath(item.sourcePath, false))
            + (differs ? QObject::tr("Its copy in %1 is not the same as the original.")
                       : QObject::tr("Its copy in %1 could not be written to the disk."))
                  .arg(shownPath(m_destDir, false)),
        moveFailedId,
        QStringLiteral("Cannot move %1 %2. ").arg(kindDetail(item), item.sourcePath)
            + (differs ? QStringLiteral("Its copy in %1 is not the same as the original.")
                       : QStringLiteral("Its copy in %1 could not be written to the disk."))
                  .arg(m_destDir));
}

void AcrossMove::removeCopies()
{
    for (Item &item : m_items) {
        if (!item.began)
            continue;
        if (item.result != FileManip::ItemOutcome::Failed)
            item.result = FileManip::ItemOutcome::Skipped;
        if (takeBack(m_receiving.fd(), item.targetName.constData(), item.made, &item.copyRemoved))
            continue;
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent(), QObject::tr("Move failed"),
            QObject::tr("Cannot move %1 %2.\n")
                    .arg(kindText(item), shownPath(item.sourcePath, false))
                + QObject::tr("What was copied of it to %1 could not all be removed again.")
                      .arg(shownPath(item.target, false)),
            moveFailedId,
            QStringLiteral("Cannot move %1 %2. What was copied of it to %3 could not all be "
                           "removed again.")
                .arg(kindDetail(item), item.sourcePath, item.target));
    }
}

void AcrossMove::removeOriginals()
{
    for (Item &item : m_items) {
        // A copy that is whole stays where an original cannot be removed;
        // the removal has reported why.
        const bool removed = FileManip::remove(item.sourcePath, m_parent);
        if (!removed)
            item.result = FileManip::ItemOutcome::Copied;
        else if (item.before.contains(QByteArray()))
            item.result = FileManip::ItemOutcome::Replaced;
        else
            item.result = FileManip::ItemOutcome::Moved;
    }
}

void AcrossMove::fillOutcomes(QList<FileManip::ItemOutcome> *outcomes) const
{
    if (!outcomes)
        return;
    outcomes->clear();
    for (const Item &item : m_items) {
        const bool landed = item.result != FileManip::ItemOutcome::Skipped
            && item.result != FileManip::ItemOutcome::Failed;
        outcomes->append(
            { item.source, landed || item.copyRemoved ? item.target : QString(), item.result });
    }
}

} // namespace

bool FileManip::moveFileListAcross(QStringList &files, const QString &destDir, QWidget *parent,
    bool confirm, bool autoRename, bool checkFirst)
{
    return moveFileListAcross(
        files, destDir, parent, confirm, autoRename, checkFirst, nullptr, CopyCheckProgress());
}

bool FileManip::moveFileListAcross(QStringList &files, const QString &destDir, QWidget *parent,
    bool confirm, bool autoRename, bool checkFirst, QList<ItemOutcome> *outcomes,
    const CopyCheckProgress &checkProgress)
{
    // The caller's event handlers may change its list while the batch
    // processes events; the batch moves what the list held when it began.
    const QStringList items = files;
    AcrossMove move(destDir, parent, Q_FUNC_INFO);
    if (outcomes)
        outcomes->clear();
    const bool mayGoAhead
        = !checkFirst || checkMoveFileListPossible(files, destDir, parent, confirm);
    if (!mayGoAhead || items.isEmpty()) {
        for (const QString &file : items) {
            if (outcomes)
                outcomes->append({ file, QString(), ItemOutcome::Skipped });
        }
        return false;
    }
    if (!move.prepare(items, autoRename)) {
        move.fillOutcomes(outcomes);
        return false;
    }
    Stop stop = move.copyItems();
    if (stop == Stop::None)
        stop = move.checkCopies(checkProgress);
    if (stop != Stop::None) {
        move.removeCopies();
        move.fillOutcomes(outcomes);
        return stop == Stop::Cancelled;
    }
    move.removeOriginals();
    move.fillOutcomes(outcomes);
    return true;
}

} // namespace vo
