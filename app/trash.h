#ifndef PANES_TRASH_H
#define PANES_TRASH_H

#include <QString>

namespace panes {

// Moves path to the user's Trash (the desktop's trash folder in the data
// home, or the one at the top of the path's own file system). Returns where
// it now lies, or an empty string and the reason in *error.
QString moveToTrash(const QString &path, QString *error);

// Puts the item inTrash (as moveToTrash returned it) back at original and
// drops its trash record. Never replaces anything at original.
bool restoreFromTrash(const QString &inTrash, const QString &original, QString *error);

// Renames from to to unless something exists at to (also a broken link).
bool renameWithoutReplacing(const QString &from, const QString &to, QString *error);

} // namespace panes

#endif
