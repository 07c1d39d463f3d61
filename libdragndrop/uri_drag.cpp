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

// The value that an escape gives each character, modulo 256: digits their
// digit value, every other character its ASCII lower-case code minus 87. The
// characters are not validated, so "%zz" yields a byte too. Lower-casing is
// ASCII only, whatever locale the application has set.
struct HexValueTable {
    unsigned char of[256];
};

constexpr HexValueTable makeHexValueTable()
{
    HexValueTable table {};
    for (int c = 0; c < 256; ++c) {
        const int lower = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
        const int value = (c >= '0' && c <= '9') ? c - '0' : lower - 87;
        table.of[c] = static_cast<unsigned char>(value);
    }
    return table;
}

constexpr HexValueTable hexValue = makeHexValueTable();

// Where paths may use the backslash as a separator, they also begin with a
// drive letter. Everywhere else a backslash, a colon or a bar is an ordinary
// byte of a name (archives made elsewhere leave names like "..\\.bashrc").
#ifdef Q_OS_WIN
constexpr bool windowsPaths = true;
#else
constexpr bool windowsPaths = false;
#endif

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || (windowsPaths && c == QLatin1Char('\\'));
}

// What escaping writes for each byte value: the byte itself (a backslash as a
// slash for local paths where it separates them), or 0 when the byte is
// escaped. One table for each kind of text, because the number sign stays
// only in texts that do not begin with "file://".
struct KeepTable {
    char as[256];
};

enum class TextKind { Uri, FileUri, LocalPath };

constexpr KeepTable makeKeepTable(TextKind kind)
{
    KeepTable table {};
    for (int c = 'A'; c <= 'Z'; ++c)
        table.as[c] = static_cast<char>(c);
    for (int c = 'a'; c <= 'z'; ++c)
        table.as[c] = static_cast<char>(c);
    for (int c = '0'; c <= '9'; ++c)
        table.as[c] = static_cast<char>(c);
    const char kept[] = "-_.!~*'()/;?:&=+$,@";
    for (const char *c = kept; *c; ++c)
        table.as[static_cast<unsigned char>(*c)] = *c;
    if (kind == TextKind::Uri)
        table.as[static_cast<unsigned char>('#')] = '#';
    if (kind == TextKind::LocalPath && windowsPaths)
        table.as[static_cast<unsigned char>('\\')] = '/';
    return table;
}

constexpr KeepTable keepInUri = makeKeepTable(TextKind::Uri);
constexpr KeepTable keepInFileUri = makeKeepTable(TextKind::FileUri);
constexpr KeepTable keepInLocalPath = makeKeepTable(TextKind::LocalPath);

const char hexDigits[] = "0123456789abcdef";

// prefix (unescaped bytes) followed by the escaped form of the code units
// in[0, size), each below 256, escapes of which need an escape. Allocated
// once, at its exact size.
template <typename Unit>
QByteArray escapedUnits(const char *prefix, qsizetype prefixSize, const Unit *in, qsizetype size,
    const KeepTable &keep, qsizetype escapes)
{
    QByteArray result(prefixSize + size + 2 * escapes, Qt::Uninitialized);
    char *out = result.data();
    std::memcpy(out, prefix, prefixSize);
    out += prefixSize;
    for (qsizetype i = 0; i < size; ++i) {
        const auto unit = static_cast<unsigned char>(in[i]);
        if (const char kept = keep.as[unit]) {
            *out++ = kept;
        } else {
            *out++ = '%';
            *out++ = hexDigits[unit >> 4];
            *out++ = hexDigits[unit & 0xf];
        }
    }
    return result;
}

// prefix followed by the escaped UTF-8 form of text. ASCII text, the common
// case, is escaped straight from its UTF-16 units without a UTF-8 copy.
QByteArray escaped(
    const char *prefix, qsizetype prefixSize, QStringView text, const KeepTable &keep)
{
    const char16_t *units = text.utf16();
    qsizetype escapes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i] >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.constData());
            escapes = 0;
            for (qsizetype j = 0; j < utf8.size(); ++j)
                escapes += keep.as[bytes[j]] == 0;
            return escapedUnits(prefix, prefixSize, bytes, utf8.size(), keep, escapes);
        }
        escapes += keep.as[units[i]] == 0;
    }
    return escapedUnits(prefix, prefixSize, units, text.size(), keep, escapes);
}

// The byte that the escape at in[0, 3) stands for.
unsigned char escapedByte(const char *in)
{
    const auto high = hexValue.of[static_cast<unsigned char>(in[1])];
    const auto low = hexValue.of[static_cast<unsigned char>(in[2])];
    return static_cast<unsigned char>(16 * high + low);
}

// asciiPrefix followed by the unescaped in[0, size), decoded as UTF-8. A
// decoded zero byte ends the text; a percent sign with fewer than two bytes
// after it is dropped. in holds no zero byte.
QString utf8Text(const char16_t *asciiPrefix, qsizetype prefixSize, const char *in, qsizetype size)
{
    QVarLengthArray<char, 512> buffer(prefixSize + size);
    char *out = buffer.data();
    for (qsizetype i = 0; i < prefixSize; ++i)
        *out++ = static_cast<char>(asciiPrefix[i]);
    for (qsizetype i = 0; i < size;) {
        if (in[i] != '%') {
            *out++ = in[i++];
        } else if (size - i < 3) {
            ++i;
        } else {
            const unsigned char byte = escapedByte(in + i);
            if (byte == 0)
                break;
            *out++ = static_cast<char>(byte);
            i += 3;
        }
    }
    return QString::fromUtf8(buffer.constData(), out - buffer.constData());
}

// The unescaped in[0, size) decoded as UTF-8, optionally behind one slash.
// Text that stays ASCII once unescaped, the common case, is written straight
// into the result; at the first other byte, what is done so far and the rest
// go through utf8Text.
QString unescapedText(const char *in, qsizetype size, bool leadingSlash)
{
    QString text(size + (leadingSlash ? 1 : 0), Qt::Uninitialized);
    auto *const outStart = reinterpret_cast<char16_t *>(text.data());
    char16_t *out = outStart;
    if (leadingSlash)
        *out++ = u'/';
    for (qsizetype i = 0; i < size;) {
        const qsizetype unitStart = i;
        auto byte = static_cast<unsigned char>(in[i]);
        if (byte != '%') {
            ++i;
        } else if (size - i < 3) {
            ++i;
            continue;
        } else {
            byte = escapedByte(in + i);
            if (byte == 0)
                break;
            i += 3;
        }
        if (byte >= 0x80)
            return utf8Text(outStart, out - outStart, in + unitStart, size - unitStart);
        *out++ = byte;
    }
    text.truncate(out - outStart);
    return text;
}

bool hasFileScheme(const char *uri, qsizetype size)
{
    // ASCII case folding: c | 0x20 equals a lower-case letter only for that
    // letter in either case.
    return size >= 6 && (uri[0] | 0x20) == 'f' && (uri[1] | 0x20) == 'i' && (uri[2] | 0x20) == 'l'
        && (uri[3] | 0x20) == 'e' && uri[4] == ':' && uri[5] == '/';
}

bool hasColonSlash(const char *uri, qsizetype size)
{
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (uri[i] == ':' && uri[i + 1] == '/')
            return true;
    }
    return false;
}

// True when the text is made of separators alone (or is empty): the root
// folder under some spelling, or nothing.
bool namesNoEntry(const QString &path)
{
    for (const QChar c : path) {
        if (!isSeparator(c))
            return false;
    }
    return true;
}

bool isPlainSlashes(const char *text, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != '/')
            return false;
    }
    return true;
}

// The path that the reference rest[0, size) (a file: URI without its "file:/",
// or a reference without scheme) gives by the decoding rules.
QString referencedPath(const char *rest, qsizetype restSize)
{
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

    if (windowsPaths && path.size() > 2 && path.at(0) == QLatin1Char('/')) {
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

QString localFile(const char *uri, qsizetype size)
{
    const char *rest = uri;
    qsizetype restSize = size;
    const bool fileScheme = hasFileScheme(uri, size);
    if (fileScheme) {
        rest += 6;
        restSize -= 6;
    } else if (hasColonSlash(uri, size)) {
        return QString();
    }
    QString path = referencedPath(rest, restSize);
    // A reference that the rules turn into separators alone (an empty one,
    // "%2f", "file://", one that ends at an escaped zero byte before any name)
    // names no file: a drop of it must not reach a copy or a move as the root
    // folder. The root folder dragged on purpose arrives as "file:///" (or
    // the short "file:/"): a file: URI whose path is written as plain
    // slashes, with "file://" (no path at all) aside.
    if (namesNoEntry(path) && !(fileScheme && restSize != 1 && isPlainSlashes(rest, restSize)))
        return QString();
    return path;
}

// Calls entry(start, size) for every entry of a URI list: lines end at any run
// of CR and LF, reading ends at a zero byte or the end of the data, lines that
// begin with "#" are comments.
template <typename Entry> void forEachEntry(const QByteArray &data, Entry entry)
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
    forEachEntry(
        data, [&uris](const char *entry, qsizetype size) { uris.append(QByteArray(entry, size)); });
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
        uris.append(unescapedText(entry, size, false));
    });
    return true;
}

QByteArray VoUriDrag::unicodeUriToUri(const QString &uri)
{
    const bool fileUri = uri.startsWith(QLatin1String("file://"));
    return escaped("", 0, uri, fileUri ? keepInFileUri : keepInUri);
}

QByteArray VoUriDrag::localFileToUri(const QString &fileName)
{
    // QDir::isRelativePath builds a QFileInfo, which costs more than the
    // whole conversion; a path that begins with a slash is absolute on every
    // platform. Where paths use "/" alone nothing else is: Qt also counts ":"
    // resource paths as absolute, but they name no file.
    const bool rooted = fileName.startsWith(QLatin1Char('/'));
    if (!rooted && (!windowsPaths || QDir::isRelativePath(fileName)))
        return QByteArray();
    // Two separators and a name: a network path, written as file://server.
    // More separators in front are a rooted path that keeps all of them.
    const bool network = fileName.size() > 2 && isSeparator(fileName.at(0))
        && isSeparator(fileName.at(1)) && !isSeparator(fileName.at(2));
    const QStringView path = QStringView(fileName).mid(network ? 2 : 0);
    // The path is written behind "file://"; one that does not begin with a
    // separator (a drive path) gets a slash in front.
    const bool separatorFirst = rooted || isSeparator(fileName.at(0));
    return escaped("file:///", separatorFirst ? 7 : 8, path, keepInLocalPath);
}

QString VoUriDrag::uriToUnicodeUri(const char *uri)
{
    Q_ASSERT(uri);
    return unescapedText(uri, qstrlen(uri), false);
}

QString VoUriDrag::uriToLocalFile(const char *uri)
{
    if (!uri)
        return QString();
    return localFile(uri, qstrlen(uri));
}

QStringList VoUriDrag::formats() const
{
    return { uriListType() };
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
