#ifndef PANES_FILEACTION_H
#define PANES_FILEACTION_H

#include <QStringList>
#include <Qt>

class QPoint;
class QWidget;

namespace panes {

enum class FileAction { None, Copy, Move };

// "copy", "move" or "none", for reports.
QString actionName(FileAction action);

// The action that the keys held at a drop ask for: Ctrl copies, Shift moves;
// None when neither (or both) is held, so that the user is asked.
FileAction actionForModifiers(Qt::KeyboardModifiers modifiers);

// The small menu of a drop without keys: "Copy Here", "Move Here", "Cancel".
// Returns the chosen action, None for Cancel or when the menu is closed.
FileAction askDropAction(QWidget *parent, const QPoint &globalPos);

// Carries out action on files with folder as the receiving folder, through
// the library, which asks, reports and shows progress itself. pane parents
// its dialogs. Moves number taken names when autoRename is set. Returns the
// operation's result (false when it was refused or stopped), false for None.
bool runFileAction(
    FileAction action, QStringList files, const QString &folder, QWidget *pane, bool autoRename);

} // namespace panes

#endif
