#include "filemanip.h"
#include "filemanip_p.h"
#include "ownprogress_p.h"

#include "stringmanip.h"
#include "wmsgboxinformative.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {
// Obtained while the library is loaded and kept for its whole life.
Logger &s_libraryLogger = Logger::logger(QStringLiteral("dragndrop.filemanip"));
} // namespace

Logger &libraryLogger()
{
    return s_libraryLogger;
}

void writeWarning(const char *messageId, const QString &details, const LocationInfo &location)
{
    libraryLogger().forceLog(LogLevel::getWarning(), LogOrigin::Library,
        QString::fromLatin1(messageId), details, location);
}

QWidget *dialogParent(QWidget *widget)
{
    return widget ? widget : QApplication::activeWindow();
}

QWidget *liveWidget(QWidget *widget)
{
    // Compared by address only: a widget that has gone is never touched.
    return widget && QApplication::allWidgets().contains(widget) ? widget : nullptr;
}

namespace {

// A modal warning box built on the heap, unlike QMessageBox's own static
// functions: a parent deleted while the box is open (its events run) takes
// the box with it, which would free an object on this stack. A box that went
// that way answers its escape button.
QMessageBox::StandardButton warningBox(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
    QMessageBox::StandardButton goneAnswer)
{
    QPointer<QMessageBox> box
        = new QMessageBox(QMessageBox::Warning, title, text, buttons, liveWidget(parent));
    box->setDefaultButton(defaultButton);
    box->exec();
    if (!box)
        return goneAnswer;
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    delete box;
    return answer == QMessageBox::NoButton ? goneAnswer : answer;
}

} // namespace

void showFailureBox(QWidget *parent, const QString &title, const QString &text)
{
    warningBox(parent, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void showFailureBox(
    QWidget *parent, const QString &title, const QString &text, const QString &informative)
{
    WMsgBoxInformative::warning(
        liveWidget(parent), title, text, informative, QMessageBox::Ok, QMessageBox::NoButton);
}

bool askConfirmation(QWidget *parent, const QString &title, const QString &text)
{
    return warningBox(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel,
               QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

QString shownPath(const QString &path, bool shorten)
{
    return StringManip::formatPath(path, shorten);
}

QByteArray exactName(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // ASCII without the zero character stands for itself in the file
    // system's encoding and back; only other text needs the round trip.
    const bool ascii = std::all_of(
        path.cbegin(), path.cend(), [](QChar c) { return unsigned(c.unicode()) - 1u < 0x7Fu; });
    if (!ascii && (name.contains('\0') || QFile::decodeName(name) != path))
        return QByteArray();
    return name;
}

QProgressDialog *createOwnProgress(
    const QString &label, qint64 total, QWidget *parent, const QString &title)
{
    // One step of the bar stands for 1000 bytes, or more for a total whose
    // steps would not fit the range.
    const qint64 bytesPerStep = bytesPerProgressStep(total);
    auto *dialog = new OwnProgressDialog(
        label, QObject::tr("Cancel"), 0, int(total / bytesPerStep), liveWidget(parent), Qt::Tool);
    dialog->bytesPerStep = bytesPerStep;
    dialog->setMinimumSize(50, 50);
    dialog->setWindowTitle(title);
    dialog->setValue(1);
    return dialog;
}

namespace {
// Where a caller's dialog keeps the bytes copied below its last whole step.
constexpr const char *bytesBelowStepProperty = "_dragndrop_bytesBelowStep";
} // namespace

void advanceProgress(QProgressDialog *dialog, qint64 bytes)
{
    // What is left below a whole step is carried to the next call, also from
    // file to file: truncated call by call, a tree of small files would keep
    // the bar near its start until the end.
    auto *const own = dynamic_cast<OwnProgressDialog *>(dialog);
    const qint64 perStep = own ? own->bytesPerStep : 1000;
    const qint64 carried = bytes
        + (own ? own->bytesBelowStep : dialog->property(bytesBelowStepProperty).toLongLong());
    if (own)
        own->bytesBelowStep = carried % perStep;
    else
        dialog->setProperty(bytesBelowStepProperty, carried % perStep);
    qint64 value = dialog->value() + carried / perStep;
    // An own dialog reaches its maximum only at the end: a bar at its maximum
    // resets itself, which hides the dialog and forgets a cancel.
    if (own && own->maximum() > own->minimum())
        value = qMin<qint64>(value, own->maximum() - 1);
    dialog->setValue(int(qMin<qint64>(value, INT_MAX)));
}

bool progressStopped(const QPointer<QProgressDialog> &dialog)
{
    return !dialog || dialog->wasCanceled();
}

void finishOwnProgress(const QPointer<QProgressDialog> &dialog)
{
    if (!dialog)
        return;
    dialog->setValue(dialog->maximum());
    delete dialog.data();
}

} // namespace filemanip_p

using namespace filemanip_p;

namespace {

// True when both paths name one directory entry's object without following a
// final link: the same file under another spelling, not a link and its target.
bool isSameEntry(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0
        && ::lstat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// On FAT and exFAT (through their FUSE drivers) each spelling of a name has
// an inode number of its own, so the statuses cannot tell that the
// destination is the source under other letter case. It is where both lie
// in one folder, the names differ in letter case only, and the folder lists
// the source's spelling but not the destination's: the destination's
// spelling then finds the source's entry.
bool isSourceInOtherCase(const QFileInfo &src, const QFileInfo &dest)
{
    const QString srcName = src.fileName();
    const QString destName = dest.fileName();
    if (srcName == destName || srcName.compare(destName, Qt::CaseInsensitive) != 0)
        return false;
    struct stat srcFolder;
    struct stat destFolder;
    if (::stat(QFile::encodeName(src.path()).constData(), &srcFolder) != 0
        || ::stat(QFile::encodeName(dest.path()).constData(), &destFolder) != 0
        || srcFolder.st_dev != destFolder.st_dev || srcFolder.st_ino != destFolder.st_ino)
        return false;
    const QStringList names
        = QDir(src.path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return names.contains(srcName) && !names.contains(destName);
}

// Renames the entry oldName of folder to newName in two steps through a free
// name beside it, as a driver that takes newName for oldName's own entry
// would not rename the entry onto itself. Should the second step fail, the
// entry takes its old name back.
bool renameThroughFreeName(
    const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName)
{
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray aside = renameAside(fd, oldName);
    bool renamed = !aside.isNull()
        && renameWithoutReplacing(fd, aside.constData(), fd, newName.constData(), false);
    if (!aside.isNull() && !renamed)
        ::renameat(fd, aside.constData(), fd, oldName.constData());
    ::close(fd);
    return renamed;
}

} // namespace

bool FileManip::rename(const QString &srcPath, const QString &destPath, QWidget *parent)
{
    if (srcPath == destPath)
        return false;

    // A path that the file system's encoding cannot spell exactly would
    // rename another object (a look-alike of the source) or give the new name
    // another text (cut at a zero character, a replacement character for an
    // unpaired surrogate): such a rename fails before anything is looked up
    // or touched, whatever the look-alikes are.
    const QByteArray oldName = exactName(srcPath);
    const QByteArray newName = exactName(destPath);
    const bool spelled = !oldName.isNull() && !newName.isNull();
    const QFileInfo srcInfo(srcPath);
    if (!oldName.isNull() && !srcInfo.exists())
        return false;

    // Within one folder the boxes name bare files; across folders the paths
    // exactly as the caller gave them.
    const QFileInfo destInfo(destPath);
    const bool sameFolder = srcInfo.path() == destInfo.path();
    const QString shownSource = sameFolder ? srcInfo.fileName() : srcPath;
    const QString shownDestination = sameFolder ? destInfo.fileName() : destPath;

    bool isFolder = false;
    if (spelled) {
        // A destination that is the source under another spelling (a change
        // of letter case where the file system ignores case) is no conflict;
        // where each spelling has an inode number of its own, the folder's
        // listing tells, and the rename goes through a free name.
        // A link and its target resolve to the same file too, but renaming one
        // onto the other would replace the target's data by the link: that is
        // a conflict.
        const QFileInfo canonicalSource(srcInfo.canonicalFilePath());
        const QFileInfo canonicalDestination(destInfo.canonicalFilePath());
        isFolder = canonicalSource.isDir();
        const bool taken = canonicalDestination.exists()
            && (!(canonicalDestination == canonicalSource) || !isSameEntry(srcPath, destPath));
        const bool otherCase = taken && isSourceInOtherCase(srcInfo, destInfo);
        if (taken && !otherCase) {
            const QString text = isFolder ? QObject::tr("Directory %1 already exists.")
                                          : QObject::tr("File %1 already exists.");
            showFailureBox(parent, QObject::tr("Rename failed"), text.arg(shownDestination));
            return false;
        }
        // Where the file system's driver empties a folder that is renamed,
        // the folder keeps its name.
        if (isFolder && losesRenamedFolderContent(srcPath)) {
            const QString folder = srcInfo.absolutePath();
            FILEMANIP_REPORT_FAILURE(parent, QObject::tr("Rename failed"),
                QObject::tr("Cannot rename directory %1.").arg(shownSource) + QLatin1Char('\n')
                    + QObject::tr("The file system of %1 loses the content of a directory that "
                                  "is renamed.")
                          .arg(shownPath(folder, false)),
                "FILEMANIP_RENAMEFAILED",
                QStringLiteral("srcPath=[%1],destPath=[%2]").arg(srcPath, destPath));
            return false;
        }
        if (otherCase ? renameThroughFreeName(exactName(srcInfo.path()),
                exactName(srcInfo.fileName()), exactName(destInfo.fileName()))
                      : std::rename(oldName.constData(), newName.constData()) == 0)
            return true;
    } else if (!oldName.isNull()) {
        // Only the new name is unspellable: the source is what it says.
        isFolder = QFileInfo(srcInfo.canonicalFilePath()).isDir();
    }

    const QString text = (isFolder ? QObject::tr("Cannot rename directory %1.")
                                   : QObject::tr("Cannot rename file %1."))
                             .arg(shownSource);
    FILEMANIP_REPORT_FAILURE(parent, QObject::tr("Rename failed"), text, "FILEMANIP_RENAMEFAILED",
        QStringLiteral("srcPath=[%1],destPath=[%2]").arg(srcPath, destPath));
    return false;
}

} // namespace vo
