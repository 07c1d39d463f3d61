#ifndef PANES_NAMELABEL_H
#define PANES_NAMELABEL_H

#include <QStringList>

class QFont;

namespace panes {

// The lines of the label under an icon that show name in font within width:
// broken between words where it can be, anywhere where a word is too long.
// With maxLines above 0 and more lines needed, the last line holds the rest
// of the name elided in the middle, so that its end (the extension) stays
// readable. maxLines 0 gives every line.
QStringList nameLabelLines(const QString &name, const QFont &font, int width, int maxLines);

} // namespace panes

#endif
