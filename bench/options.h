#ifndef DRAGNDROP_BENCH_OPTIONS_H
#define DRAGNDROP_BENCH_OPTIONS_H

#include <QSet>
#include <QString>
#include <QStringList>

namespace bench {

// What the command line of the benchmark program asks for.
struct Options {
    QString dir; // where the fixtures go; empty: a new folder in the temporary folder
    bool keep = false; // leave the fixtures in place at the end
    int runs = 5; // timed runs of each side per scenario
    int warmup = 1; // untimed runs of each side before them
    int heavyRuns = 3; // timed runs of the scenarios on 100,000 files (no warm-up)
    QString otherFs = QStringLiteral("/dev/shm"); // a folder on another file system
    qint64 bigFileMib = 1024; // size of the single file of scenario 1
    QString jsonPath; // where the table goes as JSON; empty: nowhere
    QSet<int> only; // scenario numbers to run; empty: all
    // NAME=DIR folders on file systems that share extents (btrfs, xfs), where
    // the clone of the large file within one file system is measured.
    QStringList cloneFs;
    bool peer = true; // run kioclient5 beside the tools where it has a column
    int peerRuns = 3; // timed rounds in which it runs (the first ones; no warm-up)
    int cores = 0; // run everything on this many processors; 0: on all
    // After the table, every row again on this many processors, with
    // thenRuns rounds (one on 100,000 files) and no peer; 0: not.
    int thenCores = 0;
    int thenRuns = 3;
    // The fixtures' folder of an earlier pass, used as it is; empty: a new one.
    QString workspace;
};

// Fills options from the arguments (without the program name). Returns false
// with a message in error for anything it does not understand.
bool parseOptions(const QStringList &arguments, Options &options, QString &error);

QString usageText();

} // namespace bench

#endif
