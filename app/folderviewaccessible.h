#ifndef PANES_FOLDERVIEWACCESSIBLE_H
#define PANES_FOLDERVIEWACCESSIBLE_H

class QAbstractItemView;
class QItemSelection;
class QModelIndex;

namespace panes {

// Screen readers meet a view of one folder as a list of that folder's items:
// one accessible child per item under the view's root index, in the model's
// order, named by the item's name and described by the other columns of its
// row (size, type, date), with its selected and focused states.
//
// Qt's own interface for item views counts the rows and columns of the
// model's top level, not those of the root index, so for a view of one
// folder of a file system model it names the wrong items and misses most.
//
// exposeFolderItems gives view this interface; call it before the view is
// first shown. The view then reports through the functions below, in place
// of its base class's accessibility events, whose child numbers follow
// Qt's own interface.
void exposeFolderItems(QAbstractItemView *view);

// Announces current as the focused item when view has the focus.
void announceCurrentItem(QAbstractItemView *view, const QModelIndex &current);

// Announces the items that became selected and unselected, and that the
// selection within view changed.
void announceSelectionChange(
    QAbstractItemView *view, const QItemSelection &selected, const QItemSelection &deselected);

// The position of the accessible child that stands for index; -1 when
// index is no item of the folder view shows.
int accessibleItemPosition(const QAbstractItemView *view, const QModelIndex &index);

} // namespace panes

#endif
