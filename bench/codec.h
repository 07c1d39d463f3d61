#ifndef DRAGNDROP_BENCH_CODEC_H
#define DRAGNDROP_BENCH_CODEC_H

#include <QStringList>

namespace bench {

// count absolute local paths of the kinds a file manager drags: mostly plain
// ASCII, some with blanks, "#", "%", brackets and non-ASCII letters.
QStringList makePaths(int count);

// Each workload turns every path into its wire form and back and returns the
// number of paths that did not come back unchanged (0 when all did).

// VoUriDrag::localFileToUri, then VoUriDrag::uriToLocalFile.
qint64 codecOurs(const QStringList &paths);
// QUrl::fromLocalFile(path).toEncoded(), then QUrl::fromEncoded(bytes).toLocalFile().
qint64 codecQUrl(const QStringList &paths);

// VoUriDrag::setFileNames, its payload handed over as bytes (as a drop from
// another process arrives), then VoUriDrag::decodeLocalFiles.
qint64 payloadOurs(const QStringList &paths);
// QMimeData::setUrls of QUrl::fromLocalFile, its "text/uri-list" bytes handed
// over the same way, then QMimeData::urls and QUrl::toLocalFile.
qint64 payloadMimeBytes(const QStringList &paths);
// The same inside one QMimeData (setUrls, then urls), where Qt keeps the URL
// list and encodes nothing.
qint64 payloadMimeInProcess(const QStringList &paths);

} // namespace bench

#endif
