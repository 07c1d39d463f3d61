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

#include <cstdio>
#include <cstring>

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

    if (options.cores > 0 && !bench::limitToCores(options.cores, error)) {
        fprintf(stderr, "dragndrop_bench: %s\n", qPrintable(error));
        return 2;
    }

    bench::Results results;
    if (!bench::runBenchmarks(options, QCoreApplication::applicationFilePath(), results, error)) {
        fprintf(stderr, "dragndrop_bench: %s\n", qPrintable(error));
        return 1;
    }
    // The tables first: removing 200,000 files takes minutes on some disks.
    fputs(bench::formatReport(results).toUtf8().constData(), stdout);
    fflush(stdout);
    if (!options.jsonPath.isEmpty() && !bench::writeJson(results, options.jsonPath, error)) {
        fprintf(stderr, "dragndrop_bench: %s\n", qPrintable(error));
        return 1;
    }
    if (!bench::removeWorkspaces(results, error)) {
        fprintf(stderr, "dragndrop_bench: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
