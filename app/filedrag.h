#ifndef PANES_FILEDRAG_H
#define PANES_FILEDRAG_H

#include "clipboardformats.h"
#include "file_icon_drag.h"

namespace panes {

// What a drag of icons out of a pane carries: the library's icon list and
// URI list for panes and the library's other hosts, then "text/uri-list" and
// "text/plain" (the paths) for every other application.
class FileDrag : public vo::WFileIconDrag {
    Q_OBJECT
public:
    // The standard formats list files, in the order the icons are appended.
    FileDrag(const QStringList &files, QWidget *dragSource);

    const char *format(int index) const override;
    QByteArray encodedData(const char *mime) const override;

private:
    StandardFileFormats m_standard;
    QList<QByteArray> m_standardTypes;
};

} // namespace panes

#endif
