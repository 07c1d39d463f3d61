/*
 * Puts the standard formats behind those of the library's icon drag: the base's formats keep the
 * first indexes, and the data of a type that both offer comes from the standard set.
 */
#include "filedrag.h"

namespace panes {

FileDrag::FileDrag(const QStringList &files, QWidget *dragSource)
    : vo::WFileIconDrag(dragSource)
    , m_standard(files, StandardFileFormats::Use::Drag)
{
    const QStringList types = m_standard.formats();
    for (const QString &type : types)
        m_standardTypes.append(type.toLatin1());
}

const char *FileDrag::format(int index) const
{
    int own = 0;
    while (vo::WFileIconDrag::format(own))
        ++own;
    if (index < own)
        return vo::WFileIconDrag::format(index);
    // With three base formats, index 4 becomes standard format 1.
    index -= own;
    return index < m_standardTypes.size() ? m_standardTypes.at(index).constData() : nullptr;
}

QByteArray FileDrag::encodedData(const char *mime) const
{
    const QString type = QLatin1String(mime);
    if (m_standard.has(type))
        return m_standard.data(type);
    return vo::WFileIconDrag::encodedData(mime);
}

} // namespace panes
