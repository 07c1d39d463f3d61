#ifndef DRAGNDROP_BENCH_MACHINE_H
#define DRAGNDROP_BENCH_MACHINE_H

#include <QString>

namespace bench {

// The machine a table was measured on; printed above the table.
struct Machine {
    int cpus = 0; // processors this program may run on (what nproc says)
    int onlineCpus = 0; // processors of the machine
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

// Restricts this process, and every process and thread it starts from now
// on, to the first cores of the processors it may run on now (taskset).
// False with a message when there are fewer or the kernel refuses.
bool limitToCores(int cores, QString &error);

// The three load averages of /proc/loadavg. Other work on the machine slows
// both sides of every scenario, so a table is read together with them.
QString loadAverage();

} // namespace bench

#endif
