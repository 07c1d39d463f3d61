#include "panecontextmenu.h"

#include "droppedfiles.h"
#include "iconpane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>

namespace panes {

namespace {

QAction *addEntry(QMenu *menu, const char *name, const QString &text, const QKeySequence &key,
    IconPane *pane, void (IconPane::*slot)())
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    // Shown beside the entry; the window's own actions carry the keys, so
    // this one reacts to them only while the menu has the focus.
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    // Queued: the action may run a whole copy, whose event processing would
    // delete the closed menu while its key or mouse handler is still running.
    QObject::connect(action, &QAction::triggered, pane, slot, Qt::QueuedConnection);
    return action;
}

} // namespace

QMenu *buildPaneContextMenu(IconPane *pane, bool onItems)
{
    auto *menu = new QMenu(pane);
    menu->setObjectName(QStringLiteral("paneContextMenu"));
    const int selected = int(pane->selectedFiles().size());
    const bool canPaste = !droppedFiles(QApplication::clipboard()->mimeData()).isEmpty();

    if (onItems) {
        QAction *open = addEntry(menu, "open", IconPane::tr("&Open"), QKeySequence(Qt::Key_Return),
            pane, &IconPane::openSelection);
        menu->setDefaultAction(open);
        menu->addSeparator();
        addEntry(
            menu, "cut", IconPane::tr("Cu&t"), QKeySequence::Cut, pane, &IconPane::cutSelection);
        addEntry(menu, "copy", IconPane::tr("&Copy"), QKeySequence::Copy, pane,
            &IconPane::copySelection);
    }
    addEntry(menu, "paste", IconPane::tr("&Paste"), QKeySequence::Paste, pane, &IconPane::paste)
        ->setEnabled(canPaste);
    if (!onItems)
        addEntry(menu, "newFolder", IconPane::tr("New &Folder"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), pane, &IconPane::newFolder);
    if (onItems) {
        menu->addSeparator();
        addEntry(menu, "rename", IconPane::tr("&Rename"), QKeySequence(Qt::Key_F2), pane,
            &IconPane::renameCurrent)
            ->setEnabled(selected == 1);
        addEntry(menu, "trash", IconPane::tr("&Move to Trash"), QKeySequence::Delete, pane,
            &IconPane::trashSelection);
        addEntry(menu, "delete", IconPane::tr("&Delete Permanently"),
            QKeySequence(Qt::SHIFT | Qt::Key_Delete), pane, &IconPane::deleteSelection);
    }
    menu->addSeparator();
    addEntry(menu, "properties", IconPane::tr("P&roperties"),
        QKeySequence(Qt::ALT | Qt::Key_Return), pane, &IconPane::showProperties);
    return menu;
}

} // namespace panes
