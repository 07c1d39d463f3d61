#ifndef PANES_FILEVIEWSUPPORT_H
#define PANES_FILEVIEWSUPPORT_H

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>
#include <Qt>

class QAbstractItemView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QPainter;
class QPalette;
class QRect;
class QPoint;

namespace panes {

class FileModel;

// What the icon view and the details view of a pane do alike, so that a
// selection, a drag and a drop behave the same in both.

// The selected files of view, one index (of the name column) for each,
// in the order of the rows.
QModelIndexList selectedFileIndexes(const QAbstractItemView *view);
QStringList selectedFilePaths(const QAbstractItemView *view, const FileModel *model);

// What a drag of the selected files carries: a FileDrag of their paths with
// each icon's place and label, relative to the first; null when nothing is
// selected.
QMimeData *selectionDragPayload(QAbstractItemView *view, const FileModel *model);

// Starts a drag of the selected files (a FileDrag with the icons' places).
void startFileDrag(QAbstractItemView *view, FileModel *model, Qt::DropActions supported);

// The folder item under pos (viewport coordinates), of the name column;
// invalid when pos is on a file or on empty space.
QModelIndex folderIndexAt(const QAbstractItemView *view, const FileModel *model, const QPoint &pos);

// The folder that receives a drop at pos: the folder under pos, else the
// folder that view shows.
QString dropFolderAt(const QAbstractItemView *view, const FileModel *model, const QPoint &pos);

// Marks rect as the place a drag would drop into: a frame and a light fill
// in the highlight colour, over what the view painted.
void paintDropTarget(QPainter *painter, const QRect &rect, const QPalette &palette);

QPoint dropEventPos(const QDropEvent *event);
Qt::KeyboardModifiers dropEventModifiers(const QDropEvent *event);

// Takes drags and drops of files over a view: accepts what offers files,
// marks the folder under the pointer as the drop target while the drag is
// over it, and takes a drop apart into its files and receiving folder.
// targetRect gives the rectangle that marks an item.
class FileDropTarget {
public:
    using TargetRect = QRect (*)(const QAbstractItemView *view, const QModelIndex &index);
    FileDropTarget(QAbstractItemView *view, FileModel *model, TargetRect targetRect);

    void enter(QDragEnterEvent *event);
    // True when the drag is accepted at its position.
    bool move(QDragMoveEvent *event);
    void leave();
    // The dropped files, empty (and the event ignored) when there are none;
    // folder is where they go.
    QStringList drop(QDropEvent *event, QString *folder);

    QModelIndex target() const { return m_target; }
    // Marks the drop target over what the view painted.
    void paint() const;

private:
    void setTarget(const QModelIndex &index);

    QAbstractItemView *m_view;
    FileModel *m_model;
    TargetRect m_targetRect;
    QPersistentModelIndex m_target;
};

// A text shown across a view's viewport instead of its items, e.g. why a
// folder shows nothing; drops still reach the view. It follows the
// viewport's size.
class ViewNotice : public QObject {
public:
    explicit ViewNotice(QAbstractItemView *view);
    void setText(const QString &text);
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_view;
    QLabel *m_label;
};

} // namespace panes

#endif
