#ifndef VO_FILEMANIP_H
#define VO_FILEMANIP_H

#include "dragndrop_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QProgressDialog;
class QWidget;

namespace vo {

/// The file operations that a file manager starts by drag and drop or copy
/// and paste.
///
/// Each operation talks to the user itself: it asks before it acts where that
/// matters, shows every failure in a modal warning box with the single button
/// Ok, and writes a warning record to the logger "dragndrop.filemanip" first,
/// when the logger's level admits warnings (2 or more; vo::Logger::level). A
/// record holds the message id of the operation's family
/// ("FILEMANIP_RENAMEFAILED", "FILEMANIP_REMOVEFAILED", "FILEMANIP_COPYFAILED",
/// "FILEMANIP_MOVEFAILED"), one untranslated line of details with the paths as
/// received, and the reporting statement's source location. Questions are
/// modal boxes with Yes and Cancel, Cancel being the default; Escape answers
/// Cancel. The boxes and questions are named below by their titles; their exact
/// texts are kept in the sources (libdragndrop/filemanip_*.cpp), translated
/// with QObject::tr.
///
/// The operations return only a flag, a byte count or nothing: whatever went
/// wrong has been shown and logged when they return. A cancel by the user
/// counts as a run, not as a failure.
///
/// @par Threads
/// Boxes, progress dialogs and records belong to the GUI thread: every
/// operation that can show or log something (all but size()) is to be called
/// there alone, one at a time. size() shows and logs nothing and is
/// thread-safe: it may run on any thread, on several at once; it measures the
/// folders of a tree on threads of the library's pool beside the calling
/// thread, which measures what no free thread takes. Where an operation uses
/// threads of its own, they only read and write files; every question, box,
/// record and progress step comes from the calling thread, and the operation
/// returns only when its threads are done with its files.
///
/// @par What runs while an operation waits
/// An operation called on the GUI thread keeps the window alive while it
/// works, and so runs parts of the application inside the call:
/// - copyFileToFile(), copyFileIntoDir(), copyDirIntoDir(), copyDirToDir(),
///   copyFileList() and moveFileList() process all events, user input
///   included, between chunks and items: the Cancel button of the progress
///   dialog works, and so do the application's other windows, menus, keys
///   and drops.
/// - remove(), removeDirContent() and size() let paint and timer events run
///   about every 10 ms; user input waits until they return.
/// - moveFileListAcross() does both: all events while it copies, paint and
///   timer events while it checks the copies and removes what it removes.
/// - Every question and warning box runs its own modal event loop until it is
///   answered: timers, paint events and posted events run, and input reaches
///   only the box.
///
/// A second operation started in any of these passes (by a key, a drop, a
/// timer or a queued signal) would run inside the first, hold it still until
/// it ends, and work on files the first is working on. An application must
/// therefore queue every file operation, a rename or a removal as well as a
/// copy, and start the next one only once the running one has returned,
/// whatever event pass asks for it. Where a question is asked while an
/// operation runs, it should not wait in an event loop of its own
/// (QMessageBox::open() rather than exec()): that loop would hold the running
/// operation still until it is answered.
///
/// A widget argument may be null; boxes are then parented by the active window
/// (rename alone uses its argument as it is). A progress dialog passed in is
/// used and never deleted; its range counts steps of 1000 bytes. A copy
/// advances it from its value by the steps of the bytes it copies; what is
/// left below a step carries over to the next chunk and the next file (in a
/// dynamic property of the dialog), so that the bar stays within one step of
/// the bytes copied. An operation that gets none and copies makes its own,
/// which appears by the progress dialog's own rule (after about four seconds),
/// stays below its maximum until the work is done and is deleted before it
/// returns.
class DRAGNDROP_EXPORT FileManip {
public:
    /// What became of one item of a copy or move batch.
    struct ItemOutcome {
        /// What was done with the item.
        enum Result {
            /// Copied to a name that nothing had.
            Copied,
            /// Moved to a name that nothing had.
            Moved,
            /// An object at its name was overwritten by it: after Yes to the
            /// question, or without one. A folder copied onto a folder of
            /// its name fills that folder and counts as replaced too.
            Replaced,
            /// Not copied or moved, and not a failure: the user refused to
            /// overwrite, or cancelled, or the batch ended before its turn.
            Skipped,
            /// Refused or failed; the failure has been shown and logged.
            Failed,
        };
        /// The item as the list names it.
        QString source;
        /// The path it has landed at (a numbered name where it got one);
        /// empty when it is Skipped or Failed.
        QString target;
        /// What was done with it.
        Result result = Skipped;

        /// Equal when source, target and result are.
        bool operator==(const ItemOutcome &other) const
        {
            return source == other.source && target == other.target && result == other.result;
        }
        /// Not equal when source, target or result differ.
        bool operator!=(const ItemOutcome &other) const { return !(*this == other); }
    };

    /// Told how far the check of the copies of moveFileListAcross() has
    /// come: checked of total bytes. Returns false to cancel the move.
    using CopyCheckProgress = std::function<bool(qint64 checked, qint64 total)>;

    /// Renames srcPath to destPath with the system's rename call.
    ///
    /// Silent, returning false, when both paths are equal or the source is
    /// missing. Shows "Rename failed" without a record when destPath is another
    /// existing file or folder, and "Rename failed" with a
    /// "FILEMANIP_RENAMEFAILED" record when the rename call fails. A change of
    /// letter case alone is made where the file system ignores case, also
    /// where it gives each spelling an inode number of its own (FAT, exFAT):
    /// there it goes through a free name beside the source.
    /// @param parent the boxes' parent, used as it is, also when null.
    /// @return true when the rename call succeeded.
    static bool rename(const QString &srcPath, const QString &destPath, QWidget *parent);

    /// Bytes of a file, or of every file in a folder tree (hidden ones too,
    /// links followed). Whatever cannot be read counts 0. Shows and logs
    /// nothing. Thread-safe; on the GUI thread it lets paint and timer events
    /// run during a long walk.
    static qint64 size(const QString &path);

    /// The same bytes as size(path), and whether everything could be read:
    /// *complete (when not null) is false where a folder could not be opened
    /// or read, an entry could not be looked at, or an entry or a folder
    /// vanished or changed while it was measured; the bytes are then only
    /// what could be counted. A broken link holds nothing and a path that
    /// does not exist holds nothing: both leave it true. Shows and logs
    /// nothing; safe to call on any thread.
    static qint64 size(const QString &path, bool *complete);

    /// Removes everything inside the folder path, depth first, and keeps the
    /// folder.
    ///
    /// Stops at the first entry that cannot be removed; that removal has shown
    /// its own "Remove failed" box and written its "FILEMANIP_REMOVEFAILED"
    /// record (see remove()). The root folder, by whatever path or link, is
    /// refused with its own "Remove failed" box and record before anything
    /// is touched.
    /// @return true when the folder is empty; false when an entry stayed, the
    /// folder is the root, or path is no folder (then silently).
    static bool removeDirContent(const QString &path, QWidget *parent);

    /// Removes a file, a link (not what it points to) or a whole folder tree.
    ///
    /// Silent, returning false, when path does not exist. A file, link or
    /// emptied folder that cannot be removed shows "Remove failed" and writes a
    /// "FILEMANIP_REMOVEFAILED" record; the removal stops there and what was
    /// removed before stays removed. An entry of the tree that another program
    /// removes meanwhile counts as removed. A path that resolves to the root,
    /// or whose last component is "." or "..", is refused with its own
    /// "Remove failed" box and record before anything is touched.
    /// @return true when path is gone.
    static bool remove(const QString &path, QWidget *parent);

    /// Copies the regular file srcPath to destPath in chunks of 65,535 bytes,
    /// processing events after each and advancing the progress dialog.
    ///
    /// Refuses a link, a missing or unreadable source, a source it cannot open
    /// and a destination it cannot open for writing with "Copy failed" and a
    /// "FILEMANIP_COPYFAILED" record; refuses to copy a file onto itself with
    /// "Paste warning" (no record). When destPath exists and confirmOverwrite
    /// is set it asks "Copy warning!" first; any answer but Yes leaves
    /// everything as it was, and where another object takes the name before
    /// it is replaced, the question comes again. A cancel in the progress
    /// dialog stops the copy and removes the partial file. A failure while
    /// writing or reading is reported ("Cannot write file ...", "Cannot read
    /// file ...") and leaves an existing destPath as it was; only where no
    /// copy fits beside it (a folder that takes no new file, a medium with
    /// room for the new length alone) does an input/output error halfway
    /// leave it partly written.
    /// @param progress the caller's dialog, or null.
    /// @param createProgress with no progress given, makes an own dialog.
    /// @param confirmOverwrite asks before replacing an existing destPath.
    /// @return false when the copy was refused or failed; true when it ran to
    /// its end or the user cancelled it.
    static bool copyFileToFile(const QString &srcPath, const QString &destPath, QWidget *parent,
        QProgressDialog *progress, bool createProgress, bool confirmOverwrite);

    /// Copies srcPath into the folder destDir under its own name, asking
    /// before it overwrites (copyFileToFile()).
    ///
    /// destDir is created when missing (one level); when that fails it shows
    /// "Copy failed" and writes a "FILEMANIP_COPYFAILED" record. Every other
    /// refusal or failure is the file copy's own. Returns nothing.
    /// @param progress the caller's dialog, or null for an own one.
    static void copyFileIntoDir(
        const QString &srcPath, const QString &destDir, QWidget *parent, QProgressDialog *progress);

    /// Copies the folder srcDir into destDir, where the copy gets srcDir's
    /// name, with copyDirToDir().
    ///
    /// destDir is created when missing; when that fails, or when destDir is not
    /// writable, it shows "Copy failed", writes a "FILEMANIP_COPYFAILED" record
    /// and copies nothing. Returns nothing.
    /// @param progress the caller's dialog, or null for an own one.
    static void copyDirIntoDir(
        const QString &srcDir, const QString &destDir, QWidget *parent, QProgressDialog *progress);

    /// Copies the content of srcDir into targetDir (created when missing), the
    /// whole tree under one progress dialog.
    ///
    /// Refuses a link, a missing or unreadable srcDir, a copy of a folder into
    /// itself, and a targetDir it cannot create or write in, with "Copy failed"
    /// and a "FILEMANIP_COPYFAILED" record each. A failed entry is reported the
    /// same way and the walk goes on; a cancel stops every level. Returns
    /// nothing.
    /// @param progress the caller's dialog, or null for an own one.
    static void copyDirToDir(const QString &srcDir, const QString &targetDir, QWidget *parent,
        QProgressDialog *progress);

    /// Copies a list of files and folders into destDir under one progress
    /// dialog, "Copying...".
    ///
    /// First checks destDir: missing ("Copy impossible"), not a folder ("Copy
    /// file error !") or not writable ("Copy failed"), each with a
    /// "FILEMANIP_COPYFAILED" record. When confirm is set it asks "Copy
    /// confirmation!", naming the items (one, a list of up to 19, or their
    /// number). Before each item it processes events; an item that has gone
    /// ("Copy impossible") or that lies in destDir already ("Paste warning")
    /// stops the batch with a record. Failures inside an item's copy are
    /// reported there and the batch goes on.
    /// @param files the items; only read.
    /// @param confirm asks the question before anything is copied.
    /// @return true when the batch ran to its end or was cancelled; false when
    /// files is empty, the question was not answered Yes, or a check stopped it.
    static bool copyFileList(
        QStringList &files, const QString &destDir, QWidget *parent, bool confirm);

    /// copyFileList() that also tells, in outcomes, what became of each
    /// item: one ItemOutcome per entry of files, in its order, whatever the
    /// result (none for an empty list). Boxes, records and result are those
    /// of copyFileList().
    ///
    /// A file is Copied or Replaced when its copy was put in place, Skipped
    /// when the overwrite question was not answered Yes or the copy was
    /// cancelled (nothing of it stays), Failed when it was refused or failed.
    /// A folder is the outcome of its top: Copied when the copy made it,
    /// Replaced when it filled a folder of that name that was there, Failed
    /// when the top was refused. Inside a copied folder, entries that failed
    /// or a cancel do not change its outcome: what arrived of the tree is at
    /// its target. Items after a stop, a cancel or a refused question are
    /// Skipped; the item that stopped the batch (gone, or in destDir
    /// already) is Failed.
    /// @param outcomes filled in when not null; what it held is replaced.
    static bool copyFileList(QStringList &files, const QString &destDir, QWidget *parent,
        bool confirm, QList<ItemOutcome> *outcomes);

    /// Asks to confirm a move of files into destDir (when confirm is set), then
    /// checks that destDir is an existing, writable folder. Changes nothing.
    ///
    /// The question is "Move confirmation!", naming the items (one, a list of
    /// up to 19, or their number). A missing destDir shows "Move impossible",
    /// one that is no folder "Move file error !", one that is not writable
    /// "Move failed", each with a "FILEMANIP_MOVEFAILED" record.
    /// @param files the items; only read.
    /// @return true when the move may go ahead.
    static bool checkMoveFileListPossible(
        QStringList &files, const QString &destDir, QWidget *parent, bool confirm);

    /// Moves each item of files into destDir by renaming it.
    ///
    /// With checkFirst it runs checkMoveFileListPossible() first. With
    /// autoRename a taken name gives the item a free numbered name ("a_2.txt");
    /// otherwise an existing object is overwritten, after the question "Move
    /// warning!" when confirm is set. The batch stops with false at the first
    /// missing item ("Move impossible"), link ("Move failed"), move into itself
    /// ("Move failed") or item already in destDir ("Move warning"), each with a
    /// "FILEMANIP_MOVEFAILED" record. A failed rename shows "Move failed" with
    /// an informative text (that names the cause where no permission would
    /// help: a name too long) and a record, and the batch goes on.
    /// @param files the items; only read.
    /// @return true when every item had its turn; false when files is empty,
    /// the check or a question refused, or the batch stopped.
    static bool moveFileList(QStringList &files, const QString &destDir, QWidget *parent,
        bool confirm, bool autoRename, bool checkFirst);

    /// Moves each item of files into destDir on another file system, where
    /// no rename can carry it: copies them all, checks the copies, and only
    /// then removes the originals.
    ///
    /// With checkFirst it runs checkMoveFileListPossible() first. The items
    /// are copied under one progress dialog, "Copying...", in their order;
    /// before each one it processes events and makes the move's tests of
    /// moveFileList(): an item that has gone ("Move impossible"), a folder
    /// that holds destDir, a link ("Move failed") and an item already in
    /// destDir ("Move warning") stop the batch with a "FILEMANIP_MOVEFAILED"
    /// record. With autoRename a taken name gives the item a free numbered
    /// name ("a_2.txt"), as the move gives it. Otherwise the copy's rules
    /// hold: a file that is there is replaced only after the copy's question
    /// "Copy warning!" (asked whatever confirm says) and only once its new
    /// copy is whole; a folder that is there receives the copied entries
    /// beside its own. The copy's own failures are its boxes and
    /// "FILEMANIP_COPYFAILED" records.
    ///
    /// Once every item is copied, each copy is read back against its
    /// original and every copied file and folder is flushed to the device
    /// (fsync), destDir last. A copy that differs from its original (an
    /// entry the copy leaves out, such as a pipe, or a file changed
    /// meanwhile) or that cannot be flushed shows "Move failed" with a
    /// "FILEMANIP_MOVEFAILED" record. Only when every copy is whole are the
    /// originals removed, each with remove(), whose failures are its own: an
    /// original that stays keeps its whole copy beside it.
    ///
    /// A cancel in the progress dialog or through checkProgress, a question
    /// not answered Yes, the dialog gone with its window, or any failure
    /// before the originals are removed leaves every original in place and
    /// removes again what the move added in destDir: an entry that was there
    /// before stays, and so does a file that replaced one after a Yes (what
    /// it replaced is gone either way, and it is a whole copy), and so does
    /// an entry that another program made meanwhile in a folder that was
    /// there, under a name that the item does not hold, or that it put in
    /// the place of a copied entry once that item's copy had ended (the
    /// copy's entries are known by device and inode). What cannot be
    /// removed again shows "Move failed" with a record.
    /// @param files the items; only read.
    /// @return true when every copy was whole and each original had its
    /// removal, or when the user cancelled in the dialog or through
    /// checkProgress; false when files is empty, the check or a question
    /// refused, or a failure stopped the move.
    static bool moveFileListAcross(QStringList &files, const QString &destDir, QWidget *parent,
        bool confirm, bool autoRename, bool checkFirst);

    /// moveFileListAcross() that also says what became of each item: one
    /// ItemOutcome per entry of files, in its order (none for an empty list).
    ///
    /// An item whose original was removed is Moved, or Replaced where its
    /// target was there before (a file replaced after Yes, a folder filled).
    /// One whose original could not be removed is Copied: its whole copy is
    /// at target. After a cancel or a stop every item is Skipped, except the
    /// one whose copy or check failed, which is Failed; for these, target
    /// names where a copy of the item was made and removed again, and is
    /// empty where nothing of it was made.
    /// @param outcomes filled in when not null; what it held is replaced.
    /// @param checkProgress called with 0 of the total when the check of the
    /// copies begins and after each MiB checked; false cancels the move. May
    /// be empty.
    static bool moveFileListAcross(QStringList &files, const QString &destDir, QWidget *parent,
        bool confirm, bool autoRename, bool checkFirst, QList<ItemOutcome> *outcomes,
        const CopyCheckProgress &checkProgress);
    /// moveFileList() that also tells, in outcomes, what became of each item:
    /// one ItemOutcome per entry of files, in its order, whatever the result
    /// (none for an empty list). Boxes, records and result are those of
    /// moveFileList().
    ///
    /// An item is Moved when it took a free name (its target is the numbered
    /// name where autoRename gave it one), Replaced when it took the place of
    /// an object of its name, Failed when it was refused or its rename
    /// failed, Skipped when the overwrite question was not answered Yes, when
    /// the check or the batch question refused, or when the batch stopped
    /// before its turn.
    /// @param outcomes filled in when not null; what it held is replaced.
    static bool moveFileList(QStringList &files, const QString &destDir, QWidget *parent,
        bool confirm, bool autoRename, bool checkFirst, QList<ItemOutcome> *outcomes);
};

} // namespace vo

#endif
