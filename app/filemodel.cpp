#include "filemodel.h"

#include "iconprovider.h"
#include "nametypes.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

namespace panes {

namespace {
// The type names under which QFileSystemModel's handlers take their lists.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
constexpr char fileUpdatesName[] = "QList<std::pair<QString,QFileInfo>>";
#else
constexpr char fileUpdatesName[] = "QVector<QPair<QString,QFileInfo> >";
#endif
} // namespace

FileModel::FileModel(QObject *parent)
    : QFileSystemModel(parent)
{
}

void FileModel::useIcons(IconProvider *icons)
{
    setIconProvider(icons);
}

void FileModel::takeTypes(const QString &folder, const QStringList &names)
{
    // Files the model does not show (gone since, filtered out) are left
    // out: the handler would add them.
    FileUpdates updates;
    for (const QString &name : names) {
        const QString path = QDir(folder).filePath(name);
        if (index(path).isValid())
            updates.append({ name, QFileInfo(path) });
    }
    // The handler asks the provider again for each file, puts what differs
    // into the row, says so and sorts anew where the order depends on it.
    takeUpdates(folder, updates);
}

void FileModel::takeUpdates(const QString &folder, const FileUpdates &updates)
{
    if (updates.isEmpty())
        return;
    const bool taken = QMetaObject::invokeMethod(this, "_q_fileSystemChanged", Qt::DirectConnection,
        Q_ARG(QString, folder), QArgument<FileUpdates>(fileUpdatesName, updates));
    if (!taken)
        qWarning("FileModel: this Qt takes no updates of files");
}

void FileModel::takeListing(const QString &folder, const QStringList &names)
{
    const bool taken = QMetaObject::invokeMethod(this, "_q_directoryChanged", Qt::DirectConnection,
        Q_ARG(QString, folder), Q_ARG(QStringList, names));
    if (!taken)
        qWarning("FileModel: this Qt takes no listings of folders");
}

void FileModel::setFeeding(bool feeding)
{
    if (m_feeding == feeding)
        return;
    m_feeding = feeding;
    if (!feeding && m_sortWaits) {
        m_sortWaits = false;
        sortNow(m_sortColumn, m_sortOrder);
    }
}

void FileModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_feeding) {
        m_sortWaits = true;
        return;
    }
    sortNow(column, order);
}

void FileModel::sortNow(int column, Qt::SortOrder order)
{
    const QLocale locale;
    if (locale.language() != QLocale::C) {
        QFileSystemModel::sort(column, order);
        return;
    }
    // The model's collator takes the default locale when it sorts; the
    // English one's collation orders numbers by value. Only the sort sees it:
    // the type texts read on other threads wait for it.
    const QMutexLocker lock(&defaultLocaleLock());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFileSystemModel::sort(column, order);
    QLocale::setDefault(locale);
}

} // namespace panes
