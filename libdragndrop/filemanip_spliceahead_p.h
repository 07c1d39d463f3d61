#ifndef VO_FILEMANIP_SPLICEAHEAD_P_H
#define VO_FILEMANIP_SPLICEAHEAD_P_H

// The spans of a large copy across file systems spliced on a thread of the
// library's pool, a few spans ahead of the chunks that the copy hands out,
// so that the copy's event passes and progress between its chunks run while
// the kernel moves the next bytes, not between its calls. Not part of the
// public API.
//
// The thread makes exactly the calls that the copy would make next, in the
// same order, on the same descriptors: whole spans through the copy's pipe.
// It stops at the first span that is not whole (the end of the source, a
// refusal, a full medium), which the copy then meets at that span's turn as
// it would have met it in place. The copy takes the results in order; no
// other call touches the descriptors while the thread runs. Ahead of the
// chunks handed out lie at most the spans in flight: what a cancel leaves of
// a new file is given up with it.

#include <QtGlobal>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace vo {
namespace filemanip_p {

// One span spliced from the source into a pipe and out of it into the
// destination: the bytes taken from the source (0 at its end, -1 where it
// refused, with error), of them the bytes stored, and the error of the call
// that stored none or failed (0 where it stored nothing without one).
struct SplicedSpan {
    ssize_t taken = 0;
    ssize_t stored = 0;
    int error = 0;

    bool whole(size_t span) const { return taken == ssize_t(span) && stored == taken; }
};

// Splices up to span bytes (no more than the pipe holds) from in through the
// pipe (its write end pipeIn, its read end pipeOut) into out; an interrupted
// call is made again.
SplicedSpan spliceThroughPipe(int in, int pipeIn, int pipeOut, int out, size_t span);

class SplicesAhead {
public:
    SplicesAhead();
    ~SplicesAhead();
    SplicesAhead(const SplicesAhead &) = delete;
    SplicesAhead &operator=(const SplicesAhead &) = delete;

    // Starts splicing spans of span bytes on the pool, until a span is not
    // whole or bytesLeft (what the source's status still promises) are
    // spliced. False, with nothing done, where no thread could be started.
    bool start(int in, int pipeIn, int pipeOut, int out, size_t span, qint64 bytesLeft);
    // The next span's result, waiting for it; nothing once the thread has
    // stopped and every result was taken: the copy goes on in place.
    std::optional<SplicedSpan> take();
    // Ends the splicing once the span in flight is done, and waits for that.
    void stop();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace filemanip_p
} // namespace vo

#endif
