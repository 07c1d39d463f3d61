#ifndef PANES_FILETOOLTIP_H
#define PANES_FILETOOLTIP_H

#include <QString>

class QDateTime;
class QMimeType;

namespace panes {

// The MIME type of a file as told by its name alone: nothing is read, so
// that the GUI thread never waits for a file.
QMimeType mimeTypeByName(const QString &fileName);

// name as a label shows it: a control character (a line feed, a tab) or a
// line or paragraph separator becomes U+FFFD, so that a name cannot pose
// as several lines.
QString displayedName(const QString &name);

// The tooltip of an item: its whole name, then its size (files only), its
// type and the time of its last change, each on a line of its own. Plain
// text: a name that looks like markup shows as it is.
QString fileToolTip(const QString &name, bool isFolder, qint64 size, const QDateTime &modified);

} // namespace panes

#endif
