/*
 * Presents the rows of a marked item view to assistive tools as a list with one child for each
 * row, and tells those tools when the current item or the selection changes. Marking a view lets
 * the factory build its list interface, which makes the item interfaces on demand and keeps their
 * ids. Child numbers are rows under the view's root index, and the list, its items and the
 * announcements all get them from one position function, so an event's child number leads back to
 * the right item. A view has to be marked before its interface is first asked for, since Qt caches
 * the one it gets.
 */
#include "folderviewaccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelection>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

namespace panes {

namespace {

// Marks the views that get the folder's interface; the factory is asked for
// every widget, so it needs a cheap test.
const char exposedProperty[] = "panesFolderItems";

// Ctrl+A in a folder of thousands of files would send as many events; one
// change of the selection within the view tells a reader enough after these.
const int maxAnnouncedItems = 100;

// A text the model gives for accessibility wins; an empty or absent one falls back to what is
// displayed.
QString itemName(const QModelIndex &index)
{
    const QString spoken = index.data(Qt::AccessibleTextRole).toString();
    return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
}

// "Size: 12 bytes, Type: txt File, Date Modified: ..." from the other
// columns of the item's row, whatever the view shows of them.
QString itemDescription(const QModelIndex &index)
{
    const QAbstractItemModel *model = index.model();
    QStringList parts;
    // Column 0 is left out because the item's name is already told from it.
    for (int column = 1; column < model->columnCount(index.parent()); ++column) {
        const QString value = index.sibling(index.row(), column).data(Qt::DisplayRole).toString();
        if (value.isEmpty())
            continue;
        const QString header = model->headerData(column, Qt::Horizontal).toString();
        // Both values go into one arg() call, so a value that itself contains "%1" is left as it
        // is. A column without a header gives its bare value.
        parts << (header.isEmpty() ? value : QStringLiteral("%1: %2").arg(header, value));
    }
    return parts.join(QStringLiteral(", "));
}

// One item of the folder a view shows. It follows its item when the model
// sorts and becomes invalid when the item goes or the view shows another
// folder.
class FolderItemAccessible : public QAccessibleInterface {
public:
    FolderItemAccessible(QAbstractItemView *view, const QModelIndex &index)
        : m_view(view)
        , m_index(index)
    {
    }

    bool isValid() const override
    {
        // The view is tested first: the pointer turns null when the view is destroyed, while a
        // tool may still hold this interface. The other methods that read the item rely on this
        // test before they touch the view or the index.
        return m_view && m_index.isValid() && m_index.parent() == m_view->rootIndex();
    }
    // An item is no QObject, so Qt cannot drop this interface along with an object; the list
    // interface deletes it by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return QString();
        switch (kind) {
        case QAccessible::Name:
            return itemName(m_index);
        case QAccessible::Description:
            return itemDescription(m_index);
        case QAccessible::Help:
            return m_index.data(Qt::ToolTipRole).toString();
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // Clipped to the visible part: an item 30 pixels high that starts 10 above the viewport is
        // reported from the viewport's top edge with a height of 20.
        const QRect shown = m_view->visualRect(m_index) & m_view->viewport()->rect();
        return QRect(m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
        const QItemSelectionModel *selection = m_view->selectionModel();
        state.selected = selection && selection->isSelected(m_index);
        const QModelIndex current = m_view->currentIndex();
        // The current index may lie in any column while m_index is in column 0, so both are
        // compared in column 0.
        state.focused = m_view->hasFocus() && current.sibling(current.row(), 0) == m_index;
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(m_index)))
            state.offscreen = true;
        return state;
    }

    QModelIndex index() const { return m_index; }

private:
    QPointer<QAbstractItemView> m_view;
    QPersistentModelIndex m_index;
};

// The view: a list whose children are the items under its root index.
class FolderViewAccessible : public QAccessibleWidget {
public:
    explicit FolderViewAccessible(QAbstractItemView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~FolderViewAccessible() override
    {
        // Registering handed the item interfaces to Qt's cache, which would keep them after the
        // list is gone unless they are deleted here.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QAbstractItemView *shown = view();
        return shown->model() ? shown->model()->rowCount(shown->rootIndex()) : 0;
    }

    QAccessibleInterface *child(int position) const override
    {
        const QAbstractItemView *shown = view();
        if (!shown->model() || position < 0)
            return nullptr;
        return item(shown->model()->index(position, 0, shown->rootIndex()));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The cast yields null for a null child or another kind of interface, and an item of
        // another model or folder fails the position test; all of these give -1.
        const auto *item = dynamic_cast<const FolderItemAccessible *>(child);
        return item ? accessibleItemPosition(view(), item->index()) : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QAbstractItemView *shown = view();
        const QPoint inViewport = shown->viewport()->mapFromGlobal(QPoint(x, y));
        // The point comes in screen coordinates, but indexAt() expects those of the viewport. Over
        // empty space the index is invalid, and item() turns that into null.
        return item(shown->indexAt(inViewport));
    }

    QAccessibleInterface *focusChild() const override
    {
        const QAbstractItemView *shown = view();
        return shown->hasFocus() ? item(shown->currentIndex()) : nullptr;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = view()->selectionMode() == QAbstractItemView::ExtendedSelection
            || view()->selectionMode() == QAbstractItemView::MultiSelection;
        return state;
    }

private:
    // The cast holds because the constructor takes nothing but a QAbstractItemView.
    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(object()); }

    // The one interface of the item at index (any column of its row), made
    // on first use and kept so that a reader meets the same object again.
    QAccessibleInterface *item(const QModelIndex &index) const
    {
        if (accessibleItemPosition(view(), index) < 0)
            return nullptr;
        // Reduced to column 0, so that every cell of a row finds the same entry. The persistent
        // key follows its item through a sort, so the entry is still found afterwards.
        const QPersistentModelIndex key(index.sibling(index.row(), 0));
        const auto found = m_items.constFind(key);
        if (found != m_items.cend()) {
            // The cache may no longer know the id; a new interface is then made and its id
            // replaces the old one.
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(found.value()))
                return known;
        }
        forgetGoneItems();
        auto *made = new FolderItemAccessible(view(), key);
        m_items.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Drops the interfaces of items that are gone or belong to a folder the
    // view no longer shows, once they outnumber the shown ones.
    void forgetGoneItems() const
    {
        // With 100 rows the sweep waits until 264 interfaces are held. The margin keeps a walk
        // over the whole hash from happening at each new item.
        if (m_items.size() < 2 * childCount() + 64)
            return;
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (accessibleItemPosition(view(), it.key()) >= 0) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_items.erase(it);
        }
    }

    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_items;
};

QAccessibleInterface *folderViewFactory(const QString &, QObject *object)
{
    // Null for any other object lets Qt go on to the next factory.
    auto *view = qobject_cast<QAbstractItemView *>(object);
    if (view && view->property(exposedProperty).toBool())
        return new FolderViewAccessible(view);
    return nullptr;
}

void sendItemEvent(QAbstractItemView *view, QAccessible::Event type, int position)
{
    QAccessibleEvent event(view, type);
    // The receiver resolves this number through the list's child(), so it must be a current row
    // under the root index.
    event.setChild(position);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void exposeFolderItems(QAbstractItemView *view)
{
    // The static's initialiser runs once, so the factory is installed on the first call however
    // many views are marked.
    static const bool installed = [] {
        QAccessible::installFactory(folderViewFactory);
        return true;
    }();
    Q_UNUSED(installed)
    view->setProperty(exposedProperty, true);
}

int accessibleItemPosition(const QAbstractItemView *view, const QModelIndex &index)
{
    // The column is not looked at: any cell of a row gives that row. The result holds only until
    // the model changes, so it is worked out anew for each use.
    if (!index.isValid() || index.model() != view->model() || index.parent() != view->rootIndex())
        return -1;
    return index.row();
}

void announceCurrentItem(QAbstractItemView *view, const QModelIndex &current)
{
    // Without focus in the view nothing is sent, as a focus event would draw a reader away from
    // the widget in use.
    if (!QAccessible::isActive() || !view->hasFocus())
        return;
    const int position = accessibleItemPosition(view, current);
    if (position >= 0)
        sendItemEvent(view, QAccessible::Focus, position);
}

void announceSelectionChange(
    QAbstractItemView *view, const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!QAccessible::isActive())
        return;
    // One count serves both calls below: after 80 removals, 50 additions get only 20 events.
    int announced = 0;
    auto announce = [view, &announced](const QItemSelection &ranges, QAccessible::Event type) {
        for (const QItemSelectionRange &range : ranges) {
            // Rows under another parent would be mistaken for children of the list with the same
            // numbers.
            if (range.parent() != view->rootIndex())
                continue;
            for (int row = range.top(); row <= range.bottom(); ++row) {
                if (announced++ >= maxAnnouncedItems)
                    return;
                sendItemEvent(view, type, row);
            }
        }
    };
    announce(deselected, QAccessible::SelectionRemove);
    announce(selected, QAccessible::SelectionAdd);
    // Sent in every case, so a change cut short at the limit still tells a reader to look at the
    // selection again.
    QAccessibleEvent within(view, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&within);
}

} // namespace panes
