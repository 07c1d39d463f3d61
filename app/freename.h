#ifndef PANES_FREENAME_H
#define PANES_FREENAME_H

#include <QString>

namespace panes {

// The first name of "New Folder", "New Folder 2", "New Folder 3", ... (base
// and its numbered forms) that nothing in folder takes.
QString freeNumberedName(const QString &folder, const QString &base);

// A name for a duplicate of the item name (a folder when isFolder) in
// folder: "NAME (copy)", then "NAME (copy 2)", ..., placed before a file's
// extension ("report (copy).txt", "backup (copy).tar.gz"). The end of a
// long stem gives way so that the name fits the 255 bytes a name may hold.
QString freeCopyName(const QString &folder, const QString &name, bool isFolder);

} // namespace panes

#endif
