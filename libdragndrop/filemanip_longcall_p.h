#ifndef VO_FILEMANIP_LONGCALL_P_H
#define VO_FILEMANIP_LONGCALL_P_H

// One system call of a copy that may take long (the clone of a whole file:
// tens of milliseconds for a large file whose extents are many; a large copy
// written over an old file and closed: a second for a few GiB; the freeing
// of a large file that the copy replaces) made on a thread of the library's
// pool, while the thread of the copy goes on letting events run, so that the
// window paints, its timers fire and a click on Cancel is taken while the
// call runs. Not part of the public API.
//
// Only the call itself runs on the other thread. It uses the descriptors and
// the memory of its caller, and makeLongCall() returns only once the call
// has ended, so that nothing it uses is closed or freed under it, also when
// an event pass closes the dialog or its window meanwhile. Whatever the event
// passes start (another operation too) runs on the thread of the copy, inside
// them, as in any other event pass the copy makes. The copy learns of a
// cancel where it always does, after the call, before anything more is
// written.

#include "dragndrop_export.h"

#include <functional>

namespace vo {
namespace filemanip_p {

// Makes call on a thread of the library's pool and calls letEventsRun every
// few milliseconds until it has ended; makes it in place where letEventsRun
// is empty (a thread that runs no events) or no thread could be started.
void makeLongCall(const std::function<void()> &call, const std::function<void()> &letEventsRun);

// A test's look at the call: called, when set, on the thread that makes the
// call, just before it, wherever the call is made.
using LongCallObserver = void (*)();
DRAGNDROP_EXPORT void setLongCallObserver(LongCallObserver observer);

} // namespace filemanip_p
} // namespace vo

#endif
