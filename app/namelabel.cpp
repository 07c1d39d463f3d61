/*
 * Lets QTextLayout find where the name breaks, then cuts those spans out of the text and elides
 * each to the width.
 */
#include "namelabel.h"

#include "filetooltip.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace panes {

QStringList nameLabelLines(const QString &name, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (name.isEmpty() || width <= 0)
        return lines;
    const QString shown = displayedName(name);
    QTextLayout layout(shown);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fills the line with text; its start and length are known only
        // afterwards.
        line.setLineWidth(width);
        spans.append({ line.textStart(), line.textLength() });
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    const int count = maxLines > 0 ? std::min(int(spans.size()), maxLines) : int(spans.size());
    for (int i = 0; i < count; ++i) {
        // With five spans and maxLines 2, the second line takes everything from its start on and
        // is elided; with two spans nothing is left over, so it stays an ordinary line.
        const bool last = i == count - 1 && count < spans.size();
        const QString text = last ? shown.mid(spans.at(i).first)
                                  : shown.mid(spans.at(i).first, spans.at(i).second);
        const QString trimmed = last ? text : text.trimmed();
        lines << metrics.elidedText(trimmed, Qt::ElideMiddle, width);
    }
    return lines;
}

} // namespace panes
