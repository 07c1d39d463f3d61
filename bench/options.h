#ifndef DRAGNDROP_BENCH_OPTIONS_H
#define DRAGNDROP_BENCH_OPTIONS_H

#include <QSet>
#include <QString>
#include <QStringList>

namespace bench {

// What the command line of the benchmark program asks for.
struct Options {
    QString dir; // where the fixtures go; empty: a new folder in the temporary folder
    bool keep = false; // leave the fixtures in place at the end
    int runs = 5; // timed runs of each side per scenario
    int warmup = 1; // untimed runs of each side before them
    qint64 bigFileMib = 1024; // size of the single file of scenario 1
    QString jsonPath; // where the table goes as JSON; empty: nowhere
    QSet<int> only; // scenario numbers to run; empty: all
};

// Fills options from the arguments (without the program name). Returns false
// with a message in error for anything it does not understand.
bool parseOptions(const QStringList &arguments, Options &options, QString &error);

QString usageText();

} // namespace bench

#endif
