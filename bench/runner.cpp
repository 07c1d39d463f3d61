/*
 * Runs the sides of a scenario as separate processes, round by round, and collects their figures
 * in the scenario's result. Runner::run sets the order of the rounds and calls once for each side,
 * which prepares, executes, validates and cleans up. Our side runs as a child of this same program
 * and reports its own figures in a line of text, while a tool is timed from outside. The first
 * failure is stored in the result and ends the scenario. The value from countToolStart goes into
 * the constructor, so that the start of a process can be taken off a tool's system calls.
 */
#include "runner.h"

#include "child.h"
#include "fixtures.h"
#include "spawn.h"
#include "syscalls.h"

#include <QHash>

#include <cstdio>

namespace bench {

namespace {

// Parses "result seconds=... check=... ..." of a child run.
Side fromChild(const SpawnResult &run)
{
    Side side;
    side.peakKib = run.maxRssKib;
    if (!run.succeeded()) {
        side.error = run.error;
        return side;
    }
    // The child may print other lines; the first one that starts with "result " is used and the
    // rest is ignored.
    for (const QByteArray &line : run.output.split('\n')) {
        if (!line.startsWith("result "))
            continue;
        QHash<QByteArray, QByteArray> values;
        // Dropping the 7 characters of "result " leaves fields such as seconds=0.25, which are cut
        // at the first equals sign. A field without a name or without an equals sign is passed
        // over.
        for (const QByteArray &field : line.mid(7).split(' ')) {
            const int equals = field.indexOf('=');
            if (equals > 0)
                values.insert(field.left(equals), field.mid(equals + 1));
        }
        side.ok = true;
        side.seconds = values.value("seconds").toDouble();
        side.check = values.value("check").toLongLong();
        // The difference is taken only if the child says that its peak was reset: a peak of 30000
        // KiB over 22000 idle gives 8000. Otherwise the field keeps its default.
        if (values.value("peak_reset") == "1")
            side.aboveIdleKib
                = values.value("peak_kib").toLong() - values.value("idle_kib").toLong();
        side.passes = values.value("passes").toLongLong();
        side.maxGapMs = values.value("max_gap_ms").toDouble();
        side.maxGapStartMs = values.value("max_gap_start_ms").toDouble();
        // The default of -1 keeps a run that did not count apart from one that made no calls.
        side.syscalls = values.value("syscalls", "-1").toLongLong();
        side.dialogsShown = values.value("dialogs_shown").toInt();
        for (auto value = values.cbegin(); value != values.cend(); ++value) {
            if (value.key().startsWith("extra_"))
                side.extra.insert(
                    QString::fromLatin1(value.key().mid(6)), value.value().toDouble());
        }
        return side;
    }
    side.error = QStringLiteral("the child printed no result");
    return side;
}

// The time here covers the whole process with its start and exit, unlike the seconds a child
// reports for itself.
Side fromTool(const SpawnResult &run)
{
    Side side;
    side.ok = run.succeeded();
    side.error = run.error;
    side.seconds = run.seconds;
    side.peakKib = run.maxRssKib;
    return side;
}

const char *nameOf(Who who)
{
    switch (who) {
    case Who::Ours:
        return "ours";
    case Who::Reference:
        return "reference";
    case Who::Peer:
        return "peer";
    }
    return "";
}

} // namespace

Runner::Runner(
    const Options &options, const QString &program, const QString &root, qint64 toolStartSyscalls)
    : m_options(options)
    , m_program(program)
    , m_root(root)
    , m_toolStartSyscalls(toolStartSyscalls)
{
}

// A child counts its own calls when told to by an extra argument. A tool cannot, so the counter is
// put around its whole process.
Side Runner::execute(const Command &command, bool count) const
{
    QStringList argv = command.argv();
    if (command.child) {
        QStringList prefix { m_program, QString::fromLatin1(childFlag) };
        if (count)
            prefix.append(QString::fromLatin1(childCountSyscalls));
        return fromChild(spawnAndWait(prefix + argv, true));
    }
    if (!count)
        return fromTool(spawnAndWait(argv, false));
    SyscallCounter counter;
    QString error;
    // Without a counter the tool still runs, so a system that forbids counting does not fail the
    // scenario.
    if (!counter.open(error)) {
        fprintf(stderr, "    system calls not counted: %s\n", qPrintable(error));
        return fromTool(spawnAndWait(argv, false));
    }
    counter.start();
    Side side = fromTool(spawnAndWait(argv, false));
    const qint64 calls = counter.stop();
    // With 900 calls counted and 600 for a bare start, 300 remain. If either number is unknown the
    // result is -1.
    side.syscalls = calls < 0 || m_toolStartSyscalls < 0 ? -1 : calls - m_toolStartSyscalls;
    return side;
}

bool Runner::once(Scenario &scenario, Who who, bool count, Side &side) const
{
    ScenarioResult &result = scenario.result;
    const QString label = who == Who::Ours
        ? result.oursLabel
        : (who == Who::Reference ? result.referenceLabel : result.peerLabel);
    QString error;
    if (scenario.prepare && !scenario.prepare(error)) {
        result.failure = QStringLiteral("preparing a run failed: %1").arg(error);
        return false;
    }
    // Writes out what the preparation left in memory, so that this work does not fall into the
    // timed run.
    syncFileSystem(m_root);
    const Command &command = who == Who::Ours
        ? scenario.ours
        : (who == Who::Reference ? scenario.reference : scenario.peer);
    side = execute(command, count);
    QString wrong = side.ok ? QString() : side.error;
    // Must come before the cleanup, which may remove what the check looks at. It is asked only
    // about runs that succeeded by themselves.
    if (wrong.isEmpty() && scenario.validate)
        wrong = scenario.validate(side, who);
    if (scenario.cleanup)
        scenario.cleanup();
    if (!wrong.isEmpty()) {
        result.failure = QStringLiteral("%1: %2").arg(label, wrong);
        fprintf(stderr, "    %s\n", qPrintable(result.failure));
        return false;
    }
    return true;
}

void Runner::run(Scenario &scenario) const
{
    ScenarioResult &result = scenario.result;
    fprintf(stderr, "[%s] %s\n", qPrintable(result.key), qPrintable(result.title));
    std::vector<Who> pair { Who::Ours };
    if (scenario.reference.present())
        pair.push_back(Who::Reference);
    std::vector<Who> triple = pair;
    if (scenario.peer.present() && m_options.peer)
        triple.push_back(Who::Peer);
    // Zero is a valid setting of a scenario, so only a negative value falls back to the options.
    const int warmup = scenario.warmup >= 0 ? scenario.warmup : m_options.warmup;
    const int runs = scenario.runs >= 0 ? scenario.runs : m_options.runs;
    for (int i = 0; i < warmup; ++i) {
        for (Who who : pair) {
            Side ignored;
            if (!once(scenario, who, false, ignored))
                return;
        }
    }
    for (int i = 0; i < runs; ++i) {
        // Turn the order of the sides, so that none always meets the state
        // the one before leaves behind.
        // The peer is slow: it runs in the first rounds only.
        const std::vector<Who> &sides = i < m_options.peerRuns ? triple : pair;
        Pair round;
        for (std::size_t k = 0; k < sides.size(); ++k) {
            // The round number shifts the start. Three sides run as ours, reference, peer in round
            // 0, as reference, peer, ours in round 1 and as peer, ours, reference in round 2.
            const Who who = sides[(k + std::size_t(i)) % sides.size()];
            Side &side = who == Who::Ours ? round.ours
                                          : (who == Who::Reference ? round.reference : round.peer);
            if (!once(scenario, who, false, side))
                return;
        }
        if (round.peer.ok)
            fprintf(stderr, "    run %d/%d: ours %.4f s, %s %.4f s, %s %.4f s\n", i + 1, runs,
                round.ours.seconds, qPrintable(result.referenceLabel), round.reference.seconds,
                qPrintable(result.peerLabel), round.peer.seconds);
        else if (!scenario.reference.present())
            fprintf(stderr, "    run %d/%d: ours %.4f s\n", i + 1, runs, round.ours.seconds);
        else
            fprintf(stderr, "    run %d/%d: ours %.4f s, %s %.4f s\n", i + 1, runs,
                round.ours.seconds, qPrintable(result.referenceLabel), round.reference.seconds);
        // Reached only when all sides of the round succeeded, so each stored pair is complete.
        result.pairs.push_back(round);
        // With a limit of 60 s, a first round of 75 s out of 5 ends here as "1 of 5 rounds". The
        // last round is exempt, as nothing is cut short after it.
        if (scenario.enoughAfterSeconds > 0.0 && round.ours.seconds > scenario.enoughAfterSeconds
            && i + 1 < runs) {
            result.shortened = QStringLiteral("%1 of %2 rounds: ours took over %3 s")
                                   .arg(i + 1)
                                   .arg(runs)
                                   .arg(scenario.enoughAfterSeconds, 0, 'f', 0);
            fprintf(stderr, "    %s\n", qPrintable(result.shortened));
            break;
        }
    }
    // Counting has runs of its own, so that it cannot slow the timed ones. Both sides run without
    // a test for presence, so a scenario with items needs a reference.
    if (result.items > 0) {
        for (Who who : { Who::Ours, Who::Reference }) {
            Side &side = who == Who::Ours ? result.oursCounted : result.referenceCounted;
            if (!once(scenario, who, true, side))
                return;
            fprintf(stderr, "    system calls, %s: %lld\n", nameOf(who),
                static_cast<long long>(side.syscalls));
        }
    }
}

qint64 countToolStart()
{
    SyscallCounter counter;
    QString error;
    if (!counter.open(error)) {
        fprintf(stderr, "system calls are not counted: %s\n", qPrintable(error));
        return -1;
    }
    // Other activity can only add calls, so the smallest of five starts is the closest to the true
    // cost. It stays at -1 if no count succeeded.
    qint64 fewest = -1;
    for (int i = 0; i < 5; ++i) {
        counter.start();
        spawnAndWait({ QStringLiteral("true") }, false);
        const qint64 calls = counter.stop();
        if (calls >= 0 && (fewest < 0 || calls < fewest))
            fewest = calls;
    }
    return fewest;
}

} // namespace bench
