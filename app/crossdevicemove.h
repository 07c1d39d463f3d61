#ifndef PANES_CROSSDEVICEMOVE_H
#define PANES_CROSSDEVICEMOVE_H

#include <QPair>
#include <QStringList>

class QWidget;

namespace panes {

// True when path (not what a link points to) and folder lie on one file
// system, so that a rename can move the one into the other. False too when
// either cannot be looked at.
bool onSameFileSystem(const QString &path, const QString &folder);

// What a move across file systems did.
struct CrossDeviceMove {
    // Original and new path of each item that was moved (its original removed).
    QList<QPair<QString, QString>> moved;
    // False when the move was refused, cancelled or failed: every original
    // is then still in place.
    bool complete = false;
};

// Moves files into folder on another file system with the library's move
// across file systems (vo::FileManip::moveFileListAcross), which copies them
// under its progress dialog and questions, checks and flushes every copy and
// only then removes the originals; its check of the copies shows a dialog of
// the application's own with bytes, speed and time left. With autoRename a
// taken name gives an item a numbered name. After a cancel or any failure
// every original stays where it was, the fresh copies are removed again
// (what was in folder before is never touched) and a box says what
// happened. dialogParent parents every dialog.
CrossDeviceMove moveAcrossFileSystems(const QStringList &files, const QString &folder,
    QWidget *dialogParent, bool autoRename = false);

} // namespace panes

#endif
