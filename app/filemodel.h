#ifndef PANES_FILEMODEL_H
#define PANES_FILEMODEL_H

#include <QFileSystemModel>

namespace panes {

// The file system model of a pane. Its names sort in natural order (f2
// before f10, case aside) under every locale: the model compares names with
// a numeric QCollator, which under the C locale (a machine without a
// language set) compares plainly, digit by digit.
class FileModel : public QFileSystemModel {
    Q_OBJECT
public:
    explicit FileModel(QObject *parent = nullptr);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
};

} // namespace panes

#endif
