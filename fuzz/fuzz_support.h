#ifndef DRAGNDROP_FUZZ_SUPPORT_H
#define DRAGNDROP_FUZZ_SUPPORT_H

// What every fuzz target shares: a zero-terminated copy of the input that
// ends exactly at its terminator (so AddressSanitizer sees any read past it),
// and a check that stops the run with a readable message.

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fuzz {

class TerminatedCopy {
public:
    TerminatedCopy(const uint8_t *data, size_t size)
        : m_bytes(new char[size + 1])
    {
        if (size > 0)
            std::memcpy(m_bytes.get(), data, size);
        m_bytes[size] = '\0';
    }
    const char *get() const { return m_bytes.get(); }

private:
    std::unique_ptr<char[]> m_bytes;
};

[[noreturn]] inline void fail(const char *what, const QByteArray &input)
{
    std::fprintf(stderr, "property broken: %s\ninput: %s\n", what, input.toHex().constData());
    std::abort();
}

} // namespace fuzz

#define FUZZ_EXPECT(condition, input)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::fail(#condition, (input));                                                     \
    } while (false)

#endif
