#ifndef PANES_FILEACTION_H
#define PANES_FILEACTION_H

#include <QList>
#include <QPair>
#include <QStringList>
#include <Qt>

class QMenu;
class QPoint;
class QWidget;

namespace panes {

enum class FileAction { None, Copy, Move, Link };

// "copy", "move", "link" or "none", for reports.
QString actionName(FileAction action);

// The action that the keys held at a drop ask for: Ctrl copies, Shift moves;
// None when neither (or both) is held, so that the user is asked.
FileAction actionForModifiers(Qt::KeyboardModifiers modifiers);

// The small menu of a drop without keys: "Copy Here", "Move Here", "Link
// Here", "Cancel".
// Returns the chosen action, None for Cancel or when the menu is closed.
FileAction askDropAction(QWidget *parent, const QPoint &globalPos);

// The same menu, for showing it without waiting for the answer (popup); each
// entry's data is its FileAction as an int.
QMenu *createDropMenu(QWidget *parent);

// What a drop or paste did.
struct ActionOutcome {
    // The library operation's result (false when it was refused or
    // stopped), false for None.
    bool result = false;
    // Where each item that was copied or moved came from and where it is
    // now: only items that the action put into a free place.
    QList<QPair<QString, QString>> placed;
};

// Carries out action on files with folder as the receiving folder, through
// the library, which reports and shows progress itself. pane parents its
// dialogs. The batch's confirmation question is asked when confirm is set;
// questions before replacing an item always are. Moves number taken names
// when autoRename is set. A move of items that lie on another file system
// than folder copies them, checks and flushes the copies and only then
// removes the originals (moveAcrossFileSystems). A link puts a symbolic link
// to each file (by its absolute path) into folder under the file's name; a
// name that is taken there is left alone, and a box names what could not be
// linked.
ActionOutcome runFileAction(FileAction action, QStringList files, const QString &folder,
    QWidget *pane, bool autoRename, bool confirm);

} // namespace panes

#endif
