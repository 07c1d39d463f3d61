#include "uri_drag.h"

#include <QDir>
#include <QVarLengthArray>
#include <QWidget>

#include <cstring>
#include <utility>

namespace vo {

namespace {

QString uriListType()
{
    return QStringLiteral("text/kwe-uri-list");
}

// What escaping does with each byte value. The number sign has a class of its
// own because it stays only in texts that do not begin with "file://".
enum ByteClass : unsigned char { Escaped = 0, Kept = 1, KeptOutsideFileUri = 2 };

struct ByteClassTable
{
    unsigned char of[256];
};

constexpr ByteClassTable makeByteClassTable()
{
    ByteClassTable table{};
    for (int c = 'A'; c <= 'Z'; ++c)
        table.of[c] = Kept;
    for (int c = 'a'; c <= 'z'; ++c)
        table.of[c] = Kept;
    for (int c = '0'; c <= '9'; ++c)
        table.of[c] = Kept;
    const char kept[] = "-_.!~*'()/;?:&=+$,@";
    for (const char *c = kept; *c; ++c)
        table.of[static_cast<unsigned char>(*c)] = Kept;
    table.of[static_cast<unsigned char>('#')] = KeptOutsideFileUri;
    return table;
}

constexpr ByteClassTable byteClass = makeByteClassTable();

// The value that an escape gives each character, modulo 256: digits their
// digit value, every other character its ASCII lower-case code minus 87. The
// characters are not validated, so "%zz" yields a byte too. Lower-casing is
// ASCII only, whatever locale the application has set.
struct HexValueTable
{
    unsigned char of[256];
};

constexpr HexValueTable makeHexValueTable()
{
    HexValueTable table{};
    for (int c = 0; c < 256; ++c) {
        const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        const int value = (c >= '0' && c <= '9') ? c - '0' : lower - 87;
        table.of[c] = static_cast<unsigned char>(value);
    }
    return table;
}

constexpr HexValueTable hexValue = makeHexValueTable();

const char hexDigits[] = "0123456789abcdef";

// prefix (bytes of the unescaped set only) followed by the escaped form of
// in[0, size). Sized exactly in a first pass, so that the result is allocated
// once.
QByteArray escaped(const char *prefix, qsizetype prefixSize, const char *in, qsizetype size,
                   bool fileUri)
{
    const unsigned char keep = fileUri ? Kept : (Kept | KeptOutsideFileUri);
    const auto *bytes = reinterpret_cast<const unsigned char *>(in);
    qsizetype resultSize = prefixSize + size;
    for (qsizetype i = 0; i < size; ++i) {
        if (!(byteClass.of[bytes[i]] & keep))
            resultSize += 2;
    }
    QByteArray result(resultSize, Qt::Uninitialized);
    char *out = result.data();
    if (prefixSize > 0) {
        std::memcpy(out, prefix, prefixSize);
        out += prefixSize;
    }
    if (resultSize == prefixSize + size) {
        if (size > 0)
            std::memcpy(out, in, size);
        return result;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        if (byteClass.of[b] & keep) {
            *out++ = static_cast<char>(b);
        } else {
            *out++ = '%';
            *out++ = hexDigits[b >> 4];
            *out++ = hexDigits[b & 0xf];
        }
    }
    return result;
}

// Unescapes in[0, size), which holds no zero byte, to out (room for size
// bytes) and returns the number of bytes written. A decoded zero byte ends
// the text; a percent sign with fewer than two bytes after it is dropped.
qsizetype unescape(const char *in, qsizetype size, char *out)
{
    const char *const outStart = out;
    const char *const end = in + size;
    while (in < end) {
        const auto *percent = static_cast<const char *>(std::memchr(in, '%', end - in));
        const char *const plainEnd = percent ? percent : end;
        if (plainEnd > in) {
            std::memcpy(out, in, plainEnd - in);
            out += plainEnd - in;
        }
        if (!percent)
            break;
        if (end - percent < 3) {
            in = percent + 1;
            continue;
        }
        const auto high = hexValue.of[static_cast<unsigned char>(percent[1])];
        const auto low = hexValue.of[static_cast<unsigned char>(percent[2])];
        const auto value = static_cast<unsigned char>(16 * high + low);
        if (value == 0)
            break;
        *out++ = static_cast<char>(value);
        in = percent + 3;
    }
    return out - outStart;
}

// The unescaped in[0, size) decoded as UTF-8, optionally behind one slash.
QString unescapedText(const char *in, qsizetype size, bool leadingSlash)
{
    QVarLengthArray<char, 512> buffer(size + 1);
    char *out = buffer.data();
    if (leadingSlash)
        *out++ = '/';
    out += unescape(in, size, out);
    return QString::fromUtf8(buffer.constData(), out - buffer.constData());
}

QString unicodeUri(const char *uri, qsizetype size)
{
    if (!std::memchr(uri, '%', size))
        return QString::fromUtf8(uri, size);
    return unescapedText(uri, size, false);
}

bool hasFileScheme(const char *uri, qsizetype size)
{
    // ASCII case folding: c | 0x20 equals a lower-case letter only for that
    // letter in either case.
    return size >= 6 && (uri[0] | 0x20) == 'f' && (uri[1] | 0x20) == 'i'
        && (uri[2] | 0x20) == 'l' && (uri[3] | 0x20) == 'e' && uri[4] == ':' && uri[5] == '/';
}

bool hasColonSlash(const char *uri, qsizetype size)
{
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (uri[i] == ':' && uri[i + 1] == '/')
            return true;
    }
    return false;
}

QString localFile(const char *uri, qsizetype size)
{
    // An empty reference names no file. Without this test the rules below
    // would make it the root folder, and a drop of it would reach a copy or
    // a move.
    if (size == 0)
        return QString();
    const char *rest = uri;
    qsizetype restSize = size;
    if (hasFileScheme(uri, size)) {
        rest += 6;
        restSize -= 6;
    } else if (hasColonSlash(uri, size)) {
        return QString();
    }
    const bool firstSlash = restSize >= 1 && rest[0] == '/';
    const bool secondSlash = restSize >= 2 && rest[1] == '/';
    // Exactly one slash: the server name follows, as in file://server/share.
    if (firstSlash && !secondSlash)
        return unescapedText(rest, restSize, true);

    QString path;
    if (!secondSlash) {
        path = unescapedText(rest, restSize, true);
    } else if (rest[0] != '%' && static_cast<unsigned char>(rest[0]) < 0x80) {
        // The first decoded character is this plain ASCII byte: skip it
        // before decoding rather than remove it after.
        path = unescapedText(rest + 1, restSize - 1, false);
    } else {
        path = unescapedText(rest, restSize, false);
        path.remove(0, 1);
    }

    if (path.size() > 2 && path.at(0) == QLatin1Char('/')) {
        if (path.at(2) == QLatin1Char('|')) {
            // The legacy drive form /D|/ stands for D:/.
            path[2] = QLatin1Char(':');
            path.remove(0, 1);
        } else if (path.at(1).isLetter() && path.at(2) == QLatin1Char(':')) {
            path.remove(0, 1);
        }
    }
    return path;
}

// Calls entry(start, size) for every entry of a URI list: lines end at any run
// of CR and LF, reading ends at a zero byte or the end of the data, lines that
// begin with "#" are comments.
template<typename Entry>
void forEachEntry(const QByteArray &data, Entry entry)
{
    const char *c = data.constData();
    const char *const end = c + data.size();
    while (c < end && *c) {
        const char *const lineStart = c;
        while (c < end && *c && *c != '\r' && *c != '\n')
            ++c;
        if (c == lineStart || *lineStart != '#')
            entry(lineStart, c - lineStart);
        while (c < end && (*c == '\r' || *c == '\n'))
            ++c;
    }
}

QByteArray uriListData(const QMimeData *source)
{
    Q_ASSERT(source);
    return source->data(uriListType());
}

} // namespace

VoUriDrag::VoUriDrag(QWidget *dragSource)
    : m_dragSource(dragSource)
{
}

VoUriDrag::VoUriDrag(QList<QByteArray> uris, QWidget *dragSource)
    : m_dragSource(dragSource)
{
    setUris(std::move(uris));
}

VoUriDrag::~VoUriDrag() = default;

QWidget *VoUriDrag::dragSource() const
{
    return m_dragSource.data();
}

void VoUriDrag::setUris(QList<QByteArray> uris)
{
    qsizetype size = 1;
    for (const QByteArray &uri : std::as_const(uris))
        size += qstrnlen(uri.constData(), uri.size()) + 2;
    QByteArray payload(size, Qt::Uninitialized);
    char *out = payload.data();
    for (const QByteArray &uri : std::as_const(uris)) {
        const size_t length = qstrnlen(uri.constData(), uri.size());
        std::memcpy(out, uri.constData(), length);
        out += length;
        *out++ = '\r';
        *out++ = '\n';
    }
    *out = '\0';
    m_payload = payload;
}

void VoUriDrag::setFileNames(const QStringList &fileNames)
{
    QList<QByteArray> uris;
    uris.reserve(fileNames.size());
    for (const QString &fileName : fileNames) {
        QByteArray uri = localFileToUri(fileName);
        if (!uri.isEmpty())
            uris.append(std::move(uri));
    }
    setUris(std::move(uris));
}

void VoUriDrag::setFilenames(const QStringList &fileNames)
{
    setFileNames(fileNames);
}

void VoUriDrag::setUnicodeUris(const QStringList &uris)
{
    QList<QByteArray> escapedUris;
    escapedUris.reserve(uris.size());
    for (const QString &uri : uris)
        escapedUris.append(unicodeUriToUri(uri));
    setUris(std::move(escapedUris));
}

bool VoUriDrag::canDecode(const QMimeData *source)
{
    Q_ASSERT(source);
    return source->hasFormat(uriListType());
}

bool VoUriDrag::decode(const QMimeData *source, QList<QByteArray> &uris)
{
    const QByteArray data = uriListData(source);
    if (data.isEmpty())
        return false;
    uris.clear();
    forEachEntry(data, [&uris](const char *entry, qsizetype size) {
        uris.append(QByteArray(entry, size));
    });
    return true;
}

bool VoUriDrag::decodeLocalFiles(const QMimeData *source, QStringList &files)
{
    const QByteArray data = uriListData(source);
    if (data.isEmpty())
        return false;
    files.clear();
    forEachEntry(data, [&files](const char *entry, qsizetype size) {
        QString file = localFile(entry, size);
        if (!file.isNull())
            files.append(std::move(file));
    });
    return true;
}

bool VoUriDrag::decodeToUnicodeUris(const QMimeData *source, QStringList &uris)
{
    const QByteArray data = uriListData(source);
    if (data.isEmpty())
        return false;
    uris.clear();
    forEachEntry(data, [&uris](const char *entry, qsizetype size) {
        uris.append(unicodeUri(entry, size));
    });
    return true;
}

QByteArray VoUriDrag::unicodeUriToUri(const QString &uri)
{
    const QByteArray utf8 = uri.toUtf8();
    return escaped(nullptr, 0, utf8.constData(), utf8.size(), utf8.startsWith("file://"));
}

QByteArray VoUriDrag::localFileToUri(const QString &fileName)
{
    if (QDir::isRelativePath(fileName))
        return QByteArray();
    // A backslash is one byte in UTF-8 and never part of a longer sequence,
    // so the path can be reshaped on its bytes.
    QByteArray path = fileName.toUtf8();
    const bool network = path.size() >= 2
        && ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/'));
    path.replace('\\', '/');
    const qsizetype start = network ? 2 : 0;
    const bool rooted = network || path.startsWith('/');
    static const char prefix[] = "file:///";
    return escaped(prefix, rooted ? 7 : 8, path.constData() + start, path.size() - start, true);
}

QString VoUriDrag::uriToUnicodeUri(const char *uri)
{
    Q_ASSERT(uri);
    return unicodeUri(uri, qstrlen(uri));
}

QString VoUriDrag::uriToLocalFile(const char *uri)
{
    if (!uri)
        return QString();
    return localFile(uri, qstrlen(uri));
}

QStringList VoUriDrag::formats() const
{
    return {uriListType()};
}

bool VoUriDrag::hasFormat(const QString &mimeType) const
{
    return mimeType == uriListType();
}

QVariant VoUriDrag::payloadFor(const QString &mimeType) const
{
    if (mimeType != uriListType())
        return QVariant();
    return QVariant(m_payload);
}

} // namespace vo
