/*
 * Reduces the runs of each scenario to medians, worst values and verdicts against its targets, and
 * writes them as a Markdown table or as JSON. Both formatReport and writeJson take their figures
 * from rowOf, gapOf and extrasOf, so the two outputs agree. Data goes one way: the pairs of a
 * scenario become a Row and a Gap, and small helpers turn those into table cells. In a Row, -1
 * stands for a figure that was not measured. A scenario that was skipped or failed keeps its place
 * in both outputs, but with its note instead of medians.
 */
#include "report.h"

#include "stats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace bench {

namespace {

// The table header, the memory cell and the JSON verdict all read this value, so a change here
// reaches them together. It is compared with the worst run, and only for scenarios that set
// memoryTarget.
constexpr double aboveIdleTargetMib = 16.0;

// What the table shows of one scenario, reduced from its runs.
struct Row {
    double ours = 0.0; // median seconds
    double reference = 0.0; // median seconds
    double ratio = 0.0; // median of the pairwise ratios ours/reference
    double peer = -1.0; // median seconds of the peer, -1 without one
    double peerRatio = 0.0; // median of the pairwise ratios peer/reference
    // The number of rounds behind the two peer medians, which can be smaller than the number of
    // pairs.
    int peerRuns = 0;
    // Set when the scenario limits either the ratio or the seconds. Without it, met says nothing
    // and must not be shown.
    bool hasTarget = false;
    bool met = false;
    double peakMib = 0.0; // median peak resident set of our process
    double aboveIdleMib = -1.0; // median peak above the idle application
    double aboveIdleWorstMib = -1.0; // the largest of the runs
    double oursWorst = 0.0; // the longest of our runs, seconds
    // Stays at -1 when the calls were not counted, so that it cannot be mistaken for zero calls.
    double oursPerItem = -1.0; // system calls per item in the counting run
    double referencePerItem = -1.0;
    QString note; // skipped or failed
};

// The longest gaps between event passes of one scenario.
struct Gap {
    // False when the scenario has no runs or failed. The other fields are then plain zeros, not
    // measured gaps.
    bool present = false;
    // The largest gap of all runs; the target is held against this one, not against the median.
    double worstMs = 0.0;
    double medianMs = 0.0;
    double medianStartMs = 0.0;
    double medianPasses = 0.0;
};

// Takes one figure from each pair, in the order of the rounds. The parameter is a plain function
// pointer, so the lambdas passed here must not capture anything.
std::vector<double> collect(const ScenarioResult &scenario, double (*value)(const Pair &))
{
    std::vector<double> values;
    for (const Pair &pair : scenario.pairs)
        values.push_back(value(pair));
    return values;
}

// The same over the rounds in which the peer ran.
std::vector<double> collectPeer(const ScenarioResult &scenario, double (*value)(const Pair &))
{
    std::vector<double> values;
    for (const Pair &pair : scenario.pairs) {
        // The peer sits out the later rounds. Their empty sides would otherwise pull its median
        // down.
        if (pair.peer.ok)
            values.push_back(value(pair));
    }
    return values;
}

// Compares the two sides of the same round, so a slow moment of the machine that hits both largely
// cancels out. A reference time of zero gives 0 instead of a division by zero.
double ratioOf(const Pair &pair)
{
    return pair.reference.seconds > 0.0 ? pair.ours.seconds / pair.reference.seconds : 0.0;
}

double peerRatioOf(const Pair &pair)
{
    return pair.reference.seconds > 0.0 ? pair.peer.seconds / pair.reference.seconds : 0.0;
}

QString seconds(double value);

// How far value is over its target, "yes" when it is not.
QString metCell(double value, double target)
{
    // A value exactly on the target counts as met. Otherwise the excess is relative to the target:
    // 20 against 16 gives 20 / 16 - 1 = 0.25, shown as +25 %.
    if (value <= target)
        return QStringLiteral("yes");
    return QStringLiteral("**no**, +%1 %").arg((value / target - 1.0) * 100.0, 0, 'f', 0);
}

QString targetText(const ScenarioResult &scenario)
{
    // A time limit takes precedence over a ratio, as it does in rowOf and metOfRow. A limit of 0.1
    // seconds reads as 100 ms.
    if (scenario.maxSeconds > 0.0)
        return QStringLiteral("≤ %1 ms, every run").arg(scenario.maxSeconds * 1000.0, 0, 'g', 4);
    const double maxRatio = scenario.maxRatio;
    if (maxRatio <= 0.0)
        return QStringLiteral("none (for comparison)");
    // Only a limit below 1 asks for a speed-up, and its inverse says how much: 0.5 becomes "≤ 0.50
    // (≥ 2× faster)", while 1.1 becomes just "≤ 1.10".
    if (maxRatio < 1.0)
        return QStringLiteral("≤ %1 (≥ %2× faster)")
            .arg(maxRatio, 0, 'f', 2)
            .arg(1.0 / maxRatio, 0, 'g', 3);
    return QStringLiteral("≤ %1").arg(maxRatio, 0, 'f', 2);
}

// Divides the calls of the counting run by the items handled: 250 calls on 100 items are 2.5. A
// failed side, a negative count or no items gives -1, which also covers a count that drops below
// zero once the start of the tool is taken off.
double perItem(const Side &side, qint64 items)
{
    return side.ok && side.syscalls >= 0 && items > 0 ? double(side.syscalls) / double(items)
                                                      : -1.0;
}

// Works out everything the table and the JSON say about one scenario except its gaps and extras.
// The note is set first, because met depends on it.
Row rowOf(const ScenarioResult &scenario)
{
    Row row;
    row.note = !scenario.skipped.isEmpty()
        ? QStringLiteral("skipped: ") + scenario.skipped
        : (!scenario.failure.isEmpty() ? QStringLiteral("failed: ") + scenario.failure : QString());
    // Leaves the defaults in place, so the medians below never see an empty list.
    if (scenario.pairs.empty())
        return row;
    row.ours = median(collect(scenario, [](const Pair &p) { return p.ours.seconds; }));
    row.reference = median(collect(scenario, [](const Pair &p) { return p.reference.seconds; }));
    // The median of the ratios is not the ratio of the medians. With ours 1, 3, 2 s and the
    // reference 2, 2, 4 s, the ratios are 0.5, 1.5, 0.5 and their median is 0.5, while the medians
    // 2 s and 2 s would give 1.0.
    row.ratio = median(collect(scenario, ratioOf));
    // Without a single round of the peer, peer keeps its -1, which peerCell and writeJson test
    // for.
    if (!collectPeer(scenario, peerRatioOf).empty()) {
        row.peer = median(collectPeer(scenario, [](const Pair &p) { return p.peer.seconds; }));
        row.peerRatio = median(collectPeer(scenario, peerRatioOf));
        row.peerRuns = int(collectPeer(scenario, peerRatioOf).size());
    }
    row.oursWorst = maximum(collect(scenario, [](const Pair &p) { return p.ours.seconds; }));
    row.hasTarget = scenario.maxRatio > 0.0 || scenario.maxSeconds > 0.0;
    // A failed scenario never counts as met, even if the rounds before the failure were fast
    // enough. A time limit is held against the slowest run, a ratio limit against the median.
    row.met = row.note.isEmpty()
        && (scenario.maxSeconds > 0.0 ? row.oursWorst <= scenario.maxSeconds
                                      : row.ratio <= scenario.maxRatio);
    row.peakMib
        = median(collect(scenario, [](const Pair &p) { return double(p.ours.peakKib); })) / 1024.0;
    // The first run decides for the whole scenario whether there is a figure above idle.
    if (scenario.pairs.front().ours.aboveIdleKib >= 0) {
        const std::vector<double> above
            = collect(scenario, [](const Pair &p) { return double(p.ours.aboveIdleKib); });
        row.aboveIdleMib = median(above) / 1024.0;
        row.aboveIdleWorstMib = maximum(above) / 1024.0;
    }
    row.oursPerItem = perItem(scenario.oursCounted, scenario.items);
    row.referencePerItem = perItem(scenario.referenceCounted, scenario.items);
    return row;
}

// Uses our side only, since the gaps are those of our own event loop. A failed scenario gives no
// gap even when some of its rounds were completed.
Gap gapOf(const ScenarioResult &scenario)
{
    Gap gap;
    if (scenario.pairs.empty() || !scenario.failure.isEmpty())
        return gap;
    gap.present = true;
    const std::vector<double> gaps
        = collect(scenario, [](const Pair &p) { return p.ours.maxGapMs; });
    gap.worstMs = maximum(gaps);
    gap.medianMs = median(gaps);
    gap.medianStartMs
        = median(collect(scenario, [](const Pair &p) { return p.ours.maxGapStartMs; }));
    gap.medianPasses
        = median(collect(scenario, [](const Pair &p) { return double(p.ours.passes); }));
    return gap;
}

QString seconds(double value)
{
    // Keeps the digits useful at each size: 0.00512 becomes "5.12 ms", 0.25 becomes "250.0 ms" and
    // 1.5 becomes "1.500 s".
    if (value < 1.0)
        return QStringLiteral("%1 ms").arg(value * 1000.0, 0, 'f', value < 0.01 ? 2 : 1);
    return QStringLiteral("%1 s").arg(value, 0, 'f', 3);
}

QString mebibytes(double value)
{
    return value < 0.0 ? QStringLiteral("–") : QStringLiteral("%1 MiB").arg(value, 0, 'f', 1);
}

QString peerCell(const ScenarioResult &scenario, const Row &row)
{
    // The reason why the peer is missing goes into the cell. An empty cell, by contrast, means
    // that it did not run and no reason was given.
    if (!scenario.peerMissing.isEmpty())
        return QStringLiteral("– (%1)").arg(scenario.peerMissing);
    if (row.peer < 0.0)
        return QString();
    // For example "1.200 s, 2.50 × cp (3 runs)" for a median of 1.2 s, a ratio of 2.5 and a
    // reference labelled cp.
    return QStringLiteral("%1, %2 × %3 (%4 runs)")
        .arg(seconds(row.peer))
        .arg(row.peerRatio, 0, 'f', 2)
        .arg(scenario.referenceLabel)
        .arg(row.peerRuns);
}

QString syscallCell(const ScenarioResult &scenario, const Row &row)
{
    // Scenarios without items have no counting run, so the cell stays empty.
    if (scenario.items <= 0)
        return QString();
    const auto number = [](double value) {
        return value < 0.0 ? QStringLiteral("–") : QString::number(value, 'f', 2);
    };
    return QStringLiteral("%1 / %2 per %3")
        .arg(number(row.oursPerItem), number(row.referencePerItem), scenario.itemName);
}

// Returns two cells with the bar between them, which is why the row format in formatReport has
// twelve markers for thirteen columns. Each way out must keep exactly one such bar.
QString memoryCell(const ScenarioResult &scenario, const Row &row)
{
    if (row.aboveIdleMib < 0.0)
        return QStringLiteral("– | –");
    const QString above = QStringLiteral("%1 / %2")
                              .arg(mebibytes(row.aboveIdleMib))
                              .arg(mebibytes(row.aboveIdleWorstMib));
    return above + QStringLiteral(" | ")
        + (scenario.memoryTarget ? metCell(row.aboveIdleWorstMib, aboveIdleTargetMib)
                                 : QStringLiteral("–"));
}

// The ratio, or for a row with a target of its own the worst of its runs.
QString metOfRow(const ScenarioResult &scenario, const Row &row)
{
    // Tested first because the code below would compare with a limit of zero.
    if (!row.hasTarget)
        return QStringLiteral("–");
    if (scenario.maxSeconds > 0.0)
        return metCell(row.oursWorst, scenario.maxSeconds)
            + QStringLiteral(" (worst %1)").arg(seconds(row.oursWorst));
    return metCell(row.ratio, scenario.maxRatio);
}

// What a run saw beyond its time, as the notes under the tables say it.
QString extraText(const QString &name, double value)
{
    // The names are those the child prints, less their "extra_" prefix. This value is a fraction,
    // so 0.437 is shown as 43.7 %.
    if (name == QLatin1String("cancelled_at"))
        return QStringLiteral("Cancel pressed with the bar at %1 %").arg(value * 100.0, 0, 'f', 1);
    if (name == QLatin1String("files_in_place"))
        return QStringLiteral("%1 files in place, each whole").arg(value, 0, 'f', 0);
    if (name == QLatin1String("caught_up_ms"))
        return QStringLiteral("the view listed every file %1 ms after the copy")
            .arg(value, 0, 'f', 0);
    // An unknown name is shown as it is, so a new figure appears in the notes without a change
    // here.
    return QStringLiteral("%1 %2").arg(name).arg(value);
}

// The medians of the extra figures of our runs, by name.
QMap<QString, double> extrasOf(const ScenarioResult &scenario)
{
    // A figure that only some runs report gets its median over just those runs. The map sorts by
    // name, which keeps the order of the notes the same from report to report.
    QMap<QString, std::vector<double>> values;
    for (const Pair &pair : scenario.pairs) {
        for (auto it = pair.ours.extra.cbegin(); it != pair.ours.extra.cend(); ++it)
            values[it.key()].push_back(it.value());
    }
    QMap<QString, double> medians;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        medians.insert(it.key(), median(it.value()));
    return medians;
}

// Leaves out the key of an optional figure that is negative, so that a reader of the JSON does not
// take -1 for a measurement.
QJsonObject sideJson(const Side &side)
{
    QJsonObject object { { QStringLiteral("seconds"), side.seconds },
        { QStringLiteral("peak_kib"), double(side.peakKib) } };
    if (side.aboveIdleKib >= 0)
        object.insert(QStringLiteral("above_idle_kib"), double(side.aboveIdleKib));
    if (side.passes >= 0) {
        object.insert(QStringLiteral("event_passes"), double(side.passes));
        object.insert(QStringLiteral("max_gap_ms"), side.maxGapMs);
        object.insert(QStringLiteral("max_gap_start_ms"), side.maxGapStartMs);
    }
    if (side.syscalls >= 0)
        object.insert(QStringLiteral("syscalls"), double(side.syscalls));
    // These go in last, so an extra figure with the name of a fixed key above would replace it.
    for (auto it = side.extra.cbegin(); it != side.extra.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The run counts in here are the ones asked for. A scenario may set its own or stop early, so the
// rounds really made are the entries in its runs array.
QJsonObject machineJson(const Results &results)
{
    const Machine &m = results.machine;
    return QJsonObject { { QStringLiteral("cpus"), m.cpus },
        { QStringLiteral("online_cpus"), m.onlineCpus },
        { QStringLiteral("cpu_model"), m.cpuModel },
        { QStringLiteral("memory_kib"), double(m.memoryKib) },
        { QStringLiteral("kernel"), m.kernel }, { QStringLiteral("fixture_dir"), m.fixtureDir },
        { QStringLiteral("fixture_file_system"), m.fixtureFileSystem },
        { QStringLiteral("other_dir"), m.otherDir },
        { QStringLiteral("other_file_system"), m.otherFileSystem },
        { QStringLiteral("load_before"), m.loadBefore },
        { QStringLiteral("load_after"), m.loadAfter }, { QStringLiteral("qt"), m.qtVersion },
        { QStringLiteral("tools"), m.tools },
        { QStringLiteral("tool_start_ms"), results.toolStartMs },
        { QStringLiteral("minutes"), results.minutes },
        { QStringLiteral("tool_start_syscalls"), double(results.toolStartSyscalls) },
        { QStringLiteral("runs"), results.options.runs },
        { QStringLiteral("heavy_runs"), results.options.heavyRuns },
        { QStringLiteral("warmup"), results.options.warmup } };
}

} // namespace

QString formatReport(const Results &results)
{
    const Machine &m = results.machine;
    QString text;
    // Both numbers are shown when the benchmark was held to fewer processors than are online,
    // because the times then do not stand for the whole machine.
    const QString cpus = m.cpus == m.onlineCpus
        ? QStringLiteral("%1 CPUs (nproc)").arg(m.cpus)
        : QStringLiteral("%1 of %2 CPUs (nproc; --cores)").arg(m.cpus).arg(m.onlineCpus);
    text += QStringLiteral("Machine: %1, %2, %3 GiB memory, %4\n")
                .arg(cpus)
                .arg(m.cpuModel.isEmpty() ? QStringLiteral("CPU model unknown") : m.cpuModel)
                .arg(double(m.memoryKib) / 1024.0 / 1024.0, 0, 'f', 1)
                .arg(m.kernel);
    text += QStringLiteral("Fixtures: %1 on %2\n").arg(m.fixtureDir, m.fixtureFileSystem);
    if (!m.otherDir.isEmpty())
        text += QStringLiteral("Other file system: %1 on %2\n").arg(m.otherDir, m.otherFileSystem);
    text += QStringLiteral("Load average (1, 5, 15 min): %1 before the runs, %2 after; the runs "
                           "and their fixtures took %3 minutes\n")
                .arg(m.loadBefore, m.loadAfter)
                .arg(results.minutes, 0, 'f', 1);
    // The scenario numbers and file count in this sentence are fixed text and do not follow the
    // scenario definitions. The heavy runs are capped by the general ones: 3 and 5 print 3, but
    // with the general setting at 2 it prints 2.
    text += QStringLiteral("Qt %1, %2; %3 timed runs per side after %4 warm-up (%5 runs, no "
                           "warm-up, on 100,000 files and in 16 to 18), the order of the sides "
                           "turning\n")
                .arg(m.qtVersion, m.tools)
                .arg(results.options.runs)
                .arg(results.options.warmup)
                .arg(qMin(results.options.heavyRuns, results.options.runs));
    text += QStringLiteral("Starting a tool costs %1 ms (included in its times) and %2 system "
                           "calls (taken off its counts); ours are timed and counted inside the "
                           "running application\n\n")
                .arg(results.toolStartMs, 0, 'f', 2)
                .arg(results.toolStartSyscalls);

    // Thirteen columns. The separator line and both kinds of row below must keep the same number
    // of bars, or the table falls apart.
    text += QStringLiteral(
        "| # | Scenario | Ours vs reference | Ours (median) | Reference (median) "
        "| Ratio ours/ref (median of pairs) | Target | Met | kioclient5 (median, × ref) "
        "| System calls, ours / ref | Our peak RSS | Above idle (median / worst) "
        "| ≤ %1 MiB above idle |\n")
                .arg(aboveIdleTargetMib, 0, 'f', 0);
    text += QStringLiteral("|---|---|---|---:|---:|---:|---|---|---:|---:|---:|---:|---|\n");
    for (const ScenarioResult &scenario : results.scenarios) {
        const Row row = rowOf(scenario);
        const QString sides = scenario.referenceLabel.isEmpty()
            ? scenario.oursLabel
            : QStringLiteral("%1 vs %2").arg(scenario.oursLabel, scenario.referenceLabel);
        // Rounds completed before a failure are not shown here. The row says "no" in the Met
        // column, and a second row carries the reason.
        if (scenario.pairs.empty() || !row.note.isEmpty()) {
            text += QStringLiteral("| %1 | %2 | %3 | | | | %4 | **no** | | | | | |\n")
                        .arg(scenario.key, scenario.title, sides, targetText(scenario));
            text += QStringLiteral("|   | %1 | | | | | | | | | | | |\n").arg(row.note);
            continue;
        }
        const bool referenced = !scenario.referenceLabel.isEmpty();
        // The first call fills %1 to %8 and the second the four markers left, because one call
        // takes at most nine strings. Titles and labels must not hold a percent sign followed by a
        // digit, since the later call would fill that as well.
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 | %12 |\n")
                    .arg(scenario.key, scenario.title, sides, seconds(row.ours),
                        referenced ? seconds(row.reference) : QStringLiteral("–"),
                        referenced ? QString::number(row.ratio, 'f', 3) : QStringLiteral("–"),
                        targetText(scenario), metOfRow(scenario, row))
                    .arg(peerCell(scenario, row), syscallCell(scenario, row),
                        mebibytes(row.peakMib), memoryCell(scenario, row));
    }

    text += QStringLiteral("\n| During | Longest gap between event passes (worst of the runs) | "
                           "Median of the runs | Where it began (median, from the call) | "
                           "Passes (median) | Target | Met |\n");
    text += QStringLiteral("|---|---:|---:|---:|---:|---|---|\n");
    for (const ScenarioResult &scenario : results.scenarios) {
        // Only scenarios with a gap limit belong in this table. Skipped ones are left out here,
        // while failed ones get a row that says "no".
        if (scenario.maxGapMs <= 0.0 || !scenario.skipped.isEmpty())
            continue;
        const Gap gap = gapOf(scenario);
        if (!gap.present) {
            text += QStringLiteral("| %1: %2 | | | | | ≤ %3 ms | **no** |\n")
                        .arg(scenario.key, scenario.title)
                        .arg(scenario.maxGapMs, 0, 'f', 0);
            continue;
        }
        text += QStringLiteral("| %1: %2 | %3 ms | %4 ms | %5 ms | %6 | ≤ %7 ms | %8 |\n")
                    .arg(scenario.key, scenario.title)
                    .arg(gap.worstMs, 0, 'f', 1)
                    .arg(gap.medianMs, 0, 'f', 1)
                    .arg(gap.medianStartMs, 0, 'f', 1)
                    .arg(gap.medianPasses, 0, 'f', 0)
                    .arg(scenario.maxGapMs, 0, 'f', 0)
                    .arg(metCell(gap.worstMs, scenario.maxGapMs));
    }

    // Collected apart from the text, so that the blank line before the list appears only when
    // there is something to list.
    QString notes;
    for (const ScenarioResult &scenario : results.scenarios) {
        QStringList parts;
        if (!scenario.note.isEmpty())
            parts.append(scenario.note);
        if (!scenario.shortened.isEmpty())
            parts.append(scenario.shortened);
        const QMap<QString, double> extras = extrasOf(scenario);
        // The medians are marked as such, since the other parts of a note are not figures drawn
        // from several runs.
        for (auto it = extras.cbegin(); it != extras.cend(); ++it)
            parts.append(extraText(it.key(), it.value()) + QStringLiteral(" (median)"));
        if (!parts.isEmpty())
            notes
                += QStringLiteral("- %1: %2\n").arg(scenario.key, parts.join(QStringLiteral("; ")));
    }
    if (!notes.isEmpty())
        text += QStringLiteral("\n") + notes;
    return text;
}

bool writeJson(const Results &results, const QString &path, QString &error)
{
    QJsonArray scenarios;
    for (const ScenarioResult &scenario : results.scenarios) {
        const Row row = rowOf(scenario);
        QJsonArray runs;
        // The single runs are written even for a scenario that failed later; only the reduced
        // figures below are held back.
        for (const Pair &pair : scenario.pairs) {
            QJsonObject run { { QStringLiteral("ours"), sideJson(pair.ours) } };
            if (!scenario.referenceLabel.isEmpty()) {
                run.insert(QStringLiteral("reference"), sideJson(pair.reference));
                run.insert(QStringLiteral("ratio"), ratioOf(pair));
            }
            if (pair.peer.ok)
                run.insert(QStringLiteral("peer"), sideJson(pair.peer));
            runs.append(run);
        }
        QJsonObject object { { QStringLiteral("key"), scenario.key },
            { QStringLiteral("title"), scenario.title },
            { QStringLiteral("ours"), scenario.oursLabel },
            { QStringLiteral("reference"), scenario.referenceLabel },
            { QStringLiteral("max_ratio"), scenario.maxRatio },
            { QStringLiteral("max_seconds"), scenario.maxSeconds },
            { QStringLiteral("runs"), runs } };
        if (!scenario.peerLabel.isEmpty())
            object.insert(QStringLiteral("peer"), scenario.peerLabel);
        if (!scenario.shortened.isEmpty())
            object.insert(QStringLiteral("shortened"), scenario.shortened);
        // A note replaces all medians and verdicts, so a reader should test for this key first.
        // Neither branch applies to a scenario that has no runs and no note.
        if (!row.note.isEmpty()) {
            object.insert(QStringLiteral("note"), row.note);
        } else if (!scenario.pairs.empty()) {
            object.insert(QStringLiteral("ours_median_s"), row.ours);
            object.insert(QStringLiteral("ours_worst_s"), row.oursWorst);
            if (!scenario.referenceLabel.isEmpty()) {
                object.insert(QStringLiteral("reference_median_s"), row.reference);
                object.insert(QStringLiteral("ratio_median"), row.ratio);
            }
            if (row.peer >= 0.0) {
                object.insert(QStringLiteral("peer_median_s"), row.peer);
                object.insert(QStringLiteral("peer_ratio_median"), row.peerRatio);
            }
            // A missing key means that there was no target, which is not the same as false.
            if (row.hasTarget)
                object.insert(QStringLiteral("met"), row.met);
            object.insert(QStringLiteral("ours_peak_mib"), row.peakMib);
            if (row.aboveIdleMib >= 0.0) {
                object.insert(QStringLiteral("ours_above_idle_mib"), row.aboveIdleMib);
                object.insert(QStringLiteral("ours_above_idle_worst_mib"), row.aboveIdleWorstMib);
                if (scenario.memoryTarget)
                    object.insert(
                        QStringLiteral("memory_met"), row.aboveIdleWorstMib <= aboveIdleTargetMib);
            }
            // Unlike the optional figures above, these are written as -1 when the calls were not
            // counted.
            if (scenario.items > 0) {
                object.insert(QStringLiteral("syscalls_per_item_ours"), row.oursPerItem);
                object.insert(QStringLiteral("syscalls_per_item_reference"), row.referencePerItem);
            }
            if (scenario.maxGapMs > 0.0) {
                // There are pairs and no failure in this branch, so the gap is always a measured
                // one.
                const Gap gap = gapOf(scenario);
                object.insert(QStringLiteral("gap"),
                    QJsonObject { { QStringLiteral("worst_ms"), gap.worstMs },
                        { QStringLiteral("median_ms"), gap.medianMs },
                        { QStringLiteral("median_start_ms"), gap.medianStartMs },
                        { QStringLiteral("target_ms"), scenario.maxGapMs },
                        { QStringLiteral("met"), gap.worstMs <= scenario.maxGapMs } });
            }
            QJsonObject extras;
            const QMap<QString, double> medians = extrasOf(scenario);
            for (auto it = medians.cbegin(); it != medians.cend(); ++it)
                extras.insert(it.key(), it.value());
            if (!extras.isEmpty())
                object.insert(QStringLiteral("extra_medians"), extras);
        }
        scenarios.append(object);
    }
    QJsonObject document { { QStringLiteral("machine"), machineJson(results) },
        { QStringLiteral("max_above_idle_mib"), aboveIdleTargetMib },
        { QStringLiteral("scenarios"), scenarios } };
    QFile file(path);
    // QFile buffers what is written, so a full disk may show only at the flush. Without that step
    // the function could report success for a cut-off file. An existing file is emptied on
    // opening.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(document).toJson()) < 0 || !file.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace bench
