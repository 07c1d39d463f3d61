// Moving a list of files and folders into a folder by renaming each item:
// the pre-check (confirmation, receiving folder) and the batch itself.

#include "filemanip.h"
#include "filemanip_filecopy_p.h"
#include "filemanip_p.h"

#include "fileutils.h"
#include "wmsgboxinformative.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace vo {

using namespace filemanip_p;


namespace {

const char moveFailedId[] = "FILEMANIP_MOVEFAILED";

// A folder is named by its own folder name, so that a path written with a
// trailing separator still gives a name; anything else by its file name.
QString itemName(const QString &path, const QFileInfo &info)
{
    return info.isDir() ? QDir(path).dirName() : info.fileName();
}

QString itemName(const QString &path)
{
    return itemName(path, QFileInfo(path));
}

// One item by name, up to 19 one per line, more (or none) only counted.
QString confirmationText(const QStringList &files, const QString &destDir)
{
    const int count = int(files.size());
    QString text;
    if (count == 1) {
        text = QObject::tr("You are about to move %1 ")
                   .arg(shownPath(itemName(files.first()), false));
    } else if (count >= 2 && count <= 19) {
        text = QObject::tr("You are about to move:\n\n%1,\n")
                   .arg(shownPath(itemName(files.first()), true));
        for (int i = 1; i < count - 1; ++i)
            text += QObject::tr("%1,\n").arg(shownPath(itemName(files.at(i)), true));
        text += QObject::tr("and %1,\n\n").arg(shownPath(itemName(files.last()), true));
    } else {
        text = QObject::tr("You are about to move %1 files ").arg(count);
    }
    return text + QObject::tr("in %1, are you sure?").arg(shownPath(QDir(destDir).path(), false));
}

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
bool namesSameObject(const QString &destPath, const QString &itemPath)
{
    struct stat destStatus;
    struct stat itemStatus;
    return ::lstat(QFile::encodeName(destPath).constData(), &destStatus) == 0
        && ::lstat(QFile::encodeName(itemPath).constData(), &itemStatus) == 0
        && destStatus.st_dev == itemStatus.st_dev && destStatus.st_ino == itemStatus.st_ino;
}

} // namespace

namespace filemanip_p {

QString freeNumberedName(const QString &destDir, const QString &fileName, QString name)
{
    const QFileInfo parts(fileName);
    const QString base = parts.baseName();
    const QString suffix = parts.completeSuffix();
    int counter = 1;
    while (QFileInfo::exists(destDir + QLatin1Char('/') + name)) {
        ++counter;
        name = suffix.isEmpty() ? fileName + QStringLiteral("_%1").arg(counter)
                                : base + QStringLiteral("_%1.").arg(counter) + suffix;
    }
    return name;
}

bool passesMoveChecks(const QFileInfo &info, const QString &destDir, const QString &destPath,
    QString *target, QWidget *boxParent, const char *reporter)
{
    if (!info.exists()) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move impossible"),
            QObject::tr("Some files may have been deleted outside the application.\n Refresh "
                        "the icon pane."),
            moveFailedId,
            QStringLiteral("Move failed. Some files may have been deleted outside the "
                           "application. Refresh the icon pane."));
        return false;
    }
    const QString itemPath = info.absoluteFilePath();
    // Names such as "." and ".." lead back to the receiving folder or above.
    const QString destAbsolute = QFileInfo(destPath).absoluteFilePath();
    if (QFileInfo(destDir).absoluteFilePath().startsWith(destAbsolute, Qt::CaseSensitive))
        return false;
    // A file (or a pipe, a device) holds nothing, so it contains the
    // receiving folder only by being it, and then it has its name: only a
    // folder, a link or an item of the same name needs the canonical test.
    const bool mayContain
        = info.isSymLink() || info.isDir() || QDir(destDir).dirName() == info.fileName();
    if (mayContain && target->isNull())
        *target = receivingSide(destDir);
    if (mayContain && receivesIntoItself(itemPath, *target)) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Move failed"),
            QObject::tr("Source directory: \n%1 \ncontains target directory: \n%2\n\n")
                    .arg(shownPath(itemPath, false), shownPath(destDir, false))
                + QObject::tr("Cannot move an object into itself!"),
            moveFailedId,
            QStringLiteral("Move failed. Source directory contains target directory"));
        return false;
    }
    if (info.isSymLink()) {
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

// Puts the item at oldName in the place of the object called name in the
// receiving folder. True when the item is there; false with errno set.
bool replaceObject(
    const QString &destDir, const QByteArray &oldName, const QByteArray &name, bool itemIsFolder)
{
    // Opened for this item: events ran since the last one, and the folder
    // is reached by its path as every rename of the batch reaches it.
    const Descriptor folder(
        ::open(exactName(destDir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return false;
    const int folderFd = folder.get();
    struct stat old;
    if (::fstatat(folderFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0)
        return ::renameat(AT_FDCWD, oldName.constData(), folderFd, name.constData()) == 0;
    if (!itemIsFolder && !S_ISDIR(old.st_mode))
        return ::renameat(AT_FDCWD, oldName.constData(), folderFd, name.constData()) == 0;

    // A rename cannot leave the file system: nothing is set aside for an
    // item that could not follow.
    struct stat item;
    if (::lstat(oldName.constData(), &item) != 0)
        return false;
    if (item.st_dev != old.st_dev) {
        errno = EXDEV;
        return false;
    }
    const QByteArray aside = renameAside(folderFd, name);
    if (aside.isNull())
        return false;
    if (::renameat(AT_FDCWD, oldName.constData(), folderFd, name.constData()) != 0) {
        // The name is free again since the item did not arrive; should even
        // this fail, the old object keeps its visible name beside it.
        const int error = errno;
        ::renameat(folderFd, aside.constData(), folderFd, name.constData());
        errno = error;
        return false;
    }
    // What cannot be removed stays under its visible name, and the removal's
    // report names it.
    FileManip::remove(destDir + QLatin1Char('/') + QFile::decodeName(aside), nullptr);
    return true;
}

} // namespace

bool FileManip::checkMoveFileListPossible(
    QStringList &files, const QString &destDir, QWidget *parent, bool confirm)
{
    QWidget *const boxParent = dialogParent(parent);
    // The question comes first: the folder may still vanish while it is open.
    if (confirm
        && !askConfirmation(
            boxParent, QObject::tr("Move confirmation!"), confirmationText(files, destDir)))
        return false;

    const QFileInfo destInfo(destDir);
    if (!destInfo.exists()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Move impossible"),
            QObject::tr("Target directory does not exist. Some files might have been deleted "
                        "outside the application.\n Refresh the icon pane"),
            moveFailedId, QStringLiteral("Move impossible. Target directory does not exist."));
        return false;
    }
    if (!destInfo.isDir()) {
        FILEMANIP_LOG_WARNING(moveFailedId,
            QStringLiteral("Move file error. Target %1 is not a directory.").arg(destDir));
        showFailureBox(boxParent, QObject::tr("Move file error !"),
            QObject::tr("Target %1 is not a directory.").arg(shownPath(destDir, false)));
        return false;
    }
    if (!FileUtils::isWritable(destInfo)) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Move failed"),
            QObject::tr("Cannot write in directory %1.\n").arg(shownPath(destDir, false))
                + QObject::tr("Check permission."),
            moveFailedId,
            QStringLiteral("Move failed. Cannot write in directory %1.").arg(destDir));
        return false;
    }
    return true;
}

bool FileManip::moveFileList(QStringList &files, const QString &destDir, QWidget *parent,
    bool confirm, bool autoRename, bool checkFirst)
{
    if (checkFirst && !checkMoveFileListPossible(files, destDir, parent, confirm))
        return false;
    QWidget *const boxParent = dialogParent(parent);
    if (files.isEmpty())
        return false;

    // Events are processed before every item; the batch keeps to the list as
    // it stood when the call began, whatever the caller does meanwhile.
    const QStringList items = files;
    // Resolved when the first item reaches the containment test, and kept for
    // the batch: the receiving folder is the same for every item.
    QString target;
    for (const QString &path : items) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);

        const QFileInfo info(path);
        // Asked first: one status that does not follow a link then answers
        // every other question about an item that is no link.
        static_cast<void>(info.isSymLink());
        QString name = itemName(path, info);
        if (autoRename)
            name = freeNumberedName(destDir, info.fileName(), name);
        const QString destPath = destDir + QLatin1Char('/') + name;

        if (!passesMoveChecks(info, destDir, destPath, &target, boxParent, Q_FUNC_INFO))
            return false;
        const QString itemPath = info.absoluteFilePath();
        const QString destAbsolute = QFileInfo(destPath).absoluteFilePath();
        const bool samePath = destAbsolute == itemPath;

        // Where the file system's driver empties a folder that is renamed,
        // neither the item nor a folder it would replace is renamed: the item
        // is tested here, a folder in its way once the rename below that
        // replaces nothing has found something there, so that a file moved to
        // a free name costs no system call more.
        bool losesContent = info.isDir() && losesRenamedFolderContent(itemPath);

        // A path that the file system's encoding cannot spell exactly would
        // make the rename call act on another object; such an item fails
        // without touching anything.
        const QByteArray oldName = exactName(itemPath);
        const QByteArray newName = exactName(destPath);
        const bool nameable = !oldName.isNull() && !newName.isNull();

        // Where nothing is at the destination, the item is moved by a rename
        // that refuses to replace anything: the tests below would all let it
        // through. Whatever stops it (something there after all, a folder
        // that refuses) goes the whole way below.
        if (!samePath && nameable && !losesContent
            && ::renameat2(
                   AT_FDCWD, oldName.constData(), AT_FDCWD, newName.constData(), RENAME_NOREPLACE)
                == 0)
            continue;

        // Any form of the item's own path stops here, so that it is never
        // taken for an object to overwrite.
        if (samePath || namesSameObject(destPath, itemPath)) {
            reportSameItem(boxParent, Q_FUNC_INFO);
            return false;
        }

        if (!losesContent) {
            const QFileInfo destNow(destPath);
            losesContent = destNow.isDir() && !destNow.isSymLink()
                && losesRenamedFolderContent(destNow.absoluteFilePath());
        }
        if (losesContent) {
            const QString folder = QFileInfo(itemPath).path();
            FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Move failed"),
                QObject::tr("Cannot move %1 %2.\n")
                        .arg(info.isDir() ? QObject::tr("directory") : QObject::tr("file"),
                            shownPath(itemPath, false))
                    + QObject::tr("The file system of %1 loses the content of a directory that "
                                  "is renamed.")
                          .arg(shownPath(folder, false)),
                moveFailedId,
                QStringLiteral("Cannot move %1 %2. The file system of %3 loses the content of a "
                               "directory that is renamed.")
                    .arg(info.isDir() ? QStringLiteral("directory") : QStringLiteral("file"),
                        itemPath, folder));
            continue;
        }

        // A file over a file (or a link, a pipe) is replaced in one atomic
        // rename. A folder on either side must be set aside under a visible
        // name first, and is removed only once the item is in its place; where
        // it cannot be set aside, or the item cannot take its place, the old
        // object stays as it was and the item is reported as not moved.
        bool moved = false;
        int error = 0;
        if (QFileInfo::exists(destPath)) {
            if (confirm
                && !askConfirmation(boxParent, QObject::tr("Move warning!"),
                    QObject::tr("An object %1 already exists in directory %2.")
                            .arg(shownPath(name, false), shownPath(destDir, false))
                        + QObject::tr(" Do you want to overwrite it?")))
                return false;
            if (nameable)
                moved = replaceObject(destDir, oldName, exactName(name), info.isDir());
            error = errno;
        } else if (nameable) {
            moved = std::rename(oldName.constData(), newName.constData()) == 0;
            error = errno;
        }
        if (moved)
            continue;

        // A name that is too long for the file system (or a path beyond the
        // system's limit) says so: no permission would help.
        const bool tooLong = nameable && error == ENAMETOOLONG;
        FILEMANIP_LOG_WARNING(moveFailedId,
            QStringLiteral("Cannot move %1 %2. %3")
                .arg(info.isDir() ? QStringLiteral("directory") : QStringLiteral("file"), itemPath,
                    tooLong ? QStringLiteral("Name too long.")
                            : QStringLiteral("Check permission.")));
        const QString kind = info.isDir() ? QObject::tr("directory") : QObject::tr("file");
        WMsgBoxInformative::warning(liveWidget(boxParent), QObject::tr("Move failed"),
            QObject::tr("Cannot move %1 %2.").arg(kind, shownPath(itemPath, false)),
            tooLong ? QObject::tr("The name is too long for the target directory %1.")
                          .arg(shownPath(destDir, false))
                    : QObject::tr("Please check permissions of the %1 and its parents.").arg(kind),
            QMessageBox::Ok, QMessageBox::NoButton);
    }
    return true;
}

} // namespace vo
