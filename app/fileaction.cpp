#include "fileaction.h"

#include "filemanip.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPoint>

namespace panes {

QString actionName(FileAction action)
{
    switch (action) {
    case FileAction::Copy:
        return QStringLiteral("copy");
    case FileAction::Move:
        return QStringLiteral("move");
    case FileAction::None:
        break;
    }
    return QStringLiteral("none");
}

FileAction actionForModifiers(Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (control && !shift)
        return FileAction::Copy;
    if (shift && !control)
        return FileAction::Move;
    return FileAction::None;
}

FileAction askDropAction(QWidget *parent, const QPoint &globalPos)
{
    QMenu menu(parent);
    QAction *copy = menu.addAction(QCoreApplication::translate("DropMenu", "&Copy Here"));
    QAction *move = menu.addAction(QCoreApplication::translate("DropMenu", "&Move Here"));
    menu.addSeparator();
    menu.addAction(QCoreApplication::translate("DropMenu", "C&ancel"));
    menu.setActiveAction(copy);
    QAction *chosen = menu.exec(globalPos);
    if (chosen == copy)
        return FileAction::Copy;
    if (chosen == move)
        return FileAction::Move;
    return FileAction::None;
}

bool runFileAction(
    FileAction action, QStringList files, const QString &folder, QWidget *pane, bool autoRename)
{
    switch (action) {
    case FileAction::Copy:
        return vo::FileManip::copyFileList(files, folder, pane, true);
    case FileAction::Move:
        return vo::FileManip::moveFileList(files, folder, pane, true, autoRename, true);
    case FileAction::None:
        break;
    }
    return false;
}

} // namespace panes
