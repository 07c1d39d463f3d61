#ifndef PANES_FOLDERACCESS_H
#define PANES_FOLDERACCESS_H

#include <QString>

namespace panes {

// Why the folder at path cannot be shown, in words for the pane: it may not
// be read or entered, or listing it fails. Empty when it can be shown.
QString folderUnreadableText(const QString &path);

} // namespace panes

#endif
