#ifndef PANES_PANECONTEXTMENU_H
#define PANES_PANECONTEXTMENU_H

class QMenu;

namespace panes {

class IconPane;

// The menu of a right click in pane. On icons (onItems): Open, Cut, Copy,
// Paste, Rename, Move to Trash, Delete Permanently and Properties of the
// selection; on empty space:
// Paste into the folder shown, New Folder and its Properties. Each entry calls the pane's
// own action, with the window's shortcut shown beside it; entries that have
// nothing to act on are disabled. The entries' object names are their
// actions' ("open", "cut", ...). The caller owns the menu.
QMenu *buildPaneContextMenu(IconPane *pane, bool onItems);

} // namespace panes

#endif
