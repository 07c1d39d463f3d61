// An icon-list payload of any bytes, read through a plain QMimeData: decode
// either refuses it and leaves its output untouched, or gives icons that,
// appended to a new icon list, encode to a payload that decodes to the same
// icons.

#include "fuzz_support.h"
#include "icon_drag.h"

#include <QMimeData>

namespace {

const QString iconListType = QStringLiteral("application/x-qiconlist");

bool sameIcons(const QList<vo::IconDrag::Icon> &a, const QList<vo::IconDrag::Icon> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < int(a.size()); ++i) {
        if (a[i].pixmapRect != b[i].pixmapRect || a[i].textRect != b[i].textRect
            || a[i].item.data() != b[i].item.data())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    QMimeData drop;
    drop.setData(iconListType, payload);

    vo::IconDragItem marker;
    marker.setData(QByteArrayLiteral("untouched"));
    const QList<vo::IconDrag::Icon> untouched { { marker, QRect(1, 2, 3, 4), QRect(5, 6, 7, 8) } };
    QList<vo::IconDrag::Icon> icons = untouched;
    if (!vo::IconDrag::decode(&drop, icons)) {
        FUZZ_EXPECT(sameIcons(icons, untouched), payload);
        return 0;
    }

    vo::IconDrag again;
    for (const vo::IconDrag::Icon &icon : icons)
        again.append(icon.item, icon.pixmapRect, icon.textRect);
    QMimeData copy;
    copy.setData(iconListType, again.encodedData("application/x-qiconlist"));
    QList<vo::IconDrag::Icon> reread;
    FUZZ_EXPECT(vo::IconDrag::decode(&copy, reread) || icons.isEmpty(), payload);
    FUZZ_EXPECT(sameIcons(reread, icons), payload);
    return 0;
}
