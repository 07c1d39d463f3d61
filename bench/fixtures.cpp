/*
 * Makes the files and folders that the benchmark works on, and checks, counts and removes them
 * afterwards. Content is derived from counters and a fixed seed, so every run gets the same bytes.
 * The writers use plain system calls and stop at the first failure, leaving what they have made so
 * far in place. Removing, copying and comparing two files are left to rm, cp and cmp in a process
 * of their own, while the walks that count or verify a tree happen here.
 */
#include "fixtures.h"

#include "spawn.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace bench {

namespace {

// Reads errno, so it has to run before any other call that may change it.
QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(strerror(errno)));
}

// A single write may take only part of the data, so the loop moves on by what was accepted. An
// interrupted call is repeated; errno is left for the caller's message.
bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= std::size_t(done);
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError(QStringLiteral("cannot create"), path);
        return false;
    }
    // The message for a failed write is built before close, which could replace errno.
    const bool written = writeAll(fd, content.constData(), std::size_t(content.size()));
    if (!written)
        error = systemError(QStringLiteral("cannot write"), path);
    // Some file systems report a failed write only at close, so its result counts too. After an
    // earlier write error that first message is kept.
    if (close(fd) != 0 && written) {
        error = systemError(QStringLiteral("cannot close"), path);
        return false;
    }
    return written;
}

// Content of one small fixture file: its number, then a fixed pattern.
QByteArray smallContent(int number, int size)
{
    // The size is exact whatever the number: number 12 gives "12", a newline and "xx" for size 5,
    // but only "12" for size 2. The head is cut to the size because a longer replacement would
    // make the array grow.
    QByteArray content(size, 'x');
    const QByteArray head = QByteArray::number(number) + '\n';
    content.replace(0, qMin(head.size(), size), head.left(size));
    return content;
}

// On success error keeps what it held before.
bool runQuiet(const QStringList &argv, QString &error)
{
    const SpawnResult result = spawnAndWait(argv, false);
    if (!result.succeeded())
        error = result.error;
    return result.succeeded();
}

// nftw passes no user data to its callback, so countEntry finds its target here. One pointer per
// thread keeps walks in different threads apart.
thread_local TreeCount *currentCount = nullptr;

int countEntry(const char *, const struct stat *info, int type, struct FTW *)
{
    // FTW_DNR is a folder that cannot be read: it is counted, its content is not. FTW_F also
    // covers devices, pipes and sockets, hence the check for a regular file. Returning 0 lets the
    // walk go on.
    if (type == FTW_D || type == FTW_DNR) {
        ++currentCount->dirs;
    } else if (type == FTW_F && S_ISREG(info->st_mode)) {
        ++currentCount->files;
        currentCount->bytes += info->st_size;
    }
    return 0;
}

} // namespace

bool writeBigFile(const QString &path, qint64 bytes, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError(QStringLiteral("cannot create"), path);
        return false;
    }
    const int blockSize = 1 << 20;
    QByteArray block(blockSize, '\0');
    // The seed must not be 0, since xorshift would then yield nothing but zeros. Being fixed, it
    // gives the same block in every run.
    quint64 state = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i + 8 <= blockSize; i += 8) {
        // xorshift: incompressible data, so that no layer can take a shortcut
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        memcpy(block.data() + i, &state, 8);
    }
    bool written = true;
    for (qint64 offset = 0; written && offset < bytes; offset += blockSize) {
        // The random block is made once and reused; its first 8 bytes are overwritten with the
        // offset, so no two blocks of the file are alike.
        memcpy(block.data(), &offset, sizeof offset);
        // The last block is cut to what is left: 1.5 MiB is written as 1048576 and then 524288
        // bytes.
        written
            = writeAll(fd, block.constData(), std::size_t(qMin<qint64>(blockSize, bytes - offset)));
    }
    if (!written)
        error = systemError(QStringLiteral("cannot write"), path);
    if (close(fd) != 0 && written) {
        error = systemError(QStringLiteral("cannot close"), path);
        return false;
    }
    return written;
}

bool writeTree(const QString &root, int groups, int foldersPerGroup, int filesPerFolder,
    int fileSize, QString &error)
{
    if (!makeDir(root, error))
        return false;
    // Counts on across all folders, so files with the same name in different folders still differ
    // in content. With 2 groups of 3 folders of 4 files, g01/d002/f03 gets 1 * 12 + 2 * 4 + 3 =
    // 23.
    int number = 0;
    for (int g = 0; g < groups; ++g) {
        const QString group = root + QStringLiteral("/g%1").arg(g, 2, 10, QLatin1Char('0'));
        if (!makeDir(group, error))
            return false;
        for (int d = 0; d < foldersPerGroup; ++d) {
            const QString folder = group + QStringLiteral("/d%1").arg(d, 3, 10, QLatin1Char('0'));
            if (!makeDir(folder, error))
                return false;
            for (int f = 0; f < filesPerFolder; ++f) {
                const QString file
                    = folder + QStringLiteral("/f%1").arg(f, 2, 10, QLatin1Char('0'));
                if (!writeFile(file, smallContent(number++, fileSize), error))
                    return false;
            }
        }
    }
    return true;
}

bool writeFlatFiles(const QString &dir, int count, int fileSize, QString &error)
{
    if (!makeDir(dir, error))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString file = dir + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'));
        if (!writeFile(file, smallContent(i, fileSize), error))
            return false;
    }
    return true;
}

bool writeDocuments(const QString &dir, int count, QString &error)
{
    if (!makeDir(dir, error))
        return false;
    const char *const patterns[] = { "report-%1.txt", "data-%1", "page-%1.html", "notes-%1" };
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(patterns[i % 4]).arg(i, 5, 10, QLatin1Char('0'));
        // 50 to 150 lines of about 22 bytes, the same for every run.
        const QByteArray line = "line " + QByteArray::number(i) + " of some text\n";
        // The number of lines depends on i alone: 50, 87, 124 and 60 for the first four documents.
        // As 37 and 101 have no common factor, all 101 lengths occur before one repeats.
        if (!writeFile(dir + QLatin1Char('/') + name, line.repeated(50 + (i * 37) % 101), error))
            return false;
    }
    return true;
}

// A path that exists already counts as success, which lets the writers run again over an earlier
// fixture. Parents are not created, so callers go from the top down.
bool makeDir(const QString &path, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    if (mkdir(name.constData(), 0755) != 0 && errno != EEXIST) {
        error = systemError(QStringLiteral("cannot make folder"), path);
        return false;
    }
    return true;
}

// The "--" keeps a path that starts with a dash from being read as an option. With -f a missing
// path is no error.
bool removeTree(const QString &path, QString &error)
{
    return runQuiet(
        { QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("--"), path }, error);
}

// dest should not exist yet: cp -r puts the copy inside a folder that is already there, one level
// deeper than expected.
bool copyTree(const QString &src, const QString &dest, QString &error)
{
    return runQuiet(
        { QStringLiteral("cp"), QStringLiteral("-r"), QStringLiteral("--"), src, dest }, error);
}

// False also when cmp could not do its work; the message that would tell the cases apart is
// dropped.
bool sameContent(const QString &a, const QString &b)
{
    QString error;
    return runQuiet(
        { QStringLiteral("cmp"), QStringLiteral("-s"), QStringLiteral("--"), a, b }, error);
}

TreeCount countTree(const QString &path)
{
    TreeCount count;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // lstat looks at the entry itself, so a link with no target still exists. A missing path
    // returns here with all counts 0.
    if (lstat(name.constData(), &info) != 0)
        return count;
    count.exists = true;
    currentCount = &count;
    // Keeps at most 32 folders open at a time; deeper trees are still walked. FTW_PHYS reports
    // links as links, which countEntry leaves out.
    nftw(name.constData(), countEntry, 32, FTW_PHYS);
    currentCount = nullptr;
    return count;
}

QString compareWithSource(const QString &copy, const QString &source, qint64 &files)
{
    // Only entries found in copy are checked, so one that source has and copy lacks is not
    // reported. The caller learns from files how much was compared.
    files = 0;
    const QDir copyRoot(copy);
    // Hidden and System are needed to see dot files, broken links and special files, which would
    // otherwise escape the check.
    QDirIterator it(copy, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo made(path);
        const QFileInfo original(source + QLatin1Char('/') + copyRoot.relativeFilePath(path));
        // Links are tested first because isDir and isFile follow them, so a link to a good file
        // would pass for a copy.
        if (made.isSymLink() || !original.exists() || original.isSymLink())
            return QStringLiteral("%1 is no copy of an entry of %2").arg(path, source);
        if (made.isDir() != original.isDir())
            return QStringLiteral("%1 is not of the kind of %2").arg(path, original.filePath());
        if (made.isDir())
            continue;
        QFile a(path);
        QFile b(original.filePath());
        if (!made.isFile() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
            return QStringLiteral("%1 cannot be compared with %2").arg(path, original.filePath());
        // Comparing sizes first avoids reading files that cannot be equal; after that both are
        // held in memory whole.
        if (a.size() != b.size() || a.readAll() != b.readAll())
            return QStringLiteral("%1 differs from %2").arg(path, original.filePath());
        ++files;
    }
    return QString();
}

qint64 freeBytes(const QString &path)
{
    struct statvfs info;
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // f_bavail counts units of f_frsize and leaves out blocks reserved for root: 1000 units of
    // 4096 bytes are 4096000.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

void syncFileSystem(const QString &path)
{
    // syncfs needs an open descriptor on the file system. If path cannot be opened as a folder,
    // sync covers all file systems, which may take longer but includes this one.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        sync();
        return;
    }
    syncfs(fd);
    close(fd);
}

} // namespace bench
