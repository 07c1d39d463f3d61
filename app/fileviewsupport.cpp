/*
 * Carries files between an item view and drag and drop, and shows a notice over the view. Outgoing
 * drags start from the selected rows in row order, which give both the paths and the rectangles of
 * the payload. For incoming drags, FileDropTarget keeps one highlighted folder: move() sets it,
 * leave() and drop() clear it, and paint() draws it. The highlight and the drop resolve the
 * position through the same lookup, so files land in the highlighted folder, or in the view's own
 * when none is.
 */
#include "fileviewsupport.h"

#include "droppedfiles.h"
#include "filedrag.h"
#include "filemodel.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace panes {

QModelIndexList selectedFileIndexes(const QAbstractItemView *view)
{
    // The pane's selection holds the name column alone (NameSelectionModel);
    // only the items of the shown folder count.
    QModelIndexList indexes;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
        if (index.column() == 0 && index.parent() == view->rootIndex())
            indexes.append(index);
    }
    // The selection comes in no promised order. Sorting by row makes first() the topmost selected
    // entry, which the drag code uses as its origin and for its picture.
    std::sort(indexes.begin(), indexes.end(),
        [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return indexes;
}

QStringList selectedFilePaths(const QAbstractItemView *view, const FileModel *model)
{
    QStringList files;
    for (const QModelIndex &index : selectedFileIndexes(view))
        files.append(model->filePath(index));
    return files;
}

namespace {

// The payload of a drag of indexes, the selected files of view.
QMimeData *dragPayloadOf(
    QAbstractItemView *view, const FileModel *model, const QModelIndexList &indexes)
{
    // Rectangles relative to the first icon, as the icon list expects them
    // relative to the place where the drag starts.
    const QSize iconSize = view->iconSize();
    // The caller must pass at least one index, since first() needs one.
    const QPoint origin = view->visualRect(indexes.first()).topLeft();
    // The paths are read from the selection again; they match indexes because both come from
    // selectedFileIndexes() with no change in between.
    auto *payload = new FileDrag(selectedFilePaths(view, model), view);
    for (const QModelIndex &index : indexes) {
        const QRect cell = view->visualRect(index).translated(-origin);
        // The icon is centred across the cell and set at its top: in a cell 100 wide, an icon 48
        // wide starts 26 from the left.
        const QRect pixmapRect(cell.left() + (cell.width() - iconSize.width()) / 2, cell.top(),
            iconSize.width(), iconSize.height());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a cell 80 high
        // at top 0 and an icon 48 high, the icon ends at 47 and the text gets rows 48 to 79, a
        // height of 32.
        const QRect textRect(cell.left(), pixmapRect.bottom() + 1, cell.width(),
            cell.bottom() - pixmapRect.bottom());
        vo::IconDragItem item;
        item.setData(model->fileName(index).toUtf8());
        payload->append(item, pixmapRect, textRect, model->filePath(index));
    }
    return payload;
}

} // namespace

QMimeData *selectionDragPayload(QAbstractItemView *view, const FileModel *model)
{
    const QModelIndexList indexes = selectedFileIndexes(view);
    // Null means that nothing is selected, so callers must check before using the payload.
    return indexes.isEmpty() ? nullptr : dragPayloadOf(view, model, indexes);
}

void startFileDrag(QAbstractItemView *view, FileModel *model, Qt::DropActions supported)
{
    const QModelIndexList indexes = selectedFileIndexes(view);
    if (indexes.isEmpty())
        return;
    // Made on the heap because Qt deletes the drag itself once it is over; the drag in turn owns
    // the payload.
    auto *drag = new QDrag(view);
    drag->setMimeData(dragPayloadOf(view, model, indexes));
    drag->setPixmap(model->fileIcon(indexes.first()).pixmap(view->iconSize()));
    // Blocks until the drag ends. Link is masked out of the offered actions and copy is the
    // default. The result is not used, so nothing is removed here after a move.
    drag->exec(supported & (Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
}

QModelIndex folderIndexAt(const QAbstractItemView *view, const FileModel *model, const QPoint &pos)
{
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid() || !model->isDir(index))
        return QModelIndex();
    // The position may lie in another column of the row. Reducing it to column 0 gives one index
    // per folder, so that setTarget() sees no change while the pointer crosses columns.
    return index.sibling(index.row(), 0);
}

QString dropFolderAt(const QAbstractItemView *view, const FileModel *model, const QPoint &pos)
{
    const QModelIndex folder = folderIndexAt(view, model, pos);
    return model->filePath(folder.isValid() ? folder : view->rootIndex());
}

void paintDropTarget(QPainter *painter, const QRect &rect, const QPalette &palette)
{
    QColor fill = palette.color(QPalette::Highlight);
    fill.setAlpha(70);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
    painter->setBrush(fill);
    // A pen 2 wide reaches 1 to each side of its path. Drawing 1 inside rect keeps the whole
    // stroke within it, so that updating the same rect also erases the highlight.
    painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
    painter->restore();
}

QPoint dropEventPos(const QDropEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

Qt::KeyboardModifiers dropEventModifiers(const QDropEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->modifiers();
#else
    return event->keyboardModifiers();
#endif
}

FileDropTarget::FileDropTarget(QAbstractItemView *view, FileModel *model, TargetRect targetRect)
    : m_view(view)
    , m_model(model)
    , m_targetRect(targetRect)
{
}

void FileDropTarget::setTarget(const QModelIndex &index)
{
    // Moves arrive continually during a drag; staying on the same item costs no repaint.
    if (QModelIndex(m_target) == index)
        return;
    // The old item's area must be asked for before m_target is overwritten, or its highlight would
    // stay on screen.
    if (m_target.isValid())
        m_view->viewport()->update(m_targetRect(m_view, m_target));
    m_target = index;
    if (index.isValid())
        m_view->viewport()->update(m_targetRect(m_view, index));
}

void FileDropTarget::enter(QDragEnterEvent *event)
{
    if (offersFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool FileDropTarget::move(QDragMoveEvent *event)
{
    if (!offersFiles(event->mimeData())) {
        setTarget(QModelIndex());
        event->ignore();
        return false;
    }
    // A drop anywhere has a folder: the item under it or the view's own.
    event->acceptProposedAction();
    // Over a file or empty space this is an invalid index, so nothing is highlighted although the
    // drop is still accepted.
    setTarget(folderIndexAt(m_view, m_model, dropEventPos(event)));
    return true;
}

void FileDropTarget::leave()
{
    setTarget(QModelIndex());
}

QStringList FileDropTarget::drop(QDropEvent *event, QString *folder)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here.
    setTarget(QModelIndex());
    const QStringList files = droppedFiles(event->mimeData());
    // On this path *folder is left as it was; callers must look at the returned list first.
    if (files.isEmpty()) {
        event->ignore();
        return files;
    }
    // The pane carries out a move itself: telling the source "moved" could
    // make it remove what it sent.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    *folder = dropFolderAt(m_view, m_model, dropEventPos(event));
    return files;
}

void FileDropTarget::paint() const
{
    if (!m_target.isValid())
        return;
    // A widget can be painted on only during its paint event, so call this from the viewport's,
    // after the items are drawn, to have the highlight on top.
    QPainter painter(m_view->viewport());
    paintDropTarget(&painter, m_targetRect(m_view, m_target), m_view->palette());
}

ViewNotice::ViewNotice(QAbstractItemView *view)
    : QObject(view)
    , m_view(view)
    , m_label(new QLabel(view->viewport()))
{
    m_label->setObjectName(QStringLiteral("notice"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setMargin(24);
    // Clicks go through the label to the viewport, so the view still answers the mouse under a
    // notice.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->hide();
    // The label is in no layout; watching the viewport's resizes is what keeps it covering the
    // whole area.
    view->viewport()->installEventFilter(this);
}

void ViewNotice::setText(const QString &text)
{
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    m_label->setGeometry(m_view->viewport()->rect());
    // Screen readers hear the notice as the view's description.
    m_view->setAccessibleDescription(text);
}

QString ViewNotice::text() const
{
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false while
    // the view's window is not shown yet, and the notice would be lost.
    return m_label->isHidden() ? QString() : m_label->text();
}

bool ViewNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        m_label->setGeometry(m_view->viewport()->rect());
    // The resize is only observed: passing it on lets the viewport handle it as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace panes
