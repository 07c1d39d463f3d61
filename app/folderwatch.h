#ifndef PANES_FOLDERWATCH_H
#define PANES_FOLDERWATCH_H

#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

class QFileSystemWatcher;

namespace panes {

// Watches the folder a pane shows and each of its parents, and says when the
// folder is no longer there as it was opened: removed, renamed, replaced by
// another object, or its file system unmounted. A rename of any parent moves
// the folder away as well, which only the parents' watches see. The watch
// of the folder fires for every file made in it: the look that follows is
// taken once for the changes of a tenth of a second, not once for each.
// While held (an operation of our own writes into the folder) only the
// parents are watched, which see the folder removed, renamed or replaced;
// the folder itself is looked at once more when the hold ends.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);

    // Watches path from now on (and stops watching the one before).
    void watch(const QString &path);
    QString path() const { return m_path; }
    // True while path is still the folder that watch() was given.
    bool stillThere() const;
    void setHeld(bool held);

signals:
    // The watched folder has gone; emitted once for each watch().
    void folderGone(const QString &path);

private:
    void check();
    // Watches the folder and those of its parents not watched yet.
    void watchChain();

    QFileSystemWatcher *m_watcher;
    QTimer m_look;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_reported = false;
    bool m_held = false;
};

} // namespace panes

#endif
