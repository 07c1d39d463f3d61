// Paths made canonical by the kernel in one step, paths already clean,
// trailing separators, and the renames that never replace: to a free name
// given, or to one found.

#include "filemanip_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

namespace {

// The set-aside name of attempt n: "NAME~", "NAME~2", ..., with NAME cut
// short where the whole would exceed maxLength bytes. The cut never splits a
// character, so that the framework can still name it.
QByteArray asideName(const QByteArray &name, int n, int maxLength)
{
    const QByteArray mark = '~' + (n == 1 ? QByteArray() : QByteArray::number(n));
    int keep = qMax(0, qMin(int(name.size()), maxLength - int(mark.size())));
    while (keep > 0 && keep < name.size() && (uchar(name.at(keep)) & 0xC0) == 0x80)
        --keep;
    return name.left(keep) + mark;
}

} // namespace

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

bool isCleanAbsolutePath(QStringView path)
{
    if (path.isEmpty() || path.front() != QLatin1Char('/'))
        return false;
    // One pass, counting the characters of each component since its
    // separator: 0 where it is empty, and whether they are all dots.
    qsizetype length = 0;
    bool dots = true;
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('/')) {
            if (length == 0 || (dots && length <= 2))
                return false;
            length = 0;
            dots = true;
        } else {
            ++length;
            dots = dots && c == QLatin1Char('.');
        }
    }
    return length > 0 && !(dots && length <= 2);
}

QString absoluteFilePath(const QString &path)
{
    return isCleanAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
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

QByteArray renameAside(int folderFd, const QByteArray &name)
{
    const long limit = ::fpathconf(folderFd, _PC_NAME_MAX);
    int maxLength = limit > 0 && limit < INT_MAX ? int(limit) : NAME_MAX;
    for (int n = 1; n <= 100;) {
        const QByteArray aside = asideName(name, n, maxLength);
        if (renameWithoutReplacing(folderFd, name.constData(), folderFd, aside.constData(), false))
            return aside;
        if (errno == EEXIST) {
            ++n;
        } else if (errno == ENAMETOOLONG && aside.lastIndexOf('~') > 0) {
            // The file system counts its limit otherwise (in characters of
            // its own encoding, say): one byte shorter each time, while
            // something of NAME is left before the mark.
            maxLength = int(aside.size()) - 1;
        } else {
            return QByteArray();
        }
    }
    errno = EEXIST;
    return QByteArray();
}

} // namespace filemanip_p
} // namespace vo
