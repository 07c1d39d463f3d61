// Copy of a dropped or pasted list of files and folders into one folder.

#include "filemanip.h"
#include "filemanip_copyahead_p.h"
#include "filemanip_filecopy_p.h"
#include "filemanip_p.h"
#include "filemanip_walk_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace vo {

using namespace filemanip_p;

namespace {

// "photos/" is named photos.
QString shownName(const QString &path)
{
    return QFileInfo(withoutTrailingSeparators(path)).fileName();
}

// The paths of the batch's items, as the loop below names them.
std::vector<QByteArray> itemPaths(const QStringList &items)
{
    std::vector<QByteArray> paths;
    paths.reserve(size_t(items.size()));
    for (const QString &file : items)
        paths.push_back(
            QFile::encodeName(QFileInfo(withoutTrailingSeparators(file)).absoluteFilePath()));
    return paths;
}

// Ends a batch that met a missing item or an item already in the folder.
bool abandonBatch(const QPointer<QProgressDialog> &dialog, QWidget *boxParent)
{
    delete dialog.data();
    if (boxParent)
        boxParent->setFocus(Qt::OtherFocusReason);
    return false;
}

// The batch behind both copyFileList overloads; reporter is the one called.
bool copyItems(QStringList &files, const QString &destDir, QWidget *parent, bool confirm,
    QList<FileManip::ItemOutcome> *outcomes, const LocationInfo &reportedAt)
{
    // The focus goes back to it after a stopped batch; the active window may
    // have gone away by then.
    const QPointer<QWidget> boxParent = dialogParent(parent);
    const ReceivingFolderTexts refusals { "FILEMANIP_COPYFAILED", QObject::tr("Copy impossible"),
        QObject::tr("Target directory does not exist. Some files might have been deleted outside "
                    "the application.\n Refresh the icon pane."),
        QStringLiteral("Copy failed. Target directory does not exist. Some files might have been "
                       "deleted outside the application. Refresh the icon pane."),
        QObject::tr("Copy file error !"),
        QStringLiteral("Copy failed. Target %1 is not a directory."), QObject::tr("Copy failed"),
        QStringLiteral("Copy failed. Cannot write in directory %1.") };
    // Every item stays Skipped until its turn.
    BatchOutcomes settled(outcomes, files);
    if (!receivesItems(destDir, boxParent, refusals, reportedAt))
        return false;
    if (files.isEmpty())
        return false;
    // The caller's event handlers may change its list while the batch
    // processes events; the batch copies what the list held when it began.
    const QStringList items = files;

    // Counted items are not measured: a long list would be walked twice.
    qint64 total = 0;
    if (namesEachItem(int(items.size()))) {
        for (const QString &path : items)
            total += FileManip::size(path);
    }
    if (confirm
        && !askConfirmation(boxParent, QObject::tr("Copy confirmation!"),
            itemQuestion(items, destDir,
                { QObject::tr("You are about to copy %1 "),
                    QObject::tr("You are about to copy:\n\n%1,\n"),
                    QObject::tr("You are about to copy %1 files ") },
                shownName)))
        return false;

    // A child of the dialog parent, deleted with it when that window goes
    // away while events are processed: the batch then ends as a cancel.
    const QPointer<QProgressDialog> dialog = createOwnProgress(
        QObject::tr("Copying..."), total, boxParent, QObject::tr("Please wait"));
    const QString receivingPath = QDir(destDir).absolutePath();
    // The loose files of a batch are copied ahead into the receiving folder,
    // where the descriptors that takes are to spare.
    OpenFolder receivingFolder;
    EventPacer pacer;
    std::unique_ptr<CopyAhead> ahead;
    if (items.size() > 1 && CopyAhead::isAvailable()
        && spareDescriptors() >= 2 * CopyAhead::descriptorsNeeded()
        && receivingFolder.open(
            AT_FDCWD, QFile::encodeName(receivingPath).constData(), OpenFolder::FollowLink))
        ahead = CopyAhead::forFiles(
            itemPaths(items), receivingFolder.fd(), [&pacer] { pacer.tick(); });
    for (int index = 0; index < items.size(); ++index) {
        const QString &file = items.at(index);
        // Files may have changed on disk while earlier items were copied.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!dialog)
            break;
        // "x/" is x itself, also where x is a link.
        const QFileInfo item(withoutTrailingSeparators(file));
        // A plain file is told by one look at its entry, which is also the
        // look at the source that the copy made ahead is checked against;
        // anything else is asked about as it comes.
        const QByteArray sourcePath = QFile::encodeName(item.absoluteFilePath());
        struct stat entry;
        const bool isPlainFile = entryStatus(AT_FDCWD, sourcePath.constData(), &entry, false)
            && S_ISREG(entry.st_mode);
        if (!isPlainFile && !item.exists()) {
            FILEMANIP_REPORT_FAILURE_AT(reportedAt, boxParent, QObject::tr("Copy impossible"),
                QObject::tr("Some files may have been deleted outside the application.\n Refresh "
                            "the icon pane."),
                "FILEMANIP_COPYFAILED",
                QStringLiteral("Copy failed. Some files may have been deleted outside the "
                               "application. Refresh the icon pane."));
            settled.settle(index, FileManip::ItemOutcome::Failed);
            return abandonBatch(dialog, boxParent);
        }
        if (item.path() == destDir) {
            FILEMANIP_REPORT_FAILURE_AT(reportedAt, boxParent, QObject::tr("Paste warning"),
                QObject::tr("Source and destination are identical. Item(s) not pasted."),
                "FILEMANIP_COPYFAILED",
                QStringLiteral("Source and destination are identical. Item(s) not pasted."));
            settled.settle(index, FileManip::ItemOutcome::Failed);
            return abandonBatch(dialog, boxParent);
        }
        // What is neither a file, a link nor a folder is passed over.
        FileManip::ItemOutcome copied { file, QString(), FileManip::ItemOutcome::Skipped };
        FileManip::ItemOutcome *const told = outcomes ? &copied : nullptr;
        CopiedAhead copiedAhead;
        const QByteArray name = QFile::encodeName(item.fileName());
        if (isPlainFile && ahead
            && ahead->takeFile(index, sourcePath, entry,
                AheadTarget { receivingFolder.fd(), name.constData(), false, true },
                &copiedAhead)) {
            // What copyFileIntoDir does with a file, from the copy made ahead.
            FileCopyTerms terms;
            terms.insideTree = true;
            terms.ahead = &copiedAhead;
            const QString destPath = receivingPath + QLatin1Char('/') + item.fileName();
            if (dialog)
                copyFileAt(Entry { AT_FDCWD, sourcePath }, item.absoluteFilePath(),
                    Entry { receivingFolder.fd(), name }, destPath, parent, dialog, terms,
                    copyFileToFileSignature, &copied.result);
            if (copied.result == FileManip::ItemOutcome::Copied
                || copied.result == FileManip::ItemOutcome::Replaced)
                copied.target = destPath;
        } else if (isPlainFile || item.isFile() || item.isSymLink()) {
            copyFileIntoFolder(item.absoluteFilePath(), receivingPath, parent, dialog, told,
                copyFileIntoDirSignature);
        } else if (item.isDir()) {
            copyFolderIntoFolder(item.absoluteFilePath(), receivingPath, parent, dialog, told,
                copyDirIntoDirSignature);
        }
        settled.settle(index, copied.result, copied.target);
        // The nested copies have stopped at the cancel (or at the dialog
        // gone with its window); the next item is not started.
        if (progressStopped(dialog))
            break;
    }
    finishOwnProgress(dialog);
    return true;
}

} // namespace

bool FileManip::copyFileList(
    QStringList &files, const QString &destDir, QWidget *parent, bool confirm)
{
    return copyItems(files, destDir, parent, confirm, nullptr, FILEMANIP_HERE);
}

bool FileManip::copyFileList(QStringList &files, const QString &destDir, QWidget *parent,
    bool confirm, QList<ItemOutcome> *outcomes)
{
    return copyItems(files, destDir, parent, confirm, outcomes, FILEMANIP_HERE);
}

} // namespace vo
