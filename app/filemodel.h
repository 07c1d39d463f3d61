#ifndef PANES_FILEMODEL_H
#define PANES_FILEMODEL_H

#include <QFileSystemModel>

namespace panes {

class IconProvider;

// The file system model of a pane. Its names sort in natural order (f2
// before f10, case aside) under every locale: the model compares names with
// a numeric QCollator, which under the C locale (a machine without a
// language set) compares plainly, digit by digit.
//
// Its icons and types come from an IconProvider, set with useIcons: the
// types that the content of files told later are taken into the rows as an
// update of the files, as the model takes a change on disk.
class FileModel : public QFileSystemModel {
    Q_OBJECT
public:
    explicit FileModel(QObject *parent = nullptr);

    // Sets icons as the icon provider; it must outlive the model.
    void useIcons(IconProvider *icons);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void takeTypes(const QString &folder, const QStringList &names);
};

} // namespace panes

#endif
