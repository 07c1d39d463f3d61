/*
 * Turns the command line into Options in one pass from left to right and holds the help text.
 * Switches without a value are dealt with first; whatever remains takes the next argument as its
 * value before the option is looked up. Results go straight into options, so a repeated option
 * replaces the earlier value, while --clone-fs and --only add to it. After a failure options may
 * be partly filled and should not be used. A false result with an empty error means that help was
 * asked for, which main answers on stdout with exit code 0 instead of 2.
 */
#include "options.h"

namespace bench {

namespace {

// Upper limit for --only. The usage text spells out the range by hand, so both change when a
// scenario is added.
constexpr int lastScenario = 18;

// Moves the caller's loop index onto the value, so that the loop does not read it as an option:
// for "--runs 7" at index 0 it returns "7" and leaves 1, and the loop goes on at 2. The value is
// not inspected, so "--dir --keep" names a folder "--keep".
bool takeValue(const QStringList &arguments, int &index, QString &value, QString &error)
{
    if (index + 1 >= arguments.size()) {
        error = QStringLiteral("%1 needs a value").arg(arguments.at(index));
        return false;
    }
    value = arguments.at(++index);
    return true;
}

// The limit is the given minimum, so 0 passes where a caller allows it, as --warmup does. The
// whole text must be a decimal number: "", "12x" and "1.5" are refused. number is overwritten even
// on failure, so use it only after true.
bool toPositive(
    const QString &text, const QString &name, qint64 minimum, qint64 &number, QString &error)
{
    bool ok = false;
    number = text.toLongLong(&ok);
    if (!ok || number < minimum) {
        // The user's text is filled in last, so a "%1" typed there is not taken for a place
        // marker.
        error = QStringLiteral("%1 needs a number of at least %2, not \"%3\"")
                    .arg(name)
                    .arg(minimum)
                    .arg(text);
        return false;
    }
    return true;
}

} // namespace

bool parseOptions(const QStringList &arguments, Options &options, QString &error)
{
    for (int i = 0; i < arguments.size(); ++i) {
        // Bound before takeValue moves i, so it still names the option when the value is checked
        // and in the messages below.
        const QString &argument = arguments.at(i);
        QString value;
        qint64 number = 0;
        // The switches have to be handled above takeValue, or they would swallow the argument
        // after them.
        if (argument == QLatin1String("--keep")) {
            options.keep = true;
            continue;
        }
        if (argument == QLatin1String("--no-peer")) {
            options.peer = false;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // The empty error is what tells a request for help from a mistake. Arguments after it
            // are not looked at.
            error.clear();
            return false;
        }
        if (!takeValue(arguments, i, value, error))
            return false;
        if (argument == QLatin1String("--dir")) {
            options.dir = value;
        } else if (argument == QLatin1String("--json")) {
            options.jsonPath = value;
        } else if (argument == QLatin1String("--runs")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.runs = int(number);
        } else if (argument == QLatin1String("--warmup")) {
            // The only count that may be 0, which turns the warm-up off.
            if (!toPositive(value, argument, 0, number, error))
                return false;
            options.warmup = int(number);
        } else if (argument == QLatin1String("--heavy-runs")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.heavyRuns = int(number);
        } else if (argument == QLatin1String("--peer-runs")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.peerRuns = int(number);
        } else if (argument == QLatin1String("--cores")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.cores = int(number);
        } else if (argument == QLatin1String("--then-cores")) {
            // Only the form is checked here. Whether that many processors exist shows in
            // limitToCores, which for this option runs after the first tables are printed. It then
            // picks from those that --cores left: --cores 4 with --then-cores 2 uses the first two
            // of the four.
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.thenCores = int(number);
        } else if (argument == QLatin1String("--then-runs")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.thenRuns = int(number);
        } else if (argument == QLatin1String("--other-fs")) {
            options.otherFs = value;
        } else if (argument == QLatin1String("--clone-fs")) {
            // Empty parts are skipped, so a doubled or trailing comma does no harm here.
            for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // Refuses both a missing "=" (-1) and an empty name (0, as in "=/mnt/b"). The
                // folder is not checked, and the entry is stored undivided as NAME=DIR.
                if (part.indexOf(QLatin1Char('=')) <= 0) {
                    error = QStringLiteral("--clone-fs wants NAME=DIR, not \"%1\"").arg(part);
                    return false;
                }
                options.cloneFs.append(part);
            }
        } else if (argument == QLatin1String("--big-mib")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            // Stays in MiB; nothing is converted to bytes here.
            options.bigFileMib = number;
        } else if (argument == QLatin1String("--only")) {
            // Empty parts are kept, unlike above, so "1,,3" fails in toPositive.
            for (const QString &part : value.split(QLatin1Char(','))) {
                if (!toPositive(part, argument, 1, number, error))
                    return false;
                // toPositive checks only the lower end. For "3,19" the 3 has been inserted by the
                // time 19 is refused.
                if (number > lastScenario) {
                    error = QStringLiteral("--only knows the scenarios 1 to %1, not %2")
                                .arg(lastScenario)
                                .arg(number);
                    return false;
                }
                options.only.insert(int(number));
            }
        } else {
            error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return false;
        }
    }
    // An empty argument list also ends here, with options as the caller passed them.
    return true;
}

QString usageText()
{
    // The defaults named in this text are typed in, not taken from Options, so a changed default
    // has to be changed here as well. No place markers are filled in; main prints the text as it
    // stands.
    return QStringLiteral(
        "usage: dragndrop_bench [--dir DIR] [--other-fs DIR] [--keep] [--runs N] [--warmup N]\n"
        "                       [--heavy-runs N] [--big-mib N] [--only 1,2,...] [--no-peer]\n"
        "                       [--peer-runs N] [--clone-fs NAME=DIR,...] [--cores N]\n"
        "                       [--then-cores N] [--then-runs N] [--json FILE]\n"
        "\n"
        "Runs the file operations and the drag codec of the library side by side with\n"
        "cp, cp -r, du -sb, rm -rf, mv, kioclient5 and Qt's QUrl/QMimeData, turning\n"
        "the order of the sides, and prints the tables (Markdown) of medians, system\n"
        "calls, event gaps and peak memory.\n"
        "\n"
        "  --dir DIR       make the fixtures in a new folder inside DIR (default: the\n"
        "                  temporary folder); its file system is part of the result\n"
        "  --other-fs DIR  the receiving side of the copies across file systems\n"
        "                  (default /dev/shm); skipped when it is the same file system\n"
        "  --keep          do not delete the fixtures at the end\n"
        "  --runs N        timed runs of each side per scenario (default 5)\n"
        "  --warmup N      untimed runs of each side before them (default 1)\n"
        "  --heavy-runs N  timed runs of the scenarios on 100,000 files, without\n"
        "                  warm-up (default 3)\n"
        "  --big-mib N     size of the single file of scenarios 1 and 8 in MiB\n"
        "                  (default 1024)\n"
        "  --only LIST     run only these scenarios (1 to 18; 13 is the codec, 17 and\n"
        "                  18 the application)\n"
        "  --no-peer       leave kioclient5 out\n"
        "  --peer-runs N   timed rounds in which kioclient5 runs, the first ones, without\n"
        "                  warm-up (default 3; it is slow)\n"
        "  --clone-fs LIST folders on file systems that share extents, as NAME=DIR\n"
        "                  (btrfs=/mnt/b,xfs=/mnt/x): scenario 14 clones the large\n"
        "                  file within each (scripts/bench.sh mounts images as root)\n"
        "  --cores N       run every side on the first N processors this program may\n"
        "                  use (its affinity, which the tools and children inherit)\n"
        "  --then-cores N  after the tables, run every row again on the first N of\n"
        "                  those processors, on the same fixtures, without the peer,\n"
        "                  and print a second set of tables\n"
        "  --then-runs N   timed runs of each side in that second pass (default 3; one\n"
        "                  on 100,000 files and in the rows of the application)\n"
        "  --json FILE     also write the tables and every run as JSON (the second\n"
        "                  pass to FILE with .coresN before its suffix)\n");
}

} // namespace bench
