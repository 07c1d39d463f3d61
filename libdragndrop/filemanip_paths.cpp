// Paths made canonical by the kernel in one step, trailing separators, and
// the rename that never replaces.

#include "filemanip_p.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

QString canonicalPath(const QDir &path)
{
    // The path as given, not cleaned: ".." after a link leads where the link
    // leads, as it does for the framework.
    const int fd = ::open(QFile::encodeName(path.path()).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char resolved[PATH_MAX];
    const ssize_t size = ::readlink(
        ("/proc/self/fd/" + QByteArray::number(fd)).constData(), resolved, sizeof resolved);
    ::close(fd);
    // Without /proc, or for a path beyond PATH_MAX, the framework resolves it.
    if (size <= 0 || size >= ssize_t(sizeof resolved))
        return path.canonicalPath();
    return QFile::decodeName(QByteArray(resolved, int(size)));
}

QString withoutTrailingSeparators(const QString &path)
{
    int end = int(path.size());
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

bool renameWithoutReplacing(int fromFd, const char *from, int toFd, const char *to, bool mayLink)
{
    if (::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (mayLink) {
        if (::linkat(fromFd, from, toFd, to, 0) == 0) {
            ::unlinkat(fromFd, from, 0);
            return true;
        }
        if (errno == EEXIST)
            return false;
    }
    // Neither (a medium without links, or a folder): test, then rename.
    struct stat taken;
    if (::fstatat(toFd, to, &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFd, from, toFd, to) == 0;
}

} // namespace filemanip_p
} // namespace vo
