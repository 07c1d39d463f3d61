#include "droppedfiles.h"

#include "uri_drag.h"

#include <QMimeData>
#include <QUrl>

namespace panes {

bool offersFiles(const QMimeData *data)
{
    return data && (vo::VoUriDrag::canDecode(data) || data->hasUrls());
}

QStringList droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || vo::VoUriDrag::decodeLocalFiles(data, files))
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace panes
