#ifndef DRAGNDROP_BENCH_RUNNER_H
#define DRAGNDROP_BENCH_RUNNER_H

#include "options.h"
#include "scenarios.h"

#include <QStringList>

#include <functional>

namespace bench {

// What runs for one side: a child of this program (ours, and the references
// that run inside an application) or a tool. The arguments are built before
// the clock starts.
struct Command {
    bool child = false;
    std::function<QStringList()> argv; // a child's options, mode and arguments; a tool's argv
    bool present() const { return bool(argv); }
};

enum class Who { Ours, Reference, Peer };

struct Scenario {
    ScenarioResult result;
    std::function<bool(QString &)> prepare; // before every run, untimed
    Command ours;
    Command reference; // optional: a row with a target of its own has none
    Command peer; // optional
    // After every run: empty when the result is right. It may add what it
    // found to the side's extra figures.
    std::function<QString(Side &, Who)> validate;
    std::function<void()> cleanup; // after every run, untimed
    int runs = -1; // timed rounds; -1: as the options say
    int warmup = -1; // untimed rounds before them; -1: as the options say
    // The timed rounds end early once one of ours took longer than this many
    // seconds (0: never): such a miss is plain, and more rounds of it would
    // only take the run's minutes.
    double enoughAfterSeconds = 0.0;
};

class Runner {
public:
    Runner(const Options &options, const QString &program, const QString &root,
        qint64 toolStartSyscalls);

    // Warm-up rounds, timed rounds with the order of the sides turning, then
    // one counting run of ours and the reference when the scenario counts.
    void run(Scenario &scenario) const;

private:
    bool once(Scenario &scenario, Who who, bool count, Side &side) const;
    Side execute(const Command &command, bool count) const;

    const Options &m_options;
    QString m_program;
    QString m_root; // synced before every run
    qint64 m_toolStartSyscalls;
};

// The system calls of starting a process that does nothing (`true`), -1 when
// they cannot be counted.
qint64 countToolStart();

} // namespace bench

#endif
