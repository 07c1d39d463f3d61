#ifndef PANES_NEARESTFOLDER_H
#define PANES_NEARESTFOLDER_H

#include <QString>

namespace panes {

// The folder path itself when it still is one, else its nearest parent that
// is (the root at worst). path is made absolute and clean first.
QString nearestExistingFolder(const QString &path);

// The nearest parent of path that is a folder, path itself excluded: where a
// pane goes when the folder it shows has gone.
QString nearestExistingParent(const QString &path);

} // namespace panes

#endif
