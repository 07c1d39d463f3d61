#ifndef DRAGNDROP_DEEPTREE_H
#define DRAGNDROP_DEEPTREE_H

// Trees deeper than PATH_MAX, built and removed relative to open folders
// (the framework's path-based classes cannot reach into them).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Removes name inside folder and everything below it, relative to open
// folders, so that trees beyond PATH_MAX can be cleaned up.
inline void removeAt(int folder, const char *name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(folder, name, 0);
        return;
    }
    ::fchmod(fd, 0700);
    DIR *const listing = ::fdopendir(fd);
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(listing)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    for (const QByteArray &entry : names)
        removeAt(::dirfd(listing), entry.constData());
    ::closedir(listing);
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

// A chain of levels folders below root/top, each named by 200 characters
// and holding a file "f" of 100 bytes (a letter per level); the whole path is far beyond
// PATH_MAX. Returns the descriptor of the deepest folder.
inline int buildDeepChain(const QString &root, int levels)
{
    const QByteArray name(200, 'n');
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    if (::mkdirat(fd, "top", 0755) != 0)
        qFatal("cannot make top");
    int next = ::openat(fd, "top", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    for (int level = 0; level < levels; ++level) {
        if (::mkdirat(fd, name.constData(), 0755) != 0)
            qFatal("cannot make level %d", level);
        next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL, 0644);
        const QByteArray content(100, char('a' + level % 26));
        if (file < 0 || ::write(file, content.constData(), size_t(content.size())) != 100)
            qFatal("cannot write level %d", level);
        ::close(file);
    }
    return fd;
}

inline QString deepChainPath(const QString &root, int levels)
{
    QString path = root + QStringLiteral("/top");
    for (int level = 0; level < levels; ++level)
        path += QLatin1Char('/') + QString(200, QLatin1Char('n'));
    return path;
}

// The content of the file "f" at the given level (1 is the first) of a
// chain below root/top, read through open folders.
inline QByteArray readDeepChainFile(const QString &root, int level)
{
    int fd = ::open(
        QFile::encodeName(root + QStringLiteral("/top")).constData(), O_RDONLY | O_DIRECTORY);
    const QByteArray name(200, 'n');
    for (int i = 0; i < level && fd >= 0; ++i) {
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        fd = next;
    }
    const int file = fd < 0 ? -1 : ::openat(fd, "f", O_RDONLY);
    QByteArray content(1000, 0);
    const ssize_t got = file < 0 ? -1 : ::read(file, content.data(), size_t(content.size()));
    if (file >= 0)
        ::close(file);
    if (fd >= 0)
        ::close(fd);
    return got < 0 ? QByteArray() : content.left(int(got));
}

#endif
