#include "options.h"

namespace bench {

namespace {

bool takeValue(const QStringList &arguments, int &index, QString &value, QString &error)
{
    if (index + 1 >= arguments.size()) {
        error = QStringLiteral("%1 needs a value").arg(arguments.at(index));
        return false;
    }
    value = arguments.at(++index);
    return true;
}

bool toPositive(
    const QString &text, const QString &name, qint64 minimum, qint64 &number, QString &error)
{
    bool ok = false;
    number = text.toLongLong(&ok);
    if (!ok || number < minimum) {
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
        const QString &argument = arguments.at(i);
        QString value;
        qint64 number = 0;
        if (argument == QLatin1String("--keep")) {
            options.keep = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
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
            if (!toPositive(value, argument, 0, number, error))
                return false;
            options.warmup = int(number);
        } else if (argument == QLatin1String("--big-mib")) {
            if (!toPositive(value, argument, 1, number, error))
                return false;
            options.bigFileMib = number;
        } else if (argument == QLatin1String("--only")) {
            for (const QString &part : value.split(QLatin1Char(','))) {
                if (!toPositive(part, argument, 1, number, error))
                    return false;
                if (number > 7) {
                    error = QStringLiteral("--only knows the scenarios 1 to 7, not %1").arg(number);
                    return false;
                }
                options.only.insert(int(number));
            }
        } else {
            error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return false;
        }
    }
    return true;
}

QString usageText()
{
    return QStringLiteral(
        "usage: dragndrop_bench [--dir DIR] [--keep] [--runs N] [--warmup N] [--big-mib N]\n"
        "                       [--only 1,2,...] [--json FILE]\n"
        "\n"
        "Runs the file operations and the drag codec of the library side by side with\n"
        "cp, cp -r, du -sb, rm -rf, mv and Qt's QUrl/QMimeData, alternating the two\n"
        "sides, and prints one table (Markdown) of medians and peak memory.\n"
        "\n"
        "  --dir DIR     make the fixtures in a new folder inside DIR (default: the\n"
        "                temporary folder); its file system is part of the result\n"
        "  --keep        do not delete the fixtures at the end\n"
        "  --runs N      timed runs of each side per scenario (default 5)\n"
        "  --warmup N    untimed runs of each side before them (default 1)\n"
        "  --big-mib N   size of the single file of scenario 1 in MiB (default 1024)\n"
        "  --only LIST   run only these scenarios (7 needs 1 and 2)\n"
        "  --json FILE   also write the table and every run as JSON\n");
}

} // namespace bench
