// Copy of one file in chunks, and of one file into a folder. Both reach the
// files relative to open folders through one implementation (copyFileAt):
// the public operations name their paths from the working folder, the folder
// copy hands in the folders it holds open.

#include "filemanip.h"
#include "filemanip_copyahead_p.h"
#include "filemanip_filecopy_p.h"
#include "filemanip_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The source, opened without following a link at its name and without
// blocking on a pipe. The status is that of the opened file, or of the entry
// where the open failed.
struct OpenedSource {
    enum Outcome { Opened, Link, Missing, Unreadable, NotOpened };
    Outcome outcome = NotOpened;
    Descriptor fd;
    struct stat status = {};
};

void openSource(const Entry &entry, OpenedSource *source)
{
    source->fd.reset(::openat(entry.dirFd, entry.name.constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (source->fd.isValid()) {
        if (::fstat(source->fd.get(), &source->status) == 0 && S_ISREG(source->status.st_mode)) {
            source->outcome = OpenedSource::Opened;
            return;
        }
        source->fd.reset();
        source->outcome = OpenedSource::Missing;
        return;
    }
    const int error = errno;
    if (::fstatat(entry.dirFd, entry.name.constData(), &source->status, AT_SYMLINK_NOFOLLOW) != 0)
        source->outcome = OpenedSource::Missing;
    else if (S_ISLNK(source->status.st_mode))
        source->outcome = OpenedSource::Link;
    else if (!S_ISREG(source->status.st_mode))
        source->outcome = OpenedSource::Missing;
    else if (error == EACCES)
        source->outcome = OpenedSource::Unreadable;
    else
        source->outcome = OpenedSource::NotOpened;
}

// What the destination's name holds: the entry itself (a link not followed)
// and, for a link, what it leads to.
struct DestinationStatus {
    // Nothing at the name, without looking.
    DestinationStatus()
        : entry_()
        , target()
        , present(false)
        , exists(false)
    {
    }
    explicit DestinationStatus(const Entry &entry)
    {
        present = ::fstatat(entry.dirFd, entry.name.constData(), &entry_, AT_SYMLINK_NOFOLLOW) == 0;
        target = entry_;
        exists = present
            && (!S_ISLNK(entry_.st_mode)
                || ::fstatat(entry.dirFd, entry.name.constData(), &target, 0) == 0);
    }
    const struct stat *existing() const { return present ? &entry_ : nullptr; }
    bool isLink() const { return present && S_ISLNK(entry_.st_mode); }

    struct stat entry_;
    struct stat target;
    bool present; // something has the name, a broken link too
    bool exists; // and leads to an object, as the overwrite question sees it
};

bool sameObject(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same entry at the name: nothing there in both, or one object of one
// kind (a link stays a link, a file a file).
bool isSameEntry(const DestinationStatus &a, const DestinationStatus &b)
{
    return a.present == b.present
        && (!a.present
            || (sameObject(a.entry_, b.entry_)
                && (a.entry_.st_mode & S_IFMT) == (b.entry_.st_mode & S_IFMT)));
}

// The side that failed names the file: the source for a read, the
// destination for a write or a close. reporter: the operation that records it.
void reportCopyFault(const char *reporter, QWidget *boxParent, const CopyFault &fault,
    const QString &srcPath, const QString &destPath)
{
    const bool reading = fault.side == CopyFault::Reading;
    const QString &path = reading ? srcPath : destPath;
    const QString reason = qt_error_string(fault.error);
    FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
        (reading ? QObject::tr("Cannot read file %1.\n") : QObject::tr("Cannot write file %1.\n"))
                .arg(shownPath(path, false))
            + QObject::tr("The file was not copied: %1.").arg(reason),
        "FILEMANIP_COPYFAILED",
        (reading ? QStringLiteral("Copy failed. Cannot read file %1: %2")
                 : QStringLiteral("Copy failed. Cannot write file %1: %2"))
            .arg(path, reason));
}

// The path of the file that a link named by the caller leads to.
Entry resolvedDestination(const Entry &entry)
{
    char resolved[PATH_MAX];
    if (!::realpath(entry.name.constData(), resolved))
        return entry;
    return Entry { AT_FDCWD, QByteArray(resolved) };
}

} // namespace

namespace filemanip_p {

bool copyFileAt(const Entry &sourceEntry, const QString &srcPath, Entry destEntry,
    const QString &destPath, QWidget *parent, QProgressDialog *progress, const FileCopyTerms &terms,
    const char *reporter, FileManip::ItemOutcome::Result *outcome)
{
    // Every return that refuses or fails leaves it at Failed.
    FileManip::ItemOutcome::Result ignored;
    FileManip::ItemOutcome::Result &result = outcome ? *outcome : ignored;
    result = FileManip::ItemOutcome::Failed;
    // Whether the copy is put in the place of an object at the final name.
    bool replacing = false;
    // Entries of a walk are never followed where they are links; the paths
    // of a caller are, as the kernel follows them.
    const bool handed = terms.insideTree;
    const bool newFolder = terms.destFolderIsNew;
    CopiedAhead *const ahead = terms.ahead;
    const bool createProgress = terms.createProgress;
    const bool confirmOverwrite = terms.confirmOverwrite;

    QWidget *const boxParent = dialogParent(parent);
    const QFileInfo destInfo(destPath);
    const QString destFolder = destInfo.absolutePath();
    const auto question = [&destInfo, &destFolder] {
        return QObject::tr("A file %1 already exists in directory %2.\n")
                   .arg(shownPath(destInfo.fileName(), false), shownPath(destFolder, false))
            + QObject::tr("Do you want to overwrite it?");
    };
    // A caller's dialog may go away while the question is open.
    const QPointer<QProgressDialog> given(progress);

    OpenedSource source;
    Destination destination;
    if (ahead) {
        // Copied ahead from the file the entry names now, to a name that
        // nothing has: every test below has been passed by it already.
        source.status = ahead->source;
        destination.adopt(ahead->file.release(), destEntry, ahead->closeLater);
    } else {
        const QFileInfo srcInfo(srcPath);

        // The open answers the tests: a link (before the existence test, so that
        // a link whose target is gone is refused as a link), a missing entry or
        // one that is no file, a file that may not be read.
        openSource(sourceEntry, &source);
        if (source.outcome == OpenedSource::Link) {
            FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
                QObject::tr("Object %1 is a symbolic link. ")
                        .arg(shownPath(srcInfo.absoluteFilePath(), false))
                    + QObject::tr("Cannot copy a symbolic link."),
                "FILEMANIP_COPYFAILED",
                QStringLiteral("Copy failed. Cannot copy a symbolic link."));
            return false;
        }
        if (source.outcome == OpenedSource::Missing) {
            FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
                QObject::tr("Cannot copy file %1.\n").arg(shownPath(srcPath, false))
                    + QObject::tr("This file doesn't exist."),
                "FILEMANIP_COPYFAILED",
                QStringLiteral("Copy failed. Cannot copy file %1.").arg(srcPath));
            return false;
        }
        if (source.outcome == OpenedSource::Unreadable) {
            FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
                QObject::tr("Cannot copy file %1.\n").arg(shownPath(srcPath, false))
                    + QObject::tr("Cannot read this file. Check permission."),
                "FILEMANIP_COPYFAILED",
                QStringLiteral("Copy failed. Cannot read file %1.").arg(srcPath));
            return false;
        }

        // What the destination's name holds. A link named by the caller
        // leads to the file that is overwritten: the destination is then that
        // file, by its own path.
        const auto lookAtDestination = [&destEntry, handed] {
            DestinationStatus status(destEntry);
            if (!handed && status.isLink() && status.exists) {
                destEntry = resolvedDestination(destEntry);
                status = DestinationStatus(destEntry);
            }
            return status;
        };
        // In a folder the caller has just made nothing needs looking up: a name
        // taken meanwhile is met when the copy is put in place, and asked about.
        DestinationStatus destStatus = newFolder ? DestinationStatus() : lookAtDestination();
        // The same file under another path (a hard link, a linked folder on the
        // way, a link to it) would be overwritten by itself.
        const auto isSourceItself = [&] {
            if (srcInfo.absoluteFilePath() != destInfo.absoluteFilePath()
                && !(destStatus.exists && sameObject(source.status, destStatus.target)))
                return false;
            showFailureBox(boxParent, QObject::tr("Paste warning"),
                QObject::tr("Source %1\nand destination %2\nare identical. \nItem not pasted.")
                    .arg(shownPath(srcInfo.absoluteFilePath(), false),
                        shownPath(destInfo.absoluteFilePath(), false)));
            return true;
        };
        if (isSourceItself())
            return false;

        // The answer holds for the object the user was asked about, up to the
        // open: where another one has taken the name meanwhile (events are
        // processed while the question is open), the question comes again.
        bool changed = false;
        for (;;) {
            if (confirmOverwrite && (destStatus.exists || (changed && destStatus.present))) {
                if (!askConfirmation(boxParent, QObject::tr("Copy warning!"), question())) {
                    result = FileManip::ItemOutcome::Skipped;
                    return false;
                }
                // Then the copy ends as a cancel before it writes anything.
                if (progress && !given) {
                    result = FileManip::ItemOutcome::Skipped;
                    return true;
                }
                // The source is opened anew (a pipe put in its place is
                // refused, never waited for) and the destination looked at
                // again.
                const DestinationStatus asked = destStatus;
                destStatus = lookAtDestination();
                source.fd.reset();
                openSource(sourceEntry, &source);
                if (destStatus.present && !isSameEntry(asked, destStatus)) {
                    changed = true;
                    continue;
                }
            } else if (source.outcome == OpenedSource::NotOpened) {
                openSource(sourceEntry, &source);
            }
            if (source.outcome != OpenedSource::Opened) {
                FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
                    QObject::tr("Cannot open file %1 for reading. Check permission.")
                        .arg(shownPath(srcPath, false)),
                    "FILEMANIP_COPYFAILED",
                    QStringLiteral("Copy failed. Cannot open file %1 for reading.").arg(srcPath));
                return false;
            }
            if (changed && isSourceItself())
                return false;
            const Destination::Opened opened
                = destination.open(destEntry, destStatus.existing(), qint64(source.status.st_size));
            replacing = destStatus.present;
            if (opened == Destination::Opened::Yes)
                break;
            if (opened == Destination::Opened::NoRoom) {
                // Refused before anything was written: the old file is as it was.
                reportCopyFault(
                    reporter, boxParent, { CopyFault::Writing, errno }, srcPath, destPath);
                return false;
            }
            if (opened == Destination::Opened::No
                && refusesName(destEntry.dirFd, destEntry.name, errno)) {
                FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
                    QObject::tr("The file system of %1 cannot store the name %2.")
                        .arg(shownPath(destFolder, false), destInfo.fileName()),
                    "FILEMANIP_COPYFAILED",
                    QStringLiteral("Copy failed. The file system of %1 cannot store the name %2.")
                        .arg(destFolder, destInfo.fileName()));
                return false;
            }
            if (opened == Destination::Opened::No) {
                FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
                    QObject::tr("Cannot open file %1 for writing. Check permission.")
                        .arg(shownPath(destPath, false)),
                    "FILEMANIP_COPYFAILED",
                    QStringLiteral("Copy failed. Cannot open file %1 for writing.").arg(destPath));
                return false;
            }
            destStatus = lookAtDestination();
            changed = true;
        }
    }

    // The dialog may go away while events are processed (its parent window
    // closed): that ends the copy as a cancel, and it is not touched again.
    QProgressDialog *dialog = progress;
    QPointer<QProgressDialog> live(progress);
    if (progress) {
        progress->setLabelText(QObject::tr("Copying %1\nin %2")
                                   .arg(shownPath(srcPath, true), shownPath(destFolder, false)));
        QCoreApplication::processEvents();
    } else if (createProgress) {
        // The size of the file that is copied, the one just opened.
        dialog = createOwnProgress(QObject::tr("Copying %1\nin %2")
                                       .arg(shownPath(srcPath, true), shownPath(destFolder, true)),
            qint64(source.status.st_size), boxParent, QObject::tr("Please Wait"));
        live = dialog;
    }
    const auto cancelled = [dialog, &live] { return dialog && (!live || live->wasCanceled()); };

    // A pipe whose reader is slow, and a clone, are waited for with events,
    // so that the window and the cancel button stay alive.
    std::optional<ChunkCopier> copier;
    if (!ahead)
        copier.emplace(
            source.fd.get(), source.status, destination.fd(), destination.target(), [&cancelled] {
                QCoreApplication::processEvents();
                return !cancelled();
            });
    // A file copied ahead is handed out in the chunks the copier made it in.
    size_t aheadChunk = 0;
    const auto nextAheadChunk = [ahead, &aheadChunk] {
        return aheadChunk < ahead->chunks.size() ? ahead->chunks[aheadChunk++] : qint64(0);
    };
    CopyFault fault;
    // A caller's dialog cancelled before the copy still shows the first
    // chunk; one cancelled while a clone ran has reset its bar already, which
    // is not advanced past the cancel.
    const bool stoppedBefore = cancelled();
    for (;;) {
        const qint64 copied = copier ? copier->next(&fault) : nextAheadChunk();
        if (copied <= 0)
            break;
        if (live && (stoppedBefore || !cancelled()))
            advanceProgress(live, copied);
        // The cancel button is clicked, and seen, here.
        QCoreApplication::processEvents();
        // Tested before the next chunk, so that nothing after a cancel is
        // written.
        if (cancelled()) {
            fault.side = CopyFault::Cancelled;
            break;
        }
    }
    bool declined = false;
    if (copier)
        copier->stopAhead();
    if (fault.side == CopyFault::None && copier)
        copier->finish(&fault);
    // Writing a large copy over an old file in place, and freeing a large
    // file (a replaced one, a copy given up), take long: the window's events
    // run meanwhile.
    const auto letEventsRun = [] { QCoreApplication::processEvents(); };
    if (fault.side == CopyFault::Cancelled) {
        destination.discard(letEventsRun);
    } else if (fault.side != CopyFault::None) {
        // A failure is no cancel: an old file keeps what it holds.
        destination.abandon(letEventsRun);
    } else {
        Destination::Commit commit = destination.commit(source.status, letEventsRun);
        while (commit == Destination::Commit::NameTaken) {
            // Something took the name while the file was copied, or another
            // object than the one agreed to has it: it is overwritten only as
            // an existing file would have been.
            const DestinationStatus now(destEntry);
            if (confirmOverwrite && now.present
                && !askConfirmation(boxParent, QObject::tr("Copy warning!"), question())) {
                destination.discard(letEventsRun);
                declined = true;
                break;
            }
            destination.replaceInstead(now.existing());
            replacing = now.present;
            commit = destination.commit(source.status, letEventsRun);
        }
        if (commit == Destination::Commit::Failed)
            fault = { CopyFault::Writing, errno };
    }

    if (dialog != progress && live)
        finishOwnProgress(live);

    if (fault.side == CopyFault::Reading || fault.side == CopyFault::Writing) {
        reportCopyFault(reporter, boxParent, fault, srcPath, destPath);
        return false;
    }
    if (declined || fault.side == CopyFault::Cancelled)
        result = FileManip::ItemOutcome::Skipped;
    else
        result = replacing ? FileManip::ItemOutcome::Replaced : FileManip::ItemOutcome::Copied;
    return !declined;
}

} // namespace filemanip_p

bool FileManip::copyFileToFile(const QString &srcPath, const QString &destPath, QWidget *parent,
    QProgressDialog *progress, bool createProgress, bool confirmOverwrite)
{
    FileCopyTerms terms;
    terms.createProgress = createProgress;
    terms.confirmOverwrite = confirmOverwrite;
    return copyFileAt(Entry { AT_FDCWD, encoded(srcPath) }, srcPath,
        Entry { AT_FDCWD, encoded(destPath) }, destPath, parent, progress, terms, Q_FUNC_INFO);
}

void FileManip::copyFileIntoDir(
    const QString &srcPath, const QString &destDir, QWidget *parent, QProgressDialog *progress)
{
    copyFileIntoFolder(srcPath, destDir, parent, progress, nullptr, Q_FUNC_INFO);
}

namespace filemanip_p {

void copyFileIntoFolder(const QString &srcPath, const QString &destDir, QWidget *parent,
    QProgressDialog *progress, FileManip::ItemOutcome *outcome, const char *reporter)
{
    QWidget *const boxParent = dialogParent(parent);
    const QDir folder(destDir);
    if (outcome)
        outcome->result = FileManip::ItemOutcome::Failed;
    if (!folder.exists() && !QDir().mkdir(folder.absolutePath())) {
        FILEMANIP_REPORT_FAILURE_AS(reporter, boxParent, QObject::tr("Copy failed"),
            QObject::tr("Cannot copy file:\n%1 \ninto directory: %2\n")
                    .arg(shownPath(srcPath, false), shownPath(destDir, false))
                + QObject::tr("Cannot create directory %1.").arg(shownPath(destDir, false)),
            "FILEMANIP_COPYFAILED",
            QStringLiteral("Copy failed. Cannot create directory %1.").arg(destDir));
        return;
    }
    const QString destPath
        = folder.absolutePath() + QLatin1Char('/') + QFileInfo(srcPath).fileName();

    QProgressDialog *const dialog = progress
        ? progress
        : createOwnProgress(QObject::tr("Copying %1").arg(shownPath(srcPath, true)),
            FileManip::size(srcPath), boxParent, QObject::tr("Please Wait"));
    // Every refusal and failure has been reported by the single-file copy,
    // as copyFileToFile.
    const QPointer<QProgressDialog> live(dialog);
    copyFileAt(Entry { AT_FDCWD, encoded(srcPath) }, srcPath, Entry { AT_FDCWD, encoded(destPath) },
        destPath, parent, dialog, FileCopyTerms(), copyFileToFileSignature,
        outcome ? &outcome->result : nullptr);
    if (outcome
        && (outcome->result == FileManip::ItemOutcome::Copied
            || outcome->result == FileManip::ItemOutcome::Replaced))
        outcome->target = destPath;
    // Gone with its parent window, if that was closed during the copy.
    if (!progress && live)
        finishOwnProgress(live);
}

} // namespace filemanip_p

} // namespace vo
