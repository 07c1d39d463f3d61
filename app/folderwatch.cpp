#include "folderwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

namespace panes {

namespace {
// Changes seen within this time lead to one look.
constexpr int lookMs = 100;

bool identify(const QString &path, dev_t *device, ino_t *inode)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}
} // namespace

FolderWatch::FolderWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
{
    // Any change of the folder or of a parent is a reason to look again; the
    // look is one stat.
    m_look.setSingleShot(true);
    m_look.setInterval(lookMs);
    connect(&m_look, &QTimer::timeout, this, &FolderWatch::check);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this]() {
        if (!m_look.isActive())
            m_look.start();
    });
}

void FolderWatch::watch(const QString &path)
{
    const QStringList before = m_watcher->directories();
    if (!before.isEmpty())
        m_watcher->removePaths(before);
    m_look.stop();
    m_path = path;
    m_reported = false;
    if (!identify(path, &m_device, &m_inode)) {
        m_device = 0;
        m_inode = 0;
    }
    watchChain();
}

void FolderWatch::watchChain()
{
    QStringList missing;
    const QStringList watched = m_watcher->directories();
    const QString shown = QDir::cleanPath(m_path);
    for (QString folder = shown;; folder = QFileInfo(folder).path()) {
        if (!watched.contains(folder) && !(m_held && folder == shown))
            missing << folder;
        if (QDir(folder).isRoot())
            break;
    }
    // A folder that cannot be watched (no inotify left, a file system
    // without notifications) is still checked when another one changes.
    if (!missing.isEmpty())
        m_watcher->addPaths(missing);
}

bool FolderWatch::stillThere() const
{
    dev_t device = 0;
    ino_t inode = 0;
    return identify(m_path, &device, &inode) && device == m_device && inode == m_inode;
}

void FolderWatch::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (m_path.isEmpty())
        return;
    if (held) {
        m_watcher->removePath(QDir::cleanPath(m_path));
        return;
    }
    watchChain();
    check();
}

void FolderWatch::check()
{
    if (m_reported || m_path.isEmpty())
        return;
    if (stillThere()) {
        // A folder removed and made again at once may come back with the
        // same identity; its watch went with the old one.
        watchChain();
        return;
    }
    m_reported = true;
    emit folderGone(m_path);
}

} // namespace panes
