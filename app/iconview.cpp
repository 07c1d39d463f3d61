#include "iconview.h"

#include "droppedfiles.h"
#include "filedrag.h"
#include "folderviewaccessible.h"

#include <QAccessible>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace panes {

namespace {
QPoint eventPos(const QDropEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

Qt::KeyboardModifiers eventModifiers(const QDropEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->modifiers();
#else
    return event->keyboardModifiers();
#endif
}
} // namespace

IconView::IconView(QFileSystemModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_notice(new QLabel(viewport()))
{
    setModel(model);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setGridSize(QSize(112, 80));
    setIconSize(QSize(40, 40));
    setWordWrap(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    exposeFolderItems(this);

    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setMargin(24);
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notice->hide();
}

void IconView::setNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    m_notice->setGeometry(viewport()->rect());
    // Screen readers hear the notice as the view's description.
    setAccessibleDescription(text);
}

QString IconView::notice() const
{
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void IconView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_notice->setGeometry(viewport()->rect());
}

void IconView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QListView's own event numbers the item as Qt's interface does.
    QAbstractItemView::currentChanged(current, previous);
    announceCurrentItem(this, current);
}

void IconView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    announceSelectionChange(this, selected, deselected);
}

void IconView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // The focus event of the view itself comes after this handler; the
    // current item's comes after that, so that a reader ends on the item.
    if (QAccessible::isActive())
        QTimer::singleShot(0, this, [this]() { announceCurrentItem(this, currentIndex()); });
}

void IconView::selectAll()
{
    // The model has four columns; QListView's own selectAll selects each row
    // in all of them, so that anything reading the selection model met every
    // item four times.
    const QModelIndex root = rootIndex();
    const int rows = model()->rowCount(root);
    if (rows == 0 || selectionMode() == NoSelection)
        return;
    const QItemSelection all(
        model()->index(0, modelColumn(), root), model()->index(rows - 1, modelColumn(), root));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

QModelIndexList IconView::selectedItems() const
{
    // QListView's selectedIndexes holds only the shown column of the shown
    // folder: each item once, whatever made the selection.
    QModelIndexList indexes = selectedIndexes();
    std::sort(indexes.begin(), indexes.end(),
        [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return indexes;
}

QStringList IconView::selectedFiles() const
{
    const QModelIndexList indexes = selectedItems();
    QStringList files;
    for (const QModelIndex &index : std::as_const(indexes))
        files.append(m_model->filePath(index));
    return files;
}

QString IconView::dropFolderAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && m_model->isDir(index))
        return m_model->filePath(index);
    return m_model->filePath(rootIndex());
}

void IconView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndexList indexes = selectedItems();
    if (indexes.isEmpty())
        return;

    // Rectangles relative to the first icon, as the icon list expects them
    // relative to the place where the drag starts.
    const QPoint origin = visualRect(indexes.first()).topLeft();
    QStringList files;
    for (const QModelIndex &index : std::as_const(indexes))
        files.append(m_model->filePath(index));
    auto *payload = new FileDrag(files, this);
    for (const QModelIndex &index : std::as_const(indexes)) {
        const QRect cell = visualRect(index).translated(-origin);
        const QRect pixmapRect(cell.left() + (cell.width() - iconSize().width()) / 2, cell.top(),
            iconSize().width(), iconSize().height());
        const QRect textRect(cell.left(), pixmapRect.bottom() + 1, cell.width(),
            cell.bottom() - pixmapRect.bottom());
        vo::IconDragItem item;
        item.setData(m_model->fileName(index).toUtf8());
        payload->append(item, pixmapRect, textRect, m_model->filePath(index));
    }

    auto *drag = new QDrag(this);
    drag->setMimeData(payload);
    const QIcon icon = m_model->fileIcon(indexes.first());
    drag->setPixmap(icon.pixmap(iconSize()));
    drag->exec(supportedActions & (Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
}

void IconView::dragEnterEvent(QDragEnterEvent *event)
{
    if (offersFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void IconView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!offersFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    // A drop anywhere has a folder: the icon under it or the view's own.
    event->acceptProposedAction();
    emit dragAccepted(eventPos(event));
}

void IconView::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    // The pane carries out a move itself: telling the source "moved" could
    // make it remove what it sent.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(files, dropFolderAt(eventPos(event)), eventModifiers(event),
        viewport()->mapToGlobal(eventPos(event)));
}

} // namespace panes
