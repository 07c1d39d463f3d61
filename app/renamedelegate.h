#ifndef PANES_RENAMEDELEGATE_H
#define PANES_RENAMEDELEGATE_H

#include <QStyledItemDelegate>

class QFileSystemModel;

namespace panes {

// Edits an icon's name in place and renames the file through the library,
// which reports what goes wrong; the model itself never renames anything.
class RenameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    RenameDelegate(QFileSystemModel *model, QWidget *dialogParent);

    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QFileSystemModel *m_model;
    QWidget *m_dialogParent;
};

} // namespace panes

#endif
