#ifndef DRAGNDROP_BENCH_REPORT_H
#define DRAGNDROP_BENCH_REPORT_H

#include "scenarios.h"

#include <QString>

namespace bench {

// The machine and the table in Markdown, as docs/benchmarks.md shows them.
QString formatReport(const Results &results);

// The same table and every run as JSON. Returns false with a message in error.
bool writeJson(const Results &results, const QString &path, QString &error);

} // namespace bench

#endif
