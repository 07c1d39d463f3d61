/*
 * Builds a scratch tree for tests and reads it back in forms that compare easily. The constructor
 * makes the root folder, and path() puts it before the relative names that the other methods take.
 * The methods that create entries or change modes end the program with qFatal when they fail, so
 * no case runs on half a fixture. chmod() notes the earlier mode, and the destructor restores
 * access before it removes the tree.
 */
#include "treebuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}
} // namespace

// mkdtemp makes the folder with mode 0700 at once; Qt 5's QTemporaryDir
// changes the mode afterwards and gives up where the file system has no modes
// (the FAT driver answers ENOSYS), so the builder makes its folder itself.
TreeBuilder::TreeBuilder(const QString &base)
{
    // mkdtemp writes the chosen name over the X's in this buffer. If it fails, m_root stays empty
    // and isValid() is false.
    QByteArray folder = encoded(base.isEmpty() ? QDir::tempPath() : base) + "/dnd-XXXXXX";
    if (::mkdtemp(folder.data()))
        m_root = QFile::decodeName(folder);
}

TreeBuilder::~TreeBuilder()
{
    // Folders without read or search permission would keep nftw from reaching what is in them.
    restorePermissions();
    // nftw sees every name, also those that the framework cannot name.
    if (isValid())
        ::nftw(
            encoded(root()).constData(),
            [](const char *entry, const struct stat *, int, struct FTW *) {
                // FTW_DEPTH hands over a folder after its contents, so it is empty by the time
                // remove() gets it, and FTW_PHYS hands over links instead of their targets. A
                // result other than zero ends the walk.
                return ::remove(entry);
            },
            64, FTW_DEPTH | FTW_PHYS);
}

QString TreeBuilder::path(const QString &relative) const
{
    return relative.isEmpty() ? root() : root() + QLatin1Char('/') + relative;
}

QByteArray TreeBuilder::pattern(qint64 size, int seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    // With seed 0, bytes 0, 1 and 2 are 0, 131 and 262 % 256 = 6. Byte 256 is 1 and not 0 again,
    // because i / 251 has grown by then, so a block copied to the wrong place shows.
    for (qint64 i = 0; i < size; ++i)
        bytes[int(i)] = char((i * 131 + seed * 7 + i / 251) % 256);
    return bytes;
}

QString TreeBuilder::file(const QString &relative, qint64 size)
{
    // The name picks a seed from 0 to 96, so files of one size under different names usually
    // differ in content.
    return file(relative, pattern(size, int(qHash(relative) % 97)));
}

QString TreeBuilder::file(const QString &relative, const QByteArray &content)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("TreeBuilder: cannot write %s", qPrintable(full));
    return full;
}

QString TreeBuilder::dir(const QString &relative)
{
    const QString full = path(relative);
    if (!QDir().mkpath(full))
        qFatal("TreeBuilder: cannot make folder %s", qPrintable(full));
    return full;
}

QString TreeBuilder::symlink(const QString &relative, const QString &target)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    if (::symlink(encoded(target).constData(), encoded(full).constData()) != 0)
        qFatal("TreeBuilder: cannot make link %s", qPrintable(full));
    return full;
}

QString TreeBuilder::fifo(const QString &relative)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    if (::mkfifo(encoded(full).constData(), 0644) != 0)
        qFatal("TreeBuilder: cannot make pipe %s", qPrintable(full));
    return full;
}

void TreeBuilder::chmod(const QString &relative, int mode)
{
    const QString full = path(relative);
    // chmod follows links, so the mode to restore is the target's.
    struct stat status;
    if (::stat(encoded(full).constData(), &status) != 0)
        qFatal("TreeBuilder: cannot stat %s", qPrintable(full));
    // Prepended, so that the oldest mode of a path is restored last: 0644 changed to 0600 and then
    // to 0000 leaves the list 0600, 0644, which ends at 0644.
    m_changedModes.prepend({ full, int(status.st_mode & 07777) });
    if (::chmod(encoded(full).constData(), mode_t(mode)) != 0)
        qFatal("TreeBuilder: cannot chmod %s", qPrintable(full));
}

bool TreeBuilder::exists(const QString &relative) const
{
    struct stat status;
    return ::lstat(encoded(path(relative)).constData(), &status) == 0;
}

QByteArray TreeBuilder::read(const QString &relative) const
{
    QFile f(path(relative));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QStringList TreeBuilder::list(const QString &relative) const
{
    // System brings in FIFOs and broken links, which the listing would otherwise leave out.
    QStringList names
        = QDir(path(relative))
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList TreeBuilder::tree(const QString &relative) const
{
    const QString base = path(relative);
    QStringList result;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The + 1 drops the slash: "/tmp/t/a/b" below "/tmp/t" (6 characters) becomes "a/b".
        QString rel = info.absoluteFilePath().mid(base.size() + 1);
        if (info.isDir() && !info.isSymLink())
            rel += QLatin1Char('/');
        result.append(rel);
    }
    result.sort();
    return result;
}

void TreeBuilder::restorePermissions()
{
    for (const auto &change : m_changedModes)
        ::chmod(encoded(change.first).constData(), mode_t(change.second));
    m_changedModes.clear();
    QDirIterator it(
        root(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    ::chmod(encoded(root()).constData(), 0700);
    while (it.hasNext()) {
        const QString folder = it.next();
        // chmod follows links, so a link to a folder could change a folder outside the tree.
        if (!QFileInfo(folder).isSymLink())
            ::chmod(encoded(folder).constData(), 0700);
    }
}

QString rootedLine(QString line, const TreeBuilder &tree)
{
    return line.replace(QLatin1Char('@'), tree.root());
}

QStringList rooted(QStringList lines, const TreeBuilder &tree)
{
    for (QString &line : lines)
        line = rootedLine(line, tree);
    return lines;
}

QMap<QString, QByteArray> snapshot(const TreeBuilder &tree, const QString &relative)
{
    QMap<QString, QByteArray> result;
    const QStringList entries = tree.tree(relative);
    const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    for (const QString &entry : entries) {
        // isFile() follows links, so a link to a file is recorded with its target's content.
        // Folders, broken links and FIFOs get an empty value; opening a FIFO to read it could
        // block.
        const bool regular = QFileInfo(tree.path(prefix + entry)).isFile();
        result.insert(entry, regular ? tree.read(prefix + entry) : QByteArray());
    }
    return result;
}
