// Size and removal of files and folder trees.

#include "filemanip.h"
#include "filemanip_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {

using namespace filemanip_p;

namespace {

// Hidden entries included, entries that only QDir::System lists (broken links,
// pipes, sockets, devices) left out, in the order the file system gives them.
QFileInfoList listFolder(const QString &path)
{
    return QDir(path).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden, QDir::NoSort);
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

// False for a name that the file name encoding cannot decode exactly; the
// framework leaves such entries out of its listings.
bool isListedName(const char *name)
{
    for (const char *c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            const QByteArray bytes(name);
            return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
        }
    }
    return true;
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The bytes below a folder that is being walked (its key in walking). Counts
// what the listing of listFolder() and a QFileInfo of each entry would count,
// with one status per entry looked up relative to the open folder instead of
// two by full path: regular files (links followed) with their size, readable
// folders with their content, anything else 0, as are entries that vanish or
// whose links are broken. The subfolders are entered after the folder is
// closed, so that one descriptor is open however deep the tree. A folder met
// again while it is still being walked counts 0, so a link cycle ends.
qint64 measureBelow(const QByteArray &folderPath, QSet<FolderKey> &walking)
{
    const int fd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *const folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return 0;
    }
    qint64 total = 0;
    std::vector<std::pair<QByteArray, FolderKey>> subfolders;
    while (const dirent *entry = ::readdir(folder)) {
        const char *const name = entry->d_name;
        struct stat status;
        if (isDotOrDotDot(name) || !isListedName(name) || ::fstatat(fd, name, &status, 0) != 0)
            continue;
        if (S_ISREG(status.st_mode))
            total += status.st_size;
        else if (S_ISDIR(status.st_mode) && ::faccessat(fd, name, R_OK, 0) == 0)
            subfolders.emplace_back(
                QByteArray(name), FolderKey(quint64(status.st_dev), quint64(status.st_ino)));
    }
    ::closedir(folder);

    for (const auto &subfolder : subfolders) {
        if (walking.contains(subfolder.second))
            continue;
        walking.insert(subfolder.second);
        total += measureBelow(folderPath + '/' + subfolder.first, walking);
        walking.remove(subfolder.second);
    }
    return total;
}

} // namespace

qint64 FileManip::size(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    if (info.isFile())
        return info.size();
    if (!info.isDir() || !info.isReadable())
        return 0;

    FolderKey key;
    if (!folderKey(path, &key))
        return 0;
    QSet<FolderKey> walking { key };
    return measureBelow(QFile::encodeName(path), walking);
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
        FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Remove failed"),
            QObject::tr("Cannot remove file %1.\nCheck permission.").arg(shownPath(path, false)),
            "FILEMANIP_REMOVEFAILED",
            QStringLiteral("Cannot remove file %1. Check permission.").arg(path));
        return false;
    }

    if (!removeDirContent(path, parent))
        return false;
    if (QDir().rmdir(path))
        return true;
    FILEMANIP_REPORT_FAILURE(boxParent, QObject::tr("Remove failed"),
        QObject::tr("Cannot remove directory %1.\nCheck permission.").arg(shownPath(path, false)),
        "FILEMANIP_REMOVEFAILED",
        QStringLiteral("Cannot remove directory %1. Check permission.").arg(path));
    return false;
}

} // namespace vo
