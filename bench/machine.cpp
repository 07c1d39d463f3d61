/*
 * Records the conditions of a benchmark run and can narrow the processors it uses. The facts come
 * from /proc, uname, the scheduler and the version output of the tools, and one that cannot be
 * read turns into an empty, zero or "unknown" value instead of an error. Only limitToCores can
 * fail, and it changes state that later calls see: describeMachine reports the processors that are
 * left after it.
 */
#include "machine.h"

#include "spawn.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace bench {

namespace {

// Expects lines of the form "key : value" and returns the first match, so a key repeated for each
// processor is read once. Blanks and tabs around both parts are dropped.
QString firstValue(const QString &file, const QString &key)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&input);
    QString line;
    while (stream.readLineInto(&line)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

// The mount with the longest mount point that contains path, from
// /proc/self/mountinfo: "id parent major:minor root point options ... - type source ...".
QString fileSystemOf(const QString &path)
{
    // Mount points are listed as real paths, so links have to be resolved before comparing. A path
    // that does not exist gives an empty result and ends as "unknown".
    const QString canonical = QDir(path).canonicalPath();
    QFile input(QStringLiteral("/proc/self/mountinfo"));
    if (canonical.isEmpty() || !input.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("unknown");
    QString best, bestPoint;
    QTextStream stream(&input);
    QString line;
    while (stream.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        // A varying number of optional fields stands before the "-", so type, source and options
        // can only be located from it.
        const int dash = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QString point = fields.at(4);
        // The added slash keeps /mnt/data from claiming /mnt/database. The root needs its own
        // test, as "/" plus a slash would match nothing.
        const bool contains = point == QLatin1String("/") || canonical == point
            || canonical.startsWith(point + QLatin1Char('/'));
        // On equal length the later line wins, because a file system mounted over the same point
        // hides the earlier one.
        if (contains && point.size() >= bestPoint.size()) {
            bestPoint = point;
            // The options matter: "discard", for one, slows every removal.
            best = QStringLiteral("%1 (%2 on %3, %4)")
                       .arg(fields.at(dash + 1), fields.at(dash + 2), point,
                           fields.value(dash + 3).trimmed());
        }
    }
    return best.isEmpty() ? QStringLiteral("unknown") : best;
}

QString toolVersion(const QString &tool)
{
    const SpawnResult result = spawnAndWait({ tool, QStringLiteral("--version") }, true);
    const QString first = QString::fromLocal8Bit(result.output).section(QLatin1Char('\n'), 0, 0);
    return first.isEmpty() ? tool + QStringLiteral(" (version unknown)") : first;
}

int usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fallback: the processors that are online, whether or not this program may use them.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return int(sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&set);
}

} // namespace

bool limitToCores(int cores, QString &error)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        error = QStringLiteral("cannot read the processors this program may use");
        return false;
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    // Takes the lowest permitted numbers, which need not start at 0: with 2, 3, 6 and 7 allowed,
    // two cores means 2 and 3. A second call starts from the narrowed set, so it can shrink it
    // further but not widen it again.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    if (taken < cores) {
        error = QStringLiteral("--cores %1: this program may use only %2 processors")
                    .arg(cores)
                    .arg(taken);
        return false;
    }
    // 0 means the calling thread. Threads and processes it starts later inherit the set, so this
    // has to come before them.
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) {
        error
            = QStringLiteral("the kernel refused to run this program on %1 processors").arg(cores);
        return false;
    }
    return true;
}

Machine describeMachine(const QString &fixtureDir, const QString &otherDir)
{
    Machine machine;
    machine.cpus = usableCpus();
    machine.onlineCpus = int(sysconf(_SC_NPROCESSORS_ONLN));
    machine.cpuModel = firstValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    const QString memory = firstValue(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    // The value reads like "16384 kB"; the part before the blank is the number, and a missing
    // value becomes 0.
    machine.memoryKib = memory.section(QLatin1Char(' '), 0, 0).toLongLong();
    struct utsname name;
    if (uname(&name) == 0)
        machine.kernel
            = QStringLiteral("%1 %2 %3")
                  .arg(QString::fromLocal8Bit(name.sysname), QString::fromLocal8Bit(name.release),
                      QString::fromLocal8Bit(name.machine));
    machine.fixtureDir = fixtureDir;
    machine.fixtureFileSystem = fileSystemOf(fixtureDir);
    machine.otherDir = otherDir;
    if (!otherDir.isEmpty())
        machine.otherFileSystem = fileSystemOf(otherDir);
    machine.qtVersion = QString::fromLatin1(qVersion());
    machine.tools = toolVersion(QStringLiteral("cp"));
    const QString peer = toolVersion(QStringLiteral("kioclient5"));
    // Relies on the exact fallback text of toolVersion to leave out a peer that is not installed;
    // change both together.
    if (!peer.startsWith(QLatin1String("kioclient5 (version unknown)")))
        machine.tools += QStringLiteral(", ") + peer;
    // Taken last, just before the result is handed back. loadAfter stays empty here.
    machine.loadBefore = loadAverage();
    return machine;
}

QString loadAverage()
{
    QFile input(QStringLiteral("/proc/loadavg"));
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("unknown");
    const QStringList fields = QString::fromLatin1(input.readLine()).split(QLatin1Char(' '));
    // The line "0.52 0.58 0.59 1/467 12345" becomes "0.52, 0.58, 0.59".
    return fields.mid(0, 3).join(QStringLiteral(", "));
}

} // namespace bench
