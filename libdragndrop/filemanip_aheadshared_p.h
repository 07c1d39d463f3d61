#ifndef VO_FILEMANIP_AHEADSHARED_P_H
#define VO_FILEMANIP_AHEADSHARED_P_H

// What the three parts of the copy ahead share: the jobs, and the state of
// one copy ahead that the walk, the lister and the copiers meet under its
// mutex. The lister (filemanip_aheadlisters.cpp) finds the files in the
// walk's order, a copier (filemanip_aheadcopy.cpp) copies one of them into
// an unnamed file, and the copy ahead itself (filemanip_copyahead.cpp) hands
// them out and gives each to the walk at its turn. Not part of the public
// API.

#include "filemanip_copyahead_p.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vo {
namespace filemanip_p {

// Levels below the top that are listed ahead; deeper folders the walk
// copies alone. Each takes a descriptor while it is listed.
constexpr int deepestListed = 24;

// A file up to this size is copied ahead; a larger one the walk copies
// itself in spans that are large already.
constexpr qint64 largestAhead = 16 * 1024 * 1024;

// Bytes copied ahead and not taken yet at most, and at most this share of
// the room left on the target's file system, so that a copy ahead never takes
// the room a file before it needs: where less is left, or the device reports
// itself full, nothing more is copied ahead and what is ahead is dropped.
constexpr qint64 mostBytesAhead = 64 * 1024 * 1024;
constexpr qint64 roomShare = 64;

// Files copied ahead between two looks at the room left.
constexpr int roomLookedAtEvery = 32;

// Descriptors of copies in place waiting for a copier to close them at most.
constexpr int mostClosedLate = 64;

enum State : int { Waiting, Running, Copied, Failed, Taken, Dropped };

// One file handed to the workers: the open source folder that holds it
// (null for a path), its name there, and the copy once it is made.
struct AheadJob {
    std::shared_ptr<OpenFolder> folder;
    QByteArray name;
    QByteArray key;
    std::atomic<int> state { Waiting };
    bool dropped = false; // passed over while it ran; under the mutex
    qint64 bytes = 0; // counted among the bytes ahead
    gid_t group = 0; // of the unnamed file
    CopiedAhead copy;
};

// Where the walk is: the folder of the file whose turn it is last took, and
// that file, or its place in a batch.
struct WalkPosition {
    FolderKey folder;
    QByteArray name;
    int index = -1;
};

// Lists what is to be copied ahead, in the walk's order, one file at a time
// on a worker thread. A lister that finds itself behind the walk (the walk
// copied files alone while no worker was free to list) passes over what the
// walk has passed.
class AheadLister {
public:
    virtual ~AheadLister() = default;
    // The next file, or false at the end. Called on one thread at a time.
    virtual bool next(CopyAhead::Shared &shared, std::shared_ptr<OpenFolder> *folder,
        QByteArray *name, QByteArray *key)
        = 0;
};

struct CopyAhead::Shared {
    std::mutex mutex;
    std::condition_variable finished; // for the walk, when it waits
    std::condition_variable roomAhead; // for the lister
    std::condition_variable jobQueued; // for the copiers
    std::function<void()> whileWaiting;
    std::atomic<bool> stopped { false };
    std::atomic<bool> noUnnamedFiles { false };
    std::atomic<bool> noRoom { false };
    // The target's file system reports nothing at a close (it has no flush
    // of its own): the copies in place are closed by the copiers.
    bool closeReportsNothing = false;
    OpenFolder host; // where the unnamed files are made (O_PATH)
    struct statx hostStatus = {};
    // What a file made in a folder without setgid gets: the group the
    // process works as, read once for the copy.
    gid_t group = ::getegid();
    int most = 0; // files ahead at most
    qint64 mostBytes = 0;

    // Under the mutex:
    std::deque<std::shared_ptr<AheadJob>> window; // in the walk's order
    QHash<QByteArray, std::shared_ptr<AheadJob>> byKey;
    std::deque<std::shared_ptr<AheadJob>> pending; // listed, for the copiers to take
    std::vector<int> toClose; // copies in place, for the copiers to close
    // Counted without the mutex, by the copiers as they begin.
    std::atomic<qint64> bytesAhead { 0 };
    std::atomic<int> jobsStarted { 0 };
    int running = 0; // jobs a worker copies now
    int copiers = 0; // threads that take jobs from pending
    int idleCopiers = 0; // of them, those waiting for a job
    // Who waits for a condition variable: it is signalled only then, so that
    // a file taken or copied costs no wake-up call where nobody sleeps.
    bool walkWaits = false;
    bool listerWaits = false;
    std::unique_ptr<AheadLister> lister;
    bool listing = false; // a worker runs the lister
    bool listed = false; // it has met the end
    WalkPosition walk;
    // The place in a batch of the loose file whose turn it is last took,
    // also written under the mutex but read without it by the lister, which
    // asks before every file.
    std::atomic<int> walkIndex { -1 };
    // The folders the walk has entered, by key, each with the file it took
    // there last before it went on in another folder (empty before its
    // first): a folder the walk comes back to after a subfolder still has
    // the files after that one ahead.
    QHash<QByteArray, QByteArray> lastTaken;
};

// The same file, not written, renamed, linked or given other permissions
// since its status was read.
bool unchanged(const struct stat &now, const struct stat &then);

// The key of a folder, and of an entry in it, by which the walk finds a job.
QByteArray folderKeyBytes(const FolderKey &folder);
QByteArray keyOfEntry(const FolderKey &folder, const char *name);

// The lister of the tree of the open folder top, which passes over the
// folder of key skip (the copy's own target inside its source), and the
// lister of loose files by their encoded absolute paths.
std::unique_ptr<AheadLister> listTree(int top, const FolderKey &skip);
std::unique_ptr<AheadLister> listFiles(std::vector<QByteArray> paths);

// The bytes that may still be written on the file system of folder.
qint64 freeRoom(int folder);
// Whether the room left on the target's file system is large enough for
// copying ahead beside bytesAhead; sets noRoom where not.
bool hasRoom(CopyAhead::Shared &shared, qint64 bytesAhead);
// Under the shared mutex, once the room runs short: the copies made ahead
// and not taken are dropped, so that the walk's own copies find the room
// they would have found without them.
void giveBackRoomLocked(CopyAhead::Shared &shared);

// What the single-file copy does with a file, into an unnamed file of the
// host folder: the same opening of the source, the same mover of the bytes,
// the same permission bits and modification time, the chunks recorded as
// the copier hands them out. False where any step fails, the file is no
// regular file or too large, or the copy ahead stops; the walk then meets
// that itself, at the file's turn.
bool copyInto(CopyAhead::Shared &shared, AheadJob &job);

} // namespace filemanip_p
} // namespace vo

#endif
