#ifndef PANES_UNDOCOMMANDS_H
#define PANES_UNDOCOMMANDS_H

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QUndoCommand>

#include <sys/types.h>

class QUndoStack;
class QWidget;

namespace panes {

// What identifies an item as a step left it: the same object (device and
// inode), kind, size and modification time. An item that differs in any of
// these has been changed or replaced since.
struct Fingerprint {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    static Fingerprint of(const QString &path);
    bool operator==(const Fingerprint &other) const;
    bool operator!=(const Fingerprint &other) const { return !(*this == other); }
};

// A pair of where an item was before a step and where the step put it.
using Placement = QPair<QString, QString>;

// The fingerprints of the items where placements put them, in their order.
// Those of thousands of items take longer than a frame: they are taken in
// portions, and the events that wait, user input excepted, run between two
// portions. The caller's objects may be gone afterwards.
QList<Fingerprint> fingerprintsOfPlaced(const QList<Placement> &placements);

// One undoable step on files: items that a copy made, a move or a rename
// moved, or a deletion put into the Trash. Undo and redo each move every
// item from where it is to its other place, by a rename (a copy and a check
// across file systems), into the Trash or back out of it. The step was done
// before the command is pushed; its first redo does nothing.
class FileCommand : public QUndoCommand {
    Q_DECLARE_TR_FUNCTIONS(FileCommand)
public:
    enum class Way { Move, ToTrash, FromTrash };

    // left: the fingerprints of the placed items, as fingerprintsOfPlaced
    // took them; when empty the command takes them itself.
    static FileCommand *copied(
        const QList<Placement> &copies, QWidget *dialogParent, const QList<Fingerprint> &left = {});
    static FileCommand *linked(
        const QList<Placement> &links, QWidget *dialogParent, const QList<Fingerprint> &left = {});
    static FileCommand *moved(
        const QList<Placement> &moves, QWidget *dialogParent, const QList<Fingerprint> &left = {});
    static FileCommand *renamed(const QString &from, const QString &to, QWidget *dialogParent);
    static FileCommand *trashed(const QList<Placement> &trashed, QWidget *dialogParent);
    // A folder made at path; undone it goes to the Trash, done again it
    // comes back.
    static FileCommand *made(const QString &path, QWidget *dialogParent);

    // Why the next undo (or redo) cannot be done: one line per item that is
    // no longer as the last step left it, or whose other place is taken.
    // Empty when it can.
    QStringList obstacles(bool forUndo) const;
    // True when an item of the step is no longer where the step left it:
    // deleted for good or moved away by someone else. Such a step can be
    // neither undone nor done again.
    bool itemsGone() const;
    // True when an item was already gone as the command took the
    // fingerprints it starts from.
    bool madeWithItemsGone() const { return m_madeWithItemsGone; }

    void undo() override;
    void redo() override;

private:
    struct Item {
        QString here;
        QString there; // for ToTrash: where the item was
        Fingerprint left;
    };
    FileCommand(const QString &text, const QList<Placement> &placements, Way undoWay, Way redoWay,
        QWidget *dialogParent, const QList<Fingerprint> &left = {});
    void send(Way way, const QString &title);

    QList<Item> m_items;
    Way m_undoWay;
    Way m_redoWay;
    QPointer<QWidget> m_dialogParent;
    bool m_done = true;
    bool m_madeWithItemsGone = false;
};

// Undo and Redo of the window: before a step is taken back or done again, it
// checks that every item is still as the step left it and refuses with a box
// that names those that are not.
class FileHistory : public QObject {
    Q_OBJECT
public:
    explicit FileHistory(QObject *parent = nullptr);

    QUndoStack *stack() const { return m_stack; }
    // Takes command, a step already done, onto the history.
    void record(FileCommand *command);

public slots:
    void undo(QWidget *dialogParent);
    void redo(QWidget *dialogParent);
    // Drops the steps next in line for Undo and for Redo whose items are
    // gone (itemsGone), so that the Edit menu never offers them.
    void dropGoneSteps();

signals:
    // Steps were dropped; the stack's own signals may not say so.
    void stepsDropped();

private:
    QUndoStack *m_stack;
};

} // namespace panes

#endif
