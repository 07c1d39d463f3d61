#include "icon_drag.h"

#include <QWidget>

#include <climits>
#include <cstring>

namespace vo {

namespace {

const char iconListFormat[] = "application/x-qiconlist";
const char separator[] = "$@@$";
constexpr qsizetype separatorSize = 4;

QByteArray iconListData(const QList<IconDrag::Icon> &icons)
{
    if (icons.isEmpty())
        return QByteArray();
    QByteArray data;
    for (const IconDrag::Icon &icon : icons) {
        const QRect &p = icon.pixmapRect;
        const QRect &t = icon.textRect;
        for (int value :
            { p.x(), p.y(), p.width(), p.height(), t.x(), t.y(), t.width(), t.height() })
            data.append(QByteArray::number(value)).append(separator, separatorSize);
        data.append(icon.item.data()).append(separator, separatorSize);
    }
    data.append('\0');
    return data;
}

// The next separator at or after from, or null when none lies before end.
const char *findSeparator(const char *from, const char *end)
{
    while (end - from >= separatorSize) {
        const auto *dollar
            = static_cast<const char *>(std::memchr(from, '$', end - from - (separatorSize - 1)));
        if (!dollar)
            return nullptr;
        if (std::memcmp(dollar, separator, separatorSize) == 0)
            return dollar;
        from = dollar + 1;
    }
    return nullptr;
}

// A decimal int: an optional minus sign and 1 to 10 digits, nothing else.
bool parseInt(const char *text, qsizetype size, int &value)
{
    const bool negative = size > 0 && text[0] == '-';
    qsizetype i = negative ? 1 : 0;
    if (i == size || size - i > 10)
        return false;
    qint64 number = 0;
    for (; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    if (negative)
        number = -number;
    if (number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

// QRect computes its right edge as x + width - 1 and its width as
// right - x + 1 in int. Values for which a step of that would overflow are
// refused, so that neither the rectangle nor its later encoding is undefined.
bool fitsRect(int position, int size)
{
    const qint64 end = qint64(position) + size;
    return size > INT_MIN && end > INT_MIN && end <= INT_MAX;
}

bool makeRect(const int *values, QRect &rect)
{
    if (!fitsRect(values[0], values[2]) || !fitsRect(values[1], values[3]))
        return false;
    rect = QRect(values[0], values[1], values[2], values[3]);
    return true;
}

// One icon's nine fields from c on; advances c past them.
bool readIcon(const char *&c, const char *end, IconDrag::Icon &icon)
{
    int values[8];
    for (int &value : values) {
        const char *const fieldEnd = findSeparator(c, end);
        if (!fieldEnd || !parseInt(c, fieldEnd - c, value))
            return false;
        c = fieldEnd + separatorSize;
    }
    const char *const dataEnd = findSeparator(c, end);
    if (!dataEnd)
        return false;
    icon.item.setData(QByteArray(c, dataEnd - c));
    c = dataEnd + separatorSize;
    return makeRect(values, icon.pixmapRect) && makeRect(values + 4, icon.textRect);
}

} // namespace

IconDrag::IconDrag(QWidget *dragSource)
    : m_dragSource(dragSource)
{
}

IconDrag::~IconDrag() = default;

QWidget *IconDrag::dragSource() const
{
    return m_dragSource.data();
}

void IconDrag::append(const IconDragItem &item, const QRect &pixmapRect, const QRect &textRect)
{
    m_icons.append(Icon { item, pixmapRect, textRect });
}

const char *IconDrag::format(int index) const
{
    return index == 0 ? iconListFormat : nullptr;
}

QByteArray IconDrag::encodedData(const char *mime) const
{
    if (qstrcmp(mime, iconListFormat) == 0)
        return iconListData(m_icons);
    return QByteArray();
}

bool IconDrag::canDecode(const QMimeData *source)
{
    Q_ASSERT(source);
    return source->hasFormat(QLatin1String(iconListFormat));
}

bool IconDrag::decode(const QMimeData *source, QList<Icon> &icons)
{
    Q_ASSERT(source);
    const QByteArray data = source->data(QLatin1String(iconListFormat));
    if (data.isEmpty())
        return false;
    QList<Icon> read;
    const char *c = data.constData();
    const char *const end = c + data.size();
    // An icon begins with a number, so a zero byte where one would begin is
    // the end of the list.
    while (c < end && *c != '\0') {
        Icon icon;
        if (!readIcon(c, end, icon))
            return false;
        read.append(icon);
    }
    icons = read;
    return true;
}

QStringList IconDrag::formats() const
{
    QStringList names;
    for (int i = 0; const char *name = format(i); ++i)
        names.append(QLatin1String(name));
    return names;
}

bool IconDrag::hasFormat(const QString &mimeType) const
{
    for (int i = 0; const char *name = format(i); ++i) {
        if (mimeType == QLatin1String(name))
            return true;
    }
    return false;
}

QVariant IconDrag::payloadFor(const QString &mimeType) const
{
    if (!hasFormat(mimeType))
        return QVariant();
    return QVariant(encodedData(mimeType.toLatin1().constData()));
}

} // namespace vo
