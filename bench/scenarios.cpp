/*
 * Builds the rows of the benchmark, runs them in the order of their numbers and collects the
 * results. runBenchmarks makes the workspaces, sets the environment the child processes inherit
 * and measures what starting a process costs. Builder then makes the fixtures the wanted rows
 * share and describes each row as a Scenario: its commands, and lambdas that Runner calls around a
 * run to prepare, validate and clean up. Several rows reuse one target folder, so they depend on
 * running one after another and on prepare emptying that folder first. A row with a reason in
 * result.skipped is reported but not run.
 */
#include "scenarios.h"

#include "child.h"
#include "fixtures.h"
#include "runner.h"
#include "spawn.h"
#include "stats.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace bench {

namespace {

// The fixtures of the file scenarios: trees of folders of 20 files of 4 KiB.
struct TreeShape {
    int groups;
    int foldersPerGroup;
    int filesPerFolder;
    // Widened before the first multiplication, so the product and the byte counts made from it are
    // computed in 64 bits. For tree100k: 10 * 500 * 20 = 100,000.
    qint64 files() const { return qint64(groups) * foldersPerGroup * filesPerFolder; }
};
constexpr TreeShape tree20k { 10, 100, 20 }; // 20,000 files in 1,000 folders
constexpr TreeShape tree100k { 10, 500, 20 }; // 100,000 files in 5,000 folders
constexpr TreeShape tree10k { 10, 50, 20 }; // 10,000 files in 500 folders
// Expected byte totals are the file count times this, so the writers of the fixtures and the
// checks must use the same size: 20,000 files give 81,920,000 bytes.
constexpr int smallFileSize = 4096;
// The titles of the rows spell these counts out as text, so a changed count needs its title
// changed too.
constexpr int moveFiles = 10000;
constexpr int looseFiles = 10000;
constexpr int dropFiles = 5000;
constexpr int watchedFiles = 20000;
// Responsiveness while another program changes the folder shown.
constexpr double watchGapMs = 100.0;
// Just reaches the limit in heavy(), so the row of the flat folder gets the fewer rounds of the
// heavy ones.
constexpr int flatFiles = 100000;
constexpr int codecPaths = 1000000;
constexpr int payloadPaths = 100000;
constexpr qint64 mib = 1024 * 1024;
// About one frame of a 60 Hz screen. header() gives it to each row as the longest gap allowed, and
// rows with other needs overwrite it afterwards.
constexpr double frameMs = 16.0;
// Room kept free beside the fixtures, so that a full disk never decides a run.
constexpr qint64 spareBytes = 256 * mib;

// Compares only the number of files and the sum of their sizes, which is cheap enough to do after
// every run; contents are compared elsewhere. The folder must exist even when nothing is expected
// in it: with 0 files and 0 bytes this tells an emptied folder from a removed one. An empty string
// means that all is right.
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

// Only our side is held to the figure; for the reference and the peer this returns "right" at
// once, so their callers need a look at the disk to judge them. Rows whose reference is a child of
// this program as well test side.check themselves.
QString expectCheck(const Side &side, Who who, qint64 expected, const QString &what)
{
    if (who != Who::Ours || side.check == expected)
        return QString();
    return QStringLiteral("%1 %2, expected %3").arg(what).arg(side.check).arg(expected);
}

// The files of a folder by name, as a selection of them lists them.
QStringList filesOf(const QString &dir)
{
    // Hidden files are listed too, because the checks afterwards count every file of the folder.
    // Subfolders are left out, and a missing folder gives an empty list, so this must be called
    // after the folder has been filled.
    QStringList paths;
    const QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        paths.append(folder.absoluteFilePath(name));
    return paths;
}

// The common start of a row. A maxRatio of 0.0 stands for a row without a ratio target, as in 13c.
// Since this returns a whole new result, anything a row changes in it (gap, memory, note, skipped)
// must be set after the call.
ScenarioResult header(
    const char *key, const QString &title, const char *ours, const char *reference, double maxRatio)
{
    ScenarioResult result;
    result.key = QString::fromLatin1(key);
    result.title = title;
    result.oursLabel = QString::fromLatin1(ours);
    result.referenceLabel = QString::fromLatin1(reference);
    result.maxRatio = maxRatio;
    // Every file operation keeps the window answering within a frame and
    // its own memory small; rows that are no file operation say otherwise.
    result.maxGapMs = frameMs;
    // calculationOnly() takes this and the gap target back for the codec rows.
    result.memoryTarget = true;
    return result;
}

// The codec rows compute in one piece and hold their paths and payloads:
// neither the frame nor the memory target is theirs.
void calculationOnly(ScenarioResult &result)
{
    result.maxGapMs = 0.0;
    result.memoryTarget = false;
}

// For arguments known when the row is made. The list is captured by value, so it outlives the
// locals of the add function, and each call hands out the same arguments.
Command child(const QStringList &argv)
{
    return Command { true, [argv] { return argv; } };
}

// The same for an external program: the first entry is its name, where a child's list starts with
// its options or mode.
Command tool(const QStringList &argv)
{
    return Command { false, [argv] { return argv; } };
}

QString fileUrl(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

// kioclient5 as a user starts it without a desktop session.
Command peerTool(const QStringList &arguments)
{
    // The option has to stand before the command word, which is the first of the arguments.
    QStringList argv { QStringLiteral("kioclient5"), QStringLiteral("--noninteractive") };
    return tool(argv + arguments);
}

// The cost of starting a process that does nothing, in milliseconds. The median is taken so that a
// few slow starts do not shift the figure; with the odd number of 21 samples it is one of the
// measured times.
double toolStartMs()
{
    std::vector<double> times;
    for (int i = 0; i < 21; ++i)
        times.push_back(spawnAndWait({ QStringLiteral("true") }, false).seconds * 1000.0);
    return median(times);
}

// No list means every row. The list holds numbers and not keys, so 4 selects both 4 and 4b, and 13
// selects 13a, 13b and 13c.
bool wanted(const Options &options, int number)
{
    return options.only.isEmpty() || options.only.contains(number);
}

// Returns an empty string and sets error when the folder cannot be made. The name is new on each
// call, so two runs with the same base do not meet in one folder.
QString makeWorkspace(const QString &base, QString &error)
{
    // mkdtemp writes the final name over the six X in place, so it needs a buffer of its own in
    // the encoding of file names, and the result is read back from that same buffer.
    QByteArray pattern
        = QFile::encodeName(QDir(base).absoluteFilePath(QStringLiteral("dragndrop-bench-XXXXXX")));
    if (!mkdtemp(pattern.data())) {
        error = QStringLiteral("cannot make a folder in %1").arg(base);
        return QString();
    }
    return QFile::decodeName(pattern);
}

// Compares the device numbers. When either path cannot be read the answer is false, the same as
// for two different file systems.
bool sameFileSystem(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return stat(QFile::encodeName(a).constData(), &first) == 0
        && stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

// Gives the reason a fixture does not fit, or an empty string when it does. The spare room is
// added to both the test and the message: for 2048 MiB needed, 2304 MiB must be free.
QString missingSpace(const QString &where, qint64 needed)
{
    const qint64 free = freeBytes(where);
    // A negative figure means the free space is not known, and that alone does not stop a row.
    if (free < 0 || free >= needed + spareBytes)
        return QString();
    return QStringLiteral("%1 MiB free in %2, %3 MiB needed")
        .arg(free / mib)
        .arg(where)
        .arg((needed + spareBytes) / mib);
}

// The number of a key: 13 of "13a".
int numberOf(const QString &key)
{
    // Only the leading digits count, so "4b" gives 4. A key without leading digits gives 0 and
    // would sort first.
    int digits = 0;
    while (digits < key.size() && key.at(digits).isDigit())
        ++digits;
    return key.left(digits).toInt();
}

// Everything the scenarios share: where the fixtures are and how to run.
class Builder {
public:
    // clones: NAME=workspace folders on file systems that share extents.
    Builder(const Options &options, const QString &root, const QString &other,
        const QStringList &clones)
        : m_options(options)
        , m_root(root)
        , m_other(other)
        , m_clones(clones)
        , m_peer(options.peer
              && !QStandardPaths::findExecutable(QStringLiteral("kioclient5")).isEmpty())
    {
    }

    // Filled by build() and read by the caller afterwards. Skipped rows are in it too, so that the
    // results can say why they are absent.
    std::vector<Scenario> scenarios;

    // Makes the fixtures before the rows that use them and gives rows with the same needs the same
    // fixture. There are two kinds of failure: a reason in result.skipped leaves out one row,
    // while false with error set ends the whole run. Trees and documents fail the second way, the
    // large file the first.
    bool build(QString &error)
    {
        const qint64 bigBytes = m_options.bigFileMib * mib;
        const QString big = m_root + QStringLiteral("/big.bin");
        if (wanted(m_options, 1) || wanted(m_options, 8)) {
            // Twice the size, for the source and its copy in the same workspace. With a file of
            // 1024 MiB that asks for 2048 MiB and the spare room.
            QString skipped = missingSpace(m_root, 2 * bigBytes);
            // writeBigFile puts its own reason into skipped; the general message is for a failure
            // that left none. The write is not tried at all when room is missing.
            if (skipped.isEmpty() && !writeBigFile(big, bigBytes, skipped) && skipped.isEmpty())
                skipped = QStringLiteral("cannot write %1").arg(big);
            if (wanted(m_options, 1))
                addFileCopy("1", big, m_root, bigBytes, 0.9, skipped);
            if (wanted(m_options, 8)) {
                // Starts from the trouble of the source, since without big.bin there is nothing to
                // copy to the other file system either. The target needs room for the copy only.
                QString otherSkipped = skipped;
                if (m_other.isEmpty())
                    otherSkipped = QStringLiteral("no other file system (--other-fs)");
                else if (otherSkipped.isEmpty())
                    otherSkipped = missingSpace(m_other, bigBytes);
                addFileCopy("8", big, m_other, bigBytes, 1.0, otherSkipped);
            }
        }

        const QString tree = m_root + QStringLiteral("/tree");
        // Row 4 is in this list for its second part, 4b, which copies the smaller tree; row 4
        // itself copies the tree of 100,000 files made below.
        if (wanted(m_options, 2) || wanted(m_options, 4) || wanted(m_options, 5)
            || wanted(m_options, 6)) {
            // The 3 is the number of trees the free space must hold. When the tree exists already,
            // room is not asked for again.
            if (!makeTree(tree, tree20k, 3, error))
                return false;
        }
        if (wanted(m_options, 2))
            addTreeCopy("2", QStringLiteral("tree of 20,000 files of 4 KiB in 1,000 folders"), tree,
                tree20k.files(), m_root, 0.6, false, true);
        const QString big100k = m_root + QStringLiteral("/tree100k");
        const bool needBig = wanted(m_options, 3) || wanted(m_options, 4) || wanted(m_options, 10)
            || wanted(m_options, 11) || wanted(m_options, 16);
        if (needBig && !makeTree(big100k, tree100k, 2, error))
            return false;
        if (wanted(m_options, 3))
            addTreeCopy("3", QStringLiteral("tree of 100,000 files of 4 KiB in 5,000 folders"),
                big100k, tree100k.files(), m_root, 0.7, false, false);
        if (wanted(m_options, 4))
            addTreeCopy("4", QStringLiteral("the same copy, own dialog shown from its start"),
                big100k, tree100k.files(), m_root, 0.7, true, false);
        if (wanted(m_options, 4))
            addDialogCost(tree);
        if (wanted(m_options, 5))
            addSize(
                "5", QStringLiteral("size of the 20,000-file tree"), tree, tree20k.files(), 0.9);
        if (wanted(m_options, 6))
            addRemove("6", QStringLiteral("removal of a fresh copy of the 20,000-file tree"), tree,
                tree20k.files(), 0.5);
        if (wanted(m_options, 7))
            addMove();
        if (wanted(m_options, 9)) {
            const QString small = m_root + QStringLiteral("/tree10k");
            // Two reasons to leave the row out, and both also keep its source tree from being
            // made, since nothing else uses it.
            QString skipped = m_other.isEmpty()
                ? QStringLiteral("no other file system (--other-fs)")
                : missingSpace(m_other, tree10k.files() * smallFileSize);
            if (skipped.isEmpty() && !makeTree(small, tree10k, 2, error))
                return false;
            addTreeCopy("9",
                QStringLiteral("tree of 10,000 files of 4 KiB, to another file system"), small,
                tree10k.files(), m_other, 0.6, false, false);
            // back() is the row just added, so this must directly follow addTreeCopy. Without
            // another file system the row's target paths have no base folder, and this reason is
            // what keeps the row from running.
            scenarios.back().result.skipped = skipped;
        }
        if (wanted(m_options, 10))
            addSize("10", QStringLiteral("size of the 100,000-file tree"), big100k,
                tree100k.files(), 0.0);
        if (wanted(m_options, 11))
            addRemove("11", QStringLiteral("removal of a fresh copy of the 100,000-file tree"),
                big100k, tree100k.files(), 0.0);
        if (wanted(m_options, 12))
            addFlatCopy(error);
        // Needs no fixtures: the children get only a number of paths.
        if (wanted(m_options, 13))
            addCodec();
        if (wanted(m_options, 14))
            addClones(bigBytes);
        // The short-circuit matters here: a row that is not wanted does not make its fixture
        // either.
        if (wanted(m_options, 15) && !addLooseBatch(error))
            return false;
        if (wanted(m_options, 16))
            addCancel(big100k);
        if (wanted(m_options, 17) && !addAppDrop(error))
            return false;
        if (wanted(m_options, 18) && !addAppWatch(error))
            return false;
        // In the order of their numbers, whatever order the fixtures needed.
        std::stable_sort(
            scenarios.begin(), scenarios.end(), [](const Scenario &a, const Scenario &b) {
                // Compares the numbers, as text would put "10" before "2". Row 8 is added right
                // after row 1, because they share a file, and is moved behind 7 here. Equal
                // numbers keep the order in which they were added, which the stable sort
                // guarantees: 4 before 4b, and 13a, 13b, 13c.
                return numberOf(a.result.key) < numberOf(b.result.key);
            });
        // addFlatCopy returns nothing and reports a failed fixture through error alone, so the
        // result is read from there. This needs error to be empty when build() is called.
        return error.isEmpty();
    }

private:
    // The limit is inclusive: the fixtures of 100,000 files reach it exactly, those of 20,000 stay
    // below.
    bool heavy(qint64 files) const { return files >= 100000; }

    // Below the limit the row keeps its -1 values, which leave both counts to the options. Call it
    // before the row is pushed, because the list holds a copy.
    void heavyRuns(Scenario &s, qint64 files) const
    {
        if (heavy(files)) {
            s.runs = m_options.heavyRuns;
            s.warmup = 0;
        }
    }

    // A tree that is there already is used as it is, which lets several rows share it and lets a
    // given workspace bring it along. Only a tree that has to be made is checked for room.
    bool makeTree(const QString &path, const TreeShape &shape, int copies, QString &error)
    {
        if (QFileInfo::exists(path))
            return true;
        // Each file is reckoned at its 4096 bytes and 4096 more. For three copies of the
        // 20,000-file tree that is 3 * 20,000 * 8192 = 491,520,000 bytes, about 469 MiB, before
        // the spare room.
        const QString noRoom
            = missingSpace(m_root, copies * shape.files() * (smallFileSize + 4096));
        if (!noRoom.isEmpty()) {
            error = QStringLiteral("not enough room for the trees: %1").arg(noRoom);
            return false;
        }
        fprintf(stderr, "making the tree of %lld files in %s\n",
            static_cast<long long>(shape.files()), qPrintable(path));
        return writeTree(
            path, shape.groups, shape.foldersPerGroup, shape.filesPerFolder, smallFileSize, error);
    }

    // The clone of the large file within each file system that shares
    // extents, against cp, which clones whole files by default.
    void addClones(qint64 bytes)
    {
        // One skipped row stands for the whole group, so that 14 still appears in the results with
        // its reason. Its empty paths are never used.
        if (m_clones.isEmpty()) {
            addFileCopy("14", QString(), QString(), bytes, 1.2,
                QStringLiteral("no btrfs or xfs folder (--clone-fs; scripts/bench.sh mounts "
                               "images when run as root)"),
                QStringLiteral("one file cloned within btrfs or xfs"));
            return;
        }
        // Gives the keys 14a, 14b and so on in the order of the folders; all of them sort as 14.
        char letter = 'a';
        for (const QString &clone : m_clones) {
            const QString name = clone.section(QLatin1Char('='), 0, 0);
            // Takes all that follows the first equals sign, so a folder with such a sign in its
            // own name stays whole. "btrfs=/mnt/a" gives the name "btrfs" and the folder "/mnt/a".
            const QString folder = clone.section(QLatin1Char('='), 1);
            const QString src = folder + QStringLiteral("/big.bin");
            // Room for one file and not two, since a clone shares the extents of its source; the
            // 64 MiB are on top of that. For 1024 MiB this comes to 1344 MiB with the spare room.
            QString skipped = missingSpace(folder, bytes + 64 * mib);
            if (skipped.isEmpty() && !writeBigFile(src, bytes, skipped) && skipped.isEmpty())
                skipped = QStringLiteral("cannot write %1").arg(src);
            // The buffer lives until the end of this round, long enough for addFileCopy, which
            // copies the key into the result.
            const QByteArray key = "14" + QByteArray(1, letter++);
            addFileCopy(key.constData(), src, folder, bytes, 1.2, skipped,
                QStringLiteral("%1, cloned within %2")
                    .arg(bytes == 1024 * mib
                            ? QStringLiteral("one 1 GiB file")
                            : QStringLiteral("one file of %1 MiB").arg(bytes / mib),
                        name));
        }
    }

    // Shared by rows 1, 8 and 14. An empty skipped means that the row runs; otherwise src and
    // destFolder may be empty, as nothing reads them. givenTitle replaces the title made here.
    void addFileCopy(const char *key, const QString &src, const QString &destFolder, qint64 bytes,
        double maxRatio, const QString &skipped, const QString &givenTitle = QString())
    {
        Scenario s;
        // Decides only the wording of the title; where the copy goes is up to destFolder alone.
        const bool across = QString::fromLatin1(key) == QLatin1String("8");
        QString title = bytes == 1024 * mib ? QStringLiteral("one 1 GiB file")
                                            : QStringLiteral("one file of %1 MiB").arg(bytes / mib);
        title += across ? QStringLiteral(", to another file system (%1)").arg(m_options.otherFs)
                        : QStringLiteral(", page cache warm");
        if (!givenTitle.isEmpty())
            title = givenTitle;
        s.result = header(key, title, "copyFileToFile", "cp", maxRatio);
        s.result.skipped = skipped;
        const QString dest = destFolder + QStringLiteral("/big-copy.bin");
        // Shared and not a plain bool: the lambda captures by value and is copied with the
        // scenario into the list, and all these copies must see the same flag.
        auto compared = std::make_shared<bool>(false);
        s.ours = child({ QStringLiteral("copy-file"), src, dest });
        s.reference = tool({ QStringLiteral("cp"), QStringLiteral("--"), src, dest });
        // The size is checked for both sides, the return value for ours only. The tests go from
        // cheap to costly, and the first one that fails gives the message.
        s.validate = [=](const Side &side, Who who) {
            QString wrong = expectCheck(side, who, 1, QStringLiteral("copyFileToFile returned"));
            if (wrong.isEmpty() && QFileInfo(dest).size() != bytes)
                wrong = QStringLiteral("the copy has %1 bytes").arg(QFileInfo(dest).size());
            // One full comparison of our copy is enough to trust its size later.
            if (wrong.isEmpty() && who == Who::Ours && !*compared) {
                // Reads both files in full, which for a large file would cost more than the run
                // itself if done every time.
                if (!sameContent(src, dest))
                    wrong = QStringLiteral("the copy differs from the source");
                *compared = true;
            }
            return wrong;
        };
        // Removes the copy after each run, so that the next one creates its target afresh and does
        // not overwrite an existing file.
        s.cleanup = [dest] { QFile::remove(dest); };
        scenarios.push_back(s);
    }

    // Shared by rows 2, 3, 4 and 9, which differ in tree, target folder and whether the dialog is
    // shown. tree must hold exactly the given number of files of smallFileSize, because the
    // expected bytes are computed and not measured.
    void addTreeCopy(const char *key, const QString &title, const QString &tree, qint64 files,
        const QString &destBase, double maxRatio, bool dialogShown, bool countAndPeer)
    {
        Scenario s;
        s.result = header(key, title, "copyFileList", "cp -r", maxRatio);
        const QString destDir = destBase + QStringLiteral("/tree-copy");
        // The target folder exists when the run starts, so the tree arrives below it under its own
        // name: "tree100k" ends up as "tree-copy/tree100k".
        const QString copy = destDir + QLatin1Char('/') + QFileInfo(tree).fileName();
        const qint64 bytes = files * smallFileSize;
        // Removes first, so that files left by an earlier run are not counted as copied, then
        // makes the empty folder that both sides copy into.
        s.prepare = [destDir](QString &e) { return removeTree(destDir, e) && makeDir(destDir, e); };
        QStringList ours { QStringLiteral("copy-tree"), tree, destDir };
        if (dialogShown) {
            // Goes to the front because a child reads its options before the mode and the mode's
            // arguments.
            ours.prepend(QString::fromLatin1(childShowDialog));
            s.result.oursLabel = QStringLiteral("copyFileList, dialog shown");
        }
        s.ours = child(ours);
        s.reference = tool({ QStringLiteral("cp"), QStringLiteral("-r"), QStringLiteral("--"), tree,
            destDir + QLatin1Char('/') });
        // Only row 2 asks for this. The other rows have no figures per file and no peer.
        if (countAndPeer) {
            s.result.items = files;
            s.result.itemName = QStringLiteral("file");
            addPeer(
                s, { QStringLiteral("copy"), fileUrl(tree), fileUrl(destDir) + QLatin1Char('/') });
        }
        // The dialog is looked at before the tree, and only for our side, since cp has none.
        // Without this a row could measure a copy whose dialog never came up.
        s.validate = [=](const Side &side, Who who) {
            QString wrong = expectCheck(side, who, 1, QStringLiteral("copyFileList returned"));
            if (wrong.isEmpty() && dialogShown && who == Who::Ours && side.dialogsShown < 1)
                wrong = QStringLiteral("the progress dialog did not appear");
            return wrong.isEmpty() ? expectTree(copy, files, bytes) : wrong;
        };
        // A failure here is dropped on purpose of the signature, which has no way to report it;
        // the next prepare removes the same folder again and does report.
        s.cleanup = [destDir] {
            QString e;
            removeTree(destDir, e);
        };
        heavyRuns(s, files);
        scenarios.push_back(s);
    }

    // What showing the own dialog costs per file: the same copy with the
    // dialog on screen from its start and with it never shown.
    void addDialogCost(const QString &tree)
    {
        // Both sides are children running the same copy and differ in one option, so the ratio
        // shows the dialog alone. The argument must be the 20,000-file tree under the name "tree",
        // as the checks below use its shape and name.
        Scenario s;
        s.result = header("4b",
            QStringLiteral("20,000-file tree, own dialog shown from its start vs never shown"),
            "copyFileList, dialog shown", "copyFileList, dialog hidden", 1.2);
        const QString destDir = m_root + QStringLiteral("/tree-copy");
        const QString copy = destDir + QStringLiteral("/tree");
        s.prepare = [destDir](QString &e) { return removeTree(destDir, e) && makeDir(destDir, e); };
        s.ours = child(
            { QString::fromLatin1(childShowDialog), QStringLiteral("copy-tree"), tree, destDir });
        s.reference = child(
            { QString::fromLatin1(childHideDialog), QStringLiteral("copy-tree"), tree, destDir });
        // Does not use expectCheck, which passes the reference unseen: here both sides return a
        // value and both must be right.
        s.validate = [=](const Side &side, Who who) {
            if (side.check != 1)
                return QStringLiteral("copyFileList returned %1").arg(side.check);
            // True when the side did the opposite of what its row says: ours without a dialog, or
            // the reference with one. Ours with a count of 1 and the reference with 0 both pass.
            if ((side.dialogsShown > 0) != (who == Who::Ours))
                return QStringLiteral("the progress dialog appeared %1 times")
                    .arg(side.dialogsShown);
            return expectTree(copy, tree20k.files(), tree20k.files() * smallFileSize);
        };
        s.cleanup = [destDir] {
            QString e;
            removeTree(destDir, e);
        };
        scenarios.push_back(s);
    }

    // Only reads the tree, so it needs no prepare or cleanup and may use the shared fixture
    // directly.
    void addSize(
        const char *key, const QString &title, const QString &tree, qint64 files, double maxRatio)
    {
        Scenario s;
        s.result = header(key, title, "size", "du -sb", maxRatio);
        if (!heavy(files)) {
            s.result.items = files;
            s.result.itemName = QStringLiteral("file");
        }
        const qint64 bytes = files * smallFileSize;
        s.ours = child({ QStringLiteral("size"), tree });
        s.reference
            = tool({ QStringLiteral("du"), QStringLiteral("-sb"), QStringLiteral("--"), tree });
        // Our figure must be the sum of the file sizes alone, 81,920,000 bytes for 20,000 files.
        // The output of du is not compared.
        s.validate = [=](const Side &side, Who who) {
            return expectCheck(side, who, bytes, QStringLiteral("size returned"));
        };
        heavyRuns(s, files);
        scenarios.push_back(s);
    }

    // Works on a copy, as the run destroys what it is given and the shared tree is still needed by
    // other rows.
    void addRemove(
        const char *key, const QString &title, const QString &tree, qint64 files, double maxRatio)
    {
        Scenario s;
        s.result = header(key, title, "remove", "rm -rf", maxRatio);
        const QString victim = m_root + QStringLiteral("/tree-victim");
        // Makes a new victim before every run and each side, after removing what a failed run may
        // have left, since copyTree is to fill a folder of this name from nothing.
        s.prepare = [=](QString &e) { return removeTree(victim, e) && copyTree(tree, victim, e); };
        s.ours = child({ QStringLiteral("remove"), victim });
        s.reference
            = tool({ QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("--"), victim });
        if (!heavy(files)) {
            s.result.items = files;
            s.result.itemName = QStringLiteral("file");
            addPeer(s, { QStringLiteral("remove"), fileUrl(victim) });
        }
        s.validate = [=](const Side &side, Who who) {
            const QString wrong = expectCheck(side, who, 1, QStringLiteral("remove returned"));
            // Applies to all sides: the folder itself must be gone, not merely empty.
            if (wrong.isEmpty() && countTree(victim).exists)
                return QStringLiteral("%1 is still there").arg(victim);
            return wrong;
        };
        s.cleanup = [victim] {
            QString e;
            removeTree(victim, e);
        };
        heavyRuns(s, files);
        scenarios.push_back(s);
    }

    // The peer is set up here and not through addPeer, whose arguments are fixed when the row is
    // made; this one needs the list of files of each run.
    void addMove()
    {
        Scenario s;
        s.result = header("7", QStringLiteral("10,000 files into a folder of the same file system"),
            "moveFileList", "mv", 1.0);
        s.result.items = moveFiles;
        s.result.itemName = QStringLiteral("item");
        const QString from = m_root + QStringLiteral("/move-from");
        const QString to = m_root + QStringLiteral("/move-to");
        // A move uses up its source, so both folders are built anew for each run: the source with
        // its 10,000 files, the target empty.
        s.prepare = [=](QString &e) {
            return removeTree(from, e) && removeTree(to, e)
                && writeFlatFiles(from, moveFiles, smallFileSize, e) && makeDir(to, e);
        };
        s.ours = child({ QStringLiteral("move"), from, to });
        // One mv with every file, as "mv a b c ... dest".
        const auto files = [from] { return filesOf(from); };
        // The list is read when the command is asked for, not when the row is made: move-from has
        // no files until prepare has run. This happens before the clock starts, so listing the
        // folder costs the tool nothing.
        s.reference = Command { false, [=] {
                                   return QStringList { QStringLiteral("mv"), QStringLiteral("--") }
                                   + files() + QStringList { to };
                               } };
        if (m_peer) {
            s.result.peerLabel = QStringLiteral("kioclient5 move");
            s.peer = Command { false, [=] {
                                  QStringList argv { QStringLiteral("kioclient5"),
                                      QStringLiteral("--noninteractive"), QStringLiteral("move") };
                                  // One URL per file, matching the single mv with all paths. The
                                  // target comes last, its slash marking it as a folder.
                                  for (const QString &path : files())
                                      argv.append(fileUrl(path));
                                  argv.append(fileUrl(to) + QLatin1Char('/'));
                                  return argv;
                              } };
        } else {
            s.result.peerMissing = peerMissing();
        }
        s.validate = [=](const Side &side, Who who) {
            QString wrong = expectCheck(side, who, 1, QStringLiteral("moveFileList returned"));
            if (wrong.isEmpty())
                wrong = expectTree(to, moveFiles, qint64(moveFiles) * smallFileSize);
            // The source folder must still be there and hold nothing. Together with the full
            // target this tells a move from a copy.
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

    // A single folder of 100,000 files: its listing is one step of the copy.
    void addFlatCopy(QString &error)
    {
        Scenario s;
        s.result = header("12", QStringLiteral("one folder of 100,000 files of 4 KiB"),
            "copyFileList", "cp -r", 0.8);
        const QString flat = m_root + QStringLiteral("/flat100k");
        // Room for the folder and its copy: 2 * 100,000 * 8192 bytes, about 1563 MiB. Missing room
        // only skips this row, while for the trees it ends the run.
        QString skipped = missingSpace(m_root, 2 * qint64(flatFiles) * (smallFileSize + 4096));
        if (skipped.isEmpty() && !QFileInfo::exists(flat)) {
            fprintf(stderr, "making the folder of %d files in %s\n", flatFiles, qPrintable(flat));
            // On failure the row is not added, and the message left in error makes build() return
            // false.
            if (!writeFlatFiles(flat, flatFiles, smallFileSize, error))
                return;
        }
        s.result.skipped = skipped;
        const QString destDir = m_root + QStringLiteral("/flat-copy");
        s.prepare = [destDir](QString &e) { return removeTree(destDir, e) && makeDir(destDir, e); };
        s.ours = child({ QStringLiteral("copy-tree"), flat, destDir });
        s.reference = tool({ QStringLiteral("cp"), QStringLiteral("-r"), QStringLiteral("--"), flat,
            destDir + QLatin1Char('/') });
        s.validate = [=](const Side &side, Who who) {
            const QString wrong
                = expectCheck(side, who, 1, QStringLiteral("copyFileList returned"));
            return wrong.isEmpty() ? expectTree(destDir + QStringLiteral("/flat100k"), flatFiles,
                       qint64(flatFiles) * smallFileSize)
                                   : wrong;
        };
        s.cleanup = [destDir] {
            QString e;
            removeTree(destDir, e);
        };
        // flatFiles reaches the limit of heavy(), so this sets the heavy rounds and no warm-up.
        heavyRuns(s, flatFiles);
        scenarios.push_back(s);
    }

    // copyFileList with 10,000 file items, as a dropped selection of loose
    // files, against one cp with every file.
    bool addLooseBatch(QString &error)
    {
        Scenario s;
        s.result = header("15", QStringLiteral("a batch of 10,000 loose files of 4 KiB"),
            "copyFileList", "cp", 0.8);
        s.result.items = looseFiles;
        s.result.itemName = QStringLiteral("file");
        const QString loose = m_root + QStringLiteral("/loose10k");
        // The files are only read by the runs, so one set serves all rounds and is made a single
        // time.
        if (!QFileInfo::exists(loose) && !writeFlatFiles(loose, looseFiles, smallFileSize, error))
            return false;
        const QString destDir = m_root + QStringLiteral("/loose-copy");
        s.prepare = [destDir](QString &e) { return removeTree(destDir, e) && makeDir(destDir, e); };
        // The child gets the folder and not 10,000 paths, whereas cp below is given each path.
        s.ours = child({ QStringLiteral("copy-files"), loose, destDir });
        s.reference = Command { false, [=] {
                                   return QStringList { QStringLiteral("cp"), QStringLiteral("--") }
                                   + filesOf(loose) + QStringList { destDir + QLatin1Char('/') };
                               } };
        s.validate = [=](const Side &side, Who who) {
            const QString wrong
                = expectCheck(side, who, 1, QStringLiteral("copyFileList returned"));
            // The files land directly in destDir, with no folder of their own in between, so the
            // target folder itself is counted.
            return wrong.isEmpty()
                ? expectTree(destDir, looseFiles, qint64(looseFiles) * smallFileSize)
                : wrong;
        };
        s.cleanup = [destDir] {
            QString e;
            removeTree(destDir, e);
        };
        scenarios.push_back(s);
        return true;
    }

    // The copy of the 100,000-file tree, its dialog shown, cancelled with the
    // dialog's button as soon as the bar reaches its middle: the time from
    // the press to the return, and what the copy left in place.
    void addCancel(const QString &tree)
    {
        // Has no reference and therefore no ratio: the target is an absolute time, maxSeconds.
        Scenario s;
        s.result = header("16", QStringLiteral("cancel of the 100,000-file copy at its middle"),
            "press of Cancel to the return of copyFileList", "", 0.0);
        s.result.maxSeconds = 0.1;
        s.result.note = QStringLiteral(
            "every run: each file in the target whole and equal to its source, nothing else");
        const qint64 files = tree100k.files();
        const QString destDir = m_root + QStringLiteral("/tree-copy");
        const QString copy = destDir + QLatin1Char('/') + QFileInfo(tree).fileName();
        s.prepare = [destDir](QString &e) { return removeTree(destDir, e) && makeDir(destDir, e); };
        s.ours = child(
            { QString::fromLatin1(childShowDialog), QStringLiteral("copy-cancel"), tree, destDir });
        // Takes the side as non-const because it adds a figure of its own. The tests must run in
        // this order: the target is worth comparing only when the copy was really cancelled.
        s.validate = [=](Side &side, Who) {
            // The child tells two outcomes apart: 1 is a cancel as wanted, 2 a copy that finished
            // before the button could be pressed. The second would measure no cancel at all, so it
            // counts as wrong.
            if (side.check == 2)
                return QStringLiteral("the copy ended before its bar reached the middle");
            if (side.check != 1)
                return QStringLiteral("copyFileList returned %1").arg(side.check);
            qint64 inPlace = 0;
            const QString wrong = compareWithSource(copy, tree, inPlace);
            if (!wrong.isEmpty())
                return wrong;
            // A cancel at the middle must leave some files but not all. With 100,000 files, 48,000
            // in place pass, while 0 or 100,000 do not.
            if (inPlace == 0 || inPlace >= files)
                return QStringLiteral("%1 of %2 files in place after the cancel")
                    .arg(inPlace)
                    .arg(files);
            side.extra.insert(QStringLiteral("files_in_place"), double(inPlace));
            return QString();
        };
        s.cleanup = [destDir] {
            QString e;
            removeTree(destDir, e);
        };
        heavyRuns(s, files);
        scenarios.push_back(s);
    }

    // 5,000 documents of 1 to 3 KiB, selected in the left pane, dropped with Ctrl into
    // the right pane's shown folder against the same drop onto the folder's
    // icon in its parent, which the right pane shows instead.
    bool addAppDrop(QString &error)
    {
        // Both sides are children with the same arguments but the last, which chooses where the
        // drop goes, and both end with the files in inbox.
        Scenario s;
        s.result = header("17",
            QStringLiteral("the application: 5,000 files of 1 to 3 KiB dropped into the other "
                           "pane's shown folder vs onto a folder icon"),
            "drop into the shown folder", "drop onto its folder icon", 1.1);
        s.result.note = QStringLiteral(
            "the panes' own drop handling, given the enter, move and drop events and the payload "
            "of a drag of the selection (no pointer drag); the longest gap covers the view "
            "catching up after the copy");
        const QString source = m_root + QStringLiteral("/app/drop5k");
        const QString parent = m_root + QStringLiteral("/app/drop-into");
        const QString inbox = parent + QStringLiteral("/inbox");
        // The app folder is made first because the documents go below it; addAppWatch uses the
        // same one.
        if (!QFileInfo::exists(source)
            && !(makeDir(m_root + QStringLiteral("/app"), error)
                && writeDocuments(source, dropFiles, error)))
            return false;
        // The documents differ in size, so the expected total is measured on the source and not
        // computed from the count.
        const qint64 bytes = countTree(source).bytes;
        // The parent is made before inbox, which lies in it. It stays between runs, as cleanup
        // removes inbox only.
        s.prepare = [=](QString &e) {
            return removeTree(inbox, e) && makeDir(parent, e) && makeDir(inbox, e);
        };
        s.ours = child({ QStringLiteral("app-drop"), source, parent, QStringLiteral("shown") });
        s.reference = child({ QStringLiteral("app-drop"), source, parent, QStringLiteral("icon") });
        s.validate = [=](const Side &side, Who) {
            // Tested for both sides, since the reference is a child here and reports its copy too.
            if (side.check != 1)
                return QStringLiteral("the drop's copy returned %1").arg(side.check);
            return expectTree(inbox, dropFiles, bytes);
        };
        s.cleanup = [inbox] {
            QString e;
            removeTree(inbox, e);
        };
        fewerRuns(s);
        // A drop into the shown folder that crawls takes minutes a round.
        s.enoughAfterSeconds = 30.0;
        scenarios.push_back(s);
        return true;
    }

    // The right pane shows a folder while another program removes its
    // 20,000 files, and (18b) while one copies 20,000 files into it.
    bool addAppWatch(QString &error)
    {
        // Never changed by the runs: row 18 works on a copy of it, and row 18b copies out of it.
        const QString fill = m_root + QStringLiteral("/app/fill20k");
        const QString watched = m_root + QStringLiteral("/app/watched");
        if (!QFileInfo::exists(fill)
            && !(makeDir(m_root + QStringLiteral("/app"), error)
                && writeDocuments(fill, watchedFiles, error)))
            return false;
        const qint64 bytes = countTree(fill).bytes;
        const auto cleanup = [watched] {
            QString e;
            removeTree(watched, e);
        };
        // The check both rows share. After the removal the shown folder must be empty but present;
        // after the copy it must hold all 20,000 files with the bytes of the source.
        const auto checked = [=](const Side &side, Who who, bool filled) {
            const QString wrong = expectCheck(
                side, who, 1, QStringLiteral("the pane listing what is there returned"));
            return wrong.isEmpty()
                ? expectTree(watched, filled ? watchedFiles : 0, filled ? bytes : 0)
                : wrong;
        };
        const QString note = QStringLiteral(
            "ours: from the start of the other program until it has ended and the pane lists "
            "what is there; reference: that program alone");

        Scenario removal;
        removal.result = header("18",
            QStringLiteral("the application: another program removes 20,000 files of the shown "
                           "folder"),
            "pane showing it", "find -delete", 0.0);
        // Set after header(), which has just put the limit of one frame there.
        removal.result.maxGapMs = watchGapMs;
        removal.result.note = note;
        removal.prepare
            = [=](QString &e) { return removeTree(watched, e) && copyTree(fill, watched, e); };
        removal.ours = child({ QStringLiteral("app-watch"), watched, QStringLiteral("remove") });
        // -mindepth 1 spares the folder itself, which the check requires to be there afterwards.
        removal.reference = tool({ QStringLiteral("find"), watched, QStringLiteral("-mindepth"),
            QStringLiteral("1"), QStringLiteral("-delete") });
        removal.validate = [=](const Side &side, Who who) { return checked(side, who, false); };
        removal.cleanup = cleanup;
        fewerRuns(removal);
        scenarios.push_back(removal);

        // Starts as a copy to take over cleanup and the numbers of rounds; the title, targets,
        // commands, prepare and validate are replaced below. A setting later added to removal
        // carries over to this row as well.
        Scenario creation = removal;
        creation.result = header("18b",
            QStringLiteral("the application: another program copies 20,000 files into the shown "
                           "folder"),
            "pane showing it", "cp -r", 0.0);
        creation.result.maxGapMs = watchGapMs;
        creation.result.note = note;
        creation.prepare
            = [=](QString &e) { return removeTree(watched, e) && makeDir(watched, e); };
        creation.ours
            = child({ QStringLiteral("app-watch"), watched, QStringLiteral("create"), fill });
        // The "/." copies what is in the folder and not the folder, so the files land directly in
        // the watched one.
        creation.reference = tool({ QStringLiteral("cp"), QStringLiteral("-r"),
            QStringLiteral("--"), fill + QStringLiteral("/."), watched });
        creation.validate = [=](const Side &side, Who who) { return checked(side, who, true); };
        scenarios.push_back(creation);
        return true;
    }

    // The application's rows start and fill a whole window for every run,
    // and those of the folder watch make or remove 20,000 files outside the
    // timing as well: as many rounds as on 100,000 files, no warm-up.
    void fewerRuns(Scenario &s) const
    {
        // The smaller of the two, so that a run asked to do few rounds stays short: with runs 3
        // and heavyRuns 5 it does 3.
        s.runs = qMin(m_options.runs, m_options.heavyRuns);
        s.warmup = 0;
    }

    void addCodec()
    {
        // Both sides are children that count the paths which came back changed, so both must
        // report 0.
        const auto mismatches = [](const Side &side, Who) {
            return side.check == 0
                ? QString()
                : QStringLiteral("%1 paths did not come back unchanged").arg(side.check);
        };
        const QString paths = QString::number(codecPaths);
        const QString payload = QString::number(payloadPaths);
        Scenario codec;
        codec.result = header("13a", QStringLiteral("URI codec, 1,000,000 paths there and back"),
            "localFileToUri+uriToLocalFile", "QUrl", 1.0 / 3.0);
        // Must come after header(), which sets the very targets this removes.
        calculationOnly(codec.result);
        codec.ours = child({ QStringLiteral("codec-ours"), paths });
        codec.reference = child({ QStringLiteral("codec-qurl"), paths });
        codec.validate = mismatches;
        scenarios.push_back(codec);
        Scenario bytes;
        bytes.result = header("13b",
            QStringLiteral("payload of 100,000 paths, encoded, handed over as bytes, decoded"),
            "setFileNames+decodeLocalFiles", "QMimeData setUrls+urls", 1.0 / 3.0);
        calculationOnly(bytes.result);
        bytes.ours = child({ QStringLiteral("payload-ours"), payload });
        bytes.reference = child({ QStringLiteral("payload-bytes"), payload });
        bytes.validate = mismatches;
        scenarios.push_back(bytes);
        // Keeps our command and the check of 13b, so the two rows differ in the reference only.
        // The result is made anew, hence the second call of calculationOnly.
        Scenario inProcess = bytes;
        // Inside one application Qt hands the same QMimeData to the drop and
        // never encodes the URL list; shown beside 13b, without a target.
        inProcess.result
            = header("13c", QStringLiteral("payload of 100,000 paths, QMimeData kept in process"),
                "setFileNames+decodeLocalFiles", "QMimeData setUrls+urls", 0.0);
        calculationOnly(inProcess.result);
        inProcess.reference = child({ QStringLiteral("payload-inprocess"), payload });
        scenarios.push_back(inProcess);
    }

    // Meant for when m_peer is false: the peer was either asked for but not found, or switched off
    // by the option.
    QString peerMissing() const
    {
        return m_options.peer
            ? QStringLiteral("kioclient5 not found (Debian package kde-cli-tools)")
            : QStringLiteral("left out (--no-peer)");
    }

    // For peers whose arguments are known in advance. The first argument is the command word and
    // also completes the label, as in "kioclient5 copy".
    void addPeer(Scenario &s, const QStringList &arguments) const
    {
        if (!m_peer) {
            s.result.peerMissing = peerMissing();
            return;
        }
        s.result.peerLabel = QStringLiteral("kioclient5 ") + arguments.first();
        s.peer = peerTool(arguments);
    }

    // A reference, so the options must outlive the builder.
    const Options &m_options;
    QString m_root;
    QString m_other; // empty: no other file system
    QStringList m_clones; // NAME=folder on a file system that shares extents
    // True only when the peer is wanted and its program is in the search path; looked up once for
    // all rows.
    bool m_peer;
};

} // namespace

// The order matters: the environment is set before the first process is started, because children
// take it over at their start, and the cost of starting a tool is measured before the Runner that
// receives it is made. Returns false with the reason in error.
bool runBenchmarks(const Options &options, const QString &program, Results &results, QString &error)
{
    QElapsedTimer clock;
    // Started before the fixtures are made, so the minutes reported cover the preparation as well
    // as the runs.
    clock.start();
    // A workspace given by the options is used as it is, together with fixtures it may hold;
    // otherwise a new folder is made in the chosen or the temporary directory.
    const QString root = !options.workspace.isEmpty()
        ? options.workspace
        : makeWorkspace(options.dir.isEmpty() ? QDir::tempPath() : options.dir, error);
    if (root.isEmpty())
        return false;
    // Qt warns in every child when the session has no runtime folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = root + QStringLiteral("/runtime");
        if (!makeDir(runtime, error))
            return false;
        // A runtime folder has to be open to its owner alone, or Qt warns about its permissions
        // instead.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    // The application's settings, caches and data of a run of its own, so
    // that the user's settings ask nothing and the runs leave nothing.
    for (const char *variable : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME" }) {
        // Gives folders such as "xdg_config_home" in the workspace, so they go away with it.
        const QString folder = root + QLatin1Char('/') + QString::fromLatin1(variable).toLower();
        if (!makeDir(folder, error))
            return false;
        qputenv(variable, QFile::encodeName(folder));
    }
    // kioclient5 runs headless and quiet, as in a script.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Debug messages would be written by each child during its timed run.
    qputenv("QT_LOGGING_RULES", "*.debug=false");

    // Stays empty when no folder was given, when it is no folder, or when it lies on the file
    // system of root, where a copy would not cross over. Rows 8 and 9 are then skipped.
    QString other;
    if (!options.otherFs.isEmpty() && QFileInfo(options.otherFs).isDir()
        && !sameFileSystem(options.otherFs, root)) {
        other = makeWorkspace(options.otherFs, error);
        if (other.isEmpty())
            return false;
    }
    results.options = options;
    results.machine = describeMachine(root, other);
    results.toolStartMs = toolStartMs();
    results.toolStartSyscalls = countToolStart();
    const Runner runner(options, program, root, results.toolStartSyscalls);

    // A workspace of its own in each folder whose file system clones.
    QStringList clones;
    // Replaces the folder in each NAME=folder by a new workspace inside it and keeps the name, so
    // Builder can split the entry the same way.
    for (const QString &clone : options.cloneFs) {
        const QString folder = clone.section(QLatin1Char('='), 1);
        const QString workspace = makeWorkspace(folder, error);
        if (workspace.isEmpty())
            return false;
        clones.append(clone.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + workspace);
    }
    Builder builder(options, root, other, clones);
    if (!builder.build(error))
        return false;
    // The result is copied after the run, because run() writes its figures into the scenario.
    // Skipped rows are copied too, with their reason.
    for (Scenario &scenario : builder.scenarios) {
        if (scenario.result.skipped.isEmpty())
            runner.run(scenario);
        else
            fprintf(stderr, "[%s] skipped: %s\n", qPrintable(scenario.result.key),
                qPrintable(scenario.result.skipped));
        results.scenarios.push_back(scenario.result);
    }

    // Read once the last row is done, to show whether the machine became busy during the runs.
    results.machine.loadAfter = loadAverage();
    // From milliseconds: 90,000 give 1.5 minutes.
    results.minutes = double(clock.elapsed()) / 60000.0;
    // The list removeWorkspaces works from. It must name each folder made above, including those
    // on other file systems, which do not lie below root.
    results.workspaces = QStringList { root };
    if (!other.isEmpty())
        results.workspaces.append(other);
    for (const QString &clone : clones)
        results.workspaces.append(clone.section(QLatin1Char('='), 1));
    return true;
}

// Kept apart from the run, so that the caller can still use the fixtures and results before they
// go. With keep set it only prints where they are and succeeds.
bool removeWorkspaces(const Results &results, QString &error)
{
    if (results.options.keep) {
        fprintf(stderr, "fixtures kept in %s\n",
            qPrintable(results.workspaces.join(QStringLiteral(" and "))));
        return true;
    }
    for (const QString &workspace : results.workspaces) {
        // Stops at the first folder that cannot be removed and leaves the following ones in place,
        // with the reason in error.
        if (!removeTree(workspace, error))
            return false;
    }
    return true;
}

} // namespace bench
