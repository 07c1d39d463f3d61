/*
 * Pairs the base class's icon list with a list of file URIs, so that one drag offers both formats.
 * append() fills the two in step, and encodedData() serialises the one asked for.
 */
#include "file_icon_drag.h"

#include "uri_drag.h"

#include <QMimeData>

namespace vo {

namespace {

const char iconListFormat[] = "application/x-qiconlist";
const char uriListFormat[] = "text/kwe-uri-list";

} // namespace

WFileIconDrag::WFileIconDrag(QWidget *dragSource)
    : IconDrag(dragSource)
{
}

WFileIconDrag::~WFileIconDrag() = default;

void WFileIconDrag::append(const IconDragItem &item, const QRect &pixmapRect, const QRect &textRect,
    const QString &fileName)
{
    IconDrag::append(item, pixmapRect, textRect);
    // Appended also when empty, so that entry i stays icon i's file.
    uris.append(QString::fromLatin1(VoUriDrag::localFileToUri(fileName)));
}

const char *WFileIconDrag::format(int index) const
{
    switch (index) {
    case 0:
        return iconListFormat;
    case 1:
        return uriListFormat;
    default:
        return nullptr;
    }
}

QByteArray WFileIconDrag::encodedData(const char *mime) const
{
    // qstrcmp() accepts a null mime, which matches neither name and ends in empty bytes.
    if (qstrcmp(mime, iconListFormat) == 0)
        return IconDrag::encodedData(mime);
    // A single empty entry gives the same empty bytes as no icons at all.
    if (qstrcmp(mime, uriListFormat) == 0)
        return uris.join(QStringLiteral("\r\n")).toUtf8();
    return QByteArray();
}

bool WFileIconDrag::canDecode(const QMimeData *source)
{
    Q_ASSERT(source);
    // Only the offered format names are tested, so the payload may still be empty.
    return source->hasFormat(QLatin1String(iconListFormat))
        || source->hasFormat(QLatin1String(uriListFormat));
}

} // namespace vo
