// URIs to local paths, two ways round:
// - any bytes read as an escaped URI give the path that the rules give, and
//   an empty reference gives no path at all;
// - any absolute local path whose bytes are valid UTF-8 (and hold no zero
//   byte, which no path can) comes back from its URI unchanged. Where paths
//   use "/" alone, backslashes, colons and bars are bytes of names and stay.

#include "fuzz_support.h"
#include "uri_drag.h"
#include "uri_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::TerminatedCopy uri(data, size);
    const QByteArray input(uri.get());
    const QString local = vo::VoUriDrag::uriToLocalFile(uri.get());
    const std::optional<QString> expected = fuzz::localFile(input);
    if (expected) {
        FUZZ_EXPECT(local.isNull() == expected->isNull(), input);
        FUZZ_EXPECT(local == *expected, input);
    }
    FUZZ_EXPECT(vo::VoUriDrag::uriToLocalFile("").isNull(), input);
    FUZZ_EXPECT(vo::VoUriDrag::uriToLocalFile(nullptr).isNull(), input);

    const QString path = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const bool validUtf8
        = path.toUtf8() == QByteArray(reinterpret_cast<const char *>(data), int(size));
    // Absolute as the file system reads it: Qt also counts ":" resource paths
    // as absolute, but they name no file.
    if (validUtf8 && path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0))) {
        QString sameName = path;
#ifdef Q_OS_WIN
        sameName.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
        const QByteArray encoded = vo::VoUriDrag::localFileToUri(path);
        FUZZ_EXPECT(vo::VoUriDrag::uriToLocalFile(encoded.constData()) == sameName, path.toUtf8());
    }
    return 0;
}
