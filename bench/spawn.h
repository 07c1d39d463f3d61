#ifndef DRAGNDROP_BENCH_SPAWN_H
#define DRAGNDROP_BENCH_SPAWN_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bench {

// One finished child process.
struct SpawnResult {
    bool started = false;
    int exitCode = -1; // -1 when it did not exit normally
    double seconds = 0.0; // from the spawn to the end of the wait
    long maxRssKib = 0; // its peak resident set, as wait4 reports it
    QByteArray output; // its standard output, when captured
    QString error; // why it could not be started, or how it ended

    bool succeeded() const { return started && exitCode == 0; }
};

// Runs the program argv[0] (searched in PATH) with the arguments and waits
// for it. posix_spawn keeps the cost of starting it independent of this
// process's size. Standard output goes to /dev/null unless captured;
// standard error is inherited.
SpawnResult spawnAndWait(const QStringList &argv, bool captureOutput);

} // namespace bench

#endif
