/*
 * Builds the standard clipboard and drag formats from a list of paths, and reads the file
 * managers' own two back from any QMimeData. The constructor fills a list that keeps the order of
 * the formats and a map that holds their bytes.
 */
#include "clipboardformats.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace panes {

namespace {
const char uriListType[] = "text/uri-list";
const char plainTextType[] = "text/plain";
const char copiedFilesType[] = "x-special/gnome-copied-files";
const char cutSelectionType[] = "application/x-kde-cutselection";
} // namespace

StandardFileFormats::StandardFileFormats(const QStringList &files, Use use)
{
    QList<QUrl> urls;
    for (const QString &file : files)
        urls.append(QUrl::fromLocalFile(file));
    // QMimeData writes the URI list as every other Qt application reads it.
    QMimeData standard;
    standard.setUrls(urls);
    add(uriListType, standard.data(QLatin1String(uriListType)));
    if (use != Use::Drag) {
        const bool cut = use == Use::ClipboardCut;
        QByteArray copied = cut ? QByteArray("cut") : QByteArray("copy");
        for (const QUrl &url : std::as_const(urls))
            copied += '\n' + url.toEncoded();
        add(copiedFilesType, copied);
        add(cutSelectionType, cut ? QByteArray("1") : QByteArray("0"));
    }
    add(plainTextType, files.join(QLatin1Char('\n')).toUtf8());
}

void StandardFileFormats::add(const char *mimeType, const QByteArray &bytes)
{
    m_formats.append(QLatin1String(mimeType));
    m_data.insert(QLatin1String(mimeType), bytes);
}

bool isCutSelection(const QMimeData *data)
{
    if (!data)
        return false;
    // When present, this format decides alone: "0" means a copy whatever the other list says.
    if (data->hasFormat(QLatin1String(cutSelectionType)))
        return data->data(QLatin1String(cutSelectionType)).trimmed() == "1";
    const QByteArray copied = data->data(QLatin1String(copiedFilesType));
    // Without a newline the whole text is the verb; an absent format gives empty bytes and so
    // false.
    const int end = int(copied.indexOf('\n'));
    return (end < 0 ? copied : copied.left(end)).trimmed() == "cut";
}

QStringList filesOfCopiedFilesList(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    const QList<QByteArray> lines = data->data(QLatin1String(copiedFilesType)).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QUrl url = QUrl::fromEncoded(lines.at(i).trimmed());
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace panes
