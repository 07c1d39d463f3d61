/*
 * Climbs from a path towards the root, asking the file system at each step.
 */
#include "nearestfolder.h"

#include <QDir>
#include <QFileInfo>

namespace panes {

QString nearestExistingFolder(const QString &path)
{
    QString candidate = QDir::cleanPath(QDir(path).absolutePath());
    // The root's parent is the root again, so the isRoot() test is what guarantees an end.
    while (!QFileInfo(candidate).isDir() && !QDir(candidate).isRoot())
        candidate = QFileInfo(candidate).path();
    return candidate;
}

QString nearestExistingParent(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QDir(clean).isRoot())
        return clean;
    return nearestExistingFolder(QFileInfo(clean).path());
}

} // namespace panes
