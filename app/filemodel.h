#ifndef PANES_FILEMODEL_H
#define PANES_FILEMODEL_H

#include <QFileInfo>
#include <QFileSystemModel>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>

namespace panes {

class IconProvider;

// The file system model of a pane. Its names sort in natural order (f2
// before f10, case aside) under every locale: the model compares names with
// a numeric QCollator, which under the C locale (a machine without a
// language set) compares plainly, digit by digit.
//
// Its icons and types come from an IconProvider, set with useIcons: the
// types that the content of files told later are taken into the rows as an
// update of the files (takeTypes), as the model takes a change on disk. Changes on disk
// are handed to it in portions (FolderFeed), through the handlers that
// QFileSystemModel's own watching feeds.
class FileModel : public QFileSystemModel {
    Q_OBJECT
public:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    using FileUpdates = QList<QPair<QString, QFileInfo>>;
#else
    using FileUpdates = QVector<QPair<QString, QFileInfo>>;
#endif

    explicit FileModel(QObject *parent = nullptr);

    // Sets icons as the icon provider; it must outlive the model.
    void useIcons(IconProvider *icons);

    // The entries of folder named in updates are new or changed: the model
    // adds them or takes their new state.
    void takeUpdates(const QString &folder, const FileUpdates &updates);
    // folder holds names (and nothing else): the model drops the entries
    // it has there under other names.
    void takeListing(const QString &folder, const QStringList &names);
    // While feeding, the sorts that new and changed entries ask for wait
    // for its end and run once then.
    void setFeeding(bool feeding);
    // The content of the files named in folder told their types: the model
    // asks the provider again for those it shows.
    void takeTypes(const QString &folder, const QStringList &names);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sortNow(int column, Qt::SortOrder order);

    bool m_feeding = false;
    bool m_sortWaits = false;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace panes

#endif
