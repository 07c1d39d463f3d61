#ifndef VO_FILE_ICON_DRAG_H
#define VO_FILE_ICON_DRAG_H

#include "dragndrop_export.h"
#include "icon_drag.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

class QMimeData;
class QWidget;

namespace vo {

/// The drag object for file icons: beside the icon list it offers the files'
/// URIs under "text/kwe-uri-list", so every receiver that reads VoUriDrag gets
/// the dragged files.
///
/// Its URI list holds one escaped URI per icon, in the order of append, with
/// CR LF between two entries, none after the last and no zero byte; a file
/// name that has no URI (a relative path) gives an empty entry, so entry i
/// stays the URI of icon i. VoUriDrag's decoding reads this form too.
class DRAGNDROP_EXPORT WFileIconDrag : public IconDrag {
    Q_OBJECT

public:
    /// No icons yet. dragSource (may be null) is remembered, not made the
    /// QObject parent.
    explicit WFileIconDrag(QWidget *dragSource);
    ~WFileIconDrag() override;

    /// Adds one icon and the URI of its file fileName.
    void append(const IconDragItem &item, const QRect &pixmapRect, const QRect &textRect,
        const QString &fileName);

    /// Index 0 "application/x-qiconlist", index 1 "text/kwe-uri-list", null
    /// for any other index.
    const char *format(int index) const override;
    /// The icon list for "application/x-qiconlist", the URI list for
    /// "text/kwe-uri-list" (exact names), empty bytes for any other type.
    QByteArray encodedData(const char *mime) const override;

    /// True when source offers the icon list or the URI list.
    static bool canDecode(const QMimeData *source);

protected:
    /// The escaped URI of each appended icon's file, in order; only grows.
    QStringList uris;
};

} // namespace vo

#endif
