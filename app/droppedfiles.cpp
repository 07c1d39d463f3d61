/*
 * Recognises and extracts files from drag or clipboard data, trying the library's list, then URLs,
 * then the copied-files list.
 */
#include "droppedfiles.h"

#include "clipboardformats.h"
#include "uri_drag.h"

#include <QMimeData>
#include <QUrl>

namespace panes {

bool offersFiles(const QMimeData *data)
{
    // True does not promise paths: data with only web URLs passes here, yet droppedFiles() returns
    // an empty list for it.
    return data
        && (vo::VoUriDrag::canDecode(data) || data->hasUrls()
            || !filesOfCopiedFilesList(data).isEmpty());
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
    // Some file managers put only their own list on the clipboard.
    if (urls.isEmpty())
        files = filesOfCopiedFilesList(data);
    return files;
}

} // namespace panes
