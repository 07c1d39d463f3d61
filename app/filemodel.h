#ifndef PANES_FILEMODEL_H
#define PANES_FILEMODEL_H

#include "fileentry.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <vector>

namespace panes {

class IconProvider;

// The model of the folder a pane shows: one item for the folder, whose
// rows are its entries, with the columns, roles and texts of
// QFileSystemModel (name, size, type, date modified).
//
// It never reads the file system on its own but for a path asked by
// index() that it does not hold yet (a folder just made, a name just
// renamed). The folder feed hands it the folder's entries, read on the
// feed's listing thread, and later what changed in portions. Rows are kept
// in the sort order at every change: a new or changed entry goes straight
// to its place, compared by keys made when it was read, so that no change
// costs a sort of the whole folder. Folders come first when sorted by name
// or size; names sort in natural order (f2 before f10, case aside) under
// every locale; a descending order reverses the whole list.
class FileModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The roles of QFileSystemModel, with its values.
    enum Roles {
        FileIconRole = Qt::DecorationRole,
        FilePathRole = Qt::UserRole + 1,
        FileNameRole = Qt::UserRole + 2,
        FilePermissions = Qt::UserRole + 3,
    };

    // icons gives the icons and types of entries; it must outlive the model.
    explicit FileModel(IconProvider *icons, QObject *parent = nullptr);
    ~FileModel() override;

    IconProvider *iconProvider() const { return m_icons; }

    // Shows the folder path (absolute and clean): another folder starts
    // empty, until takeFolder hands its entries. Returns the folder's item.
    QModelIndex setRootPath(const QString &path);
    QString rootPath() const { return m_root; }
    // The item of the folder shown or of an entry of it; an entry not held
    // yet is read now. Invalid for any other path and for hidden entries
    // while hidden ones are filtered out.
    QModelIndex index(const QString &path, int column = 0) const;
    QModelIndex index(
        int row, int column, const QModelIndex &parent = QModelIndex()) const override;

    // QDir::Hidden shows the entries whose names begin with a dot.
    void setFilter(QDir::Filters filters);
    QDir::Filters filter() const { return m_filter; }
    // Read-only rows cannot be edited (renamed in place).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    QString filePath(const QModelIndex &index) const;
    QString fileName(const QModelIndex &index) const;
    QFileInfo fileInfo(const QModelIndex &index) const;
    QIcon fileIcon(const QModelIndex &index) const;
    bool isDir(const QModelIndex &index) const;
    qint64 size(const QModelIndex &index) const;
    QString type(const QModelIndex &index) const;
    QDateTime lastModified(const QModelIndex &index) const;

    // What the feed hands over, for the folder shown (others are ignored).
    // entries are what folder holds now: they replace what the model held.
    void takeFolder(const QString &folder, const QList<FileEntry> &entries);
    // New or changed entries.
    void takeEntries(const QString &folder, const QList<FileEntry> &entries);
    // Entries that are gone.
    void dropEntries(const QString &folder, const QStringList &names);
    // The entry named so, shown or hidden; null when there is none.
    const FileEntry *entry(const QString &name) const;
    // Every entry's name, hidden ones included.
    QStringList names() const;

    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // The entries of path, the folder shown, are all in the model.
    void directoryLoaded(const QString &path);

private:
    bool isRoot(const QModelIndex &index) const;
    const FileEntry *entryAt(const QModelIndex &index) const;
    QModelIndex rootIndex(int column = 0) const;
    bool isShown(const FileEntry *entry) const;
    bool less(const FileEntry *left, const FileEntry *right) const;
    int compareTypes(const QString &left, const QString &right) const;
    // Where entry stands in m_rows; -1 when it is not shown.
    int positionOf(const FileEntry *entry) const;
    // The row of the view for a place in m_rows that holds count entries.
    int rowAt(int position, int count) const;
    void addEntry(const FileEntry &entry);
    void updateEntry(FileEntry *held, const FileEntry &entry);
    void insertRow(FileEntry *entry);
    void removeEntry(const QString &name);
    // Rebuilds m_rows (filter and order) as one change of the layout, which
    // keeps the selection and the current item on their entries.
    void relayout();

    IconProvider *m_icons;
    QCollator m_collator;
    mutable QHash<QString, QCollatorSortKey> m_typeKeys;
    QString m_root;
    QDir::Filters m_filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    bool m_readOnly = true;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Every entry by name, owned here; m_rows holds those shown, in
    // ascending order of the sort column whatever the order shown.
    QHash<QString, FileEntry *> m_entries;
    // Hidden entries shown anyway, since index() was asked for them.
    QSet<QString> m_bypass;
    std::vector<FileEntry *> m_rows;
};

} // namespace panes

#endif
