#ifndef VO_FILEMANIP_P_H
#define VO_FILEMANIP_P_H

// The steps that every file operation shares: the library logger and its
// admission test, the failure report (record first, then the box), the
// confirmation question, the dialog parent, displayed paths and the own
// progress dialog. Not part of the public API.

#include "filemanip.h"
#include "logger.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <climits>
#include <functional>

class QDir;
class QFileInfo;
class QProgressDialog;
class QWidget;

namespace vo {
namespace filemanip_p {

// The logger "dragndrop.filemanip", obtained while the library is loaded.
Logger &libraryLogger();

// Warnings are admitted when the logger's level is 2 or more; read anew for
// every report because the application may change it at any time.
inline bool warningsAdmitted()
{
    return libraryLogger().level >= LogLevel::getWarning().value();
}

// A warning record of origin 3. Message ids and details are never translated;
// the paths in the details are the raw ones.
void writeWarning(const char *messageId, const QString &details, const LocationInfo &location);

// The widget argument, or the application's active window when it is null.
QWidget *dialogParent(QWidget *widget);

// The widget when it still exists, else null: an operation keeps its dialog
// parent across boxes and event passes, during which a host may delete it.
QWidget *liveWidget(QWidget *widget);

// A modal warning box with the single button Ok; the answer is ignored. A
// parent that has gone is not used, nor is a box whose parent goes while it is
// open.
void showFailureBox(QWidget *parent, const QString &title, const QString &text);

// A modal warning with Yes and Cancel, Cancel the default (and the answer of
// Escape or closing). True only for Yes.
bool askConfirmation(QWidget *parent, const QString &title, const QString &text);

// A box with the single button Ok, as showFailureBox, that carries an
// informative text under its text.
void showFailureBox(
    QWidget *parent, const QString &title, const QString &text, const QString &informative);

// The text that shows a path in boxes (shorten false) or labels and lists.
QString shownPath(const QString &path, bool shorten);

// A batch's question names each of up to 19 items; 20 items or more, or
// none, it only counts.
constexpr int itemsCountedFrom = 20;
constexpr bool namesEachItem(int count)
{
    return count >= 1 && count < itemsCountedFrom;
}

// The pieces of a batch's confirmation question that say what the batch
// does, translated by the operation: single names the only item ("... %1 "),
// listStart the first of a list ("...:\n\n%1,\n"), counted the number of
// items ("... %1 files ").
struct ItemQuestionTexts {
    QString single;
    QString listStart;
    QString counted;
};

// The whole question: the items named by nameOf (one, each of a list, or
// their number, see namesEachItem), then "in destDir, are you sure?".
QString itemQuestion(const QStringList &files, const QString &destDir,
    const ItemQuestionTexts &texts, QString (*nameOf)(const QString &));

// What a batch says when its receiving folder cannot take the items: the
// titles of the three refusals, the text of a missing folder, and the
// untranslated record details (%1: the folder as received).
struct ReceivingFolderTexts {
    const char *messageId;
    QString missingTitle;
    QString missingText;
    QString missingDetails;
    QString notFolderTitle;
    QString notFolderDetails;
    QString unwritableTitle;
    QString unwritableDetails;
};

// True when destDir exists, is a folder and may be written in; otherwise
// the first refusal has been reported, the record located at the calling
// operation's statement (FILEMANIP_HERE).
bool receivesItems(const QString &destDir, QWidget *boxParent, const ReceivingFolderTexts &texts,
    const LocationInfo &reportedAt);

// The bytes that one step of a progress range stands for: 1000, so that a
// total's range is total / 1000; for a total whose steps of 1000 bytes do not
// fit an int (above about 2.1 TB), the smallest multiple of 1000 bytes whose
// steps do, so that the range stays valid.
constexpr qint64 bytesPerProgressStep(qint64 total)
{
    const qint64 steps = total / 1000;
    return steps <= INT_MAX ? 1000 : 1000 * ((steps + INT_MAX - 1) / INT_MAX);
}

// A progress dialog owned by the calling operation: range
// 0..total/bytesPerProgressStep(total), button "Cancel", window flag Qt::Tool,
// minimum size 50 x 50, value 1. It is never shown explicitly; it appears by
// the dialog's own minimum duration.
QProgressDialog *createOwnProgress(
    const QString &label, qint64 total, QWidget *parent, const QString &title);

// Advances a dialog by the steps that bytes just copied make (of 1000 bytes,
// or of the larger unit of an own dialog whose total is beyond int steps),
// with what is left below a step carried to the next call, so that the bar
// stays within one step of the bytes copied (a caller's dialog carries it in
// a dynamic property). An own dialog stays below its maximum until
// finishOwnProgress.
void advanceProgress(QProgressDialog *dialog, qint64 bytes);

// A dialog can go away while a copy processes events: an own dialog is a
// child of the dialog parent and is deleted with that window. Copies hold
// their dialog through a QPointer and test it with this after every event
// pass: true when the dialog was cancelled or has gone, either of which ends
// the copy as a cancel (a dialog that has gone is never touched again).
bool progressStopped(const QPointer<QProgressDialog> &dialog);

// Sets an own dialog to its maximum and deletes it; nothing when it has gone
// already.
void finishOwnProgress(const QPointer<QProgressDialog> &dialog);

// The path in the file system's encoding, or a null array when that text
// would name another object: a character the encoding cannot hold (an
// unpaired surrogate), or a zero character that would cut the path short for
// a system call.
QByteArray exactName(const QString &path);

// QDir::canonicalPath() of an existing file or folder (links followed), read
// back from the kernel in one step. Resolving a path component by component
// costs one readlink per level, each a walk of the whole path, so walking a
// tree n folders deep would spend time in n cubed. Empty for a path that does
// not exist.
QString canonicalPath(const QDir &path);

// renameat2 with RENAME_NOREPLACE: from takes the name to only where that
// name is free. Where the file system does not know the flag (the FUSE
// drivers of FAT, exFAT and NTFS answer EINVAL), a hard link where mayLink
// (a file: a link does not replace either), else a test that the name is
// free and then a plain rename, which leaves the race that the framework's
// own rename accepts. False with errno set (EEXIST for a taken name).
bool renameWithoutReplacing(int fromFd, const char *from, int toFd, const char *to, bool mayLink);

// True when an entry name could not be made in the folder dirFd (AT_FDCWD
// for a name with its folder path) because the folder's file system cannot
// store that name (FAT and exFAT refuse ":", "?", "*" and others, the FAT
// driver every name that is not ASCII), not because of the folder: error is
// what the creation answered.
bool refusesName(int dirFd, const QByteArray &name, int error);

// True when path lies on a file system whose driver drops the content of a
// folder that is renamed (the FUSE driver of FAT here: a folder renamed,
// within its parent or into another folder, arrives empty and its clusters
// are lost). A folder there is never renamed.
bool losesRenamedFolderContent(const QString &path);

// Renames the entry name of the open folder folderFd to a free name beside
// it that the user can still recognise: "NAME~" (or "NAME~2", ...), with NAME
// cut short, never inside a character, where the whole would be longer than
// the file system's names may be. Returns the new name, or a null array with
// errno set when the entry keeps its name.
QByteArray renameAside(int folderFd, const QByteArray &name);

// True when the file fd lies on a file system whose driver breaks a file
// written with holes (the FUSE driver of FAT: the write after a hole, or
// the read of the file later, fails). FAT holds no holes anyway: such a
// file is written whole, zeros included.
bool breaksFilesWithHoles(int fd);

// The first of name_2.suffix, name_3.suffix, ... (split at the first dot of
// fileName, the item's own file name) that isTaken does not refuse; name
// itself when it is free.
QString freeNumberedName(
    const QString &fileName, QString name, const std::function<bool(const QString &)> &isTaken);
// The same in destDir, where a name is taken when QFileInfo::exists() says so.
QString freeNumberedName(const QString &destDir, const QString &fileName, QString name);

// What the move's tests look at in an item: as QFileInfo tells it, or as a
// move that reads the status itself found it.
struct MoveItem {
    MoveItem(bool itemExists, bool itemIsLink, bool itemIsDir, const QString &itemFileName,
        const QString &itemAbsolutePath)
        : exists(itemExists)
        , isLink(itemIsLink)
        , isDir(itemIsDir)
        , fileName(itemFileName)
        , absolutePath(itemAbsolutePath)
    {
    }
    explicit MoveItem(const QFileInfo &info);
    bool exists; // leads to an object, as QFileInfo::exists()
    bool isLink;
    bool isDir; // a folder, or a link to one
    QString fileName;
    QString absolutePath;
};

// The receiving folder of a move as the tests of its items see it, worked
// out once for the batch: its absolute path, its folder name, and the form
// the containment test compares with, resolved when the first item needs it.
class MoveReceiver {
public:
    explicit MoveReceiver(const QString &destDir);
    const QString &destDir() const { return m_destDir; }
    const QString &absolutePath() const { return m_absolutePath; }
    const QString &folderName() const { return m_folderName; }
    // The receiving folder with its parent made canonical, its own name kept,
    // ending in "/".
    const QString &containmentSide();

private:
    QString m_destDir;
    QString m_absolutePath;
    QString m_folderName;
    QString m_containmentSide;
};

// The tests that a move makes of an item before it touches it, destAbsolute
// being where it is to go, made absolute: an item that has gone ("Move
// impossible"), a folder that holds the receiving folder or is it ("Move
// failed"), a link ("Move failed"), each reported with a
// "FILEMANIP_MOVEFAILED" record located at reporter; a destination of "." or
// ".." that leads back to the receiving folder or above stops silently.
// False when the batch stops at this item.
bool passesMoveChecks(const MoveItem &item, MoveReceiver &receiver, const QString &destAbsolute,
    QWidget *boxParent, const char *reporter);
// The same for an item as QFileInfo tells it, destPath not yet made absolute.
bool passesMoveChecks(const QFileInfo &info, MoveReceiver &receiver, const QString &destPath,
    QWidget *boxParent, const char *reporter);

// Reports a move of an item onto itself ("Move warning").
void reportSameItem(QWidget *boxParent, const char *reporter);
// The outcomes a batch hands back, when its caller asked for them: one per
// item, each Skipped until its turn settles it.
class BatchOutcomes {
public:
    BatchOutcomes(QList<FileManip::ItemOutcome> *list, const QStringList &items)
        : m_list(list)
    {
        if (!m_list)
            return;
        m_list->clear();
        m_list->reserve(items.size());
        for (const QString &item : items)
            m_list->append({ item, QString(), FileManip::ItemOutcome::Skipped });
    }
    // True when the caller asked for the outcomes.
    bool wanted() const { return m_list != nullptr; }
    void settle(int index, FileManip::ItemOutcome::Result result, const QString &target = QString())
    {
        if (!m_list)
            return;
        FileManip::ItemOutcome &outcome = (*m_list)[index];
        outcome.result = result;
        outcome.target = target;
    }

private:
    QList<FileManip::ItemOutcome> *m_list;
};

// True when path is absolute and already in the form QFileInfo gives back
// unchanged as its absolute path: no empty component ("//", a trailing
// separator), none that is "." or "..". "/" itself is not of this form.
bool isCleanAbsolutePath(QStringView path);
// QFileInfo(path).absoluteFilePath(), without a QFileInfo where path is clean
// and absolute already.
QString absoluteFilePath(const QString &path);

// The path with its trailing separators dropped ("/" stays "/"), so that "x/"
// names x itself, also where x is a link.
QString withoutTrailingSeparators(const QString &path);

} // namespace filemanip_p
} // namespace vo

// The location of this statement, for a shared step that reports on behalf
// of the operation that calls it.
#define FILEMANIP_HERE (::vo::LocationInfo { __FILE__, Q_FUNC_INFO, __LINE__ })

// A failure report located at reportedAt (FILEMANIP_HERE of the operation):
// the record when warnings are admitted, then the box.
#define FILEMANIP_REPORT_FAILURE_AT(reportedAt, parent, title, text, messageId, details)           \
    do {                                                                                           \
        if (::vo::filemanip_p::warningsAdmitted())                                                 \
            ::vo::filemanip_p::writeWarning(messageId, (details), (reportedAt));                   \
        ::vo::filemanip_p::showFailureBox((parent), (title), (text));                              \
    } while (false)

// Writes a warning record with the location of the reporting statement. The
// details are built only when the logger admits warnings.
#define FILEMANIP_LOG_WARNING(messageId, details)                                                  \
    FILEMANIP_LOG_WARNING_AS(Q_FUNC_INFO, messageId, details)

// The same record, located at the operation whose signature is function: a
// walk that does the work of a public operation in helpers reports as that
// operation.
#define FILEMANIP_LOG_WARNING_AS(function, messageId, details)                                     \
    do {                                                                                           \
        if (::vo::filemanip_p::warningsAdmitted())                                                 \
            ::vo::filemanip_p::writeWarning(                                                       \
                messageId, (details), ::vo::LocationInfo { __FILE__, (function), __LINE__ });      \
    } while (false)

// A failure report: the record first, so that it is in the log while the box
// is open, then the failure box.
#define FILEMANIP_REPORT_FAILURE(parent, title, text, messageId, details)                          \
    FILEMANIP_REPORT_FAILURE_AS(Q_FUNC_INFO, parent, title, text, messageId, details)

#define FILEMANIP_REPORT_FAILURE_AS(function, parent, title, text, messageId, details)             \
    do {                                                                                           \
        FILEMANIP_LOG_WARNING_AS(function, messageId, details);                                    \
        ::vo::filemanip_p::showFailureBox((parent), (title), (text));                              \
    } while (false)

// The same report with a box that carries an informative text.
#define FILEMANIP_REPORT_INFORMED_FAILURE_AS(                                                      \
    function, parent, title, text, informative, messageId, details)                                \
    do {                                                                                           \
        FILEMANIP_LOG_WARNING_AS(function, messageId, details);                                    \
        ::vo::filemanip_p::showFailureBox((parent), (title), (text), (informative));               \
    } while (false)

#endif
