#include "report.h"

#include "stats.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace bench {

namespace {

constexpr double maxGapTargetMs = 50.0;
constexpr double aboveIdleTargetMib = 2.0;

// What the table shows of one scenario, reduced from its runs.
struct Row {
    QString key;
    QString title;
    QString sides;
    double ours = 0.0; // median seconds
    double reference = 0.0; // median seconds
    double ratio = 0.0; // median of the pairwise ratios ours/reference
    QString target;
    bool hasTarget = false;
    bool met = false;
    double peakMib = 0.0; // median peak resident set of our process
    double aboveIdleMib = -1.0; // median peak above the idle application
    QString note; // skipped or failed
};

// The responsiveness and memory figures of scenario 7.
struct Gap {
    QString key;
    QString title;
    bool present = false;
    double worstMs = 0.0;
    double medianMs = 0.0;
    double medianPasses = 0.0;
};

std::vector<double> collect(const ScenarioResult &scenario, double (*value)(const Pair &))
{
    std::vector<double> values;
    for (const Pair &pair : scenario.pairs)
        values.push_back(value(pair));
    return values;
}

double ratioOf(const Pair &pair)
{
    return pair.reference.seconds > 0.0 ? pair.ours.seconds / pair.reference.seconds : 0.0;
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

Row rowOf(const ScenarioResult &scenario)
{
    Row row;
    row.key = scenario.key;
    row.title = scenario.title;
    row.sides = QStringLiteral("%1 vs %2").arg(scenario.oursLabel, scenario.referenceLabel);
    row.target = targetText(scenario.maxRatio);
    row.note = !scenario.skipped.isEmpty()
        ? QStringLiteral("skipped: ") + scenario.skipped
        : (!scenario.failure.isEmpty() ? QStringLiteral("failed: ") + scenario.failure : QString());
    if (scenario.pairs.empty())
        return row;
    row.ours = median(collect(scenario, [](const Pair &p) { return p.ours.seconds; }));
    row.reference = median(collect(scenario, [](const Pair &p) { return p.reference.seconds; }));
    row.ratio = median(collect(scenario, ratioOf));
    row.hasTarget = scenario.maxRatio > 0.0;
    row.met = row.note.isEmpty() && row.ratio <= scenario.maxRatio;
    row.peakMib
        = median(collect(scenario, [](const Pair &p) { return double(p.ours.peakKib); })) / 1024.0;
    if (scenario.pairs.front().ours.aboveIdleKib >= 0)
        row.aboveIdleMib
            = median(collect(scenario, [](const Pair &p) { return double(p.ours.aboveIdleKib); }))
            / 1024.0;
    return row;
}

Gap gapOf(const ScenarioResult &scenario, const char *key)
{
    Gap gap;
    gap.key = QString::fromLatin1(key);
    gap.title = QStringLiteral("longest gap between event passes during %1").arg(scenario.key);
    if (scenario.pairs.empty() || !scenario.failure.isEmpty())
        return gap;
    const std::vector<double> gaps
        = collect(scenario, [](const Pair &p) { return p.ours.maxGapMs; });
    gap.present = true;
    gap.worstMs = maximum(gaps);
    gap.medianMs = median(gaps);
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
        { QStringLiteral("qt"), m.qtVersion }, { QStringLiteral("tools"), m.tools },
        { QStringLiteral("tool_start_ms"), results.toolStartMs },
        { QStringLiteral("runs"), results.options.runs },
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
    text += QStringLiteral("Load average (1, 5, 15 min): %1 before the runs, %2 after\n")
                .arg(m.loadBefore, m.loadAfter);
    text
        += QStringLiteral("Qt %1, %2; %3 timed runs per side after %4 warm-up, sides alternating\n")
               .arg(m.qtVersion, m.tools)
               .arg(results.options.runs)
               .arg(results.options.warmup);
    text += QStringLiteral("Starting a tool costs %1 ms (included in its times); ours are timed "
                           "inside the running application\n\n")
                .arg(results.toolStartMs, 0, 'f', 2);

    text
        += QStringLiteral("| # | Scenario | Ours vs reference | Ours (median) | Reference (median) "
                          "| Ratio ours/ref (median of pairs) | Target | Met | Our peak RSS "
                          "| Above idle |\n");
    text += QStringLiteral("|---|---|---|---:|---:|---:|---|---|---:|---:|\n");
    for (const ScenarioResult &scenario : results.scenarios) {
        const Row row = rowOf(scenario);
        if (scenario.pairs.empty() || !row.note.isEmpty()) {
            text += QStringLiteral("| %1 | %2 | %3 | | | | %4 | **no** | | | \n")
                        .arg(row.key, row.title, row.sides, row.target);
            text += QStringLiteral("|   | %1 | | | | | | | | |\n").arg(row.note);
            continue;
        }
        text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 |\n")
                    .arg(row.key, row.title, row.sides, seconds(row.ours), seconds(row.reference))
                    .arg(row.ratio, 0, 'f', 3)
                    .arg(row.target, row.hasTarget ? yesNo(row.met) : QStringLiteral("–"),
                        mebibytes(row.peakMib), mebibytes(row.aboveIdleMib));
    }

    for (const auto &[key, source] : { std::pair<const char *, const char *> { "7a", "1" },
             std::pair<const char *, const char *> { "7b", "2" } }) {
        const ScenarioResult *scenario = find(results, source);
        if (!scenario)
            continue;
        const Gap gap = gapOf(*scenario, key);
        if (!gap.present) {
            text += QStringLiteral("| %1 | %2 | | | | | ≤ 50 ms | **no** | | |\n")
                        .arg(gap.key, gap.title);
            continue;
        }
        text
            += QStringLiteral("| %1 | %2 | worst of %3 runs; median %4 ms, %5 passes | %6 ms | | | "
                              "≤ %7 ms | %8 | | |\n")
                   .arg(gap.key, gap.title)
                   .arg(scenario->pairs.size())
                   .arg(gap.medianMs, 0, 'f', 1)
                   .arg(gap.medianPasses, 0, 'f', 0)
                   .arg(gap.worstMs, 0, 'f', 1)
                   .arg(maxGapTargetMs, 0, 'f', 0)
                   .arg(yesNo(gap.worstMs <= maxGapTargetMs));
    }
    const double worst = worstAboveIdleMib(results);
    if (worst >= 0.0) {
        text += QStringLiteral("| 7c | peak memory above the idle application during 1 | worst of "
                               "%1 runs | %2 | | | ≤ %3 MiB | %4 | | |\n")
                    .arg(find(results, "1")->pairs.size())
                    .arg(mebibytes(worst))
                    .arg(aboveIdleTargetMib, 0, 'f', 0)
                    .arg(yesNo(worst <= aboveIdleTargetMib));
    }
    return text;
}

bool writeJson(const Results &results, const QString &path, QString &error)
{
    QJsonArray scenarios;
    for (const ScenarioResult &scenario : results.scenarios) {
        const Row row = rowOf(scenario);
        QJsonArray runs;
        for (const Pair &pair : scenario.pairs)
            runs.append(QJsonObject { { QStringLiteral("ours"), sideJson(pair.ours) },
                { QStringLiteral("reference"), sideJson(pair.reference) },
                { QStringLiteral("ratio"), ratioOf(pair) } });
        QJsonObject object { { QStringLiteral("key"), scenario.key },
            { QStringLiteral("title"), scenario.title },
            { QStringLiteral("ours"), scenario.oursLabel },
            { QStringLiteral("reference"), scenario.referenceLabel },
            { QStringLiteral("max_ratio"), scenario.maxRatio }, { QStringLiteral("runs"), runs } };
        if (!row.note.isEmpty()) {
            object.insert(QStringLiteral("note"), row.note);
        } else if (!scenario.pairs.empty()) {
            object.insert(QStringLiteral("ours_median_s"), row.ours);
            object.insert(QStringLiteral("reference_median_s"), row.reference);
            object.insert(QStringLiteral("ratio_median"), row.ratio);
            if (row.hasTarget)
                object.insert(QStringLiteral("met"), row.met);
            object.insert(QStringLiteral("ours_peak_mib"), row.peakMib);
            if (row.aboveIdleMib >= 0.0)
                object.insert(QStringLiteral("ours_above_idle_mib"), row.aboveIdleMib);
        }
        scenarios.append(object);
    }
    QJsonObject responsiveness;
    for (const auto &[key, source] : { std::pair<const char *, const char *> { "7a", "1" },
             std::pair<const char *, const char *> { "7b", "2" } }) {
        const ScenarioResult *scenario = find(results, source);
        if (!scenario)
            continue;
        const Gap gap = gapOf(*scenario, key);
        if (gap.present)
            responsiveness.insert(gap.key,
                QJsonObject { { QStringLiteral("during"), scenario->key },
                    { QStringLiteral("worst_gap_ms"), gap.worstMs },
                    { QStringLiteral("median_gap_ms"), gap.medianMs },
                    { QStringLiteral("max_gap_ms"), maxGapTargetMs },
                    { QStringLiteral("met"), gap.worstMs <= maxGapTargetMs } });
    }
    const double worst = worstAboveIdleMib(results);
    if (worst >= 0.0)
        responsiveness.insert(QStringLiteral("7c"),
            QJsonObject { { QStringLiteral("during"), QStringLiteral("1") },
                { QStringLiteral("worst_above_idle_mib"), worst },
                { QStringLiteral("max_above_idle_mib"), aboveIdleTargetMib },
                { QStringLiteral("met"), worst <= aboveIdleTargetMib } });
    const QJsonObject document { { QStringLiteral("machine"), machineJson(results) },
        { QStringLiteral("scenarios"), scenarios },
        { QStringLiteral("responsiveness"), responsiveness } };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(document).toJson()) < 0 || !file.flush()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace bench
