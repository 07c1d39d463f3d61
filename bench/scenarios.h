#ifndef DRAGNDROP_BENCH_SCENARIOS_H
#define DRAGNDROP_BENCH_SCENARIOS_H

#include "machine.h"
#include "options.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace bench {

// One measured run of one side.
struct Side {
    bool ok = false;
    QString error;
    double seconds = 0.0; // ours: the call inside the application; a tool: its whole process
    long peakKib = 0; // peak resident set of the process (wait4)
    long aboveIdleKib = -1; // ours: peak during the call minus the resident set before it
    qint64 passes = -1; // ours: passes of event processing during the call
    double maxGapMs = -1.0; // ours: longest stretch without one
    double maxGapStartMs = -1.0; // ours: where it began, from the start of the call
    qint64 check = 0; // ours and in-process references: what the call returned
    qint64 syscalls = -1; // in a counting run: system calls of the call (ours) or the tool
    int dialogsShown = 0; // ours: times a progress dialog appeared
    // ours, when the run measures more than its time: what else it saw
    // ("cancelled_at", the fraction of the progress at the cancel;
    // "caught_up_ms", the time after the copy until the view listed it all).
    QHash<QString, double> extra;
};

// One timed round: every side once, in an order that turns from round to round.
struct Pair {
    Side ours;
    Side reference;
    Side peer; // only when the scenario has a peer
};

struct ScenarioResult {
    QString key; // "1", "13a", ...
    QString title;
    QString oursLabel;
    QString referenceLabel;
    QString peerLabel; // empty: no peer
    QString peerMissing; // why the peer did not run
    double maxRatio = 0.0; // target: the median ratio ours/reference at most this; 0: none
    // target: the longest of our runs at most this many seconds; 0: none
    // (a row without a reference, whose time is a promise of its own)
    double maxSeconds = 0.0;
    double maxGapMs = 0.0; // target of its longest gap between event passes; 0: none
    bool memoryTarget = false; // its peak above the idle application has the target
    QString note; // said under the row: what its sides measure beyond the title
    QString shortened; // why it ran fewer timed rounds than asked, if it did
    std::vector<Pair> pairs; // the timed rounds, warm-up rounds left out
    // An untimed run of each side with its system calls counted, per item.
    qint64 items = 0; // what the count is divided by; 0: not counted
    QString itemName; // "file", "item", "entry"
    Side oursCounted;
    Side referenceCounted;
    QString skipped; // why it did not run
    QString failure; // why it stopped: a run that failed or gave a wrong result
};

struct Results {
    Machine machine;
    Options options;
    double toolStartMs = 0.0; // median cost of starting a tool (included in its times)
    double minutes = 0.0; // what the pass took, fixtures included
    qint64 toolStartSyscalls = -1; // system calls of starting `true` (taken off the tools' counts)
    std::vector<ScenarioResult> scenarios;
    QStringList workspaces; // the folders the fixtures were made in
};

// Makes the fixtures, runs the chosen scenarios and returns their runs.
// Returns false with a message in error when the fixtures cannot be made.
bool runBenchmarks(
    const Options &options, const QString &program, Results &results, QString &error);

// Removes the fixtures' folders unless --keep asked to leave them.
bool removeWorkspaces(const Results &results, QString &error);

} // namespace bench

#endif
