/*
 * Combines the library's drag object with the standard formats, both filled from one file list in
 * the constructor. The format list is the two lists joined, the library's first.
 */
#include "clipboardfiles.h"

namespace panes {

ClipboardFiles::ClipboardFiles(const QStringList &files, bool cut)
    : m_cut(cut)
    , m_standard(files,
          cut ? StandardFileFormats::Use::ClipboardCut : StandardFileFormats::Use::ClipboardCopy)
{
    setFileNames(files);
}

QStringList ClipboardFiles::formats() const
{
    return VoUriDrag::formats() + m_standard.formats();
}

bool ClipboardFiles::hasFormat(const QString &mimeType) const
{
    return m_standard.has(mimeType) || VoUriDrag::hasFormat(mimeType);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
QVariant ClipboardFiles::retrieveData(const QString &mimeType, QMetaType type) const
#else
QVariant ClipboardFiles::retrieveData(const QString &mimeType, QVariant::Type type) const
#endif
{
    // Asked before the base class, so a type that both offer is answered with the standard bytes.
    if (m_standard.has(mimeType))
        return m_standard.data(mimeType);
    return VoUriDrag::retrieveData(mimeType, type);
}

} // namespace panes
