#ifndef PANES_NAMESELECTIONMODEL_H
#define PANES_NAMESELECTIONMODEL_H

#include <QItemSelectionModel>

namespace panes {

// The selection that a pane's icon and details views share: whatever view or
// key makes it, it holds the name column of each selected item and no other
// column, so that every reader of the selection meets each file once. The
// details view shows the rest of a selected row as selected.
class NameSelectionModel : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit NameSelectionModel(QAbstractItemModel *model, QObject *parent = nullptr);

    using QItemSelectionModel::select;
    void select(const QItemSelection &selection, SelectionFlags command) override;
};

} // namespace panes

#endif
