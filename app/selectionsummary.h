#ifndef PANES_SELECTIONSUMMARY_H
#define PANES_SELECTIONSUMMARY_H

#include <QStringList>

namespace panes {

// The status bar's text for a selection: how many items and how many bytes
// they hold (FileManip::size: folder trees in full, hidden files too), in
// readable units. Empty for an empty selection.
QString selectionSummary(const QStringList &files);

} // namespace panes

#endif
