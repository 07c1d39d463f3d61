#ifndef PANES_SELECTIONSUMMARY_H
#define PANES_SELECTIONSUMMARY_H

#include <QString>

namespace panes {

// The status bar's text for a selection of count items that hold bytes
// (folder trees in full, hidden files too), in readable units; when complete
// is false some of it could not be read and the text says so. Empty for an
// empty selection.
QString selectionSummary(int count, qint64 bytes, bool complete);

// The text while the selection's size is still being measured.
QString selectionMeasuringSummary(int count);

// The status bar's text when nothing is selected: how many folders and
// files the pane shows and how much its file system has free for the user
// (freeBytes; negative when unknown).
QString folderSummary(int folders, int files, qint64 freeBytes);

} // namespace panes

#endif
