#ifndef PANES_CLIPBOARDFORMATS_H
#define PANES_CLIPBOARDFORMATS_H

#include <QByteArray>
#include <QMap>
#include <QStringList>

class QMimeData;

namespace panes {

// The formats under which other applications read a file list: the standard
// "text/uri-list" (QUrl::fromLocalFile's escaping, every URI followed by
// CR LF), "text/plain" with the paths themselves, and for the clipboard the
// two formats by which file managers tell a cut from a copy:
// "x-special/gnome-copied-files" ("copy" or "cut", then one URI a line,
// lines ended by LF except the last) and "application/x-kde-cutselection"
// ("1" for a cut, "0" for a copy).
class StandardFileFormats {
public:
    enum class Use { Drag, ClipboardCopy, ClipboardCut };

    StandardFileFormats(const QStringList &files, Use use);

    // In the order the formats were listed above.
    QStringList formats() const { return m_formats; }
    bool has(const QString &mimeType) const { return m_data.contains(mimeType); }
    QByteArray data(const QString &mimeType) const { return m_data.value(mimeType); }

private:
    void add(const char *mimeType, const QByteArray &bytes);

    QStringList m_formats;
    QMap<QString, QByteArray> m_data;
};

// True when data marks its files as cut by either file manager format (a
// paste of them moves).
bool isCutSelection(const QMimeData *data);

// The local paths of "x-special/gnome-copied-files", for clipboards that
// offer no URI list beside it.
QStringList filesOfCopiedFilesList(const QMimeData *data);

} // namespace panes

#endif
