// URIs to local paths, two ways round:
// - any bytes read as an escaped URI give the path that the rules give, and
//   an empty reference gives no path at all;
// - any absolute local path turned into a URI and back gives the same path
//   with slashes for backslashes.

#include "fuzz_support.h"
#include "uri_drag.h"
#include "uri_rules.h"

namespace {

// Paths whose text the URI rules read differently on the way back: a third
// leading slash merges into the network prefix, and "/X:" or "/X|" are drive
// forms whose leading slash is dropped.
bool comesBackAsItIs(const QString &path)
{
    if (path.startsWith(QLatin1String("///")))
        return false;
    if (path.size() > 2 && path[0] == QLatin1Char('/')
        && (path[2] == QLatin1Char('|') || (path[1].isLetter() && path[2] == QLatin1Char(':'))))
        return false;
    return !path.contains(QChar(0));
}

} // namespace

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
    // Absolute as the file system reads it: Qt also counts ":" resource paths
    // as absolute, but they name no file.
    if (path.startsWith(QLatin1Char('/'))) {
        QString slashed = path;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (comesBackAsItIs(slashed)) {
            const QByteArray encoded = vo::VoUriDrag::localFileToUri(path);
            FUZZ_EXPECT(
                vo::VoUriDrag::uriToLocalFile(encoded.constData()) == slashed, path.toUtf8());
        }
    }
    return 0;
}
