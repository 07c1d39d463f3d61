/*
 * Shows a folder's items as a wrapped grid of icons and paints the full name of one item whose
 * label is cut. viewportEvent() tracks the item under the mouse in m_hovered, wholeNameIndex()
 * decides from it and the current item whose name to show, and paintEvent() draws that name over
 * the finished list. Drag events go to m_drops, and their outcome leaves as the signals
 * dragAccepted and filesDropped. Changes of the current item and the selection are announced to
 * accessibility tools by shared helpers instead of by QListView.
 */
#include "iconview.h"

#include "fileitemdelegate.h"
#include "filemodel.h"
#include "fileviewsupport.h"
#include "folderviewaccessible.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace panes {

IconView::IconView(FileModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_notice(nullptr)
{
    setModel(model);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    // Must come before the grid size, whose height reads iconSize(): with a line spacing of 17 and
    // three name lines it is 40 + 51 plus four margins.
    setIconSize(QSize(40, 40));
    // Room for the icon and three lines of its name.
    setGridSize(QSize(112,
        4 * IconItemDelegate::margin + iconSize().height()
            + IconItemDelegate::nameLines * fontMetrics().lineSpacing()));
    setWordWrap(true);
    setTextElideMode(Qt::ElideMiddle);
    // Without tracking, mouse moves arrive only while a button is down, and viewportEvent() could
    // not follow the hovered item.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // setMovement(Static) switches dragging and the viewport's drops off, so these calls have to
    // follow it.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    exposeFolderItems(this);

    m_notice = new ViewNotice(this);
    m_drops.reset(new FileDropTarget(
        this, model, [](const QAbstractItemView *view, const QModelIndex &index) {
            return view->visualRect(index);
        }));
}

IconView::~IconView() = default;

void IconView::setNotice(const QString &text)
{
    m_notice->setText(text);
}

QString IconView::notice() const
{
    return m_notice->text();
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

// The lambda reads currentIndex() when the timer fires, so it announces the item that is current
// by then. With this as context, the timer's call is dropped if the view is destroyed first.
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
    // An empty folder has to return early: the last row would be -1, which gives no valid index to
    // end the range.
    const int rows = model()->rowCount(root);
    if (rows == 0 || selectionMode() == NoSelection)
        return;
    const QItemSelection all(
        model()->index(0, modelColumn(), root), model()->index(rows - 1, modelColumn(), root));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

QModelIndexList IconView::selectedItems() const
{
    return selectedFileIndexes(this);
}

QStringList IconView::selectedFiles() const
{
    return selectedFilePaths(this, m_model);
}

QString IconView::dropFolderAt(const QPoint &pos) const
{
    // The qualifier is needed: the member of the same name hides the namespace's function inside
    // this class.
    return panes::dropFolderAt(this, m_model, pos);
}

void IconView::startDrag(Qt::DropActions supportedActions)
{
    startFileDrag(this, m_model, supportedActions);
}

QModelIndex IconView::dropTarget() const
{
    return m_drops->target();
}

void IconView::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops->enter(event);
}

void IconView::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_drops->move(event))
        emit dragAccepted(dropEventPos(event));
}

void IconView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drops->leave();
    QListView::dragLeaveEvent(event);
}

void IconView::dropEvent(QDropEvent *event)
{
    QString folder;
    const QStringList files = m_drops->drop(event, &folder);
    // An empty list means there is nothing to carry out, so no signal is sent. The position is
    // mapped from the viewport to the screen for the receiver.
    if (!files.isEmpty())
        emit filesDropped(
            files, folder, dropEventModifiers(event), viewport()->mapToGlobal(dropEventPos(event)));
}

// Gives the view's general options with the item's rectangle. Whether the item is selected,
// hovered or focused is left for the caller to add, as paintEvent() does.
QStyleOptionViewItem IconView::itemOption(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    initViewItemOption(&option);
#else
    option = viewOptions();
#endif
    option.rect = visualRect(index);
    return option;
}

// The hovered item takes precedence, and the current one counts only if it is selected and nothing
// is hovered. So while the mouse is on an item whose name fits, no whole name is shown, even if
// the selected item's name is cut.
QModelIndex IconView::wholeNameIndex() const
{
    auto *delegate = qobject_cast<IconItemDelegate *>(itemDelegate());
    QModelIndex index = m_hovered;
    if (!index.isValid() && selectionModel()->isSelected(currentIndex()))
        index = currentIndex();
    // The parent test refuses a hovered index left from a folder that is no longer the root.
    if (!delegate || !index.isValid() || index.parent() != rootIndex())
        return QModelIndex();
    return delegate->nameIsCut(itemOption(index), index) ? index : QModelIndex();
}

void IconView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // Painted last, the whole name lies over the labels below it.
    const QModelIndex whole = wholeNameIndex();
    // Skipped during editing, when the name would be painted around the open editor.
    if (whole.isValid() && state() != EditingState) {
        QStyleOptionViewItem option = itemOption(whole);
        if (selectionModel()->isSelected(whole))
            option.state |= QStyle::State_Selected;
        if (whole == QModelIndex(m_hovered))
            option.state |= QStyle::State_MouseOver;
        if (whole == currentIndex() && hasFocus())
            option.state |= QStyle::State_HasFocus;
        QPainter painter(viewport());
        // The static_cast relies on wholeNameIndex(), which returns a valid index only after its
        // qobject_cast has found an IconItemDelegate.
        static_cast<IconItemDelegate *>(itemDelegate())->paintWholeName(&painter, option, whole);
    }
    // Drawn after the whole name, so that the drop marking ends up on top.
    m_drops->paint();
}

bool IconView::viewportEvent(QEvent *event)
{
    QModelIndex hovered = m_hovered;
    switch (event->type()) {
    case QEvent::MouseMove:
        hovered = indexAt(static_cast<QMouseEvent *>(event)->pos());
        break;
    case QEvent::Leave:
        hovered = QModelIndex();
        break;
    default:
        break;
    }
    // Repaints only when the item changes, not at each mouse move. Empty space gives an invalid
    // index, which clears the old name in the same way.
    if (hovered != QModelIndex(m_hovered)) {
        m_hovered = hovered;
        // A whole name reaches beyond its item.
        viewport()->update();
    }
    // The event is passed on in every case; the tracking above only observes it.
    return QListView::viewportEvent(event);
}

} // namespace panes
