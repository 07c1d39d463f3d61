// Size and removal of files and folder trees.

#include "filemanip.h"
#include "filemanip_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace vo {

using namespace filemanip_p;

namespace {

// Hidden entries included, entries that only QDir::System lists (broken links,
// pipes, sockets, devices) left out, in the order the file system gives them.
QFileInfoList listFolder(const QString &path)
{
    return QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden,
                                    QDir::NoSort);
}

bool isDotOrDotDot(const QFileInfo &entry)
{
    const QString name = entry.fileName();
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// Identifies a folder by device and inode, following links, so that a link
// leading back into the tree is recognised whatever path reaches it.
using FolderKey = QPair<quint64, quint64>;

bool folderKey(const QString &path, FolderKey *key)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *key = FolderKey(quint64(status.st_dev), quint64(status.st_ino));
    return true;
}

// The folders on the way from the measured root to the current one. A folder
// met again while it is still being walked counts 0, so a link cycle ends.
qint64 measure(const QString &path, QSet<FolderKey> &walking)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    if (info.isFile())
        return info.size();
    if (!info.isDir() || !info.isReadable())
        return 0;

    FolderKey key;
    if (!folderKey(path, &key) || walking.contains(key))
        return 0;
    walking.insert(key);
    qint64 total = 0;
    const QFileInfoList entries = listFolder(path);
    for (const QFileInfo &entry : entries) {
        if (!isDotOrDotDot(entry))
            total += measure(entry.absoluteFilePath(), walking);
    }
    walking.remove(key);
    return total;
}

} // namespace

qint64 FileManip::size(const QString &path)
{
    QSet<FolderKey> walking;
    return measure(path, walking);
}

bool FileManip::removeDirContent(const QString &path, QWidget *parent)
{
    if (!QFileInfo(path).isDir())
        return false;
    const QFileInfoList entries = listFolder(path);
    for (const QFileInfo &entry : entries) {
        if (isDotOrDotDot(entry))
            continue;
        // The first entry that stays stops the walk; it has reported itself.
        if (!remove(entry.absoluteFilePath(), parent))
            return false;
    }
    return true;
}

bool FileManip::remove(const QString &path, QWidget *parent)
{
    QWidget *const boxParent = dialogParent(parent);
    const QFileInfo info(path);
    if (!info.exists())
        return false;

    if (info.isFile() || info.isSymLink()) {
        // A link is removed itself; what it points to is untouched.
        if (QFile(path).remove())
            return true;
        FILEMANIP_REPORT_FAILURE(
            boxParent, QObject::tr("Remove failed"),
            QObject::tr("Cannot remove file %1.\nCheck permission.").arg(shownPath(path, false)),
            "FILEMANIP_REMOVEFAILED",
            QStringLiteral("Cannot remove file %1. Check permission.").arg(path));
        return false;
    }

    if (!removeDirContent(path, parent))
        return false;
    if (QDir().rmdir(path))
        return true;
    FILEMANIP_REPORT_FAILURE(
        boxParent, QObject::tr("Remove failed"),
        QObject::tr("Cannot remove directory %1.\nCheck permission.").arg(shownPath(path, false)),
        "FILEMANIP_REMOVEFAILED",
        QStringLiteral("Cannot remove directory %1. Check permission.").arg(path));
    return false;
}

} // namespace vo
