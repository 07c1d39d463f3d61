#ifndef VO_FILEMANIP_RELEASE_P_H
#define VO_FILEMANIP_RELEASE_P_H

// The last reference to a removed file or folder, given up on helper
// threads. Not part of the public API.
//
// On a file system that hands freed blocks to the device as they are freed
// (ext4 mounted with discard), the kernel frees a removed file's blocks when
// its last reference goes, and waits for the device there: with nothing else
// holding the file, inside the unlinkat itself, one file after the other.
// A removal walk holds each file and folder it removes by a descriptor
// (O_PATH, which reads nothing and opens no device) across its unlinkat and
// hands that descriptor to a few helper threads to close: the entry is gone
// at the same moment, in the same order, with the same errors, while the
// device gets the freed blocks of several files at once. The walk waits for
// the helpers before it returns, so that everything it removed is freed when
// the operation ends. Each removal counts its own descriptors.

#include "dragndrop_export.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vo {
namespace filemanip_p {

// The most descriptors waiting to be closed at a time.
constexpr int mostHeldForRemoval = 64;

// A descriptor that holds the entry name of folder, or -1 where none could
// be opened (the removal then goes on without one).
int holdForRemoval(int folder, const char *name);

// The descriptors of one removal that helpers have still to close; waits,
// when it goes, until every one has been closed.
class RemovedReleased {
public:
    RemovedReleased() = default;
    ~RemovedReleased();
    RemovedReleased(const RemovedReleased &) = delete;
    RemovedReleased &operator=(const RemovedReleased &) = delete;

    // Hands fd to a helper to close; waits first while many of this
    // removal's descriptors are waiting, so that it never holds more than a
    // few open.
    void release(int fd);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_pending = 0;
};

// unlinkat(folder, name, flags), with hold (a descriptor that holds the entry,
// or -1) handed to a helper of released to close once the entry is gone, and
// closed at once where it stays. False with the unlinkat's errno when the
// entry stays.
bool unlinkHeld(int folder, const char *name, int flags, int hold, RemovedReleased *released);

// For tests: called on the helper thread just before it closes a
// descriptor, so that a test can hold the helpers back. Empty to clear.
DRAGNDROP_EXPORT void setReleaseObserver(std::function<void()> beforeClose);

} // namespace filemanip_p
} // namespace vo

#endif
