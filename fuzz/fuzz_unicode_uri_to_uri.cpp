// Escaping any text: the result is printable ASCII as the escaping rules
// write it, and unescaping it gives the text back (up to a U+0000, which ends
// an unescaped text).

#include "fuzz_support.h"
#include "uri_drag.h"
#include "uri_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the rest is read: as UTF-8 or as raw UTF-16
    // code units, which also gives unpaired surrogates.
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QByteArray rest = input.mid(1);
    const QString text = (data[0] & 1)
        ? QString(reinterpret_cast<const QChar *>(rest.constData()), int(rest.size() / 2))
        : QString::fromUtf8(rest);

    const QByteArray escaped = vo::VoUriDrag::unicodeUriToUri(text);
    FUZZ_EXPECT(escaped == fuzz::escape(text), input);
    for (const char c : escaped)
        FUZZ_EXPECT(c > 0x20 && c < 0x7f, input);

    // What survives a trip through UTF-8 is what comes back.
    QString expected = QString::fromUtf8(text.toUtf8());
    const int zero = int(expected.indexOf(QChar(0)));
    if (zero >= 0)
        expected.truncate(zero);
    FUZZ_EXPECT(vo::VoUriDrag::uriToUnicodeUri(escaped.constData()) == expected, input);
    return 0;
}
