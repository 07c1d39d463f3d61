#include "nameselectionmodel.h"

namespace panes {

NameSelectionModel::NameSelectionModel(QAbstractItemModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
{
}

void NameSelectionModel::select(const QItemSelection &selection, SelectionFlags command)
{
    // The details view selects whole rows, Ctrl+A every column: both become
    // the same names.
    QItemSelection names;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        names.append(QItemSelectionRange(range.topLeft().sibling(range.top(), 0),
            range.bottomRight().sibling(range.bottom(), 0)));
    }
    command &= ~(Rows | Columns);
    QItemSelectionModel::select(names, command);
}

} // namespace panes
