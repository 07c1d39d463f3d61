// Copy of a folder tree: copyDirIntoDir tests the receiving folder and hands
// it, held open, to copyDirToDir, which tests source and target and walks the
// source on open folders (see filemanip_walk_p.h for what the walk promises):
// every file goes to the single-file copy relative to the two folders, every
// sub-folder through the same tests as the top one. One progress dialog
// serves the whole walk; its cancel state stops every level.

#include "filemanip.h"
#include "filemanip_copyahead_p.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"

#include "fileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <cerrno>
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

// What copyDirIntoDir hands to copyDirToDir: the receiving folder, held open,
// and the name of the target folder in it. A target handed over this way is
// inside the copy's tree and never followed where it is a link.
struct HandedTarget {
    const OpenFolder *receiving;
    QByteArray name;
};
thread_local HandedTarget *t_handedTarget = nullptr;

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

// The walk of one folder copy. Its reports are those of copyDirToDir, at
// every level, as they would be if the walk called it for every sub-folder.
class TreeCopy {
public:
    TreeCopy(QWidget *parent, const char *reporter)
        : m_parent(parent)
        , m_reporter(reporter)
    {
    }

    // The tests of copyDirToDir in their order, from the link test to the
    // writability test; true when the content may be copied, source and
    // target are then open.
    bool openFolders(const FolderPair &pair, OpenFolder *source, OpenFolder *target, bool *created);

    // Copies the content of source into target, then gives a folder this
    // copy made the source's mode and modification time.
    void copyContent(OpenFolder &source, const FolderPair &pair, OpenFolder &target, bool created,
        int depth, bool madeFromTop = true);

    void setDialog(QProgressDialog *dialog) { m_dialog = dialog; }

private:
    bool cancelled() const { return progressStopped(m_dialog); }
    void copySubfolder(OpenFolder &source, const FolderPair &pair, OpenFolder &target,
        const char *name, int depth, bool madeFromTop);

    QPointer<QWidget> m_parent; // gone when its window is closed during the copy
    const char *m_reporter;
    QPointer<QProgressDialog> m_dialog;
    std::vector<FolderKey> m_targets; // the target folders from the top down
    std::vector<FolderKey> m_aboveTop; // the top target (or its holder) up to the root
    EventPacer m_pacer;
    KeptLevels m_levels { 2 }; // a source and a target folder per level
    bool m_lost = false; // a folder the walk left could not be found again
    std::unique_ptr<CopyAhead> m_ahead; // the files of the whole tree, copied ahead
};

bool TreeCopy::openFolders(
    const FolderPair &pair, OpenFolder *source, OpenFolder *target, bool *created)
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
        return std::any_of(m_targets.begin(), m_targets.end(), isSource)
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
    observeWalk(WalkMoment::BeforeOpen, pair.sourceHolder, pair.sourceName);
    if (!source->open(pair.sourceHolder, pair.sourceName, OpenFolder::RefuseLink, &m_levels)) {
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
    if (exists && target->open(pair.targetHolder, pair.targetName, pair.targetRule, &m_levels)) {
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

void TreeCopy::copyContent(OpenFolder &source, const FolderPair &pair, OpenFolder &target,
    bool created, int depth, bool madeFromTop)
{
    // The files of the whole tree are copied ahead from the top on, where
    // the descriptors that takes are to spare beside the levels kept open.
    if (depth == 0 && CopyAhead::isAvailable()
        && m_levels.hasRoomToHold(CopyAhead::descriptorsNeeded()))
        m_ahead = CopyAhead::forTree(source.fd(), target.fd(), [this] { m_pacer.tick(); });
    if (m_ahead)
        m_ahead->enterFolder(source.key());
    m_targets.push_back(target.key());
    // Taken once, before the first copy. What cannot be read counts as not
    // there.
    FolderListing listing;
    source.list(&listing, &m_pacer);
    listing.sortByName(&m_pacer);

    // A dialog that went away with its window ends the copy as a cancel.
    for (int i = 0; i < listing.count() && m_dialog; ++i) {
        const char *const name = listing.name(i);
        observeWalk(WalkMoment::BeforeUse, source.fd(), name);
        unsigned char type = listing.type(i);
        struct stat status;
        if (type == DT_UNKNOWN && entryStatus(source.fd(), name, &status, false))
            type = IFTODT(status.st_mode);
        // A link to a folder is a folder here and is refused as a link by the
        // folder's tests; a link to anything else is refused by the
        // single-file copy. Pipes, sockets and devices are left out.
        if (type == DT_LNK)
            type = entryStatus(source.fd(), name, &status, true) && S_ISDIR(status.st_mode)
                ? DT_DIR
                : DT_REG;
        if (type == DT_DIR) {
            copySubfolder(source, pair, target, name, depth, madeFromTop);
        } else if (type == DT_REG) {
            CopiedAhead copied;
            const bool isAhead = m_ahead
                && m_ahead->takeInTree(source.fd(), source.key(), name,
                    AheadTarget { target.fd(), name, created, madeFromTop }, &copied);
            // The events of the wait may have taken the dialog with its window.
            if (!m_dialog)
                break;
            copyFileAt(source.fd(), QByteArray(name), entryText(pair.sourceAbsolute, name),
                target.fd(), QByteArray(name), entryText(pair.targetText, name), m_parent, m_dialog,
                created, isAhead ? &copied : nullptr);
        }
        // A cancel met anywhere below stops this level after its entry.
        if (cancelled() || m_lost)
            break;
    }
    // Nothing is copied ahead once the tree is done, or cancelled.
    if (depth == 0)
        m_ahead.reset();
    m_targets.pop_back();

    if (created) {
        giveModeOf(target.fd(), source.status());
        const struct timespec times[2] = { { 0, UTIME_OMIT }, source.status().st_mtim };
        ::futimens(target.fd(), times);
    }
}

void TreeCopy::copySubfolder(OpenFolder &source, const FolderPair &pair, OpenFolder &target,
    const char *name, int depth, bool madeFromTop)
{
    const QString sourceText = entryText(pair.sourceAbsolute, name);
    const FolderPair inner { source.fd(), name, sourceText, sourceText, target.fd(), name,
        entryText(pair.targetText, name), OpenFolder::RefuseLink, false };
    OpenFolder innerSource;
    OpenFolder innerTarget;
    bool created = false;
    if (!openFolders(inner, &innerSource, &innerTarget, &created))
        return;
    // Deep down the two folders of this level give up their descriptors
    // while the sub-folder is copied, and take them back through its "..".
    if (!m_levels.keepsOpen(depth)) {
        source.setAside();
        target.setAside();
    }
    {
        const KeptLevels::Walking walkingSource(m_levels, &source);
        const KeptLevels::Walking walkingTarget(m_levels, &target);
        copyContent(innerSource, inner, innerTarget, created, depth + 1, madeFromTop && created);
    }
    if (!source.comeBack(innerSource, &m_levels) || !target.comeBack(innerTarget, &m_levels)) {
        // This level has moved away: the walk ends here, reported once.
        source.close();
        target.close();
        if (std::exchange(m_lost, true))
            return;
        FILEMANIP_REPORT_FAILURE_AS(m_reporter, dialogParent(m_parent), QObject::tr("Copy failed"),
            QObject::tr("Cannot copy directory %1.\n").arg(shownPath(pair.sourceAbsolute, false))
                + QObject::tr("This directory doesn't exist."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy directory %1. This directory doesn't exist.")
                .arg(pair.sourceAbsolute));
    }
}

} // namespace

void FileManip::copyDirIntoDir(
    const QString &srcDir, const QString &destDir, QWidget *parent, QProgressDialog *progress)
{
    QWidget *const boxParent = dialogParent(parent);
    const QDir receiving(destDir);
    if (!receiving.exists() && !QDir().mkdir(receiving.absolutePath())) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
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
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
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
    // folder in it is the copy's own and is opened without following.
    OpenFolder folder;
    HandedTarget handed { &folder, QFile::encodeName(name) };
    if (folder.open(AT_FDCWD, QFile::encodeName(receiving.absolutePath()).constData(),
            OpenFolder::FollowLink))
        t_handedTarget = &handed;
    copyDirToDir(srcDir, receiving.absolutePath() + QLatin1Char('/') + name, parent, dialog);
    t_handedTarget = nullptr;
    if (!progress && live)
        finishOwnProgress(live);
}

void FileManip::copyDirToDir(
    const QString &srcDir, const QString &targetDir, QWidget *parent, QProgressDialog *progress)
{
    HandedTarget *const handed = std::exchange(t_handedTarget, nullptr);
    QWidget *const boxParent = dialogParent(parent);

    // The caller's folders above the source and the target are followed;
    // what lies below them is the copy's.
    QByteArray sourceHolderPath;
    QByteArray sourceName;
    splitPath(srcDir, &sourceHolderPath, &sourceName);
    OpenFolder sourceHolder;
    sourceHolder.open(AT_FDCWD, sourceHolderPath.constData(), OpenFolder::FollowLink);
    QByteArray targetName;
    OpenFolder targetHolder;
    if (!handed) {
        QByteArray targetHolderPath;
        splitPath(targetDir, &targetHolderPath, &targetName);
        targetHolder.open(AT_FDCWD, targetHolderPath.constData(), OpenFolder::FollowLink);
    }
    const int targetHolderFd = handed ? handed->receiving->fd() : targetHolder.fd();
    const FolderPair top { sourceHolder.fd(), sourceName.constData(), srcDir,
        QFileInfo(srcDir).absoluteFilePath(), targetHolderFd,
        handed ? handed->name.constData() : targetName.constData(), targetDir,
        handed ? OpenFolder::RefuseLink : OpenFolder::FollowLink, true };

    TreeCopy copy(parent, Q_FUNC_INFO);
    OpenFolder source;
    OpenFolder target;
    bool created = false;
    if (!copy.openFolders(top, &source, &target, &created))
        return;

    QProgressDialog *const dialog = progress ? progress : treeProgress(srcDir, boxParent);
    const QPointer<QProgressDialog> live(dialog);
    copy.setDialog(dialog);
    FolderPair content = top;
    content.sourceAbsolute = QDir(srcDir).absolutePath();
    content.targetText = QDir(targetDir).absolutePath();
    copy.copyContent(source, content, target, created, 0);
    if (!progress && live)
        finishOwnProgress(live);
}

} // namespace vo
