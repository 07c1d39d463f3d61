#ifndef VO_FILEMANIP_H
#define VO_FILEMANIP_H

#include "dragndrop_export.h"

#include <QString>
#include <QStringList>

class QProgressDialog;
class QWidget;

namespace vo {

// The file operations that a file manager starts by drag and drop or copy and
// paste. Each operation talks to the user itself: it asks before it acts where
// that matters, shows every failure in a modal box and writes a warning record
// to the "dragndrop.filemanip" logger first (when its level admits warnings).
// All operations run on the GUI thread and return only a flag, a byte count or
// nothing: whatever went wrong has been shown and logged when they return.
//
// A widget argument may be null; boxes are then parented by the active window
// (rename alone uses its argument as it is). A progress dialog passed in is
// used and never deleted; its range counts steps of 1000 bytes.
class DRAGNDROP_EXPORT FileManip {
public:
    // Renames srcPath to destPath. Returns true when the rename call succeeded.
    // Silent when both paths are equal or the source is missing; warns when
    // destPath is another existing file; reports a failed rename.
    static bool rename(const QString &srcPath, const QString &destPath, QWidget *parent);

    // Bytes of a file, or of every file in a folder tree (hidden ones too,
    // links followed). Whatever cannot be read counts 0. Shows nothing.
    static qint64 size(const QString &path);

    // Removes everything inside the folder path, depth first, and keeps the
    // folder. Stops at the first entry that cannot be removed (that removal
    // has reported itself) and returns false; false too when path is no folder.
    static bool removeDirContent(const QString &path, QWidget *parent);

    // Removes a file, a link (not what it points to) or a whole folder tree.
    // Returns true when it is gone; reports what cannot be removed.
    static bool remove(const QString &path, QWidget *parent);

    // Copies the regular file srcPath to destPath in chunks, processing events
    // after each. Uses progress when given, else makes its own dialog when
    // createProgress is set. Asks before overwriting when confirmOverwrite is
    // set. Returns false when the copy was refused or failed, true when it ran
    // to its end or the user cancelled it (the partial copy is then removed).
    static bool copyFileToFile(const QString &srcPath, const QString &destPath, QWidget *parent,
        QProgressDialog *progress, bool createProgress, bool confirmOverwrite);

    // Copies srcPath into the folder destDir (created when missing, one level)
    // under its own name, asking before it overwrites.
    static void copyFileIntoDir(
        const QString &srcPath, const QString &destDir, QWidget *parent, QProgressDialog *progress);

    // Copies the folder srcDir into destDir, where the copy gets srcDir's name.
    static void copyDirIntoDir(
        const QString &srcDir, const QString &destDir, QWidget *parent, QProgressDialog *progress);

    // Copies the content of srcDir into targetDir (created when missing), the
    // whole tree under one progress dialog. A failed entry is reported and the
    // walk goes on; a cancel stops every level.
    static void copyDirToDir(const QString &srcDir, const QString &targetDir, QWidget *parent,
        QProgressDialog *progress);

    // Copies a list of files and folders into destDir after checking the
    // folder and, when confirm is set, asking the user. Returns true when the
    // batch ran to its end or was cancelled, false when it was refused or an
    // item was missing or already in destDir. files is not changed.
    static bool copyFileList(
        QStringList &files, const QString &destDir, QWidget *parent, bool confirm);

    // Asks to confirm a move of files into destDir (when confirm is set), then
    // checks that destDir is an existing, writable folder. Changes nothing.
    static bool checkMoveFileListPossible(
        QStringList &files, const QString &destDir, QWidget *parent, bool confirm);

    // Moves each item of files into destDir by renaming it. With autoRename a
    // taken name gives the item a free numbered name; otherwise an existing
    // object is overwritten (after a question when confirm is set). Stops with
    // false at the first missing item, link or move into itself; a failed
    // rename is reported and the batch goes on. files is not changed.
    static bool moveFileList(QStringList &files, const QString &destDir, QWidget *parent,
        bool confirm, bool autoRename, bool checkFirst);
};

} // namespace vo

#endif
