#ifndef DRAGNDROP_BENCH_MACHINE_H
#define DRAGNDROP_BENCH_MACHINE_H

#include <QString>

namespace bench {

// The machine a table was measured on; printed above the table.
struct Machine {
    int cpus = 0; // online processors (what nproc says)
    QString cpuModel;
    qint64 memoryKib = 0;
    QString kernel;
    QString fixtureDir;
    QString fixtureFileSystem; // type and device of the mount that holds the fixtures
    QString otherDir; // the receiving side of the copies across file systems, if any
    QString otherFileSystem;
    QString qtVersion;
    QString tools; // versions of the reference tools
    QString loadBefore; // load averages over 1, 5 and 15 minutes when the runs began
    QString loadAfter; // and when they ended
};

Machine describeMachine(const QString &fixtureDir, const QString &otherDir);

// The three load averages of /proc/loadavg. Other work on the machine slows
// both sides of every scenario, so a table is read together with them.
QString loadAverage();

} // namespace bench

#endif
