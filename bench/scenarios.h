#ifndef DRAGNDROP_BENCH_SCENARIOS_H
#define DRAGNDROP_BENCH_SCENARIOS_H

#include "machine.h"
#include "options.h"

#include <QString>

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
};

struct Pair {
    Side ours;
    Side reference;
};

struct ScenarioResult {
    QString key; // "1", "6a", ...
    QString title;
    QString oursLabel;
    QString referenceLabel;
    double maxRatio = 0.0; // target: the median ratio ours/reference at most this; 0: none
    std::vector<Pair> pairs; // the timed runs, warm-up runs left out
    QString skipped; // why it did not run
    QString failure; // why it stopped: a run that failed or gave a wrong result
};

struct Results {
    Machine machine;
    Options options;
    double toolStartMs = 0.0; // median cost of starting a tool (included in the tools' times)
    std::vector<ScenarioResult> scenarios;
};

// Makes the fixtures, runs the chosen scenarios and returns their runs.
// Returns false with a message in error when the fixtures cannot be made.
bool runBenchmarks(
    const Options &options, const QString &program, Results &results, QString &error);

} // namespace bench

#endif
