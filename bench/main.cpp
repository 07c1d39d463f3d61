// The benchmark program: the library's file operations and drag codec side by
// side with cp, du, rm, mv and Qt's QUrl/QMimeData. Each operation of ours
// runs in a child process of this program (see child.h), so that its peak
// memory is its own.

#include "child.h"
#include "machine.h"
#include "options.h"
#include "report.h"
#include "scenarios.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

int fail(const QString &error)
{
    fprintf(stderr, "dragndrop_bench: %s\n", qPrintable(error));
    return 1;
}

// FILE.json becomes FILE.coresN.json.
QString secondJsonPath(const QString &path, int cores)
{
    const QFileInfo info(path);
    const QString tag = QStringLiteral(".cores%1").arg(cores);
    if (info.suffix().isEmpty())
        return path + tag;
    return path.left(path.size() - info.suffix().size() - 1) + tag + QLatin1Char('.')
        + info.suffix();
}

// The second pass of --then-cores: the same rows on fewer processors, on
// the fixtures of the first, with fewer rounds and without the peer.
bench::Options secondPass(const bench::Options &first, const QString &workspace)
{
    bench::Options second = first;
    second.cores = first.thenCores;
    second.thenCores = 0;
    second.runs = first.thenRuns;
    second.heavyRuns = 1;
    second.peer = false;
    second.workspace = workspace;
    second.jsonPath
        = first.jsonPath.isEmpty() ? QString() : secondJsonPath(first.jsonPath, first.thenCores);
    return second;
}

// Runs the rows as options say and prints their tables; false with a
// message in error when they could not run.
bool runAndReport(const bench::Options &options, bench::Results &results, QString &error)
{
    if (options.cores > 0 && !bench::limitToCores(options.cores, error))
        return false;
    if (!bench::runBenchmarks(options, QCoreApplication::applicationFilePath(), results, error))
        return false;
    fputs(bench::formatReport(results).toUtf8().constData(), stdout);
    fflush(stdout);
    return options.jsonPath.isEmpty() || bench::writeJson(results, options.jsonPath, error);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], bench::childFlag) == 0)
        return bench::runChild(argc, argv);

    QCoreApplication app(argc, argv);
    bench::Options options;
    QString error;
    if (!bench::parseOptions(QCoreApplication::arguments().mid(1), options, error)) {
        if (!error.isEmpty())
            fprintf(stderr, "dragndrop_bench: %s\n\n", qPrintable(error));
        fputs(qPrintable(bench::usageText()), error.isEmpty() ? stdout : stderr);
        return error.isEmpty() ? 0 : 2;
    }

    // The tables come before the fixtures go: removing 200,000 files takes
    // minutes on some disks.
    bench::Results results;
    if (!runAndReport(options, results, error))
        return fail(error);
    bench::Results second;
    if (options.thenCores > 0) {
        fprintf(stdout, "\nThe same rows on %d processors (--then-cores %d):\n\n",
            options.thenCores, options.thenCores);
        if (!runAndReport(secondPass(options, results.workspaces.value(0)), second, error))
            return fail(error);
    }
    if (!bench::removeWorkspaces(results, error) || !bench::removeWorkspaces(second, error))
        return fail(error);
    return 0;
}
