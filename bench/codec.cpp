/*
 * Builds a repeatable list of local paths and sends it through the library's codec and through
 * Qt's, by the same steps, so that the two can be timed side by side. The codec pair converts path
 * by path, while the payload functions carry the whole list inside a drag object. Each run also
 * compares what came back with what went in, which keeps a fast but lossy conversion from passing
 * as a good result.
 */
#include "codec.h"

#include "uri_drag.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace bench {

namespace {

const QLatin1String uriListType("text/uri-list");

// A list of another length is never reported as 0: 5 paths sent and 3 received give 2 + 1 = 3.
// With equal lengths the comparison goes by position, so a changed order counts as changed paths.
qint64 countChanged(const QStringList &paths, const QStringList &back)
{
    if (back.size() != paths.size())
        return qAbs(qint64(back.size()) - qint64(paths.size())) + 1;
    qint64 changed = 0;
    for (int i = 0; i < paths.size(); ++i)
        changed += back.at(i) == paths.at(i) ? 0 : 1;
    return changed;
}

QList<QUrl> toUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

QStringList toPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

} // namespace

QStringList makePaths(int count)
{
    static const char *const folders[] = {
        "/home/user/Documents/Projects/2024",
        "/home/user/Pictures/Holiday 2019",
        "/srv/share/Música/Álbum – Été",
        "/home/user/Downloads/100% done [final]",
        "/mnt/data/build #7/out",
        "/home/user/src/dragndrop/libdragndrop",
        "/home/user/Desktop",
        "/home/user/Документы/Отчёты",
    };
    static const char *const names[] = {
        "report_%1.txt",
        "IMG_%1.jpg",
        "Meeting notes %1 (draft).odt",
        "track %1 – live.flac",
        "data-%1.csv",
        "a#%1%b.txt",
        "file%1.cpp",
        "Übersicht %1.pdf",
    };
    const int folderCount = int(sizeof folders / sizeof *folders);
    const int nameCount = int(sizeof names / sizeof *names);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The folder changes every seven paths and the name with every path, so the two cycles
        // drift apart: i = 7 pairs folder 1 with name 7, i = 8 pairs folder 1 with name 0. As i is
        // part of the name, no path occurs twice.
        const QString folder = QString::fromUtf8(folders[(i / 7) % folderCount]);
        const QString name = QString::fromUtf8(names[i % nameCount]).arg(i);
        paths.append(folder + QLatin1Char('/') + name);
    }
    return paths;
}

qint64 codecOurs(const QStringList &paths)
{
    qint64 changed = 0;
    for (const QString &path : paths) {
        const QByteArray uri = vo::VoUriDrag::localFileToUri(path);
        changed += vo::VoUriDrag::uriToLocalFile(uri.constData()) == path ? 0 : 1;
    }
    return changed;
}

qint64 codecQUrl(const QStringList &paths)
{
    qint64 changed = 0;
    for (const QString &path : paths) {
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        changed += QUrl::fromEncoded(uri).toLocalFile() == path ? 0 : 1;
    }
    return changed;
}

qint64 payloadOurs(const QStringList &paths)
{
    vo::VoUriDrag drag;
    drag.setFileNames(paths);
    // With no format on offer this is an empty string.
    const QString type = drag.formats().value(0);
    QMimeData received;
    received.setData(type, drag.data(type));
    QStringList back;
    // One more than the number of paths, so that a failed decode shows even for an empty list.
    if (!vo::VoUriDrag::decodeLocalFiles(&received, back))
        return paths.size() + 1;
    return countChanged(paths, back);
}

qint64 payloadMimeBytes(const QStringList &paths)
{
    QMimeData sent;
    sent.setUrls(toUrls(paths));
    QMimeData received;
    // Asking for the bytes makes Qt encode the list, and the receiver, which holds only bytes, has
    // to parse them again.
    received.setData(uriListType, sent.data(uriListType));
    return countChanged(paths, toPaths(received.urls()));
}

qint64 payloadMimeInProcess(const QStringList &paths)
{
    QMimeData data;
    data.setUrls(toUrls(paths));
    return countChanged(paths, toPaths(data.urls()));
}

} // namespace bench
