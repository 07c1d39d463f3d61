#include "report.h"

#include "stats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace bench {

namespace {

constexpr double maxGapTargetMs = 16.0; // one frame
constexpr double aboveIdleTargetMib = 2.0;

// What the table shows of one scenario, reduced from its runs.
struct Row {
    double ours = 0.0; // median seconds
    double reference = 0.0; // median seconds
    double ratio = 0.0; // median of the pairwise ratios ours/reference
    double peer = -1.0; // median seconds of the peer, -1 without one
    double peerRatio = 0.0; // median of the pairwise ratios peer/reference
    int peerRuns = 0;
    bool hasTarget = false;
    bool met = false;
    double peakMib = 0.0; // median peak resident set of our process
    double aboveIdleMib = -1.0; // median peak above the idle application
    double oursPerItem = -1.0; // system calls per item in the counting run
    double referencePerItem = -1.0;
    QString note; // skipped or failed
};

// The longest gaps between event passes of one scenario.
struct Gap {
    bool present = false;
    double worstMs = 0.0;
    double medianMs = 0.0;
    double medianStartMs = 0.0;
    double medianPasses = 0.0;
};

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
        if (pair.peer.ok)
            values.push_back(value(pair));
    }
    return values;
}

double ratioOf(const Pair &pair)
{
    return pair.reference.seconds > 0.0 ? pair.ours.seconds / pair.reference.seconds : 0.0;
}

double peerRatioOf(const Pair &pair)
{
    return pair.reference.seconds > 0.0 ? pair.peer.seconds / pair.reference.seconds : 0.0;
}

QString targetText(double maxRatio)
{
    if (maxRatio <= 0.0)
        return QStringLiteral("none (for comparison)");
    if (maxRatio < 1.0)
        return QStringLiteral("≤ %1 (≥ %2× faster)")
            .arg(maxRatio, 0, 'f', 2)
            .arg(1.0 / maxRatio, 0, 'f', 0);
    return QStringLiteral("≤ %1").arg(maxRatio, 0, 'f', 2);
}

double perItem(const Side &side, qint64 items)
{
    return side.ok && side.syscalls >= 0 && items > 0 ? double(side.syscalls) / double(items)
                                                      : -1.0;
}

Row rowOf(const ScenarioResult &scenario)
{
    Row row;
    row.note = !scenario.skipped.isEmpty()
        ? QStringLiteral("skipped: ") + scenario.skipped
        : (!scenario.failure.isEmpty() ? QStringLiteral("failed: ") + scenario.failure : QString());
    if (scenario.pairs.empty())
        return row;
    row.ours = median(collect(scenario, [](const Pair &p) { return p.ours.seconds; }));
    row.reference = median(collect(scenario, [](const Pair &p) { return p.reference.seconds; }));
    row.ratio = median(collect(scenario, ratioOf));
    if (!collectPeer(scenario, peerRatioOf).empty()) {
        row.peer = median(collectPeer(scenario, [](const Pair &p) { return p.peer.seconds; }));
        row.peerRatio = median(collectPeer(scenario, peerRatioOf));
        row.peerRuns = int(collectPeer(scenario, peerRatioOf).size());
    }
    row.hasTarget = scenario.maxRatio > 0.0;
    row.met = row.note.isEmpty() && row.ratio <= scenario.maxRatio;
    row.peakMib
        = median(collect(scenario, [](const Pair &p) { return double(p.ours.peakKib); })) / 1024.0;
    if (scenario.pairs.front().ours.aboveIdleKib >= 0)
        row.aboveIdleMib
            = median(collect(scenario, [](const Pair &p) { return double(p.ours.aboveIdleKib); }))
            / 1024.0;
    row.oursPerItem = perItem(scenario.oursCounted, scenario.items);
    row.referencePerItem = perItem(scenario.referenceCounted, scenario.items);
    return row;
}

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
    if (value < 1.0)
        return QStringLiteral("%1 ms").arg(value * 1000.0, 0, 'f', value < 0.01 ? 2 : 1);
    return QStringLiteral("%1 s").arg(value, 0, 'f', 3);
}

QString mebibytes(double value)
{
    return value < 0.0 ? QStringLiteral("–") : QStringLiteral("%1 MiB").arg(value, 0, 'f', 1);
}

QString yesNo(bool met)
{
    return met ? QStringLiteral("yes") : QStringLiteral("**no**");
}

QString peerCell(const ScenarioResult &scenario, const Row &row)
{
    if (!scenario.peerMissing.isEmpty())
        return QStringLiteral("– (%1)").arg(scenario.peerMissing);
    if (row.peer < 0.0)
        return QString();
    return QStringLiteral("%1, %2 × %3 (%4 runs)")
        .arg(seconds(row.peer))
        .arg(row.peerRatio, 0, 'f', 2)
        .arg(scenario.referenceLabel)
        .arg(row.peerRuns);
}

QString syscallCell(const ScenarioResult &scenario, const Row &row)
{
    if (scenario.items <= 0)
        return QString();
    const auto number = [](double value) {
        return value < 0.0 ? QStringLiteral("–") : QString::number(value, 'f', 2);
    };
    return QStringLiteral("%1 / %2 per %3")
        .arg(number(row.oursPerItem), number(row.referencePerItem), scenario.itemName);
}

const ScenarioResult *find(const Results &results, const char *key)
{
    for (const ScenarioResult &scenario : results.scenarios) {
        if (scenario.key == QLatin1String(key))
            return &scenario;
    }
    return nullptr;
}

// The largest peak above the idle application over the runs of the 1 GiB
// copy, -1 when it did not run or the peak could not be reset.
double worstAboveIdleMib(const Results &results)
{
    const ScenarioResult *copy = find(results, "1");
    if (!copy || copy->pairs.empty() || !copy->failure.isEmpty())
        return -1.0;
    double worst = -1.0;
    for (const Pair &pair : copy->pairs) {
        if (pair.ours.aboveIdleKib < 0)
            return -1.0;
        worst = qMax(worst, double(pair.ours.aboveIdleKib) / 1024.0);
    }
    return worst;
}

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
    return object;
}

QJsonObject machineJson(const Results &results)
{
    const Machine &m = results.machine;
    return QJsonObject { { QStringLiteral("cpus"), m.cpus },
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
    text += QStringLiteral("Machine: %1 CPUs (nproc), %2, %3 GiB memory, %4\n")
                .arg(m.cpus)
                .arg(m.cpuModel.isEmpty() ? QStringLiteral("CPU model unknown") : m.cpuModel)
                .arg(double(m.memoryKib) / 1024.0 / 1024.0, 0, 'f', 1)
                .arg(m.kernel);
    text += QStringLiteral("Fixtures: %1 on %2\n").arg(m.fixtureDir, m.fixtureFileSystem);
    if (!m.otherDir.isEmpty())
        text += QStringLiteral("Other file system: %1 on %2\n").arg(m.otherDir, m.otherFileSystem);
    text += QStringLiteral("Load average (1, 5, 15 min): %1 before the runs, %2 after\n")
                .arg(m.loadBefore, m.loadAfter);
    text += QStringLiteral("Qt %1, %2; %3 timed runs per side after %4 warm-up (%5 runs, no "
                           "warm-up, on 100,000 files), the order of the sides turning\n")
                .arg(m.qtVersion, m.tools)
                .arg(results.options.runs)
                .arg(results.options.warmup)
                .arg(results.options.heavyRuns);
    text += QStringLiteral("Starting a tool costs %1 ms (included in its times) and %2 system "
                           "calls (taken off its counts); ours are timed and counted inside the "
                           "running application\n\n")
                .arg(results.toolStartMs, 0, 'f', 2)
                .arg(results.toolStartSyscalls);

    text
        += QStringLiteral("| # | Scenario | Ours vs reference | Ours (median) | Reference (median) "
                          "| Ratio ours/ref (median of pairs) | Target | Met | kioclient5 (median, "
                          "× ref) | System calls, ours / ref | Our peak RSS | Above idle |\n");
    text += QStringLiteral("|---|---|---|---:|---:|---:|---|---|---:|---:|---:|---:|\n");
    for (const ScenarioResult &scenario : results.scenarios) {
        const Row row = rowOf(scenario);
        const QString sides
            = QStringLiteral("%1 vs %2").arg(scenario.oursLabel, scenario.referenceLabel);
        if (scenario.pairs.empty() || !row.note.isEmpty()) {
            text += QStringLiteral("| %1 | %2 | %3 | | | | %4 | **no** | | | | |\n")
                        .arg(scenario.key, scenario.title, sides, targetText(scenario.maxRatio));
            text += QStringLiteral("|   | %1 | | | | | | | | | | |\n").arg(row.note);
            continue;
        }
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 | %11 | %12 |\n")
                    .arg(scenario.key, scenario.title, sides, seconds(row.ours),
                        seconds(row.reference))
                    .arg(row.ratio, 0, 'f', 3)
                    .arg(targetText(scenario.maxRatio),
                        row.hasTarget ? yesNo(row.met) : QStringLiteral("–"),
                        peerCell(scenario, row), syscallCell(scenario, row), mebibytes(row.peakMib),
                        mebibytes(row.aboveIdleMib));
    }

    text += QStringLiteral("\n| During | Longest gap between event passes (worst of the runs) | "
                           "Median of the runs | Where it began (median, from the call) | "
                           "Passes (median) | Target | Met |\n");
    text += QStringLiteral("|---|---:|---:|---:|---:|---|---|\n");
    for (const ScenarioResult &scenario : results.scenarios) {
        if (!scenario.gapTarget || !scenario.skipped.isEmpty())
            continue;
        const Gap gap = gapOf(scenario);
        if (!gap.present) {
            text += QStringLiteral("| %1: %2 | | | | | ≤ %3 ms | **no** |\n")
                        .arg(scenario.key, scenario.title)
                        .arg(maxGapTargetMs, 0, 'f', 0);
            continue;
        }
        text += QStringLiteral("| %1: %2 | %3 ms | %4 ms | %5 ms | %6 | ≤ %7 ms | %8 |\n")
                    .arg(scenario.key, scenario.title)
                    .arg(gap.worstMs, 0, 'f', 1)
                    .arg(gap.medianMs, 0, 'f', 1)
                    .arg(gap.medianStartMs, 0, 'f', 1)
                    .arg(gap.medianPasses, 0, 'f', 0)
                    .arg(maxGapTargetMs, 0, 'f', 0)
                    .arg(yesNo(gap.worstMs <= maxGapTargetMs));
    }
    const double worst = worstAboveIdleMib(results);
    if (worst >= 0.0)
        text += QStringLiteral("\nPeak memory above the idle application during 1: %1 (worst of "
                               "%2 runs; target ≤ %3 MiB: %4)\n")
                    .arg(mebibytes(worst))
                    .arg(find(results, "1")->pairs.size())
                    .arg(aboveIdleTargetMib, 0, 'f', 0)
                    .arg(yesNo(worst <= aboveIdleTargetMib));
    return text;
}

bool writeJson(const Results &results, const QString &path, QString &error)
{
    QJsonArray scenarios;
    for (const ScenarioResult &scenario : results.scenarios) {
        const Row row = rowOf(scenario);
        QJsonArray runs;
        for (const Pair &pair : scenario.pairs) {
            QJsonObject run { { QStringLiteral("ours"), sideJson(pair.ours) },
                { QStringLiteral("reference"), sideJson(pair.reference) },
                { QStringLiteral("ratio"), ratioOf(pair) } };
            if (pair.peer.ok)
                run.insert(QStringLiteral("peer"), sideJson(pair.peer));
            runs.append(run);
        }
        QJsonObject object { { QStringLiteral("key"), scenario.key },
            { QStringLiteral("title"), scenario.title },
            { QStringLiteral("ours"), scenario.oursLabel },
            { QStringLiteral("reference"), scenario.referenceLabel },
            { QStringLiteral("max_ratio"), scenario.maxRatio }, { QStringLiteral("runs"), runs } };
        if (!scenario.peerLabel.isEmpty())
            object.insert(QStringLiteral("peer"), scenario.peerLabel);
        if (!row.note.isEmpty()) {
            object.insert(QStringLiteral("note"), row.note);
        } else if (!scenario.pairs.empty()) {
            object.insert(QStringLiteral("ours_median_s"), row.ours);
            object.insert(QStringLiteral("reference_median_s"), row.reference);
            object.insert(QStringLiteral("ratio_median"), row.ratio);
            if (row.peer >= 0.0) {
                object.insert(QStringLiteral("peer_median_s"), row.peer);
                object.insert(QStringLiteral("peer_ratio_median"), row.peerRatio);
            }
            if (row.hasTarget)
                object.insert(QStringLiteral("met"), row.met);
            object.insert(QStringLiteral("ours_peak_mib"), row.peakMib);
            if (row.aboveIdleMib >= 0.0)
                object.insert(QStringLiteral("ours_above_idle_mib"), row.aboveIdleMib);
            if (scenario.items > 0) {
                object.insert(QStringLiteral("syscalls_per_item_ours"), row.oursPerItem);
                object.insert(QStringLiteral("syscalls_per_item_reference"), row.referencePerItem);
            }
            if (scenario.gapTarget) {
                const Gap gap = gapOf(scenario);
                object.insert(QStringLiteral("gap"),
                    QJsonObject { { QStringLiteral("worst_ms"), gap.worstMs },
                        { QStringLiteral("median_ms"), gap.medianMs },
                        { QStringLiteral("median_start_ms"), gap.medianStartMs },
                        { QStringLiteral("target_ms"), maxGapTargetMs },
                        { QStringLiteral("met"), gap.worstMs <= maxGapTargetMs } });
            }
        }
        scenarios.append(object);
    }
    QJsonObject document { { QStringLiteral("machine"), machineJson(results) },
        { QStringLiteral("scenarios"), scenarios } };
    const double worst = worstAboveIdleMib(results);
    if (worst >= 0.0)
        document.insert(QStringLiteral("memory"),
            QJsonObject { { QStringLiteral("during"), QStringLiteral("1") },
                { QStringLiteral("worst_above_idle_mib"), worst },
                { QStringLiteral("max_above_idle_mib"), aboveIdleTargetMib },
                { QStringLiteral("met"), worst <= aboveIdleTargetMib } });
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(document).toJson()) < 0 || !file.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace bench
