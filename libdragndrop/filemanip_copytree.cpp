// Copy of a folder tree: copyDirIntoDir tests the receiving folder and
// copies into it, held open; copyDirToDir copies to a path. Both test source
// and target and walk the source on open folders (copyTree; see
// filemanip_walk_p.h for what the walk promises): every file goes to the
// single-file copy relative to the two folders, every sub-folder through the
// same tests as the top one. One progress dialog serves the whole walk; its
// cancel state stops every level.

#include "filemanip.h"
#include "filemanip_copyahead_p.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"
#include "filemanip_walkdriver_p.h"

#include "fileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

QProgressDialog *treeProgress(const QString &srcDir, QWidget *boxParent)
{
    return createOwnProgress(QObject::tr("Copying %1").arg(shownPath(srcDir, true)),
        FileManip::size(srcDir), boxParent, QObject::tr("Please Wait"));
}

// After an open that refused to follow: whether the entry is a link (the
// open answers ELOOP or ENOTDIR for one, as for a file). Keeps errno.
bool isLinkNow(int holder, const char *name)
{
    const int error = errno;
    struct stat status;
    const bool link = (error == ELOOP || error == ENOTDIR)
        && entryStatus(holder, name, &status, false) && S_ISLNK(status.st_mode);
    errno = error;
    return link;
}

// One folder of the copy: where its source and its target are, and the texts
// that name them in boxes, records and labels.
struct FolderPair {
    int sourceHolder;
    const char *sourceName;
    QString sourceText; // as the caller gave it at the top, else absolute
    QString sourceAbsolute; // what a link refusal shows
    int targetHolder;
    const char *targetName;
    QString targetText;
    OpenFolder::LinkRule targetRule; // the caller's own target folder is followed
    bool top;
};

// The folders that a copy into pair's target writes into or below: the
// target folder where it exists already (followed as its rule says), else
// its holder, and every folder above it up to the root, by device and inode.
// A source among them would receive its own copy, whatever path (a link, a
// bind mount, "..") leads from the one to the other.
std::vector<FolderKey> foldersAboveTarget(const FolderPair &pair)
{
    if (pair.targetHolder == -1)
        return {};
    const int noFollow = pair.targetRule == OpenFolder::RefuseLink ? O_NOFOLLOW : 0;
    const Descriptor target(
        ::openat(pair.targetHolder, pair.targetName, O_PATH | O_DIRECTORY | O_CLOEXEC | noFollow));
    return foldersUpToRoot(target.isValid() ? target.get() : pair.targetHolder);
}

// The walk of one folder copy, a visitor of the walk driver. Its reports are
// those of copyDirToDir, at every level, as they would be if the walk called
// it for every sub-folder.
class TreeCopy : public WalkVisitor {
public:
    TreeCopy(QWidget *parent, const char *reporter)
        : m_parent(parent)
        , m_reporter(reporter)
    {
    }

    // The tests of copyDirToDir in their order, from the link test to the
    // writability test; true when the content may be copied, the source is
    // then open as level's folder and the target as its partner.
    bool openFolders(const FolderPair &pair, WalkLevel *level, bool *created);

    // Copies the content of the top level's folder into its partner, named
    // in texts as pair says, then gives a folder this copy made the
    // source's mode and modification time.
    void copyContent(WalkLevel &top, const FolderPair &pair, bool created);

    void setDialog(QProgressDialog *dialog) { m_dialog = dialog; }
    // What went wrong below the top so far.
    const CopyFaults &faults() const { return m_faults; }

    Order order() const override { return Order::ByName; }
    // The single-file copy lets events run.
    bool pacesEntries() const override { return false; }
    // A dialog that went away with its window ends the copy as a cancel.
    bool mayGoOn() override { return m_dialog; }
    // What cannot be read counts as not there.
    bool walksPartialListing(const WalkLevel &) override { return true; }
    Next entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child) override;
    void leave(WalkLevel &level) override;
    // A cancel met anywhere below stops this level after its entry.
    Next back(WalkLevel &, const WalkEntry &, WalkLevel &) override { return afterEntry(); }
    Next lost(WalkLevel &level) override;

private:
    // A folder being copied: its texts, whether this copy made its target,
    // and whether this copy made every target folder from the top down to it.
    struct CopiedFolder {
        FolderPair pair;
        bool created;
        FolderKey target;
        bool madeFromTop;
    };

    bool cancelled() const { return progressStopped(m_dialog); }
    Next afterEntry() const { return cancelled() || m_lost ? Next::StopWalk : Next::Go; }
    void enterFolder(
        const FolderPair &pair, const WalkLevel &level, bool created, bool madeFromTop);
    Next copySubfolder(WalkLevel &level, const char *name, WalkLevel *child);

    QPointer<QWidget> m_parent; // gone when its window is closed during the copy
    const char *m_reporter;
    QPointer<QProgressDialog> m_dialog;
    std::deque<CopiedFolder> m_folders; // from the top down
    std::vector<FolderKey> m_aboveTop; // the top target (or its holder) up to the root
    WalkDriver m_walk { *this, 2 }; // a source and a target folder per level
    bool m_lost = false; // a folder the walk left could not be found again
    CopyFaults m_faults;
    std::unique_ptr<CopyAhead> m_ahead; // the files of the whole tree, copied ahead
};

bool TreeCopy::openFolders(const FolderPair &pair, WalkLevel *level, bool *created)
{
    QWidget *const boxParent = dialogParent(m_parent);
    const QString &srcDir = pair.sourceText;
    const QString &targetDir = pair.targetText;
    const auto refuseLink = [&] {
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Directory %1 is a symbolic link. ")
                    .arg(shownPath(pair.sourceAbsolute, false))
                + QObject::tr("Cannot copy a symbolic link."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Directory %1 is a symbolic link. Cannot copy a symbolic link.")
                .arg(pair.sourceAbsolute));
    };
    const auto refuseContainment = [&] {
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Source directory: \n%1 \ncontains target directory: \n%2\n\n")
                    .arg(shownPath(srcDir, false), shownPath(targetDir, false))
                + QObject::tr("Cannot copy an object into itself!"),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Source directory contains target directory"));
    };
    const auto refuseMissing = [&] {
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy directory %1.\n").arg(shownPath(srcDir, false))
                + QObject::tr("This directory doesn't exist."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy directory %1. This directory doesn't exist.").arg(srcDir));
    };
    // A source folder that is a target folder of this copy or lies above
    // one would receive its own copy.
    const auto isTargetInside = [&](const FolderKey &sourceKey) {
        const auto isSource = [&sourceKey](const FolderKey &key) { return key == sourceKey; };
        const auto isTarget
            = [&sourceKey](const CopiedFolder &folder) { return folder.target == sourceKey; };
        return std::any_of(m_folders.begin(), m_folders.end(), isTarget)
            || std::any_of(m_aboveTop.begin(), m_aboveTop.end(), isSource);
    };

    // A folder reached through a link is never entered.
    struct stat status;
    const bool present = pair.sourceHolder != -1
        && entryStatus(pair.sourceHolder, pair.sourceName, &status, false);
    if (present && S_ISLNK(status.st_mode)) {
        refuseLink();
        return false;
    }
    // Tested before anything is written: at the top against the folders
    // above the target, below it also against the target folders made on
    // the way.
    if (pair.top)
        m_aboveTop = foldersAboveTarget(pair);
    if (present && isTargetInside(keyOf(status))) {
        refuseContainment();
        return false;
    }
    if (!present || !S_ISDIR(status.st_mode)) {
        refuseMissing();
        return false;
    }
    OpenFolder *const source = &level->folder;
    OpenFolder *const target = &level->partner;
    if (!m_walk.openChild(pair.sourceHolder, pair.sourceName, OpenFolder::RefuseLink, source)) {
        // What took the folder's place since its status was read is met as
        // what it is now.
        if (isLinkNow(pair.sourceHolder, pair.sourceName)) {
            refuseLink();
        } else if (errno == ENOENT || errno == ENOTDIR) {
            refuseMissing();
        } else {
            FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
                QObject::tr("Cannot copy directory %1.\n").arg(shownPath(srcDir, false))
                    + QObject::tr("Cannot read this directory. Check permission."),
                "FILEMANIP_COPYFAILED",
                QStringLiteral("Cannot copy directory %1. Cannot read this directory").arg(srcDir));
        }
        return false;
    }
    if (!(source->key() == keyOf(status)) && isTargetInside(source->key())) {
        refuseContainment();
        return false;
    }

    // Made private, so that nobody may look into it while its content is
    // copied; it gets the source's mode when that is in.
    *created = pair.targetHolder != -1 && ::mkdirat(pair.targetHolder, pair.targetName, 0700) == 0;
    const bool exists = *created || (pair.targetHolder != -1 && errno == EEXIST);
    if (exists
        && target->open(pair.targetHolder, pair.targetName, pair.targetRule, &m_walk.levels())) {
        if (*created || ::faccessat(target->fd(), ".", W_OK | X_OK, AT_EACCESS) == 0)
            return true;
    } else if (exists && isLinkNow(pair.targetHolder, pair.targetName)) {
        // Merging into a link would write where it leads, outside the copy.
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy in directory %1.\n").arg(shownPath(targetDir, false))
                + QObject::tr("It is a symbolic link. Nothing is written through a link."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy in directory %1. It is a symbolic link.").arg(targetDir));
        return false;
    } else if (!exists && pair.targetHolder != -1
        && refusesName(pair.targetHolder, pair.targetName, errno)) {
        const QString name = QFileInfo(targetDir).fileName();
        const QString folder = QFileInfo(targetDir).path();
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("The file system of %1 cannot store the name %2.")
                .arg(shownPath(folder, false), name),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. The file system of %1 cannot store the name %2.")
                .arg(folder, name));
        return false;
    } else {
        // A failed creation is reported and then met again by the
        // writability test, which ends the copy.
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot create directory %1\n. Check permission.")
                .arg(shownPath(targetDir, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot create directory %1. Check permission.").arg(targetDir));
    }
    FILEMANIP_REPORT_FAILURE_AS(m_reporter, boxParent, QObject::tr("Copy failed"),
        QObject::tr("Cannot copy in directory %1.\n").arg(shownPath(targetDir, false))
            + QObject::tr("Cannot write in this directory. Check permission."),
        "FILEMANIP_COPYFAILED",
        QStringLiteral("Cannot copy in directory %1. Check permission.").arg(targetDir));
    return false;
}

void TreeCopy::enterFolder(
    const FolderPair &pair, const WalkLevel &level, bool created, bool madeFromTop)
{
    if (m_ahead)
        m_ahead->enterFolder(level.folder.key());
    m_folders.push_back({ pair, created, level.partner.key(), madeFromTop });
}

void TreeCopy::copyContent(WalkLevel &top, const FolderPair &pair, bool created)
{
    // The files of the whole tree are copied ahead from the top on, where
    // the descriptors that takes are to spare beside the levels kept open.
    if (CopyAhead::isAvailable() && m_walk.levels().hasRoomToHold(CopyAhead::descriptorsNeeded()))
        m_ahead = CopyAhead::forTree(
            top.folder.fd(), top.partner.fd(), [this] { m_walk.pacer().tick(); });
    enterFolder(pair, top, created, true);
    m_walk.walkContent(top);
}

WalkVisitor::Next TreeCopy::entry(WalkLevel &level, WalkEntry &entry, WalkLevel *child)
{
    const CopiedFolder &folder = m_folders.back();
    const char *const name = entry.name;
    const int source = level.folder.fd();
    unsigned char type = entry.type;
    struct stat status;
    if (type == DT_UNKNOWN && entryStatus(source, name, &status, false))
        type = IFTODT(status.st_mode);
    // A link to a folder is a folder here and is refused as a link by the
    // folder's tests; a link to anything else is refused by the single-file
    // copy. Pipes, sockets and devices are left out.
    if (type == DT_LNK)
        type
            = entryStatus(source, name, &status, true) && S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    if (type == DT_DIR)
        return copySubfolder(level, name, child);
    if (type == DT_REG) {
        CopiedAhead copied;
        const bool isAhead = m_ahead
            && m_ahead->takeInTree(source, level.folder.key(), name,
                AheadTarget { level.partner.fd(), name, folder.created, folder.madeFromTop },
                &copied);
        // The events of the wait may have taken the dialog with its window.
        if (!m_dialog)
            return Next::StopWalk;
        FileCopyTerms terms;
        terms.insideTree = true;
        terms.destFolderIsNew = folder.created;
        terms.ahead = isAhead ? &copied : nullptr;
        const QByteArray bytes(name);
        FileManip::ItemOutcome::Result result = FileManip::ItemOutcome::Failed;
        copyFileAt(Entry { source, bytes }, entryText(folder.pair.sourceAbsolute, name),
            Entry { level.partner.fd(), bytes }, entryText(folder.pair.targetText, name), m_parent,
            m_dialog, terms, copyFileToFileSignature, &result);
        if (result == FileManip::ItemOutcome::Failed)
            m_faults.failed = true;
        else if (result == FileManip::ItemOutcome::Skipped && !cancelled())
            m_faults.refused = true;
    }
    return afterEntry();
}

void TreeCopy::leave(WalkLevel &level)
{
    // Nothing is copied ahead once the tree is done, or cancelled.
    if (level.depth == 0)
        m_ahead.reset();
    const bool created = m_folders.back().created;
    m_folders.pop_back();
    if (created)
        keepModeAndTime(level.partner.fd(), level.folder.status());
}

WalkVisitor::Next TreeCopy::copySubfolder(WalkLevel &level, const char *name, WalkLevel *child)
{
    const FolderPair &pair = m_folders.back().pair;
    const QString sourceText = entryText(pair.sourceAbsolute, name);
    const FolderPair inner { level.folder.fd(), name, sourceText, sourceText, level.partner.fd(),
        name, entryText(pair.targetText, name), OpenFolder::RefuseLink, false };
    bool created = false;
    if (!openFolders(inner, child, &created)) {
        m_faults.failed = true;
        return afterEntry();
    }
    enterFolder(inner, *child, created, m_folders.back().madeFromTop && created);
    return Next::Descend;
}

WalkVisitor::Next TreeCopy::lost(WalkLevel &level)
{
    // This level has moved away: the walk ends here, reported once.
    level.folder.close();
    level.partner.close();
    m_faults.failed = true;
    if (std::exchange(m_lost, true))
        return Next::StopWalk;
    const QString &sourceAbsolute = m_folders.back().pair.sourceAbsolute;
    FILEMANIP_REPORT_FAILURE_AS(m_reporter, dialogParent(m_parent), QObject::tr("Copy failed"),
        QObject::tr("Cannot copy directory %1.\n").arg(shownPath(sourceAbsolute, false))
            + QObject::tr("This directory doesn't exist."),
        "FILEMANIP_COPYFAILED",
        QStringLiteral("Cannot copy directory %1. This directory doesn't exist.")
            .arg(sourceAbsolute));
    return Next::StopWalk;
}

// Copies the folder srcDir to the entry targetName of the open folder
// targetHolder, named targetDir in texts, opened as targetRule says.
// Records are located at reporter. outcome and faults, where given, tell
// what became of the folder and what went wrong inside it.
void copyTree(const QString &srcDir, int targetHolder, const char *targetName,
    OpenFolder::LinkRule targetRule, const QString &targetDir, QWidget *parent,
    QProgressDialog *progress, const char *reporter,
    FileManip::ItemOutcome::Result *outcome = nullptr, CopyFaults *faults = nullptr)
{
    // The caller's folders above the source are followed; what lies below
    // it is the copy's.
    QByteArray sourceName;
    OpenFolder sourceHolder;
    openHolderOf(srcDir, &sourceHolder, &sourceName);
    const FolderPair top { sourceHolder.fd(), sourceName.constData(), srcDir,
        QFileInfo(srcDir).absoluteFilePath(), targetHolder, targetName, targetDir, targetRule,
        true };

    TreeCopy copy(parent, reporter);
    WalkLevel level;
    bool created = false;
    if (!copy.openFolders(top, &level, &created))
        return;
    // The top is the item's own: what befalls entries below it is theirs.
    if (outcome)
        *outcome = created ? FileManip::ItemOutcome::Copied : FileManip::ItemOutcome::Replaced;

    QProgressDialog *const dialog
        = progress ? progress : treeProgress(srcDir, dialogParent(parent));
    const QPointer<QProgressDialog> live(dialog);
    copy.setDialog(dialog);
    FolderPair content = top;
    content.sourceAbsolute = QDir(srcDir).absolutePath();
    content.targetText = QDir(targetDir).absolutePath();
    copy.copyContent(level, content, created);
    if (faults)
        *faults = copy.faults();
    if (!progress && live)
        finishOwnProgress(live);
}

// Copies the folder srcDir to the caller's path targetDir: the folders
// above it, and the target folder itself where it is a link, are followed.
void copyTreeToPath(const QString &srcDir, const QString &targetDir, QWidget *parent,
    QProgressDialog *progress, const char *reporter,
    FileManip::ItemOutcome::Result *outcome = nullptr, CopyFaults *faults = nullptr)
{
    QByteArray targetName;
    OpenFolder targetHolder;
    openHolderOf(targetDir, &targetHolder, &targetName);
    copyTree(srcDir, targetHolder.fd(), targetName.constData(), OpenFolder::FollowLink, targetDir,
        parent, progress, reporter, outcome, faults);
}

} // namespace

void FileManip::copyDirIntoDir(
    const QString &srcDir, const QString &destDir, QWidget *parent, QProgressDialog *progress)
{
    copyFolderIntoFolder(srcDir, destDir, parent, progress, nullptr, Q_FUNC_INFO);
}

namespace filemanip_p {

void copyFolderIntoFolder(const QString &srcDir, const QString &destDir, QWidget *parent,
    QProgressDialog *progress, FileManip::ItemOutcome *outcome, const char *reporter,
    CopyFaults *faults)
{
    if (outcome)
        outcome->result = FileManip::ItemOutcome::Failed;
    QWidget *const boxParent = dialogParent(parent);
    const QDir receiving(destDir);
    if (!receiving.exists() && !QDir().mkdir(receiving.absolutePath())) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy directory:\n%1\ninto directory:\n%2.\n")
                    .arg(shownPath(srcDir, false), shownPath(destDir, false))
                + QObject::tr("Cannot create directory %1\n. Check permission.")
                      .arg(shownPath(destDir, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy directory: %1 into directory: %2. ").arg(srcDir, destDir)
                + QStringLiteral("Cannot create directory %1. Check permission.").arg(destDir));
        return;
    }
    if (!FileUtils::isWritable(QFileInfo(destDir))) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot write in directory %1.\n").arg(shownPath(destDir, false))
                + QObject::tr("Check permission."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot write in directory %1. Check permission.").arg(destDir));
        return;
    }

    QProgressDialog *const dialog = progress ? progress : treeProgress(srcDir, boxParent);
    const QPointer<QProgressDialog> live(dialog);
    // "photos/" arrives as photos, never as its content loose in destDir;
    // "photos/." and "photos/album/.." arrive as photos too, never loose in
    // destDir or in the folder above it.
    QString name = QFileInfo(withoutTrailingSeparators(srcDir)).fileName();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QFileInfo(canonicalPath(QDir(srcDir))).fileName();
    // The caller's receiving folder, a link to a folder included; the target
    // folder in it is the copy's own and is opened without following. The
    // walk reports as copyDirToDir, as it always has.
    const QString targetDir = receiving.absolutePath() + QLatin1Char('/') + name;
    FileManip::ItemOutcome::Result *const result = outcome ? &outcome->result : nullptr;
    OpenFolder folder;
    if (folder.open(AT_FDCWD, QFile::encodeName(receiving.absolutePath()).constData(),
            OpenFolder::FollowLink))
        copyTree(srcDir, folder.fd(), QFile::encodeName(name).constData(), OpenFolder::RefuseLink,
            targetDir, parent, dialog, copyDirToDirSignature, result, faults);
    else
        copyTreeToPath(srcDir, targetDir, parent, dialog, copyDirToDirSignature, result, faults);
    if (outcome && outcome->result != FileManip::ItemOutcome::Failed)
        outcome->target = targetDir;
    if (!progress && live)
        finishOwnProgress(live);
}

void copyFolderToPath(const QString &srcDir, const QString &targetDir, QWidget *parent,
    QProgressDialog *progress, FileManip::ItemOutcome::Result *outcome, CopyFaults *faults)
{
    if (outcome)
        *outcome = FileManip::ItemOutcome::Failed;
    copyTreeToPath(srcDir, targetDir, parent, progress, copyDirToDirSignature, outcome, faults);
}

} // namespace filemanip_p

void FileManip::copyDirToDir(
    const QString &srcDir, const QString &targetDir, QWidget *parent, QProgressDialog *progress)
{
    copyTreeToPath(srcDir, targetDir, parent, progress, Q_FUNC_INFO);
}

} // namespace vo
