// Moving a list of files and folders into a folder by renaming each item:
// the pre-check (confirmation, receiving folder) and the batch itself.

#include "filemanip.h"
#include "filemanip_filecopy_p.h"
#include "filemanip_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

const char moveFailedId[] = "FILEMANIP_MOVEFAILED";

// A folder is named by its own folder name, so that a path written with a
// trailing separator still gives a name; anything else by its file name.
QString itemName(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() ? QDir(path).dirName() : info.fileName();
}

// An entry reached relative to an open folder, or by its whole path from the
// working folder (fd AT_FDCWD).
struct EntryAt {
    int fd;
    QByteArray name;

    bool status(struct stat *status, int flags) const
    {
        return ::fstatat(fd, name.constData(), status, flags) == 0;
    }
    bool renameTo(const EntryAt &to, unsigned int flags = 0) const
    {
        return ::renameat2(fd, name.constData(), to.fd, to.name.constData(), flags) == 0;
    }
};

// The receiving folder, opened once for the batch: every name the batch
// takes there is reached relative to it, as mv reaches its target folder,
// without walking the folder's path again for each item.
class ReceivingFolder {
public:
    explicit ReceivingFolder(const QString &destDir)
        : m_folder(::open(exactName(destDir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
        , m_pathPrefix(exactName(destDir + QLatin1Char('/')))
    {
    }
    int fd() const { return m_folder.get(); }
    // True where exactName(destDir + "/" + name) is not null, for an entry
    // name already in the file system's encoding (null where it could not be
    // spelled): a separator joins what each side spells exactly, and nothing
    // is spelled again.
    bool spells(const QByteArray &name) const { return !m_pathPrefix.isNull() && !name.isNull(); }
    // entry(name, that path), which is put together only where it is used.
    EntryAt entry(const QByteArray &name) const
    {
        if (!m_folder.isValid() || m_pathPrefix.size() + name.size() >= PATH_MAX)
            return { AT_FDCWD, m_pathPrefix + name };
        return { m_folder.get(), name };
    }
    // The entry name of the folder, by the path destPath where the folder
    // could not be opened or where that path is too long for the system,
    // so that the calls fail as they would by that path.
    EntryAt entry(const QByteArray &name, const QByteArray &destPath) const
    {
        if (!m_folder.isValid() || destPath.size() >= PATH_MAX)
            return { AT_FDCWD, destPath };
        return { m_folder.get(), name };
    }
    // True when name (destPath, by its path) leads to an existing object, a
    // link to one included.
    bool holdsObject(const QString &name, const QString &destPath) const
    {
        struct stat status;
        return entry(QFile::encodeName(name), QFile::encodeName(destPath)).status(&status, 0);
    }

private:
    Descriptor m_folder;
    QByteArray m_pathPrefix; // destDir and "/", or null
};

// The folder that holds the items, opened for the first item in it and kept
// while the items that follow lie in it too.
class ItemHolder {
public:
    // The item at path (absolute, in the file system's encoding), relative
    // to its holder where that can be opened; by its whole path where the
    // path is too long for the system or its last component names no entry
    // of its own (".", "..", a trailing separator).
    EntryAt entry(const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        if (slash < 0 || path.size() >= PATH_MAX || name.isEmpty() || name == "." || name == "..")
            return { AT_FDCWD, path };
        // The holder's path is cut out only where it is not the one open.
        const qsizetype holderSize = slash == 0 ? 1 : slash;
        if (m_path.isNull() || m_path.size() != holderSize || !path.startsWith(m_path)) {
            const QByteArray holder = path.left(holderSize);
            m_folder.reset(::open(holder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            m_path = m_folder.isValid() ? holder : QByteArray();
        }
        if (!m_folder.isValid())
            return { AT_FDCWD, path };
        return { m_folder.get(), name };
    }

private:
    Descriptor m_folder;
    QByteArray m_path;
};

// An item's absolute path and file name as QFileInfo gives them: from the
// text alone where the path is clean and absolute already, since QFileInfo
// then gives it back unchanged.
struct ItemPath {
    explicit ItemPath(const QString &path)
        : clean(isCleanAbsolutePath(path))
    {
        if (clean) {
            absolute = path;
            fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            return;
        }
        const QFileInfo info(path);
        absolute = info.absoluteFilePath();
        fileName = info.fileName();
    }
    bool clean;
    QString absolute;
    QString fileName;
};

// What the item's name holds, as QFileInfo tells it: whether something is
// there, whether it is a link, whether it leads to an existing object and
// whether that is a folder.
struct ItemStatus {
    explicit ItemStatus(const EntryAt &entry)
    {
        struct stat status;
        const bool present = entry.status(&status, AT_SYMLINK_NOFOLLOW);
        isLink = present && S_ISLNK(status.st_mode);
        exists = present && (!isLink || entry.status(&status, 0));
        isDir = exists && S_ISDIR(status.st_mode);
    }
    bool isLink;
    bool exists;
    bool isDir;
};

// A root's canonical path already ends in a separator; nothing is doubled.
QString withClosingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The receiving folder as the containment test sees it: its parent made
// canonical, its own name kept, ending in "/".
QString receivingSide(const QString &destDir)
{
    return withClosingSlash(
        withClosingSlash(canonicalPath(QFileInfo(destDir).dir())) + QDir(destDir).dirName());
}

// True when the receiving folder (target, from receivingSide) is the folder
// at itemPath or lies inside it. Both sides end in "/", so a sibling whose
// name merely begins with the item's name does not match.
bool receivesIntoItself(const QString &itemPath, const QString &target)
{
    const QString source = withClosingSlash(canonicalPath(QDir(itemPath)));
    return target.startsWith(source, Qt::CaseSensitive);
}

// The same object reached by another form of its path (a folder reached
// through a link, a trailing separator, other letter case where the file
// system ignores it). The last component is not followed: a link at the
// destination is an object of its own.
bool namesSameObject(const EntryAt &dest, const EntryAt &item)
{
    struct stat destStatus;
    struct stat itemStatus;
    return dest.status(&destStatus, AT_SYMLINK_NOFOLLOW)
        && item.status(&itemStatus, AT_SYMLINK_NOFOLLOW) && destStatus.st_dev == itemStatus.st_dev
        && destStatus.st_ino == itemStatus.st_ino;
}

} // namespace

namespace filemanip_p {

QString freeNumberedName(
    const QString &fileName, QString name, const std::function<bool(const QString &)> &isTaken)
{
    const QFileInfo parts(fileName);
    const QString base = parts.baseName();
    const QString suffix = parts.completeSuffix();
    int counter = 1;
    while (isTaken(name)) {
        ++counter;
        name = suffix.isEmpty() ? fileName + QStringLiteral("_%1").arg(counter)
                                : base + QStringLiteral("_%1.").arg(counter) + suffix;
    }
    return name;
}

QString freeNumberedName(const QString &destDir, const QString &fileName, QString name)
{
    return freeNumberedName(fileName, std::move(name), [&destDir](const QString &candidate) {
        return QFileInfo::exists(destDir + QLatin1Char('/') + candidate);
    });
}

MoveReceiver::MoveReceiver(const QString &destDir)
    : m_destDir(destDir)
    , m_absolutePath(QFileInfo(destDir).absoluteFilePath())
    , m_folderName(QDir(destDir).dirName())
{
}

const QString &MoveReceiver::containmentSide()
{
    if (m_containmentSide.isNull())
        m_containmentSide = receivingSide(m_destDir);
    return m_containmentSide;
}

MoveItem::MoveItem(const QFileInfo &info)
    : exists(info.exists())
    , isLink(info.isSymLink())
    , isDir(info.isDir())
    , fileName(info.fileName())
    , absolutePath(info.absoluteFilePath())
{
}

bool passesMoveChecks(const QFileInfo &info, MoveReceiver &receiver, const QString &destPath,
    QWidget *boxParent, const char *reporter)
{
    return passesMoveChecks(
        MoveItem(info), receiver, QFileInfo(destPath).absoluteFilePath(), boxParent, reporter);
}

bool passesMoveChecks(const MoveItem &item, MoveReceiver &receiver, const QString &destAbsolute,
    QWidget *boxParent, const char *reporter)
{
    if (!item.exists) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move impossible"),
            QObject::tr("Some files may have been deleted outside the application.\n Refresh "
                        "the icon pane."),
            moveFailedId,
            QStringLiteral("Move failed. Some files may have been deleted outside the "
                           "application. Refresh the icon pane."));
        return false;
    }
    const QString &itemPath = item.absolutePath;
    // Names such as "." and ".." lead back to the receiving folder or above.
    if (receiver.absolutePath().startsWith(destAbsolute, Qt::CaseSensitive))
        return false;
    // A file (or a pipe, a device) holds nothing, so it contains the
    // receiving folder only by being it, and then it has its name: only a
    // folder, a link or an item of the same name needs the canonical test.
    const bool mayContain = item.isLink || item.isDir || receiver.folderName() == item.fileName;
    if (mayContain && receivesIntoItself(itemPath, receiver.containmentSide())) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move failed"),
            QObject::tr("Source directory: \n%1 \ncontains target directory: \n%2\n\n")
                    .arg(shownPath(itemPath, false), shownPath(receiver.destDir(), false))
                + QObject::tr("Cannot move an object into itself!"),
            moveFailedId,
            QStringLiteral("Move failed. Source directory contains target directory"));
        return false;
    }
    if (item.isLink) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move failed"),
            QObject::tr("Object %1 is a symbolic link. ").arg(shownPath(itemPath, false))
                + QObject::tr("Cannot move a symbolic link."),
            moveFailedId, QStringLiteral("Cannot move a symbolic link."));
        return false;
    }
    return true;
}

void reportSameItem(QWidget *boxParent, const char *reporter)
{
    FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move warning"),
        QObject::tr("Source and destination are identical. Item(s) not moved."), moveFailedId,
        QStringLiteral("Move failed. Source and destination are identical. Item(s) not "
                       "moved."));
}

} // namespace filemanip_p

namespace {

// Puts the item in the place of the object at dest, an entry of the
// receiving folder folderFd. True when the item is there; false with errno
// set.
bool replaceObject(const QString &destDir, int folderFd, const EntryAt &item, const EntryAt &dest,
    bool itemIsFolder)
{
    struct stat old;
    if (!dest.status(&old, AT_SYMLINK_NOFOLLOW))
        return item.renameTo(dest);
    if (!itemIsFolder && !S_ISDIR(old.st_mode))
        return item.renameTo(dest);

    // A rename cannot leave the file system: nothing is set aside for an
    // item that could not follow.
    struct stat itemStatus;
    if (!item.status(&itemStatus, AT_SYMLINK_NOFOLLOW))
        return false;
    if (itemStatus.st_dev != old.st_dev) {
        errno = EXDEV;
        return false;
    }
    const QByteArray aside = renameAside(folderFd, dest.name);
    if (aside.isNull())
        return false;
    if (!item.renameTo(dest)) {
        // The name is free again since the item did not arrive; should even
        // this fail, the old object keeps its visible name beside it.
        const int error = errno;
        ::renameat(folderFd, aside.constData(), dest.fd, dest.name.constData());
        errno = error;
        return false;
    }
    // What cannot be removed stays under its visible name, and the removal's
    // report names it.
    FileManip::remove(destDir + QLatin1Char('/') + QFile::decodeName(aside), nullptr);
    return true;
}

bool moveItems(QStringList &files, const QString &destDir, QWidget *parent, bool confirm,
    bool autoRename, bool checkFirst, QList<FileManip::ItemOutcome> *outcomes, const char *reporter)
{
    using Result = FileManip::ItemOutcome::Result;
    if (checkFirst && !FileManip::checkMoveFileListPossible(files, destDir, parent, confirm)) {
        BatchOutcomes(outcomes, files);
        return false;
    }
    QWidget *const boxParent = dialogParent(parent);
    if (files.isEmpty()) {
        BatchOutcomes(outcomes, files);
        return false;
    }

    // Events are processed before every item; the batch keeps to the list as
    // it stood when the call began, whatever the caller does meanwhile.
    const QStringList items = files;
    BatchOutcomes settled(outcomes, items);
    // Everything that depends only on the receiving folder is worked out
    // once for the batch.
    const ReceivingFolder receiving(destDir);
    MoveReceiver receiver(destDir);
    ItemHolder holder;
    // Where the items land, as outcomes name it: "dest/" gives "dest/x".
    const QString landing = QDir(destDir).path();
    const QString landingPrefix
        = landing.endsWith(QLatin1Char('/')) ? landing : landing + QLatin1Char('/');
    for (int index = 0; index < items.size(); ++index) {
        const QString &path = items.at(index);
        QCoreApplication::processEvents(QEventLoop::AllEvents);

        const ItemPath item(path);
        const QString &itemPath = item.absolute;
        // A path that the file system's encoding cannot spell exactly would
        // make the calls act on another object; such an item fails without
        // touching anything.
        const QByteArray oldName = exactName(itemPath);
        const EntryAt entry = oldName.isNull() ? EntryAt { AT_FDCWD, QFile::encodeName(itemPath) }
                                               : holder.entry(oldName);
        // The status is read once, relative to the item's folder; "x/" is
        // whatever x leads to, as the path says.
        const ItemStatus status(path.endsWith(QLatin1Char('/'))
                ? EntryAt { AT_FDCWD, QFile::encodeName(path) }
                : entry);
        // A clean path names a folder by its file name already.
        QString name = status.isDir && !item.clean ? QDir(path).dirName() : item.fileName;
        if (autoRename)
            name = freeNumberedName(item.fileName, name, [&](const QString &candidate) {
                return receiving.holdsObject(candidate, destDir + QLatin1Char('/') + candidate);
            });
        const QString destPath = destDir + QLatin1Char('/') + name;
        const QString destAbsolute = absoluteFilePath(destPath);

        if (!passesMoveChecks(
                MoveItem(status.exists, status.isLink, status.isDir, item.fileName, itemPath),
                receiver, destAbsolute, boxParent, reporter)) {
            settled.settle(index, Result::Failed);
            return false;
        }
        const bool samePath = destAbsolute == itemPath;
        // Only an outcome names where the item landed.
        const QString landed = settled.wanted() ? landingPrefix + name : QString();

        // Where the file system's driver empties a folder that is renamed,
        // neither the item nor a folder it would replace is renamed: the item
        // is tested here, a folder in its way once the rename below that
        // replaces nothing has found something there, so that a file moved to
        // a free name costs no system call more.
        bool losesContent = status.isDir && losesRenamedFolderContent(itemPath);

        // Under its own name, the item's entry name is the end of its exact
        // path (the name it is reached by relative to its folder, where it
        // is); the destination is spelled from the parts each spelled once.
        const bool ownName = item.clean && name == item.fileName;
        const QByteArray nameBytes = !ownName ? exactName(name)
            : entry.fd != AT_FDCWD            ? entry.name
                                              : oldName.mid(oldName.lastIndexOf('/') + 1);
        const QByteArray newName = ownName ? QByteArray() : exactName(destPath);
        const bool nameable
            = !oldName.isNull() && (ownName ? receiving.spells(nameBytes) : !newName.isNull());
        const EntryAt dest = !nameable ? EntryAt { AT_FDCWD, QFile::encodeName(destPath) }
            : ownName                  ? receiving.entry(nameBytes)
                                       : receiving.entry(nameBytes, newName);

        // Where nothing is at the destination, the item is moved by a rename
        // that refuses to replace anything: the tests below would all let it
        // through. Whatever stops it (something there after all, a folder
        // that refuses) goes the whole way below.
        if (!samePath && nameable && !losesContent && entry.renameTo(dest, RENAME_NOREPLACE)) {
            settled.settle(index, Result::Moved, landed);
            continue;
        }

        // Any form of the item's own path stops here, so that it is never
        // taken for an object to overwrite.
        if (samePath || namesSameObject(dest, entry)) {
            reportSameItem(boxParent, reporter);
            settled.settle(index, Result::Failed);
            return false;
        }

        if (!losesContent) {
            const QFileInfo destNow(destPath);
            losesContent = destNow.isDir() && !destNow.isSymLink()
                && losesRenamedFolderContent(destNow.absoluteFilePath());
        }
        const QString kind = status.isDir ? QObject::tr("directory") : QObject::tr("file");
        const QString kindWord
            = status.isDir ? QStringLiteral("directory") : QStringLiteral("file");
        if (losesContent) {
            const QString folder = QFileInfo(itemPath).path();
            FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move failed"),
                QObject::tr("Cannot move %1 %2.\n").arg(kind, shownPath(itemPath, false))
                    + QObject::tr("The file system of %1 loses the content of a directory that "
                                  "is renamed.")
                          .arg(shownPath(folder, false)),
                moveFailedId,
                QStringLiteral("Cannot move %1 %2. The file system of %3 loses the content of a "
                               "directory that is renamed.")
                    .arg(kindWord, itemPath, folder));
            settled.settle(index, Result::Failed);
            continue;
        }

        // A file over a file (or a link, a pipe) is replaced in one atomic
        // rename. A folder on either side must be set aside under a visible
        // name first, and is removed only once the item is in its place; where
        // it cannot be set aside, or the item cannot take its place, the old
        // object stays as it was and the item is reported as not moved.
        bool moved = false;
        bool replaced = false;
        int error = 0;
        if (receiving.holdsObject(name, destPath)) {
            if (confirm
                && !askConfirmation(boxParent, QObject::tr("Move warning!"),
                    QObject::tr("An object %1 already exists in directory %2.")
                            .arg(shownPath(name, false), shownPath(destDir, false))
                        + QObject::tr(" Do you want to overwrite it?")))
                return false;
            if (nameable)
                moved = replaced
                    = replaceObject(destDir, receiving.fd(), entry, dest, status.isDir);
            error = errno;
        } else if (nameable) {
            // A link that leads nowhere is taken for no object, and replaced.
            struct stat there;
            replaced = dest.status(&there, AT_SYMLINK_NOFOLLOW);
            moved = entry.renameTo(dest);
            error = errno;
        }
        if (moved) {
            settled.settle(index, replaced ? Result::Replaced : Result::Moved, landed);
            continue;
        }

        // A name that is too long for the file system (or a path beyond the
        // system's limit) says so: no permission would help.
        const bool tooLong = nameable && error == ENAMETOOLONG;
        FILEMANIP_REPORT_INFORMED_FAILURE_AS(reporter, boxParent, QObject::tr("Move failed"),
            QObject::tr("Cannot move %1 %2.").arg(kind, shownPath(itemPath, false)),
            tooLong ? QObject::tr("The name is too long for the target directory %1.")
                          .arg(shownPath(destDir, false))
                    : QObject::tr("Please check permissions of the %1 and its parents.").arg(kind),
            moveFailedId,
            QStringLiteral("Cannot move %1 %2. %3")
                .arg(kindWord, itemPath,
                    tooLong ? QStringLiteral("Name too long.")
                            : QStringLiteral("Check permission.")));
        settled.settle(index, Result::Failed);
    }
    return true;
}

} // namespace

bool FileManip::checkMoveFileListPossible(
    QStringList &files, const QString &destDir, QWidget *parent, bool confirm)
{
    QWidget *const boxParent = dialogParent(parent);
    // The question comes first: the folder may still vanish while it is open.
    if (confirm
        && !askConfirmation(boxParent, QObject::tr("Move confirmation!"),
            itemQuestion(files, destDir,
                { QObject::tr("You are about to move %1 "),
                    QObject::tr("You are about to move:\n\n%1,\n"),
                    QObject::tr("You are about to move %1 files ") },
                itemName)))
        return false;

    const ReceivingFolderTexts refusals { moveFailedId, QObject::tr("Move impossible"),
        QObject::tr("Target directory does not exist. Some files might have been deleted outside "
                    "the application.\n Refresh the icon pane"),
        QStringLiteral("Move impossible. Target directory does not exist."),
        QObject::tr("Move file error !"),
        QStringLiteral("Move file error. Target %1 is not a directory."),
        QObject::tr("Move failed"), QStringLiteral("Move failed. Cannot write in directory %1.") };
    return receivesItems(destDir, boxParent, refusals, FILEMANIP_HERE);
}

bool FileManip::moveFileList(QStringList &files, const QString &destDir, QWidget *parent,
    bool confirm, bool autoRename, bool checkFirst)
{
    return moveItems(files, destDir, parent, confirm, autoRename, checkFirst, nullptr, Q_FUNC_INFO);
}

bool FileManip::moveFileList(QStringList &files, const QString &destDir, QWidget *parent,
    bool confirm, bool autoRename, bool checkFirst, QList<ItemOutcome> *outcomes)
{
    return moveItems(
        files, destDir, parent, confirm, autoRename, checkFirst, outcomes, Q_FUNC_INFO);
}

} // namespace vo
