#ifndef DRAGNDROP_FUZZ_URI_RULES_H
#define DRAGNDROP_FUZZ_URI_RULES_H

// The rules of the URI codec and of the URI-list payload, written out plainly
// and independently of the library, so that a fuzz target can compare the
// library's answer with the rules' answer for every input it tries.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>
#include <optional>

namespace fuzz {

inline bool isKeptByte(unsigned char c, bool fileUri)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    if (c == '#')
        return !fileUri;
    return c != 0 && std::strchr("-_.!~*'()/;?:&=+$,@", c) != nullptr;
}

// Unicode URI to escaped URI.
inline QByteArray escape(const QString &uri)
{
    const QByteArray utf8 = uri.toUtf8();
    const bool fileUri = utf8.startsWith("file://");
    static const char hex[] = "0123456789abcdef";
    QByteArray result;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (isKeptByte(c, fileUri)) {
            result += byte;
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 15];
        }
    }
    return result;
}

// The value of one character of an escape: digits their value, anything else
// its ASCII lower-case code minus 87, unvalidated.
inline int escapeDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    return int(c) - 87;
}

// Escaped URI (up to its terminator) to Unicode URI.
inline QString unescape(const QByteArray &escaped)
{
    QByteArray bytes;
    const int size = int(qstrlen(escaped.constData()));
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(escaped[i]);
        if (c != '%') {
            bytes += char(c);
        } else if (i + 2 < size) {
            const int value = 16 * escapeDigit(static_cast<unsigned char>(escaped[i + 1]))
                + escapeDigit(static_cast<unsigned char>(escaped[i + 2]));
            bytes += char(static_cast<unsigned char>(value & 0xff));
            i += 2;
        }
        // A "%" with fewer than two bytes after it is dropped.
    }
    return QString::fromUtf8(bytes.constData(), int(qstrlen(bytes.constData())));
}

inline bool startsWithFileSchemeIgnoringCase(const QByteArray &uri)
{
    static const char scheme[] = "file:/";
    if (uri.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        char c = uri[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

// Escaped URI to local path; a null string where the rules give none.
// std::nullopt where the rules leave the answer to the implementer (the
// text "file:/" alone).
inline std::optional<QString> localFile(const QByteArray &uri)
{
    QByteArray rest;
    const bool fileScheme = startsWithFileSchemeIgnoringCase(uri);
    if (fileScheme) {
        rest = uri.mid(6);
        if (rest.isEmpty())
            return std::nullopt;
    } else if (uri.contains(":/")) {
        return QString();
    } else {
        rest = uri;
    }
    QString text;
    if (rest.startsWith('/') && !rest.startsWith("//")) {
        text = unescape(rest);
        text.insert(1, QLatin1Char('/'));
    } else {
        text = unescape(rest);
        if (rest.size() >= 2 && rest[1] == '/')
            text.remove(0, 1);
        else
            text.prepend(QLatin1Char('/'));
#ifdef Q_OS_WIN
        if (text.size() > 2 && text[0] == QLatin1Char('/')) {
            if (text[2] == QLatin1Char('|')) {
                text[2] = QLatin1Char(':');
                text.remove(0, 1);
            } else if (text[1].isLetter() && text[2] == QLatin1Char(':')) {
                text.remove(0, 1);
            }
        }
#endif
    }
    // Separators alone (or nothing) name no entry, unless a file: URI spells
    // them as plain slashes and has a path: "file:///" is the root folder,
    // "file://" is nothing.
    bool separatorsOnly = true;
    for (const QChar c : std::as_const(text)) {
#ifdef Q_OS_WIN
        separatorsOnly = separatorsOnly && (c == QLatin1Char('/') || c == QLatin1Char('\\'));
#else
        separatorsOnly = separatorsOnly && c == QLatin1Char('/');
#endif
    }
    const bool plainSlashes = rest.count('/') == rest.size();
    if (separatorsOnly && !(fileScheme && rest != "/" && plainSlashes))
        return QString();
    return text;
}

// The entries of a URI-list payload; std::nullopt for empty data (no list).
inline std::optional<QList<QByteArray>> splitUriList(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    QList<QByteArray> entries;
    const int size = int(data.size());
    int c = 0;
    const auto endsLine
        = [&](int i) { return data[i] == '\0' || data[i] == '\r' || data[i] == '\n'; };
    while (c < size && data[c] != '\0') {
        const int start = c;
        while (c < size && !endsLine(c))
            ++c;
        const QByteArray line = data.mid(start, c - start);
        if (line.isEmpty() || line[0] != '#')
            entries.append(line);
        while (c < size && (data[c] == '\r' || data[c] == '\n'))
            ++c;
    }
    return entries;
}

} // namespace fuzz

#endif
