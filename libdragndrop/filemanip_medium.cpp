// What the file systems of removable media refuse or get wrong, told apart
// from the faults that the boxes otherwise name.

#include "filemanip_p.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

bool refusesName(int dirFd, const QByteArray &name, int error)
{
    if (error != EPERM && error != EINVAL && error != ENOENT && error != EILSEQ)
        return false;
    // The same answers come from a folder that is gone or takes no entries
    // (an immutable folder answers EPERM): the name is to blame only where
    // the folder takes a name that every file system stores.
    const int slash = name.lastIndexOf('/');
    const QByteArray probe
        = name.left(slash + 1) + ".dragndrop-name-probe-" + QByteArray::number(qint64(::getpid()));
    const int fd = ::openat(
        dirFd, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlinkat(dirFd, probe.constData(), 0);
    return true;
}

namespace {

// True when the file system of the device is mounted through the FUSE
// driver of FAT.
bool isFatDriver(dev_t device)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELDS...] - TYPE SOURCE ...":
    // the device numbers name the mount.
    const QByteArray numbers
        = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields.at(2) != numbers)
            continue;
        const int separator = fields.indexOf("-");
        if (separator > 0 && separator + 1 < fields.size()
            && fields.at(separator + 1) == "fuse.fusefat")
            return true;
    }
    return false;
}

} // namespace

bool losesRenamedFolderContent(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // One statfs tells a FUSE mount from every other; only there is the
    // mount table read to learn which driver it is.
    struct statfs medium;
    if (::statfs(encoded.constData(), &medium) != 0 || medium.f_type != FUSE_SUPER_MAGIC)
        return false;
    struct stat status;
    return ::lstat(encoded.constData(), &status) == 0 && isFatDriver(status.st_dev);
}

bool breaksFilesWithHoles(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && isFatDriver(status.st_dev);
}

} // namespace filemanip_p
} // namespace vo
