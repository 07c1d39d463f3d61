// Unescaping arbitrary bytes: never reads past the terminator, and always
// gives what the unescaping rules give.

#include "fuzz_support.h"
#include "uri_drag.h"
#include "uri_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::TerminatedCopy uri(data, size);
    const QString unicode = vo::VoUriDrag::uriToUnicodeUri(uri.get());
    const QByteArray input(uri.get());
    FUZZ_EXPECT(unicode == fuzz::unescape(input), input);
    return 0;
}
