// A URI-list payload of any bytes, read through a plain QMimeData as a drop
// from another application delivers it:
// - decode gives exactly the entries that the line rules give (comments
//   left out, nothing trimmed, reading ends at the first zero byte), or
//   false with the output untouched for empty data;
// - decodeLocalFiles and decodeToUnicodeUris convert those entries one by
//   one, and no path ever comes from an empty entry;
// - the entries, written again with setUris, decode to the same list.

#include "fuzz_support.h"
#include "uri_drag.h"
#include "uri_rules.h"

#include <QMimeData>

namespace {

const QString uriListType = QStringLiteral("text/kwe-uri-list");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    QMimeData drop;
    drop.setData(uriListType, payload);

    const std::optional<QList<QByteArray>> expected = fuzz::splitUriList(payload);
    const QList<QByteArray> untouched { QByteArrayLiteral("untouched") };
    const QStringList untouchedText { QStringLiteral("untouched") };

    QList<QByteArray> uris = untouched;
    QStringList files = untouchedText;
    QStringList unicodeUris = untouchedText;
    const bool decoded = vo::VoUriDrag::decode(&drop, uris);
    FUZZ_EXPECT(vo::VoUriDrag::decodeLocalFiles(&drop, files) == decoded, payload);
    FUZZ_EXPECT(vo::VoUriDrag::decodeToUnicodeUris(&drop, unicodeUris) == decoded, payload);
    if (!expected) {
        FUZZ_EXPECT(!decoded, payload);
        FUZZ_EXPECT(
            uris == untouched && files == untouchedText && unicodeUris == untouchedText, payload);
        return 0;
    }
    FUZZ_EXPECT(decoded, payload);
    FUZZ_EXPECT(uris == *expected, payload);

    QStringList expectedFiles;
    QStringList expectedUnicode;
    QList<QByteArray> nonEmpty;
    for (const QByteArray &entry : *expected) {
        const QString file = vo::VoUriDrag::uriToLocalFile(entry.constData());
        FUZZ_EXPECT(!entry.isEmpty() || file.isNull(), payload);
        if (!file.isNull())
            expectedFiles.append(file);
        expectedUnicode.append(vo::VoUriDrag::uriToUnicodeUri(entry.constData()));
        if (!entry.isEmpty())
            nonEmpty.append(entry);
    }
    FUZZ_EXPECT(files == expectedFiles, payload);
    FUZZ_EXPECT(unicodeUris == expectedUnicode, payload);

    // An empty entry survives only at the very start of a payload, so the
    // trip back is checked on the others.
    vo::VoUriDrag again;
    again.setUris(nonEmpty);
    QMimeData copy;
    copy.setData(uriListType, again.data(uriListType));
    QList<QByteArray> reread;
    FUZZ_EXPECT(vo::VoUriDrag::decode(&copy, reread), payload);
    FUZZ_EXPECT(reread == nonEmpty, payload);
    return 0;
}
