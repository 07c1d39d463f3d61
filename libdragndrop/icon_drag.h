#ifndef VO_ICON_DRAG_H
#define VO_ICON_DRAG_H

#include "dragndrop_export.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace vo {

/// The application's own bytes for one dragged icon.
class DRAGNDROP_EXPORT IconDragItem {
public:
    /// The bytes the application gave the icon.
    QByteArray data() const { return m_data; }
    /// Replaces the icon's bytes.
    void setData(const QByteArray &data) { m_data = data; }

private:
    QByteArray m_data;
};

/// A drag object for icons of an icon pane. It offers the icon list
/// "application/x-qiconlist": for each icon, in order, the pixmap rectangle's
/// x, y, width and height, the text rectangle's x, y, width and height as
/// decimal integers, then the item's data, each of these nine followed by
/// "$@@$"; one zero byte after the last icon. Without icons there is no data.
///
/// Subclasses add formats by overriding format() and encodedData(); QMimeData's
/// own virtuals answer from those two, so QDrag, QClipboard and drop events see
/// exactly the same formats and bytes.
class DRAGNDROP_EXPORT IconDrag : public QMimeData {
    Q_OBJECT

public:
    /// One icon as the list holds it.
    struct Icon {
        IconDragItem item; ///< The application's bytes for the icon.
        QRect pixmapRect; ///< Where the icon's picture is drawn.
        QRect textRect; ///< Where the icon's text is drawn.
    };

    /// An empty icon list. dragSource (may be null) is remembered, not made
    /// the QObject parent: a QDrag takes ownership of its data.
    explicit IconDrag(QWidget *dragSource = nullptr);
    ~IconDrag() override;

    /// The widget given at construction; null when none was given or when it
    /// has been deleted since.
    QWidget *dragSource() const;

    /// Adds one icon at the end of the list.
    void append(const IconDragItem &item, const QRect &pixmapRect, const QRect &textRect);
    /// The icons in the order of append.
    QList<Icon> icons() const { return m_icons; }

    /// The name of format number index, or null past the last format: here
    /// only index 0, "application/x-qiconlist".
    virtual const char *format(int index) const;
    /// The bytes of the format mime; empty for a format not offered.
    virtual QByteArray encodedData(const char *mime) const;

    /// True when source offers "application/x-qiconlist".
    static bool canDecode(const QMimeData *source);
    /// Reads the icon list of source into icons. Returns false, leaving icons
    /// unchanged, when source has no icon list data or the data is malformed.
    /// Reading ends at the zero byte after the last icon (which may be
    /// missing). An item's data cannot hold "$@@$": the list has no escape.
    static bool decode(const QMimeData *source, QList<Icon> &icons);

    /// Every name that format() gives, in its order.
    QStringList formats() const override;
    /// True when format() gives mimeType.
    bool hasFormat(const QString &mimeType) const override;

protected:
    /// The bytes of encodedData() for a format offered, nothing for another.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
#else
    QVariant retrieveData(const QString &mimeType, QVariant::Type) const override
#endif
    {
        return payloadFor(mimeType);
    }

private:
    QVariant payloadFor(const QString &mimeType) const;

    QList<Icon> m_icons;
    QPointer<QWidget> m_dragSource;
};

} // namespace vo

#endif
