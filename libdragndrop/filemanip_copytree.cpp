// Copy of a folder tree: copyDirIntoDir tests the receiving folder and hands
// the target folder to copyDirToDir, which tests source and target and walks
// the source, calling copyFileIntoDir for every file and copyDirIntoDir for
// every sub-folder. One progress dialog serves the whole walk; its cancel
// state stops every level.

#include "filemanip.h"
#include "filemanip_p.h"

#include "fileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

// True when targetDir is srcDir or lies inside it. The target folder need not
// exist yet, so only the folder that holds it is made canonical; the trailing
// "/" keeps a sibling such as /a/bc from counting as inside /a/b.
bool containsTarget(const QString &srcDir, const QString &targetDir)
{
    const QString sourceSide = canonicalPath(QDir(srcDir));
    // A missing source has no canonical path; the existence test reports it.
    if (sourceSide.isEmpty())
        return false;
    const QString targetSide = canonicalPath(QFileInfo(targetDir).dir()) + QLatin1Char('/')
        + QDir(targetDir).dirName() + QLatin1Char('/');
    return targetSide.startsWith(sourceSide + QLatin1Char('/'), Qt::CaseSensitive);
}

// The entries of folder that the framework cannot name: their names are not
// valid in the file system's encoding, decode to other text (which names
// another file, or none) and are left out of every listing. Pipes, sockets
// and devices are left out of a copy in any case and are not counted here.
QStringList unnameableEntries(const QString &folder)
{
    QStringList names;
    DIR *const dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat status;
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode))
            continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

QProgressDialog *treeProgress(const QString &srcDir, QWidget *boxParent)
{
    return createOwnProgress(QObject::tr("Copying %1").arg(shownPath(srcDir, true)),
        FileManip::size(srcDir), boxParent, QObject::tr("Please Wait"));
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

    // Gone with its parent window, if that was closed during the copy.
    const QPointer<QProgressDialog> dialog = progress ? progress : treeProgress(srcDir, boxParent);
    copyDirToDir(srcDir, receiving.absolutePath() + QLatin1Char('/') + QFileInfo(srcDir).fileName(),
        parent, dialog);
    if (!progress)
        finishOwnProgress(dialog);
}

void FileManip::copyDirToDir(
    const QString &srcDir, const QString &targetDir, QWidget *parent, QProgressDialog *progress)
{
    QWidget *const boxParent = dialogParent(parent);
    const QFileInfo srcInfo(srcDir);

    // A folder reached through a link is never entered.
    if (srcInfo.isSymLink()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Directory %1 is a symbolic link. ")
                    .arg(shownPath(srcInfo.absoluteFilePath(), false))
                + QObject::tr("Cannot copy a symbolic link."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Directory %1 is a symbolic link. Cannot copy a symbolic link.")
                .arg(srcInfo.absoluteFilePath()));
        return;
    }
    if (containsTarget(srcDir, targetDir)) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Source directory: \n%1 \ncontains target directory: \n%2\n\n")
                    .arg(shownPath(srcDir, false), shownPath(targetDir, false))
                + QObject::tr("Cannot copy an object into itself!"),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Source directory contains target directory"));
        return;
    }
    if (!QDir(srcDir).exists()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy directory %1.\n").arg(shownPath(srcDir, false))
                + QObject::tr("This directory doesn't exist."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy directory %1. This directory doesn't exist.").arg(srcDir));
        return;
    }
    if (!srcInfo.isReadable()) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy directory %1.\n").arg(shownPath(srcDir, false))
                + QObject::tr("Cannot read this directory. Check permission."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy directory %1. Cannot read this directory").arg(srcDir));
        return;
    }

    const QDir target(targetDir);
    // A failed creation is reported and then met again by the writability
    // test, which ends the copy.
    if (!target.exists() && !QDir().mkdir(target.absolutePath())) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot create directory %1\n. Check permission.")
                .arg(shownPath(targetDir, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot create directory %1. Check permission.").arg(targetDir));
    }
    if (!FileUtils::isWritable(QFileInfo(targetDir))) {
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy in directory %1.\n").arg(shownPath(targetDir, false))
                + QObject::tr("Cannot write in this directory. Check permission."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Cannot copy in directory %1. Check permission.").arg(targetDir));
        return;
    }

    // Gone with its parent window, if that was closed while events were
    // processed.
    const QPointer<QProgressDialog> dialog = progress ? progress : treeProgress(srcDir, boxParent);

    // Taken once, before the first copy. Entries that only QDir::System lists
    // (pipes, sockets, devices, broken links) are left out, so nothing here
    // is ever read that could block.
    const QFileInfoList entries = QDir(srcDir).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden, QDir::NoSort);
    // What the listing cannot name is not copied; it is reported, so that no
    // copy looks complete without it.
    for (const QString &name : unnameableEntries(srcDir)) {
        const QString path = srcDir + QLatin1Char('/') + name;
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy %1.\n").arg(shownPath(path, false))
                + QObject::tr("Its name is not valid in the file system's encoding."),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot copy %1: its name is not valid in the file "
                           "system's encoding.")
                .arg(path));
    }
    const QString targetPath = target.absolutePath();
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            // A link to a folder is a folder here and is refused as a link by
            // copyDirToDir; a link to a file is refused by the single-file copy.
            if (entry.isDir())
                copyDirIntoDir(entry.absoluteFilePath(), targetPath, parent, dialog);
            else if (entry.isFile() || entry.isSymLink())
                copyFileIntoDir(entry.absoluteFilePath(), targetPath, parent, dialog);
        }
        // A cancel met anywhere below stops this level after its entry.
        if (progressStopped(dialog))
            break;
    }

    if (!progress)
        finishOwnProgress(dialog);
}

} // namespace vo
