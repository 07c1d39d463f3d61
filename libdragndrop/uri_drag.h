#ifndef VO_URI_DRAG_H
#define VO_URI_DRAG_H

#include "dragndrop_export.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace vo {

/// The drag object that carries a list of escaped URIs between views and
/// applications under the private MIME type "text/kwe-uri-list".
///
/// Payload, as setUris writes it: every URI followed by CR LF, then one zero
/// byte (an empty list gives the single byte 0x00). The decoding operations
/// read wider input: any run of CR and LF ends a line, the last line end and
/// the zero byte may be missing, reading stops at the first zero byte, lines
/// that begin with "#" are comments and nothing is trimmed.
///
/// The class also holds the conversions between local paths, Unicode URIs
/// (readable QString form) and escaped URIs (ASCII bytes). Nothing here shows
/// a message or writes a log record: what cannot be converted is left out.
///
/// The four conversions (unicodeUriToUri(), localFileToUri(),
/// uriToUnicodeUri(), uriToLocalFile()) are thread-safe. The drag object and
/// the decoding functions are reentrant, as QMimeData is: a drag object, or
/// the QMimeData that canDecode() and the decode functions read, is used by
/// one thread at a time.
class DRAGNDROP_EXPORT VoUriDrag : public QMimeData {
    Q_OBJECT

public:
    /// An object that offers "text/kwe-uri-list" with an empty payload.
    /// dragSource (may be null) is remembered, not made the QObject parent:
    /// a QDrag takes ownership of its data.
    explicit VoUriDrag(QWidget *dragSource = nullptr);
    /// The same, then setUris(uris).
    VoUriDrag(QList<QByteArray> uris, QWidget *dragSource);
    ~VoUriDrag() override;

    /// The widget given at construction; null when none was given or when it
    /// has been deleted since.
    QWidget *dragSource() const;

    /// Replaces the payload with the escaped URIs of uris, in order. Each URI
    /// counts up to its first zero byte.
    virtual void setUris(QList<QByteArray> uris);
    /// Replaces the payload with the file: URIs of the local paths fileNames;
    /// relative paths have no URI and are left out.
    void setFileNames(const QStringList &fileNames);
    /// Another name of setFileNames; does exactly the same.
    void setFilenames(const QStringList &fileNames);
    /// Replaces the payload with the escaped forms of the Unicode URIs uris;
    /// every entry is kept, an empty one too.
    void setUnicodeUris(const QStringList &uris);

    /// True when source offers "text/kwe-uri-list".
    static bool canDecode(const QMimeData *source);
    /// Fills uris with the escaped URIs of source's URI list. Returns false,
    /// leaving uris unchanged, when source has no data under the type.
    static bool decode(const QMimeData *source, QList<QByteArray> &uris);
    /// Fills files with the local paths of source's URI list; entries of other
    /// schemes and empty entries are left out. False, files unchanged, when
    /// source has no data under the type.
    static bool decodeLocalFiles(const QMimeData *source, QStringList &files);
    /// Fills uris with the Unicode URIs of source's URI list, every entry
    /// kept. False, uris unchanged, when source has no data under the type.
    static bool decodeToUnicodeUris(const QMimeData *source, QStringList &uris);

    /// Escapes a Unicode URI: its UTF-8 bytes outside the unescaped set become
    /// "%" and two lower-case hexadecimal digits. "#" is escaped only when the
    /// text begins with "file://"; a "%" already present becomes "%25".
    static QByteArray unicodeUriToUri(const QString &uri);
    /// The escaped file: URI of an absolute local path; an empty text when the
    /// path is relative. Two leading separators and a name mark a network path
    /// (file://server/...). Where paths may use backslashes as separators they
    /// become slashes; everywhere else a backslash is a byte of a name and is
    /// escaped ("%5c").
    static QByteArray localFileToUri(const QString &fileName);
    /// Unescapes the zero-terminated escaped URI uri (not null) and decodes
    /// the bytes as UTF-8. A "%" with fewer than two bytes after it is
    /// dropped; a decoded zero byte ends the text.
    static QString uriToUnicodeUri(const char *uri);
    /// The local path, with slashes as separators, of a file: URI or of a
    /// reference without scheme. A null string for a null uri, for URIs of
    /// other schemes and for references that name no entry: empty ones and
    /// ones that come out as separators alone ("file://", "%2f", "file:///%00");
    /// the root folder comes from "file:///" (or "file:/"). Drive-letter forms
    /// ("file:///C:/x", "/D|/x") are read only where paths have drive letters.
    static QString uriToLocalFile(const char *uri);

    /// QMimeData's view of the object: exactly the one format above.
    QStringList formats() const override;
    /// True for "text/kwe-uri-list" alone.
    bool hasFormat(const QString &mimeType) const override;

protected:
    /// The payload for "text/kwe-uri-list", nothing for another type.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
#else
    QVariant retrieveData(const QString &mimeType, QVariant::Type) const override
#endif
    {
        return payloadFor(mimeType);
    }

private:
    QVariant payloadFor(const QString &mimeType) const;

    QByteArray m_payload;
    QPointer<QWidget> m_dragSource;
};

} // namespace vo

#endif
