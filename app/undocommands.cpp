/*
 * Makes finished file steps undoable. A FileCommand holds, for each item, where it lies, where it
 * goes next and a fingerprint of how it was left; FileHistory keeps the commands on a QUndoStack.
 * FileHistory first asks obstacles, and only when there are none lets the stack call undo or redo,
 * which both go through send. send swaps the two paths of each item that arrived and takes a new
 * fingerprint, ready for the opposite direction. Steps whose items are gone are then dropped.
 */
#include "undocommands.h"

#include "crossdevicemove.h"
#include "trash.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QUndoStack>

#include <sys/stat.h>

namespace panes {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The callers mark both texts with QT_TR_NOOP, since tr gets them here only as variables. A single
// item is named by its first path, the place it came from.
QString describe(const char *one, const char *several, const QList<Placement> &placements)
{
    if (placements.size() == 1)
        return FileCommand::tr(one).arg(nameOf(placements.first().first));
    return FileCommand::tr(several).arg(placements.size());
}

} // namespace

Fingerprint Fingerprint::of(const QString &path)
{
    Fingerprint print;
    struct stat info;
    // lstat looks at a link itself, so a broken link still counts as existing. Any failure, not
    // just an absent path, leaves exists unset.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return print;
    print.exists = true;
    print.device = info.st_dev;
    print.inode = info.st_ino;
    print.mode = info.st_mode;
    print.size = qint64(info.st_size);
    // Nanoseconds tell apart two changes within one second: 2 s and 5 ns become 2000000005.
    print.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return print;
}

bool Fingerprint::operator==(const Fingerprint &other) const
{
    return exists == other.exists && device == other.device && inode == other.inode
        && mode == other.mode && size == other.size && modifiedNs == other.modifiedNs;
}

QList<Fingerprint> fingerprintsOfPlaced(const QList<Placement> &placements)
{
    // Half a frame, as the views' own portions, so that they still paint
    // in time.
    constexpr qint64 portionNs = 8000000;
    // One print for each placement, in the same order: the FileCommand constructor pairs them by
    // index.
    QList<Fingerprint> prints;
    prints.reserve(placements.size());
    QElapsedTimer clock;
    clock.start();
    for (const Placement &placement : placements) {
        if (clock.nsecsElapsed() >= portionNs) {
            // User input stays queued, so no key or click starts another step in the middle of
            // this loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            clock.restart();
        }
        prints.append(Fingerprint::of(placement.second));
    }
    return prints;
}

FileCommand::FileCommand(const QString &text, const QList<Placement> &placements, Way undoWay,
    Way redoWay, QWidget *dialogParent, const QList<Fingerprint> &left)
    : QUndoCommand(text)
    , m_undoWay(undoWay)
    , m_redoWay(redoWay)
    , m_dialogParent(dialogParent)
{
    // Prints taken earlier are used only when there is one for each placement; with any other
    // number all items are looked at now.
    const bool given = left.size() == placements.size();
    m_items.reserve(placements.size());
    for (qsizetype i = 0; i < placements.size(); ++i) {
        const Placement &placement = placements.at(i);
        const Fingerprint print = given ? left.at(i) : Fingerprint::of(placement.second);
        m_madeWithItemsGone = m_madeWithItemsGone || !print.exists;
        // The step is already done, so the item lies at the placement's second path and would go
        // back to its first.
        m_items.append({ placement.second, placement.first, print });
    }
}

FileCommand *FileCommand::copied(
    const QList<Placement> &copies, QWidget *dialogParent, const QList<Fingerprint> &left)
{
    // Undone, the copies go to the Trash; done again, they come back.
    return new FileCommand(
        describe(QT_TR_NOOP("Copy of \"%1\""), QT_TR_NOOP("Copy of %1 items"), copies), copies,
        Way::ToTrash, Way::FromTrash, dialogParent, left);
}

FileCommand *FileCommand::linked(
    const QList<Placement> &links, QWidget *dialogParent, const QList<Fingerprint> &left)
{
    // Undone, the links go to the Trash as copies do; what they point to stays.
    return new FileCommand(
        describe(QT_TR_NOOP("Link to \"%1\""), QT_TR_NOOP("Links to %1 items"), links), links,
        Way::ToTrash, Way::FromTrash, dialogParent, left);
}

FileCommand *FileCommand::moved(
    const QList<Placement> &moves, QWidget *dialogParent, const QList<Fingerprint> &left)
{
    // A move is its own reverse: send swaps the paths, so both directions go the same way.
    return new FileCommand(
        describe(QT_TR_NOOP("Move of \"%1\""), QT_TR_NOOP("Move of %1 items"), moves), moves,
        Way::Move, Way::Move, dialogParent, left);
}

FileCommand *FileCommand::renamed(const QString &from, const QString &to, QWidget *dialogParent)
{
    return new FileCommand(tr("Rename of \"%1\" to \"%2\"").arg(nameOf(from), nameOf(to)),
        { { from, to } }, Way::Move, Way::Move, dialogParent);
}

FileCommand *FileCommand::trashed(const QList<Placement> &trashed, QWidget *dialogParent)
{
    // Each second path must be the one moveToTrash returned, as restoreFromTrash finds the trash
    // record by it.
    return new FileCommand(describe(QT_TR_NOOP("Move to Trash of \"%1\""),
                               QT_TR_NOOP("Move to Trash of %1 items"), trashed),
        trashed, Way::FromTrash, Way::ToTrash, dialogParent);
}

FileCommand *FileCommand::made(const QString &path, QWidget *dialogParent)
{
    // A new folder came from nowhere, so both paths are the same. The first undo sets here to its
    // place in the Trash and there to path, where redo puts it back.
    return new FileCommand(tr("New Folder \"%1\"").arg(nameOf(path)), { { path, path } },
        Way::ToTrash, Way::FromTrash, dialogParent);
}

QStringList FileCommand::obstacles(bool forUndo) const
{
    const Way way = forUndo ? m_undoWay : m_redoWay;
    QStringList lines;
    for (const Item &item : m_items) {
        // Items in the Trash are named by the place they came from.
        const QString name = way == Way::FromTrash ? item.there : item.here;
        // The target is not checked on the way to the Trash: for a copy not yet undone, there is
        // still the source, which normally exists.
        if (Fingerprint::of(item.here) != item.left) {
            lines << tr("%1 has changed since or is gone.").arg(shown(name));
        } else if (way != Way::ToTrash && Fingerprint::of(item.there).exists) {
            lines << tr("%1 is taken by another item.").arg(shown(item.there));
        }
    }
    return lines;
}

bool FileCommand::itemsGone() const
{
    // One absent item is enough. A changed item does not count: it blocks the step, but the step
    // stays on the stack.
    for (const Item &item : m_items) {
        if (!Fingerprint::of(item.here).exists)
            return true;
    }
    return false;
}

void FileCommand::send(Way way, const QString &title)
{
    QStringList failures;
    // A failure does not end the loop; the remaining items are still handled. For a move from /a/x
    // to /b/x, here starts as /b/x and there as /a/x; undo swaps them, and redo swaps them back.
    for (Item &item : m_items) {
        QString error;
        QString arrived;
        switch (way) {
        case Way::Move:
            // The target's folder is asked, as nothing should lie at there itself yet.
            if (onSameFileSystem(item.here, QFileInfo(item.there).absolutePath())) {
                if (renameWithoutReplacing(item.here, item.there, &error))
                    arrived = item.there;
            } else if (QFileInfo(item.here).fileName() == QFileInfo(item.there).fileName()) {
                // Only a folder is passed as the target, so the item arrives under its present
                // name; hence the comparison of names before this.
                const CrossDeviceMove move = moveAcrossFileSystems(
                    { item.here }, QFileInfo(item.there).absolutePath(), m_dialogParent);
                if (move.complete)
                    arrived = item.there;
                else
                    error = tr("it could not be moved back to another file system.");
            } else {
                error = tr("it cannot be renamed on another file system.");
            }
            break;
        case Way::ToTrash:
            arrived = moveToTrash(item.here, &error);
            break;
        case Way::FromTrash:
            if (restoreFromTrash(item.here, item.there, &error))
                arrived = item.there;
            break;
        }
        // An empty arrived means failure whichever way was taken; the item then keeps its paths
        // and print.
        if (arrived.isEmpty()) {
            failures << tr("%1: %2").arg(
                shown(way == Way::FromTrash ? item.there : item.here), error);
            continue;
        }
        // The old place must be saved before here is overwritten. The print is taken anew because
        // a move across file systems changes device and inode, and the next obstacles call
        // compares with it.
        item.there = item.here;
        item.here = arrived;
        item.left = Fingerprint::of(arrived);
    }
    if (failures.isEmpty())
        return;
    // Half of a step cannot be taken back or done again reliably.
    setObsolete(true);
    // The stack deletes an obsolete command only after its undo or redo returns, so the members
    // can still be used here.
    QMessageBox::warning(m_dialogParent, title,
        tr("Not every item could be handled:\n%1").arg(failures.join(QLatin1Char('\n'))));
}

void FileCommand::undo()
{
    send(m_undoWay, tr("Undo"));
    m_done = false;
}

// QUndoStack::push calls redo at once, so m_done must keep that first call from repeating the
// step.
void FileCommand::redo()
{
    // Pushed after the step itself was done.
    if (m_done)
        return;
    send(m_redoWay, tr("Redo"));
    m_done = true;
}

FileHistory::FileHistory(QObject *parent)
    : QObject(parent)
    , m_stack(new QUndoStack(this))
{
}

void FileHistory::record(FileCommand *command)
{
    // Once pushed, the command is the only step next in line either way:
    // when its fingerprints found every item, there is nothing to drop, and
    // thousands of items are not looked at a second time.
    const bool itemsGone = command->madeWithItemsGone();
    // The stack owns the command from here on and deletes the steps that could have been redone,
    // so nothing lies above it.
    m_stack->push(command);
    if (itemsGone)
        dropGoneSteps();
}

void FileHistory::dropGoneSteps()
{
    // QUndoStack deletes an obsolete command instead of undoing or redoing
    // it. Only the next step either way can go: one below it is reached
    // through it.
    bool dropped = false;
    // Each pass removes one step and so brings another next in line; the loop ends when neither
    // neighbour lacks an item.
    for (;;) {
        // With index 2 of 3 steps, command 1 is the next to undo and command 2 the next to redo.
        const int index = m_stack->index();
        // The stack hands out its commands as const; these are ours.
        auto *below = index > 0
            ? static_cast<FileCommand *>(const_cast<QUndoCommand *>(m_stack->command(index - 1)))
            : nullptr;
        auto *above = index < m_stack->count()
            ? static_cast<FileCommand *>(const_cast<QUndoCommand *>(m_stack->command(index)))
            : nullptr;
        if (below && below->itemsGone()) {
            below->setObsolete(true);
            // Moves no files: the stack deletes the obsolete command and lowers its index by one.
            m_stack->undo();
        } else if (above && above->itemsGone()) {
            above->setObsolete(true);
            // Here the index stays, and the following step moves into the freed position.
            m_stack->redo();
        } else {
            break;
        }
        dropped = true;
    }
    if (dropped)
        emit stepsDropped();
}

void FileHistory::undo(QWidget *dialogParent)
{
    if (!m_stack->canUndo())
        return;
    // The cast holds because record takes nothing but a FileCommand.
    const auto *command = static_cast<const FileCommand *>(m_stack->command(m_stack->index() - 1));
    const QStringList obstacles = command->obstacles(true);
    if (!obstacles.isEmpty()) {
        QMessageBox::warning(dialogParent, FileCommand::tr("Undo"),
            FileCommand::tr("\"%1\" cannot be undone:\n%2")
                .arg(command->text(), obstacles.join(QLatin1Char('\n'))));
        // This may delete command, which must not be used afterwards. A step blocked only by a
        // changed item or a taken place stays and can be tried again.
        dropGoneSteps();
        return;
    }
    m_stack->undo();
    // Another step is now next to undo, and its items may have gone in the meantime.
    dropGoneSteps();
}

void FileHistory::redo(QWidget *dialogParent)
{
    if (!m_stack->canRedo())
        return;
    // The next step to redo is at the index itself, not one below it as for undo.
    const auto *command = static_cast<const FileCommand *>(m_stack->command(m_stack->index()));
    const QStringList obstacles = command->obstacles(false);
    if (!obstacles.isEmpty()) {
        QMessageBox::warning(dialogParent, FileCommand::tr("Redo"),
            FileCommand::tr("\"%1\" cannot be redone:\n%2")
                .arg(command->text(), obstacles.join(QLatin1Char('\n'))));
        dropGoneSteps();
        return;
    }
    m_stack->redo();
    dropGoneSteps();
}

} // namespace panes
