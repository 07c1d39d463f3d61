/*
 * Serves one folder as a tree of two levels: a root item and, below it, a row for each shown
 * entry. m_entries owns the entries by name; m_rows borrows the shown ones and stays in ascending
 * order of less(), while descending order just mirrors the row numbers. setRootPath comes first,
 * as listings for another folder are ignored; takeFolder, takeEntries and dropEntries then become
 * inserted, changed, moved and removed rows. Entries are found in m_rows by binary search, so a
 * change to an entry's sort values must go along with a check of its place.
 */
#include "filemodel.h"

#include "iconprovider.h"

#include <QCoreApplication>
#include <QImage>
#include <QLocale>

#include <algorithm>

namespace panes {

namespace {
// The internal ids of the two kinds of items.
constexpr quintptr folderItem = 1;
// Indexes hold this kind, not a pointer to the entry: entryAt finds the entry by row, so an
// outdated index may name another entry but not a deleted one.
constexpr quintptr entryItem = 2;
constexpr int columns = 4;

// Decides whether a listed entry is worth an update. The name's key is left out, as it follows
// from the name. Icons are compared by cache key, so an equal picture loaded anew counts as a
// change.
bool sameEntry(const FileEntry &left, const FileEntry &right)
{
    return left.name == right.name && left.size == right.size && left.modifiedMs == right.modifiedMs
        && left.modifiedKnown == right.modifiedKnown && left.isDir == right.isDir
        && left.writable == right.writable && left.type == right.type
        && left.icon.cacheKey() == right.icon.cacheKey();
}
} // namespace

FileModel::FileModel(IconProvider *icons, QObject *parent)
    : QAbstractItemModel(parent)
    , m_icons(icons)
    , m_collator(naturalCollator())
{
}

FileModel::~FileModel()
{
    // m_rows points to the same objects and must not be deleted too.
    qDeleteAll(m_entries);
}

QModelIndex FileModel::setRootPath(const QString &path)
{
    // The same path again keeps entries, rows and selection. index() compares cleaned paths with
    // m_root, so path should come in clean form.
    if (path != m_root) {
        beginResetModel();
        qDeleteAll(m_entries);
        m_entries.clear();
        m_rows.clear();
        // These names belong to the folder being left; a hidden entry of the same name in the next
        // one must not show because of them.
        m_bypass.clear();
        m_root = path;
        endResetModel();
    }
    return rootIndex();
}

QModelIndex FileModel::index(const QString &path, int column) const
{
    if (m_root.isEmpty() || path.isEmpty())
        return QModelIndex();
    const QString clean = QDir::cleanPath(path);
    if (clean == m_root)
        return rootIndex(column);
    const int slash = int(clean.lastIndexOf(QLatin1Char('/')));
    // "/home/a/x.txt" splits into "/home/a" and "x.txt". For "/etc" the slash is at 0 and the part
    // before it is empty, so the folder is set to "/".
    const QString folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    if (slash < 0 || folder != m_root)
        return QModelIndex();
    const QString name = clean.mid(slash + 1);
    const FileEntry *held = m_entries.value(name);
    if (!held) {
        // Asked before the feed hands it over: a folder just made, a name
        // just renamed. It is read now, as the caller wants its item now.
        const QFileInfo info(clean);
        // exists() follows links and is false for a broken one, which still is an entry of the
        // folder.
        if (!info.exists() && !info.isSymLink())
            return QModelIndex();
        FileEntry entry = readEntry(info, info.fileName(), m_icons, m_collator);
        entry.type = m_icons->type(info);
        // This const lookup can insert a row, here or below for a hidden entry. Row numbers and
        // plain indexes that a caller took earlier may then be out of date.
        const_cast<FileModel *>(this)->addEntry(entry);
        held = m_entries.value(name);
    }
    if (held && !isShown(held)) {
        // Asked for by its path, a hidden entry is shown while the folder
        // is, as QFileSystemModel shows it.
        auto *self = const_cast<FileModel *>(this);
        // Must precede the insertion and positionOf below, which finds an entry only when isShown
        // accepts it.
        self->m_bypass.insert(name);
        self->insertRow(m_entries.value(name));
    }
    const int position = held ? positionOf(held) : -1;
    if (position < 0)
        return QModelIndex();
    return createIndex(rowAt(position, int(m_rows.size())), column, entryItem);
}

QModelIndex FileModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columns || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 && !m_root.isEmpty() ? rootIndex(column) : QModelIndex();
    if (!isRoot(parent) || row >= int(m_rows.size()))
        return QModelIndex();
    return createIndex(row, column, entryItem);
}

void FileModel::setFilter(QDir::Filters filters)
{
    if (filters == m_filter)
        return;
    // Hidden entries stay in m_entries under any filter, so the rows can be rebuilt without
    // reading the folder again.
    m_filter = filters;
    relayout();
}

QString FileModel::filePath(const QModelIndex &index) const
{
    if (isRoot(index))
        return m_root;
    const FileEntry *entry = entryAt(index);
    if (!entry)
        return QString();
    // The root "/" already ends in the separator: "/" and "etc" must give "/etc", not "//etc".
    return m_root.endsWith(QLatin1Char('/')) ? m_root + entry->name
                                             : m_root + QLatin1Char('/') + entry->name;
}

QString FileModel::fileName(const QModelIndex &index) const
{
    if (isRoot(index))
        return QFileInfo(m_root).fileName();
    const FileEntry *entry = entryAt(index);
    return entry ? entry->name : QString();
}

QFileInfo FileModel::fileInfo(const QModelIndex &index) const
{
    return QFileInfo(filePath(index));
}

QIcon FileModel::fileIcon(const QModelIndex &index) const
{
    // The icon is held by column 0 alone, so an index of another column is led there first.
    return qvariant_cast<QIcon>(data(index.sibling(index.row(), 0), Qt::DecorationRole));
}

bool FileModel::isDir(const QModelIndex &index) const
{
    if (isRoot(index))
        return true;
    const FileEntry *entry = entryAt(index);
    return entry && entry->isDir;
}

qint64 FileModel::size(const QModelIndex &index) const
{
    const FileEntry *entry = entryAt(index);
    return entry ? entry->size : 0;
}

QString FileModel::type(const QModelIndex &index) const
{
    const FileEntry *entry = entryAt(index);
    return entry ? entry->type : QString();
}

QDateTime FileModel::lastModified(const QModelIndex &index) const
{
    const FileEntry *entry = entryAt(index);
    // An unknown time is stored as 0 milliseconds, which would otherwise be shown as a date in
    // 1970.
    if (!entry || !entry->modifiedKnown)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(entry->modifiedMs);
}

void FileModel::takeFolder(const QString &folder, const QList<FileEntry> &entries)
{
    // A listing that arrives after the model went on to another folder is dropped without a
    // signal.
    if (folder != m_root)
        return;
    if (m_entries.isEmpty()) {
        // A folder newly shown: its rows come in at once, sorted here.
        std::vector<FileEntry *> rows;
        // The rows are built aside, because m_rows must not change before beginInsertRows; one
        // signal then covers them all. Unlike addEntry, this makes no missing keys, so entries
        // must bring their nameKey. If index() has already read an entry, the other branch runs
        // and rows come in one by one.
        rows.reserve(size_t(entries.size()));
        m_entries.reserve(entries.size());
        for (const FileEntry &entry : entries) {
            auto *held = new FileEntry(entry);
            m_entries.insert(entry.name, held);
            if (isShown(held))
                rows.push_back(held);
        }
        std::sort(rows.begin(), rows.end(),
            [this](const FileEntry *left, const FileEntry *right) { return less(left, right); });
        if (!rows.empty()) {
            beginInsertRows(rootIndex(), 0, int(rows.size()) - 1);
            m_rows.swap(rows);
            endInsertRows();
        }
    } else {
        // Listed again (a reload): what stayed keeps its rows and whatever
        // is selected of it.
        QSet<QString> listed;
        listed.reserve(entries.size());
        for (const FileEntry &entry : entries)
            listed.insert(entry.name);
        // Collected first, since dropping names changes the map that this loop walks.
        QStringList gone;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (!listed.contains(it.key()))
                gone << it.key();
        }
        dropEntries(folder, gone);
        takeEntries(folder, entries);
    }
    // Sent for an empty folder too, where no rows were inserted.
    emit directoryLoaded(folder);
}

void FileModel::takeEntries(const QString &folder, const QList<FileEntry> &entries)
{
    if (folder != m_root)
        return;
    for (const FileEntry &entry : entries) {
        // Unchanged entries cause no signal, so views need not repaint them.
        FileEntry *held = m_entries.value(entry.name);
        if (!held)
            addEntry(entry);
        else if (!sameEntry(*held, entry))
            updateEntry(held, entry);
    }
}

void FileModel::dropEntries(const QString &folder, const QStringList &names)
{
    if (folder != m_root)
        return;
    for (const QString &name : names)
        removeEntry(name);
}

const FileEntry *FileModel::entry(const QString &name) const
{
    return m_entries.value(name);
}

QStringList FileModel::names() const
{
    // Includes the hidden entries that have no row.
    return m_entries.keys();
}

QModelIndex FileModel::parent(const QModelIndex &child) const
{
    // The root item has no parent: it is the single top-level row, and entries hang below it.
    if (child.isValid() && child.internalId() == entryItem)
        return rootIndex();
    return QModelIndex();
}

int FileModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_root.isEmpty() ? 0 : 1;
    // Children hang on column 0 alone, as views expect of a tree model.
    if (isRoot(parent) && parent.column() == 0)
        return int(m_rows.size());
    return 0;
}

int FileModel::columnCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : columns;
}

bool FileModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant FileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const FileEntry *entry = entryAt(index);
    const bool root = isRoot(index);
    if (!entry && !root)
        return QVariant();
    const bool dir = root || entry->isDir;
    const QString name = root ? QFileInfo(m_root).fileName() : entry->name;
    switch (role) {
    case Qt::EditRole:
        if (index.column() == 0)
            return name;
        // In the other columns the text to edit is the text displayed.
        Q_FALLTHROUGH();
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return name;
        case 1:
            // Folders show no size, as in QFileSystemModel.
            return dir ? QString() : QLocale::system().formattedDataSize(entry->size);
        case 2:
            // The root has no FileEntry, so its type, date and icon are asked for at each call.
            return root ? m_icons->type(QFileInfo(m_root)) : entry->type;
        case 3:
            return QLocale::system().toString(
                root ? QFileInfo(m_root).lastModified() : lastModified(index),
                QLocale::ShortFormat);
        default:
            break;
        }
        break;
    case FilePathRole:
        return filePath(index);
    case FileNameRole:
        return name;
    case Qt::DecorationRole:
        if (index.column() == 0) {
            const QIcon icon = root ? m_icons->icon(QFileInfo(m_root)) : entry->icon;
            if (!icon.isNull())
                return icon;
            // An entry without an icon of its own gets the general one for a folder or file.
            return m_icons->icon(dir ? QFileIconProvider::Folder : QFileIconProvider::File);
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == 1)
            return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
        break;
    case FilePermissions:
        // Permissions are not kept in the entry: this role asks the file system when it is called.
        return int(fileInfo(index).permissions());
    default:
        break;
    }
    return QVariant();
}

QVariant FileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DecorationRole:
        if (section == 0) {
            // The room QFileSystemModel leaves before the first title.
            QImage pixmap(16, 1, QImage::Format_ARGB32_Premultiplied);
            pixmap.fill(Qt::transparent);
            return pixmap;
        }
        break;
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignLeft);
    default:
        break;
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractItemModel::headerData(section, orientation, role);
    // The titles and translations of QFileSystemModel.
    switch (section) {
    case 0:
        return QCoreApplication::translate("QFileSystemModel", "Name");
    case 1:
        return QCoreApplication::translate("QFileSystemModel", "Size");
    case 2:
        // The third text is part of the key under which Qt looks up the translation; without it
        // the translated title would not be found.
        return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
    case 3:
        return QCoreApplication::translate("QFileSystemModel", "Date Modified");
    default:
        return QVariant();
    }
}

Qt::ItemFlags FileModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    const FileEntry *entry = entryAt(index);
    const bool root = isRoot(index);
    if (!entry && !root)
        return flags;
    flags |= Qt::ItemIsDragEnabled;
    const bool dir = root || entry->isDir;
    // Tells views that they need not ask a file for children.
    if (!dir)
        flags |= Qt::ItemNeverHasChildren;
    // The root can be dragged but neither renamed nor dropped on. Entries take a rename in column
    // 0 if they are writable, and folders among them also take drops.
    if (m_readOnly || index.column() != 0 || root || !entry->writable)
        return flags;
    flags |= Qt::ItemIsEditable;
    if (dir)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

void FileModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columns || (column == m_sortColumn && order == m_sortOrder))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    relayout();
}

bool FileModel::isRoot(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.internalId() == folderItem;
}

const FileEntry *FileModel::entryAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != entryItem)
        return nullptr;
    const int count = int(m_rows.size());
    // An index kept from before rows were removed may lie past the end.
    if (index.row() >= count)
        return nullptr;
    // rowAt is its own inverse, so it also turns a row into a position: with 5 rows in descending
    // order, row 1 is position 3 and position 3 is row 1.
    return m_rows[size_t(rowAt(index.row(), count))];
}

QModelIndex FileModel::rootIndex(int column) const
{
    return m_root.isEmpty() ? QModelIndex() : createIndex(0, column, folderItem);
}

bool FileModel::isShown(const FileEntry *entry) const
{
    // A leading dot is what makes a name hidden here, whatever other filter flags are set.
    return m_filter.testFlag(QDir::Hidden) || !entry->name.startsWith(QLatin1Char('.'))
        || m_bypass.contains(entry->name);
}

// The binary searches need a strict order without ties, which the final comparison of names gives,
// as m_entries holds a name once. Both entries must have their nameKey. Descending order mirrors
// the whole result, so folders, first by name and size when ascending, then come last.
bool FileModel::less(const FileEntry *left, const FileEntry *right) const
{
    // The orders of QFileSystemModel's columns, each settled by the name
    // where it leaves two entries equal.
    switch (m_sortColumn) {
    case 1:
        if (left->isDir != right->isDir)
            return left->isDir;
        if (left->size != right->size)
            return left->size < right->size;
        break;
    case 2: {
        const int types = compareTypes(left->type, right->type);
        if (types != 0)
            return types < 0;
        break;
    }
    case 3:
        // Entries without a known time sort before all dated ones.
        if (left->modifiedKnown != right->modifiedKnown)
            return !left->modifiedKnown;
        if (left->modifiedMs != right->modifiedMs)
            return left->modifiedMs < right->modifiedMs;
        break;
    default:
        if (left->isDir != right->isDir)
            return left->isDir;
        break;
    }
    const int names = left->nameKey->compare(*right->nameKey);
    if (names != 0)
        return names < 0;
    // Names the collator takes as equal ("a" and "A") in a fixed order.
    return left->name < right->name;
}

// Keys are made once for each type text and kept, as a folder has few types but many comparisons.
// Different texts may still compare as 0, and less() then goes by the name.
int FileModel::compareTypes(const QString &left, const QString &right) const
{
    if (left == right)
        return 0;
    auto key = [this](const QString &type) {
        auto it = m_typeKeys.constFind(type);
        if (it == m_typeKeys.constEnd())
            it = m_typeKeys.insert(type, m_collator.sortKey(type));
        // The lambda returns a copy, so the left key does not depend on the cache while the right
        // one is inserted.
        return *it;
    };
    return key(left).compare(key(right));
}

// Gives the place in ascending order, not the row; callers pass it through rowAt. It works only
// while the entry's sort values are those by which it was placed, so call it before changing them.
int FileModel::positionOf(const FileEntry *entry) const
{
    if (!isShown(entry))
        return -1;
    const auto place = std::lower_bound(m_rows.cbegin(), m_rows.cend(), entry,
        [this](const FileEntry *left, const FileEntry *right) { return less(left, right); });
    if (place != m_rows.cend() && *place == entry)
        return int(place - m_rows.cbegin());
    // Not where its keys place it: it is not among the rows.
    return -1;
}

int FileModel::rowAt(int position, int count) const
{
    return m_sortOrder == Qt::DescendingOrder ? count - 1 - position : position;
}

void FileModel::addEntry(const FileEntry &entry)
{
    auto *held = new FileEntry(entry);
    // Entries may come without a key, but less() reads it unchecked.
    if (!held->nameKey)
        held->nameKey = m_collator.sortKey(held->name);
    m_entries.insert(held->name, held);
    if (isShown(held))
        insertRow(held);
}

// held keeps its address, so pointers in m_rows stay valid. entry must have the same name and
// bring its nameKey, as the assignment replaces the old key.
void FileModel::updateEntry(FileEntry *held, const FileEntry &entry)
{
    // Looked up before the assignment, while the old values still match its place. An entry
    // without a row is updated silently.
    const int from = positionOf(held);
    *held = entry;
    if (from < 0)
        return;
    // The place among the other rows that its new keys call for.
    const int count = int(m_rows.size());
    const auto begin = m_rows.begin();
    auto lessThan
        = [this](const FileEntry *left, const FileEntry *right) { return less(left, right); };
    // held itself may now be out of order, so the searches cover just the rows before or after it.
    // Of 5 rows, one at 1 that belongs behind position 3 finds 4 as its bound; less its own
    // vacated place, to is 3.
    int to = from;
    if (from > 0 && less(held, m_rows[size_t(from - 1)]))
        to = int(std::lower_bound(begin, begin + from, held, lessThan) - begin);
    else if (from + 1 < count && less(m_rows[size_t(from + 1)], held))
        to = int(std::lower_bound(begin + from + 1, m_rows.end(), held, lessThan) - begin) - 1;
    const QModelIndex root = rootIndex();
    if (to != from) {
        const int oldRow = rowAt(from, count);
        const int newRow = rowAt(to, count);
        // Qt wants the destination counted before the row is taken out: a move from row 1 to row 3
        // passes 4. In descending order the same move runs from row 3 to row 1 and passes 1.
        beginMoveRows(root, oldRow, oldRow, root, newRow > oldRow ? newRow + 1 : newRow);
        m_rows.erase(begin + from);
        // begin() is taken anew, because erasing the first element invalidates the old iterator.
        m_rows.insert(m_rows.begin() + to, held);
        endMoveRows();
    }
    const int row = rowAt(to, count);
    // Sent after the move, so that the indexes name the new row, and also when the entry stayed in
    // place.
    emit dataChanged(index(row, 0, root), index(row, columns - 1, root));
}

// The entry must be shown and not yet among the rows, or it would get a second one.
void FileModel::insertRow(FileEntry *entry)
{
    const auto place = std::lower_bound(m_rows.begin(), m_rows.end(), entry,
        [this](const FileEntry *left, const FileEntry *right) { return less(left, right); });
    // With 3 rows in descending order, position 0 becomes row 3 of the coming 4, at the end.
    const int position = int(place - m_rows.begin());
    // The row it takes once the list holds it.
    const int row = rowAt(position, int(m_rows.size()) + 1);
    beginInsertRows(rootIndex(), row, row);
    m_rows.insert(place, entry);
    endInsertRows();
}

void FileModel::removeEntry(const QString &name)
{
    FileEntry *held = m_entries.value(name);
    if (!held)
        return;
    const int position = positionOf(held);
    if (position >= 0) {
        // Counted while the entry is still among the rows, as the mirrored row depends on their
        // number.
        const int row = rowAt(position, int(m_rows.size()));
        beginRemoveRows(rootIndex(), row, row);
        m_rows.erase(m_rows.begin() + position);
        endRemoveRows();
    }
    m_entries.remove(name);
    // A hidden file made later under this name starts out hidden again.
    m_bypass.remove(name);
    // Deleted last: views may still ask for the row while beginRemoveRows tells them of its
    // removal.
    delete held;
}

void FileModel::relayout()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const FileEntry *> held;
    held.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        held.push_back(entryAt(index));
    // Rebuilt from m_entries, not from the old rows, since a new filter may show entries that had
    // none.
    m_rows.clear();
    for (FileEntry *entry : std::as_const(m_entries)) {
        if (isShown(entry))
            m_rows.push_back(entry);
    }
    std::sort(m_rows.begin(), m_rows.end(),
        [this](const FileEntry *left, const FileEntry *right) { return less(left, right); });
    QModelIndexList after;
    after.reserve(before.size());
    const int count = int(m_rows.size());
    for (int i = 0; i < before.size(); ++i) {
        const QModelIndex &index = before.at(i);
        if (!held[size_t(i)]) {
            // An index without an entry, such as the root's, passes through as it is; both lists
            // must match item by item.
            after << index;
            continue;
        }
        const int position = positionOf(held[size_t(i)]);
        // An entry that the filter now hides has no row, so its persistent indexes become invalid.
        after << (position < 0 ? QModelIndex()
                               : createIndex(rowAt(position, count), index.column(), entryItem));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace panes
