#ifndef PANES_DROPPEDFILES_H
#define PANES_DROPPEDFILES_H

#include <QStringList>

class QMimeData;

namespace panes {

// True when data offers files that a pane can take: the library's URI list
// ("text/kwe-uri-list"), the standard "text/uri-list" of other applications
// or the copied-files list of file managers ("x-special/gnome-copied-files").
bool offersFiles(const QMimeData *data);

// The local paths that data carries. The library's URI list comes first,
// since every drag of this application and of the library's other hosts
// offers it; the standard list serves other applications. Entries that are
// no local files are left out.
QStringList droppedFiles(const QMimeData *data);

} // namespace panes

#endif
