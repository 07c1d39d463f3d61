#include "fileaction.h"

#include "crossdevicemove.h"
#include "filemanip.h"
#include "freename.h"
#include "undocommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace panes {

QString actionName(FileAction action)
{
    switch (action) {
    case FileAction::Copy:
        return QStringLiteral("copy");
    case FileAction::Move:
        return QStringLiteral("move");
    case FileAction::Link:
        return QStringLiteral("link");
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

QMenu *createDropMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *copy = menu->addAction(QCoreApplication::translate("DropMenu", "&Copy Here"));
    copy->setData(int(FileAction::Copy));
    menu->addAction(QCoreApplication::translate("DropMenu", "&Move Here"))
        ->setData(int(FileAction::Move));
    menu->addAction(QCoreApplication::translate("DropMenu", "&Link Here"))
        ->setData(int(FileAction::Link));
    menu->addSeparator();
    menu->addAction(QCoreApplication::translate("DropMenu", "C&ancel"))
        ->setData(int(FileAction::None));
    menu->setActiveAction(copy);
    return menu;
}

FileAction askDropAction(QWidget *parent, const QPoint &globalPos)
{
    const std::unique_ptr<QMenu> menu(createDropMenu(parent));
    QAction *chosen = menu->exec(globalPos);
    return chosen ? FileAction(chosen->data().toInt()) : FileAction::None;
}

namespace {

QString targetOf(const QString &file, const QString &folder)
{
    return QDir(folder).filePath(QFileInfo(file).fileName());
}

// The items of files that lie in folder itself. The real path of each
// folder they lie in is asked once: a dropped selection of thousands of
// files comes from one folder or a few.
QStringList itemsLyingIn(const QStringList &files, const QString &folder)
{
    QStringList lying;
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        return lying;
    QHash<QString, bool> parentIsFolder;
    for (const QString &file : files) {
        const QString parent = QFileInfo(file).absolutePath();
        auto known = parentIsFolder.constFind(parent);
        if (known == parentIsFolder.constEnd())
            known = parentIsFolder.insert(parent, QFileInfo(parent).canonicalFilePath() == real);
        if (*known)
            lying << file;
    }
    return lying;
}

using ItemOutcome = vo::FileManip::ItemOutcome;

// Where the library put the items whose outcome is one of results.
QList<QPair<QString, QString>> placedAs(
    const QList<ItemOutcome> &outcomes, std::initializer_list<ItemOutcome::Result> results)
{
    QList<QPair<QString, QString>> placed;
    for (const ItemOutcome &outcome : outcomes) {
        if (std::find(results.begin(), results.end(), outcome.result) != results.end())
            placed.append({ outcome.source, outcome.target });
    }
    return placed;
}

// Copies each of files, which lie in folder, beside itself under a free
// "NAME (copy)" name.
ActionOutcome duplicateItems(const QStringList &files, const QString &folder, QWidget *pane)
{
    ActionOutcome outcome;
    outcome.result = true;
    for (const QString &file : files) {
        // lstat: a link is duplicated as the file the library copies, never
        // as a walk into the folder it may lead to.
        struct stat info;
        const bool isFolder
            = ::lstat(QFile::encodeName(file).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        const QString copy
            = QDir(folder).filePath(freeCopyName(folder, QFileInfo(file).fileName(), isFolder));
        if (isFolder)
            vo::FileManip::copyDirToDir(file, copy, pane, nullptr);
        else if (!vo::FileManip::copyFileToFile(file, copy, pane, nullptr, true, false))
            outcome.result = false;
        if (Fingerprint::of(copy).exists)
            outcome.placed.append({ file, copy });
    }
    return outcome;
}

ActionOutcome copyItems(QStringList files, const QString &folder, QWidget *pane, bool confirm)
{
    // Copies into the folder an item lies in already are duplicates beside
    // it; the library would refuse them as copies onto themselves.
    const QStringList duplicates = itemsLyingIn(files, folder);
    if (!duplicates.isEmpty()) {
        const QSet<QString> duplicated(duplicates.cbegin(), duplicates.cend());
        files.erase(std::remove_if(files.begin(), files.end(),
                        [&](const QString &file) { return duplicated.contains(file); }),
            files.end());
        const QPointer<QWidget> parent(pane);
        ActionOutcome outcome = duplicateItems(duplicates, folder, pane);
        if (files.isEmpty() || !parent)
            return outcome;
        const ActionOutcome rest = copyItems(files, folder, pane, confirm);
        outcome.result = outcome.result && rest.result;
        outcome.placed += rest.placed;
        return outcome;
    }
    // A copy that replaced an item cannot be taken back by removing it.
    QList<ItemOutcome> outcomes;
    ActionOutcome outcome;
    outcome.result = vo::FileManip::copyFileList(files, folder, pane, confirm, &outcomes);
    outcome.placed = placedAs(outcomes, { ItemOutcome::Copied });
    return outcome;
}

ActionOutcome moveItems(
    QStringList files, const QString &folder, QWidget *pane, bool autoRename, bool confirm)
{
    ActionOutcome outcome;
    const QPointer<QWidget> parent(pane);
    // One question and one check of the receiving folder for the whole batch.
    if (!vo::FileManip::checkMoveFileListPossible(files, folder, pane, confirm))
        return outcome;
    QStringList local;
    QStringList remote;
    for (const QString &file : std::as_const(files))
        (onSameFileSystem(file, folder) || !QFileInfo::exists(file) ? local : remote) << file;
    outcome.result = true;
    if (!local.isEmpty()) {
        // The library asks before it replaces an item (confirm set), but not
        // for the batch once more. An item moved over another one is taken
        // back by moving it back; the one it replaced is gone either way.
        QList<ItemOutcome> outcomes;
        outcome.result
            = vo::FileManip::moveFileList(local, folder, pane, true, autoRename, false, &outcomes);
        outcome.placed = placedAs(outcomes, { ItemOutcome::Moved, ItemOutcome::Replaced });
    }
    if (!remote.isEmpty() && outcome.result) {
        const CrossDeviceMove across
            = moveAcrossFileSystems(remote, folder, parent.data(), autoRename);
        outcome.placed += across.moved;
        outcome.result = across.complete;
    }
    return outcome;
}

ActionOutcome linkItems(const QStringList &files, const QString &folder, QWidget *pane)
{
    ActionOutcome outcome;
    QStringList refused;
    for (const QString &file : files) {
        const QString source = QFileInfo(file).absoluteFilePath();
        const QString target = targetOf(file, folder);
        // symlink refuses a taken name itself, links and dangling links too:
        // nothing there is ever replaced.
        if (::symlink(QFile::encodeName(source).constData(), QFile::encodeName(target).constData())
            != 0) {
            refused << QCoreApplication::translate("LinkHere", "%1: %2")
                           .arg(QDir::toNativeSeparators(target),
                               QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        outcome.placed.append({ file, target });
    }
    outcome.result = refused.isEmpty();
    if (!refused.isEmpty())
        QMessageBox::warning(pane, QCoreApplication::translate("LinkHere", "Link Here"),
            QCoreApplication::translate("LinkHere", "These links could not be made:\n%1")
                .arg(refused.join(QLatin1Char('\n'))));
    return outcome;
}

} // namespace

ActionOutcome runFileAction(FileAction action, QStringList files, const QString &folder,
    QWidget *pane, bool autoRename, bool confirm)
{
    switch (action) {
    case FileAction::Copy:
        return copyItems(files, folder, pane, confirm);
    case FileAction::Move:
        return moveItems(files, folder, pane, autoRename, confirm);
    case FileAction::Link:
        return linkItems(files, folder, pane);
    case FileAction::None:
        break;
    }
    return ActionOutcome();
}

} // namespace panes
