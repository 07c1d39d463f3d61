#include "clipboardfiles.h"

#include <utility>

namespace panes {

namespace {
QString standardType()
{
    return QStringLiteral("text/uri-list");
}
} // namespace

ClipboardFiles::ClipboardFiles(const QStringList &files, bool cut)
    : m_cut(cut)
{
    setFileNames(files);
}

QStringList ClipboardFiles::formats() const
{
    return VoUriDrag::formats() << standardType();
}

bool ClipboardFiles::hasFormat(const QString &mimeType) const
{
    return mimeType == standardType() || VoUriDrag::hasFormat(mimeType);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
QVariant ClipboardFiles::retrieveData(const QString &mimeType, QMetaType type) const
#else
QVariant ClipboardFiles::retrieveData(const QString &mimeType, QVariant::Type type) const
#endif
{
    if (mimeType == standardType())
        return standardList();
    return VoUriDrag::retrieveData(mimeType, type);
}

// The standard list holds the same escaped URIs, each line ended by CR LF.
QByteArray ClipboardFiles::standardList() const
{
    QList<QByteArray> uris;
    decode(this, uris);
    QByteArray list;
    for (const QByteArray &uri : std::as_const(uris))
        list += uri + "\r\n";
    return list;
}

} // namespace panes
