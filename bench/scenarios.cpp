#include "scenarios.h"

#include "child.h"
#include "fixtures.h"
#include "spawn.h"
#include "stats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace bench {

namespace {

// The fixtures of the file scenarios.
constexpr int treeGroups = 10;
constexpr int treeFoldersPerGroup = 100;
constexpr int treeFilesPerFolder = 20;
constexpr int smallFileSize = 4096;
constexpr qint64 treeFiles = qint64(treeGroups) * treeFoldersPerGroup * treeFilesPerFolder;
constexpr int moveFiles = 10000;
constexpr int codecPaths = 1000000;
constexpr int payloadPaths = 100000;
constexpr qint64 mib = 1024 * 1024;
// Room kept free beside the fixtures, so that a full disk never decides a run.
constexpr qint64 spareBytes = 256 * mib;

struct Scenario {
    ScenarioResult result;
    std::function<bool(QString &)> prepare; // before every run, untimed
    std::function<Side()> ours;
    std::function<Side()> reference;
    std::function<QString(const Side &, bool ours)> validate; // after every run: empty when right
    std::function<void()> cleanup; // after every run, untimed
};

// Parses "result seconds=... check=... ..." of a child run.
Side fromChild(const SpawnResult &run)
{
    Side side;
    side.peakKib = run.maxRssKib;
    if (!run.succeeded()) {
        side.error = run.error;
        return side;
    }
    for (const QByteArray &line : run.output.split('\n')) {
        if (!line.startsWith("result "))
            continue;
        QHash<QByteArray, QByteArray> values;
        for (const QByteArray &field : line.mid(7).split(' ')) {
            const int equals = field.indexOf('=');
            if (equals > 0)
                values.insert(field.left(equals), field.mid(equals + 1));
        }
        side.ok = true;
        side.seconds = values.value("seconds").toDouble();
        side.check = values.value("check").toLongLong();
        if (values.value("peak_reset") == "1")
            side.aboveIdleKib
                = values.value("peak_kib").toLong() - values.value("idle_kib").toLong();
        side.passes = values.value("passes").toLongLong();
        side.maxGapMs = values.value("max_gap_ms").toDouble();
        side.maxGapStartMs = values.value("max_gap_start_ms").toDouble();
        return side;
    }
    side.error = QStringLiteral("the child printed no result");
    return side;
}

Side fromTool(const SpawnResult &run)
{
    Side side;
    side.ok = run.succeeded();
    side.error = run.error;
    side.seconds = run.seconds;
    side.peakKib = run.maxRssKib;
    return side;
}

class Runner {
public:
    Runner(const Options &options, const QString &program, const QString &root)
        : m_options(options)
        , m_program(program)
        , m_root(root)
    {
    }

    std::function<Side()> child(const QString &mode, const QStringList &args) const
    {
        QStringList argv { m_program, QString::fromLatin1(childFlag), mode };
        argv += args;
        return [argv] { return fromChild(spawnAndWait(argv, true)); };
    }

    static std::function<Side()> tool(const QStringList &argv)
    {
        return [argv] { return fromTool(spawnAndWait(argv, false)); };
    }

    ScenarioResult run(Scenario &scenario) const
    {
        ScenarioResult &result = scenario.result;
        fprintf(stderr, "[%s] %s\n", qPrintable(result.key), qPrintable(result.title));
        for (int i = 0; i < m_options.warmup; ++i) {
            Side ours, reference;
            if (!once(scenario, true, ours) || !once(scenario, false, reference))
                return result;
        }
        for (int i = 0; i < m_options.runs; ++i) {
            // Alternate which side goes first, so that neither always meets
            // the state the other leaves behind.
            Pair pair;
            const bool oursFirst = i % 2 == 0;
            if (!once(scenario, oursFirst, oursFirst ? pair.ours : pair.reference)
                || !once(scenario, !oursFirst, oursFirst ? pair.reference : pair.ours))
                return result;
            fprintf(stderr, "    run %d/%d: ours %.4f s, %s %.4f s\n", i + 1, m_options.runs,
                pair.ours.seconds, qPrintable(result.referenceLabel), pair.reference.seconds);
            result.pairs.push_back(pair);
        }
        return result;
    }

private:
    bool once(Scenario &scenario, bool oursSide, Side &side) const
    {
        ScenarioResult &result = scenario.result;
        const QString label = oursSide ? result.oursLabel : result.referenceLabel;
        QString error;
        if (scenario.prepare && !scenario.prepare(error)) {
            result.failure = QStringLiteral("preparing a run failed: %1").arg(error);
            return false;
        }
        syncFileSystem(m_root);
        side = oursSide ? scenario.ours() : scenario.reference();
        QString wrong = side.ok ? QString() : side.error;
        if (wrong.isEmpty() && scenario.validate)
            wrong = scenario.validate(side, oursSide);
        if (scenario.cleanup)
            scenario.cleanup();
        if (!wrong.isEmpty()) {
            result.failure = QStringLiteral("%1: %2").arg(label, wrong);
            fprintf(stderr, "    %s\n", qPrintable(result.failure));
            return false;
        }
        return true;
    }

    const Options &m_options;
    QString m_program;
    QString m_root;
};

QString expectTree(const QString &path, qint64 files, qint64 bytes)
{
    const TreeCount count = countTree(path);
    if (!count.exists)
        return QStringLiteral("%1 is missing").arg(path);
    if (count.files != files || count.bytes != bytes)
        return QStringLiteral("%1 holds %2 files of %3 bytes, expected %4 files of %5 bytes")
            .arg(path)
            .arg(count.files)
            .arg(count.bytes)
            .arg(files)
            .arg(bytes);
    return QString();
}

QString expectCheck(const Side &side, bool ours, qint64 expected, const QString &what)
{
    if (!ours || side.check == expected)
        return QString();
    return QStringLiteral("%1 %2, expected %3").arg(what).arg(side.check).arg(expected);
}

ScenarioResult header(
    const char *key, const char *title, const char *ours, const char *reference, double maxRatio)
{
    ScenarioResult result;
    result.key = QString::fromLatin1(key);
    result.title = QString::fromUtf8(title);
    result.oursLabel = QString::fromLatin1(ours);
    result.referenceLabel = QString::fromLatin1(reference);
    result.maxRatio = maxRatio;
    return result;
}

double toolStartMs()
{
    std::vector<double> times;
    for (int i = 0; i < 21; ++i)
        times.push_back(spawnAndWait({ QStringLiteral("true") }, false).seconds * 1000.0);
    return median(times);
}

bool wanted(const Options &options, int number)
{
    if (options.only.isEmpty())
        return true;
    // The responsiveness and memory figures come from the runs of 1 and 2.
    return options.only.contains(number)
        || (options.only.contains(7) && (number == 1 || number == 2));
}

QString makeWorkspace(const Options &options, QString &error)
{
    const QString base = options.dir.isEmpty() ? QDir::tempPath() : options.dir;
    QByteArray pattern
        = QFile::encodeName(QDir(base).absoluteFilePath(QStringLiteral("dragndrop-bench-XXXXXX")));
    if (!mkdtemp(pattern.data())) {
        error = QStringLiteral("cannot make a folder in %1").arg(base);
        return QString();
    }
    return QFile::decodeName(pattern);
}

} // namespace

bool runBenchmarks(const Options &options, const QString &program, Results &results, QString &error)
{
    const QString root = makeWorkspace(options, error);
    if (root.isEmpty())
        return false;
    // Qt warns in every child when the session has no runtime folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = root + QStringLiteral("/runtime");
        if (!makeDir(runtime, error))
            return false;
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    results.options = options;
    results.machine = describeMachine(root);
    results.toolStartMs = toolStartMs();
    const Runner runner(options, program, root);
    const QString tree = root + QStringLiteral("/tree");
    const qint64 treeBytes = treeFiles * smallFileSize;
    const qint64 bigBytes = options.bigFileMib * mib;
    std::vector<Scenario> scenarios;

    if (wanted(options, 1)) {
        Scenario s;
        s.result = header("1", "one 1 GiB file, page cache warm", "copyFileToFile", "cp", 1.05);
        if (options.bigFileMib != 1024)
            s.result.title
                = QStringLiteral("one file of %1 MiB, page cache warm").arg(options.bigFileMib);
        const QString src = root + QStringLiteral("/big.bin");
        const QString dest = root + QStringLiteral("/big-copy.bin");
        const qint64 free = freeBytes(root);
        if (free >= 0 && free < 2 * bigBytes + spareBytes) {
            s.result.skipped
                = QStringLiteral("%1 MiB free in %2, %3 MiB needed (use --dir or --big-mib)")
                      .arg(free / mib)
                      .arg(root)
                      .arg((2 * bigBytes + spareBytes) / mib);
        } else if (!writeBigFile(src, bigBytes, error)) {
            s.result.skipped = error;
        }
        auto compared = std::make_shared<bool>(false);
        s.ours = runner.child(QStringLiteral("copy-file"), { src, dest });
        s.reference = Runner::tool({ QStringLiteral("cp"), QStringLiteral("--"), src, dest });
        s.validate = [=](const Side &side, bool ours) {
            QString wrong = expectCheck(side, ours, 1, QStringLiteral("copyFileToFile returned"));
            if (wrong.isEmpty() && QFileInfo(dest).size() != bigBytes)
                wrong = QStringLiteral("the copy has %1 bytes").arg(QFileInfo(dest).size());
            // One full comparison of our copy is enough to trust its size later.
            if (wrong.isEmpty() && ours && !*compared) {
                if (!sameContent(src, dest))
                    wrong = QStringLiteral("the copy differs from the source");
                *compared = true;
            }
            return wrong;
        };
        s.cleanup = [dest] { QFile::remove(dest); };
        scenarios.push_back(s);
    }

    const bool needTree = wanted(options, 2) || wanted(options, 3) || wanted(options, 4);
    if (needTree) {
        if (freeBytes(root) >= 0 && freeBytes(root) < 4 * treeBytes + spareBytes) {
            error = QStringLiteral("not enough free space in %1 for the trees").arg(root);
            return false;
        }
        fprintf(stderr, "making the tree of %lld files in %s\n", static_cast<long long>(treeFiles),
            qPrintable(tree));
        if (!writeTree(
                tree, treeGroups, treeFoldersPerGroup, treeFilesPerFolder, smallFileSize, error))
            return false;
    }

    if (wanted(options, 2)) {
        Scenario s;
        s.result = header(
            "2", "tree of 20,000 files of 4 KiB in 1,000 folders", "copyFileList", "cp -r", 1.5);
        const QString destDir = root + QStringLiteral("/tree-copy");
        s.prepare = [destDir](QString &e) { return removeTree(destDir, e) && makeDir(destDir, e); };
        s.ours = runner.child(QStringLiteral("copy-tree"), { tree, destDir });
        s.reference = Runner::tool({ QStringLiteral("cp"), QStringLiteral("-r"),
            QStringLiteral("--"), tree, destDir + QLatin1Char('/') });
        s.validate = [=](const Side &side, bool ours) {
            const QString wrong
                = expectCheck(side, ours, 1, QStringLiteral("copyFileList returned"));
            return wrong.isEmpty()
                ? expectTree(destDir + QStringLiteral("/tree"), treeFiles, treeBytes)
                : wrong;
        };
        s.cleanup = [destDir] {
            QString e;
            removeTree(destDir, e);
        };
        scenarios.push_back(s);
    }

    if (wanted(options, 3)) {
        Scenario s;
        s.result = header("3", "size of the same tree", "size", "du -sb", 1.5);
        s.ours = runner.child(QStringLiteral("size"), { tree });
        s.reference = Runner::tool(
            { QStringLiteral("du"), QStringLiteral("-sb"), QStringLiteral("--"), tree });
        s.validate = [=](const Side &side, bool ours) {
            return expectCheck(side, ours, treeBytes, QStringLiteral("size returned"));
        };
        scenarios.push_back(s);
    }

    if (wanted(options, 4)) {
        Scenario s;
        s.result = header("4", "removal of a fresh copy of the same tree", "remove", "rm -rf", 1.2);
        const QString victim = root + QStringLiteral("/tree-victim");
        s.prepare = [=](QString &e) { return removeTree(victim, e) && copyTree(tree, victim, e); };
        s.ours = runner.child(QStringLiteral("remove"), { victim });
        s.reference = Runner::tool(
            { QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("--"), victim });
        s.validate = [=](const Side &side, bool ours) {
            const QString wrong = expectCheck(side, ours, 1, QStringLiteral("remove returned"));
            if (wrong.isEmpty() && countTree(victim).exists)
                return QStringLiteral("%1 is still there").arg(victim);
            return wrong;
        };
        s.cleanup = [victim] {
            QString e;
            removeTree(victim, e);
        };
        scenarios.push_back(s);
    }

    if (wanted(options, 5)) {
        Scenario s;
        s.result = header(
            "5", "10,000 files into a folder of the same file system", "moveFileList", "mv", 1.2);
        const QString from = root + QStringLiteral("/move-from");
        const QString to = root + QStringLiteral("/move-to");
        s.prepare = [=](QString &e) {
            return removeTree(from, e) && removeTree(to, e)
                && writeFlatFiles(from, moveFiles, smallFileSize, e) && makeDir(to, e);
        };
        s.ours = runner.child(QStringLiteral("move"), { from, to });
        s.reference = [=] {
            // One mv with every file, as "mv a b c ... dest"; the list is
            // built before the clock starts.
            QStringList argv { QStringLiteral("mv"), QStringLiteral("--") };
            const QDir folder(from);
            for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                argv.append(folder.absoluteFilePath(name));
            argv.append(to);
            return fromTool(spawnAndWait(argv, false));
        };
        s.validate = [=](const Side &side, bool ours) {
            QString wrong = expectCheck(side, ours, 1, QStringLiteral("moveFileList returned"));
            if (wrong.isEmpty())
                wrong = expectTree(to, moveFiles, qint64(moveFiles) * smallFileSize);
            if (wrong.isEmpty())
                wrong = expectTree(from, 0, 0);
            return wrong;
        };
        s.cleanup = [=] {
            QString e;
            removeTree(from, e);
            removeTree(to, e);
        };
        scenarios.push_back(s);
    }

    if (wanted(options, 6)) {
        const auto mismatches = [](const Side &side, bool) {
            return side.check == 0
                ? QString()
                : QStringLiteral("%1 paths did not come back unchanged").arg(side.check);
        };
        const QString paths = QString::number(codecPaths);
        const QString payload = QString::number(payloadPaths);
        Scenario codec;
        codec.result = header("6a", "URI codec, 1,000,000 paths there and back",
            "localFileToUri+uriToLocalFile", "QUrl", 1.0 / 3.0);
        codec.ours = runner.child(QStringLiteral("codec-ours"), { paths });
        codec.reference = runner.child(QStringLiteral("codec-qurl"), { paths });
        codec.validate = mismatches;
        scenarios.push_back(codec);
        Scenario bytes;
        bytes.result
            = header("6b", "payload of 100,000 paths, encoded, handed over as bytes, decoded",
                "setFileNames+decodeLocalFiles", "QMimeData setUrls+urls", 1.0 / 3.0);
        bytes.ours = runner.child(QStringLiteral("payload-ours"), { payload });
        bytes.reference = runner.child(QStringLiteral("payload-bytes"), { payload });
        bytes.validate = mismatches;
        scenarios.push_back(bytes);
        Scenario inProcess = bytes;
        // Inside one application Qt hands the same QMimeData to the drop and
        // never encodes the URL list; shown beside 6b, without a target.
        inProcess.result = header("6c", "payload of 100,000 paths, QMimeData kept in process",
            "setFileNames+decodeLocalFiles", "QMimeData setUrls+urls", 0.0);
        inProcess.reference = runner.child(QStringLiteral("payload-inprocess"), { payload });
        scenarios.push_back(inProcess);
    }

    for (Scenario &scenario : scenarios) {
        if (scenario.result.skipped.isEmpty())
            runner.run(scenario);
        else
            fprintf(stderr, "[%s] skipped: %s\n", qPrintable(scenario.result.key),
                qPrintable(scenario.result.skipped));
        results.scenarios.push_back(scenario.result);
    }

    results.machine.loadAfter = loadAverage();
    if (options.keep) {
        fprintf(stderr, "fixtures kept in %s\n", qPrintable(root));
    } else if (!removeTree(root, error)) {
        return false;
    }
    return true;
}

} // namespace bench
