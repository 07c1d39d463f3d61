#include "detailsview.h"

#include "filemodel.h"
#include "fileviewsupport.h"
#include "folderviewaccessible.h"

#include <QAccessible>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>

namespace panes {

DetailsView::DetailsView(FileModel *model, QWidget *parent)
    : QTreeView(parent)
    , m_model(model)
    , m_notice(nullptr)
{
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setTextElideMode(Qt::ElideMiddle);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The pane sorts the model; the header shows and changes its order.
    header()->setSortIndicatorShown(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Room for a size, a type and a date as the locale writes them; measured
    // once, not for every row of a large folder.
    const QFontMetrics metrics = fontMetrics();
    header()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("000.0 MiB")) + 16);
    header()->resizeSection(
        2, metrics.horizontalAdvance(QStringLiteral("plain text document")) + 16);
    header()->resizeSection(3,
        metrics.horizontalAdvance(
            QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat))
            + 24);
    // Screen readers meet the items of the folder shown, as in the icon view.
    exposeFolderItems(this);
    m_notice = new ViewNotice(this);
    // The whole row marks a folder that receives a drop.
    m_drops.reset(new FileDropTarget(
        this, model, [](const QAbstractItemView *view, const QModelIndex &index) {
            const QRect name = view->visualRect(index);
            return QRect(0, name.top(), view->viewport()->width(), name.height());
        }));
}

DetailsView::~DetailsView() = default;

QStringList DetailsView::selectedFiles() const
{
    return selectedFilePaths(this, m_model);
}

void DetailsView::setNotice(const QString &text)
{
    m_notice->setText(text);
}

QString DetailsView::notice() const
{
    return m_notice->text();
}

void DetailsView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The icon view and the rename work on the name column: a click on a
    // row's date makes its name current.
    if (current.isValid() && current.column() != 0) {
        selectionModel()->setCurrentIndex(
            current.sibling(current.row(), 0), QItemSelectionModel::NoUpdate);
        return;
    }
    // QTreeView's own event numbers the item as Qt's interface does; the
    // rows whose focus mark moves are painted again here instead.
    QAbstractItemView::currentChanged(current, previous);
    viewport()->update();
    announceCurrentItem(this, current);
}

void DetailsView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    announceSelectionChange(this, selected, deselected);
}

void DetailsView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    // As in the icon view: the reader ends on the current item.
    if (QAccessible::isActive())
        QTimer::singleShot(0, this, [this]() { announceCurrentItem(this, currentIndex()); });
}

void DetailsView::startDrag(Qt::DropActions supportedActions)
{
    startFileDrag(this, m_model, supportedActions);
}

QModelIndex DetailsView::dropTarget() const
{
    return m_drops->target();
}

void DetailsView::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops->enter(event);
}

void DetailsView::dragMoveEvent(QDragMoveEvent *event)
{
    m_drops->move(event);
}

void DetailsView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drops->leave();
    QTreeView::dragLeaveEvent(event);
}

void DetailsView::dropEvent(QDropEvent *event)
{
    QString folder;
    const QStringList files = m_drops->drop(event, &folder);
    if (!files.isEmpty())
        emit filesDropped(
            files, folder, dropEventModifiers(event), viewport()->mapToGlobal(dropEventPos(event)));
}

void DetailsView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    m_drops->paint();
}

} // namespace panes
