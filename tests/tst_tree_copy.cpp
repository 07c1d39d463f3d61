// The folder copy on open folders as a hostile or unlucky user meets it: a
// folder of the target that is a link to an outside folder, a source folder
// swapped for a link while the copy runs, files changed after the walk began
// (the small ones may have been copied ahead of their turn), trees deeper
// than PATH_MAX, folder modes and times, and a trailing separator on the
// folder given.

#include "boxanswerer.h"
#include "deeptree.h"
#include "descriptorlimit.h"
#include "filemanip.h"
#include "logcapture.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"
#include "walkobserver.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using vo::FileManip;
namespace walk = vo::filemanip_p;

namespace {

// Uses lstat, so a link is described itself and never followed: a link standing where a folder is
// expected can't pass for one. A failed call ends the whole test program, so callers need not
// check the result.
struct stat statusOf(const QString &path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return status;
}

// The mask drops the file type bits and keeps setuid, setgid and sticky beside the nine permission
// bits: a folder whose st_mode is 040750 gives 0750, one with 042775 gives 02775.
int modeOf(const QString &path)
{
    return int(statusOf(path).st_mode & 07777);
}

// Sets whole seconds with zero nanoseconds, so a later comparison of st_mtime loses nothing. With
// flags 0 a link would be followed, unlike in statusOf.
void setModificationTime(const QString &path, qint64 seconds)
{
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
    // modification time.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { time_t(seconds), 0 } };
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

} // namespace

// Most tests here share one shape: build a tree, hook into the walk or the progress dialog to
// change something midway, run the copy, then compare the boxes shown, the log records and what is
// on disk. A slot ending in _data supplies the rows for the slot of the same name, which runs once
// per row.
class TreeCopyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void linkedMergeFolderIsRefused_data();
    void linkedMergeFolderIsRefused();
    void swappedSourceFolderIsNotEntered_data();
    void swappedSourceFolderIsNotEntered();
    void filesAreCopiedAsTheyAreAtTheirTurn_data();
    void filesAreCopiedAsTheyAreAtTheirTurn();
    void filesOfFoldersAheadAreCopiedAsTheyAreAtTheirTurn_data();
    void filesOfFoldersAheadAreCopiedAsTheyAreAtTheirTurn();
    void cancelWithFoldersAheadLeavesWhatTheWalkPutInPlace();
    void filesCopiedAheadAdvanceTheProgressAsTheWalkDoes();
    void copiesAheadAreLetGoWhenTheCopyEnds_data();
    void copiesAheadAreLetGoWhenTheCopyEnds();
    void deeperThanPathMax();
    void deepFailureShowsTheWholePath();
    void foldersKeepModeAndTime_data();
    void foldersKeepModeAndTime();
    void setgidFolderNeedsItsGroup();
    void trailingSeparatorNamesTheFolder();
};

void TreeCopyTest::initTestCase()
{
    // Done once for the whole class; after this a test only has to assign onWalk() to be called
    // during a walk.
    installWalkObserver();
}

void TreeCopyTest::cleanup()
{
    // The callbacks capture locals of a test by reference. Qt Test runs this after each row, also
    // when a failed check returned early, so no callback outlives the variables it uses into the
    // next copy.
    onWalk() = nullptr;
}

// In these entries "a->b" makes a link, its target read from the folder holding the link:
// dest/src->../outside leads to outside beside dest. A trailing slash marks a folder, so a refused
// link shows up in the listing without one.
void TreeCopyTest::linkedMergeFolderIsRefused_data()
{
    QTest::addColumn<QStringList>("target"); // what dest already holds
    QTest::addColumn<QString>("refused"); // the folder named in the report
    QTest::addColumn<QStringList>("after"); // dest afterwards

    // Refused at the top, nothing of src is copied at all: the link is still the only entry of
    // dest.
    QTest::newRow("the target folder is a link")
        << QStringList { "dest/src->../outside" } << "dest/src" << QStringList { "src" };
    // Only the linked subfolder is refused. Its sibling src/f is still copied, and neither g nor
    // deep/h may turn up in outside.
    QTest::newRow("a folder inside the target is a link")
        << QStringList { "dest/src/sub->../../outside" } << "dest/src/sub"
        << QStringList { "src/", "src/f", "src/sub" };
    // A check that follows links would find nothing here and take the name as free. The link must
    // be refused just as one that leads somewhere.
    QTest::newRow("a broken link inside the target")
        << QStringList { "dest/src/sub->../../outside/missing" } << "dest/src/sub"
        << QStringList { "src/", "src/f", "src/sub" };
}

void TreeCopyTest::linkedMergeFolderIsRefused()
{
    QFETCH(QStringList, target);
    QFETCH(QString, refused);
    QFETCH(QStringList, after);
    TreeBuilder tree;
    buildTree(
        tree, QStringList { "src/f", "src/sub/g", "src/sub/deep/h", "outside/keep" } + target);
    // Taken before the copy and compared after it, to show that nothing reached the folder behind
    // the link, neither a new file nor a change to keep.
    const auto outsideBefore = snapshot(tree, "outside");
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    // The box carries one sentence more than the log record, so the two texts are checked apart.
    // Both must name the link inside the target, not the source folder.
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Copy failed|Cannot copy in directory %1.\nIt is a symbolic "
                                     "link. Nothing is written through a link.")
                          .arg(tree.path(refused)) });
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral(
            "FILEMANIP_COPYFAILED|Cannot copy in directory %1. It is a symbolic link.")
                          .arg(tree.path(refused)) });
    // Also pins down which source file reports the failure. Taking first() relies on the
    // comparison above having found exactly one record.
    QCOMPARE(log.records().first().file, QStringLiteral("libdragndrop/filemanip_copytree.cpp"));
    QCOMPARE(snapshot(tree, "outside"), outsideBefore);
    QCOMPARE(tree.tree("dest"), after);
    // The files made by buildTree hold their own path as content, so the copy must read "src/f"
    // and not "dest/src/f".
    if (after.contains("src/f"))
        QCOMPARE(tree.read("dest/src/f"), QByteArray("src/f"));
}

// Both rows swap the same folder, one as soon as its name comes up for use, the other right before
// the open. A check of the type made earlier than the open would miss the second.
void TreeCopyTest::swappedSourceFolderIsNotEntered_data()
{
    QTest::addColumn<walk::WalkMoment>("moment");
    QTest::newRow("swapped after the listing") << walk::WalkMoment::BeforeUse;
    QTest::newRow("swapped just before it is opened") << walk::WalkMoment::BeforeOpen;
}

void TreeCopyTest::swappedSourceFolderIsNotEntered()
{
    QFETCH(walk::WalkMoment, moment);
    TreeBuilder tree;
    buildTree(tree, { "src/a", "src/sub/x", "src/z", "outside/secret", "dest/" });
    // Both passes announce "sub". The target folder dest/src doesn't exist while the tree is
    // measured, which tells the two passes apart.
    onWalk() = [&](walk::WalkMoment now, int, const char *name) {
        // The copy's walk, not the measuring before it.
        if (now != moment || qstrcmp(name, "sub") != 0 || !tree.exists("dest/src"))
            return;
        // The real folder is only moved aside, within src, and a link to outside takes its name.
        // If the walk followed the link, secret would be copied into dest/src/sub.
        QVERIFY(QDir().rename(tree.path("src/sub"), tree.path("src/moved")));
        tree.symlink(QStringLiteral("src/sub"), tree.path("outside"));
        onWalk() = nullptr;
    };
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    // The "@" in the expected texts stands for the root of the test's tree, which rooted fills in.
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Directory @/src/sub is a symbolic link. Cannot copy a symbolic "
                 "link." },
            tree));
    QCOMPARE(log.summaries(),
        rooted({ "FILEMANIP_COPYFAILED|Directory @/src/sub is a symbolic link. Cannot copy a "
                 "symbolic link." },
            tree));
    // The failure costs only sub: z, which comes after it, is still copied, and no empty sub is
    // left in the target. The renamed folder "moved" is absent too, because src had been listed
    // before it appeared.
    QCOMPARE(tree.tree("dest"), (QStringList { "src/", "src/a", "src/z" }));
}

// A row names one change to f20 and the boxes and records it should bring. Rows with empty lists
// expect the copy to succeed silently with the state f20 has at its turn, not the one it had
// earlier.
void TreeCopyTest::filesAreCopiedAsTheyAreAtTheirTurn_data()
{
    QTest::addColumn<QString>("change"); // what happens to src/f20 just before its turn
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<QStringList>("expectedRecords");
    // dest/src is there before the copy, with an old f10 that is replaced
    // where it is (it has a second link)
    QTest::addColumn<bool>("merge");

    // Same size on purpose: a comparison of sizes alone would accept a stale copy made ahead.
    QTest::newRow("rewritten, same size") << "rewrite" << QStringList() << QStringList() << false;
    QTest::newRow("permissions changed") << "chmod" << QStringList() << QStringList() << false;
    QTest::newRow("grown beyond one chunk") << "grow" << QStringList() << QStringList() << false;
    QTest::newRow("replaced by a link")
        << "link"
        << QStringList { "Copy failed|Object @/src/f20 is a symbolic link. Cannot copy a "
                         "symbolic link." }
        << QStringList { "FILEMANIP_COPYFAILED|Copy failed. Cannot copy a symbolic link." }
        << false;
    QTest::newRow("removed")
        << "remove"
        << QStringList { "Copy failed|Cannot copy file @/src/f20.\nThis file doesn't exist." }
        << QStringList { "FILEMANIP_COPYFAILED|Copy failed. Cannot copy file @/src/f20." } << false;
    // With the folder closed or gone from f20 on, each of f20 to f39 fails by itself: 20 boxes and
    // 20 records. One failure doesn't end the copy of the remaining files.
    QStringList unwritable;
    QStringList unwritableRecords;
    for (int i = 20; i < 40; ++i) {
        unwritable << QStringLiteral("Copy failed|Cannot open file @/dest/src/f%1 for writing. "
                                     "Check permission.")
                          .arg(i);
        unwritableRecords << QStringLiteral(
            "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/dest/src/f%1 for writing.")
                                 .arg(i);
    }
    QTest::newRow("the target folder made read-only")
        << "read-only" << unwritable << unwritableRecords << false;
    // Expects the same texts as the read-only row, since opening a file for writing fails in
    // either case. The target folder must not be made anew.
    QTest::newRow("the target folder removed")
        << "target removed" << unwritable << unwritableRecords << false;
    // A copy made ahead must not slip over a file that appeared meanwhile: the user is asked
    // first, and the answer Yes then replaces it.
    QTest::newRow("its name taken in the target, replaced")
        << "taken"
        << QStringList { "Copy warning!|A file f20 already exists in directory @/dest/src.\n"
                         "Do you want to overwrite it?" }
        << QStringList() << false;
    QTest::newRow("merged: rewritten, same size")
        << "rewrite" << QStringList() << QStringList() << true;
    QTest::newRow("merged: its name taken in the target, replaced")
        << "taken"
        << QStringList { "Copy warning!|A file f20 already exists in directory @/dest/src.\n"
                         "Do you want to overwrite it?" }
        << QStringList() << true;
}

// Copies 40 small files and changes the disk exactly when f20 comes up, after a pause at f01 that
// gives copies ahead time to be made. Whatever was prepared early, the target must match the
// source as it stands at the end.
void TreeCopyTest::filesAreCopiedAsTheyAreAtTheirTurn()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(QStringList, expectedRecords);
    QFETCH(bool, merge);
    // Root may create files in a folder of mode 0500, so the row could not fail as expected there.
    if (change == QLatin1String("read-only"))
        REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    QStringList names;
    // Two-digit names make the order by name the order by number, f00 to f39. Content and time
    // differ from file to file, so a mix-up between two copies would show.
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        tree.file(QStringLiteral("src/") + name, TreeBuilder::pattern(3000, i));
        setModificationTime(tree.path(QStringLiteral("src/") + name), 1200000000 + i);
        names << name;
    }
    // A mode of its own, tighter than the 0640 which the "chmod" row sets later, so an outdated
    // mode on the copy is noticed.
    tree.chmod("src/f20", 0600);
    tree.dir("dest");
    if (merge) {
        tree.file("dest/src/f10", QByteArray("old"));
        // The second link lies outside dest/src, so it doesn't disturb the listing of that folder.
        // Through it the test can see whether the old file was written to or swapped for a new
        // one.
        QCOMPARE(::link(QFile::encodeName(tree.path("dest/src/f10")).constData(),
                     QFile::encodeName(tree.path("dest/f10-link")).constData()),
            0);
        // Put in front because f10 has its turn before f20: in the merged "taken" row the question
        // about f10 comes first, then the one about f20.
        expectedBoxes.prepend(QStringLiteral("Copy warning!|A file f10 already exists in directory "
                                             "@/dest/src.\nDo you want to overwrite it?"));
    }
    // As long as the original 3000 bytes but with a seed outside 0 to 39, so it equals no other
    // file of the tree.
    const QByteArray rewritten = TreeBuilder::pattern(3000, 99);
    const QByteArray grown = TreeBuilder::pattern(200000, 98);
    onWalk() = [&](walk::WalkMoment now, int, const char *name) {
        if (now != walk::WalkMoment::BeforeUse || !tree.exists("dest/src"))
            return;
        // Time for the files after it to be copied ahead, if they are.
        if (qstrcmp(name, "f01") == 0)
            QThread::msleep(50);
        // The change lands between a possible early copy of f20 and the moment the walk uses it,
        // the gap this test is about.
        if (qstrcmp(name, "f20") != 0)
            return;
        if (change == QLatin1String("rewrite")) {
            tree.file("src/f20", rewritten);
            // The original has 1200000020, so the time differs for certain even where the clock
            // would be too coarse to tell two writes apart.
            setModificationTime(tree.path("src/f20"), 1300000000);
        } else if (change == QLatin1String("chmod")) {
            tree.chmod("src/f20", 0640);
        } else if (change == QLatin1String("grow")) {
            tree.file("src/f20", grown);
        } else if (change == QLatin1String("link")) {
            QVERIFY(QFile::remove(tree.path("src/f20")));
            tree.symlink(QStringLiteral("src/f20"), tree.path("src/f21"));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(tree.path("src/f20")));
        } else if (change == QLatin1String("read-only")) {
            // Mode 0500 still lets the owner list and enter the folder but not create entries in
            // it.
            tree.chmod("dest/src", 0500);
        } else if (change == QLatin1String("target removed")) {
            QVERIFY(QDir(tree.path("dest/src")).removeRecursively());
        } else if (change == QLatin1String("taken")) {
            tree.file("dest/src/f20", QByteArray("someone else's"));
        }
    };
    LogCapture log;
    BoxAnswerer boxes(&log);
    // One answer is queued for each expected box. The "taken" and merged rows bring only overwrite
    // questions, answered Yes; the other rows bring only failure boxes, which have nothing but Ok.
    for (int i = 0; i < expectedBoxes.size(); ++i)
        boxes.expect(
            change == QLatin1String("taken") || merge ? QMessageBox::Yes : QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted(expectedBoxes, tree));
    QCOMPARE(log.summaries(), rooted(expectedRecords, tree));
    QStringList expectedNames = names;
    if (change == QLatin1String("link") || change == QLatin1String("remove"))
        expectedNames.removeOne(QStringLiteral("f20"));
    // The first 20 names, f00 to f19, were in place before the folder was closed at the turn of
    // f20; the others must be missing.
    if (change == QLatin1String("read-only")) {
        tree.restorePermissions();
        expectedNames = names.mid(0, 20);
    }
    // Files copied before the removal went with the folder, so there is nothing to compare beyond
    // its absence.
    if (change == QLatin1String("target removed")) {
        QVERIFY(!tree.exists("dest/src"));
        return;
    }
    // Nothing else in the folder: no temporary file is left behind.
    QCOMPARE(tree.list("dest/src"), expectedNames);
    // Compares with the source as it is now, so for f20 the changed version counts, including its
    // mode and time.
    for (const QString &name : expectedNames) {
        const QString copy = QStringLiteral("dest/src/") + name;
        const QString original = QStringLiteral("src/") + name;
        QCOMPARE(tree.read(copy), tree.read(original));
        // Written in place, the old file keeps its own mode and time.
        if (merge && name == QLatin1String("f10"))
            continue;
        QCOMPARE(modeOf(tree.path(copy)), modeOf(tree.path(original)));
        QCOMPARE(qint64(statusOf(tree.path(copy)).st_mtime),
            qint64(statusOf(tree.path(original)).st_mtime));
    }
    // Both names still lead to the same file, which proves that f10 was overwritten in place.
    if (merge)
        QCOMPARE(tree.read("dest/f10-link"), tree.read("src/f10"));
    // Equality with the source would also hold if the callback had never run. Comparing with the
    // bytes it wrote proves that the change took place; the two checks below do the same for their
    // rows.
    if (change == QLatin1String("rewrite"))
        QCOMPARE(tree.read("dest/src/f20"), rewritten);
    if (change == QLatin1String("chmod"))
        QCOMPARE(modeOf(tree.path("dest/src/f20")), 0640);
    if (change == QLatin1String("grow"))
        QCOMPARE(tree.read("dest/src/f20"), grown);
}

void TreeCopyTest::filesOfFoldersAheadAreCopiedAsTheyAreAtTheirTurn_data()
{
    // What happens to src/b/g05 while the walk is still in src/a, after the
    // files of b may have been copied ahead.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expectedBoxes");
    QTest::addColumn<QStringList>("expectedRecords");

    QTest::newRow("rewritten, same size") << "rewrite" << QStringList() << QStringList();
    QTest::newRow("permissions changed") << "chmod" << QStringList() << QStringList();
    QTest::newRow("grown beyond one chunk") << "grow" << QStringList() << QStringList();
    // Gone before the walk lists b: it is not there to copy.
    QTest::newRow("removed") << "remove" << QStringList() << QStringList();
    // The file is put into dest/src/b before the walk gets there. The walk must merge into the
    // folder it finds and ask about this one name only.
    QTest::newRow("its target folder made by another, the name taken")
        << "taken"
        << QStringList { "Copy warning!|A file g05 already exists in directory "
                         "@/dest/src/b.\nDo you want to overwrite it?" }
        << QStringList();
}

// The same idea one folder further on: the change happens at f10 of a, while the files of b can
// only have been touched by copies ahead. What was prepared for b must be checked again once the
// walk arrives.
void TreeCopyTest::filesOfFoldersAheadAreCopiedAsTheyAreAtTheirTurn()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expectedBoxes);
    QFETCH(QStringList, expectedRecords);
    TreeBuilder tree;
    QStringList names;
    // The seeds run from 0 to 19 in a and from 50 to 69 in b, so no file of b could be mistaken
    // for one of a.
    for (int i = 0; i < 20; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        tree.file("src/a/f" + number, TreeBuilder::pattern(3000, i));
        tree.file("src/b/g" + number, TreeBuilder::pattern(3000, 50 + i));
        setModificationTime(tree.path("src/b/g" + number), 1200000000 + i);
        names << "g" + number;
    }
    tree.dir("dest");
    const QByteArray rewritten = TreeBuilder::pattern(3000, 99);
    const QByteArray grown = TreeBuilder::pattern(200000, 98);
    onWalk() = [&](walk::WalkMoment now, int, const char *name) {
        // The copy, not the measuring before it.
        if (now != walk::WalkMoment::BeforeUse || !tree.exists("dest/src"))
            return;
        // Time for the files ahead to be copied, b's included.
        if (qstrcmp(name, "f01") == 0)
            QThread::msleep(100);
        // By f10 the walk has gone through part of a and not yet begun b, so every change below
        // comes before b is listed.
        if (qstrcmp(name, "f10") != 0)
            return;
        if (change == QLatin1String("rewrite")) {
            tree.file("src/b/g05", rewritten);
            setModificationTime(tree.path("src/b/g05"), 1300000000);
        } else if (change == QLatin1String("chmod")) {
            tree.chmod("src/b/g05", 0640);
        } else if (change == QLatin1String("grow")) {
            tree.file("src/b/g05", grown);
        } else if (change == QLatin1String("remove")) {
            // No report is expected, unlike for f20 in the test above: there the name was already
            // listed when it vanished, here the later listing simply lacks it.
            QVERIFY(QFile::remove(tree.path("src/b/g05")));
        } else if (change == QLatin1String("taken")) {
            tree.file("dest/src/b/g05", QByteArray("someone else's"));
        }
    };
    LogCapture log;
    BoxAnswerer boxes(&log);
    // The only row with a box asks about overwriting, hence Yes throughout.
    for (int i = 0; i < expectedBoxes.size(); ++i)
        boxes.expect(QMessageBox::Yes);

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted(expectedBoxes, tree));
    QCOMPARE(log.summaries(), rooted(expectedRecords, tree));
    if (change == QLatin1String("remove"))
        names.removeOne(QStringLiteral("g05"));
    // An exact listing: it also fails if a copy made ahead of the removed g05, or a temporary
    // file, were left in the folder.
    QCOMPARE(tree.list("dest/src/b"), names);
    for (const QString &name : names) {
        QCOMPARE(tree.read("dest/src/b/" + name), tree.read("src/b/" + name));
        QCOMPARE(modeOf(tree.path("dest/src/b/" + name)), modeOf(tree.path("src/b/" + name)));
        QCOMPARE(qint64(statusOf(tree.path("dest/src/b/" + name)).st_mtime),
            qint64(statusOf(tree.path("src/b/" + name)).st_mtime));
    }
    if (change == QLatin1String("rewrite"))
        QCOMPARE(tree.read("dest/src/b/g05"), rewritten);
    if (change == QLatin1String("chmod"))
        QCOMPARE(modeOf(tree.path("dest/src/b/g05")), 0640);
    if (change == QLatin1String("grow"))
        QCOMPARE(tree.read("dest/src/b/g05"), grown);
}

// A cancel while the files of many folders are copied ahead: what the walk
// had put in place stays, whole; no folder ahead of it and no file after the
// cancelled one is there, nor anything half-made.
void TreeCopyTest::cancelWithFoldersAheadLeavesWhatTheWalkPutInPlace()
{
    TreeBuilder tree;
    // 30 folders of nine files each leave plenty to copy ahead when the cancel comes in the sixth.
    // Mode 0750 lets the test see that folders get their final mode even when the copy is cut
    // short.
    for (int folder = 0; folder < 30; ++folder) {
        const QString name = QStringLiteral("src/d%1").arg(folder, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < 8; ++i)
            tree.file(name + QStringLiteral("/f%1").arg(i), TreeBuilder::pattern(3000, i));
        tree.file(name + "/large", TreeBuilder::pattern(200000, folder));
        tree.chmod(name, 0750);
    }
    tree.dir("dest");
    const QString cancelledFile = tree.path("src/d05/f3");
    ProgressObserver progress;
    bool cancelled = false;
    // The label tells which file is being copied. Matching up to the line break keeps a longer
    // name with the same beginning from passing for it.
    progress.onValue = [&](QProgressDialog *dialog, int) {
        if (dialog->labelText().contains("/src/d00/f0\n"))
            QThread::msleep(100); // the folders ahead are copied meanwhile
        if (!cancelled && dialog->labelText().startsWith("Copying " + cancelledFile + '\n')) {
            cancelled = true;
            // Queued, so that the cancel arrives through the event loop as a click would, not from
            // inside the update of the value. The flag set before it makes sure it is sent once.
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->cancel(); }, Qt::QueuedConnection);
        }
    };
    BoxAnswerer boxes;

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QVERIFY(cancelled);
    QStringList expected { "src/" };
    // d00 to d04 are expected whole, d05 with f0, f1 and f2 only: 5 * 9 + 3 = 48 files. The break
    // leaves just the inner loop, so the mode of the unfinished d05 is checked as well.
    for (int folder = 0; folder <= 5; ++folder) {
        const QString name = QStringLiteral("src/d%1/").arg(folder, 2, 10, QLatin1Char('0'));
        expected << name;
        for (const QString &file :
            QStringList { "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "large" }) {
            if (folder == 5 && file == QLatin1String("f3"))
                break;
            expected << name + file;
        }
        QCOMPARE(modeOf(tree.path("dest/" + name)), 0750);
    }
    QCOMPARE(tree.tree("dest"), expected);
    // Names with a trailing slash are folders. Each file that is there must be complete, so a
    // partly written copy would fail here.
    for (const QString &entry : expected) {
        if (!entry.endsWith('/'))
            QCOMPARE(tree.read("dest/" + entry), tree.read(entry));
    }
}

// A file larger than one chunk copied ahead shows the same labels and values
// as one the walk copies itself, chunk by chunk.
void TreeCopyTest::filesCopiedAheadAdvanceTheProgressAsTheWalkDoes()
{
    // The large file has 3 * 65535 + 3395 = 200000 bytes, so its last step is shorter than the
    // others. The small files in a and c surround b and give the pauses below a place.
    TreeBuilder tree;
    tree.file("src/a/small", 3000);
    tree.file("src/b/large", 3 * 65535 + 3395);
    tree.file("src/b/larger", 1000000);
    tree.file("src/c/small", 5000);
    tree.dir("ahead");
    tree.dir("alone");
    onWalk() = [](walk::WalkMoment now, int, const char *name) {
        if (now == walk::WalkMoment::BeforeUse && qstrcmp(name, "small") == 0)
            QThread::msleep(100); // the files of b are copied ahead meanwhile
    };
    // Runs one copy and returns each label together with its value, in order, so that two runs can
    // be compared as plain lists.
    const auto copyInto = [&tree](const QString &target) {
        ProgressObserver progress;
        FileManip::copyDirIntoDir(tree.path("src"), tree.path(target), nullptr, nullptr);
        // QCOMPARE returns without a value on failure, which doesn't compile in a lambda returning
        // a QStringList; the inner lambda returns nothing and takes it.
        [&] { QCOMPARE(progress.count(), 1); }();
        const ProgressTrace trace = *progress.traces().first();
        QStringList seen;
        // The path of the target is the one thing that must differ between the runs, so it is
        // replaced by a fixed word before comparing.
        for (int i = 0; i < trace.values.size(); ++i)
            seen << QString(trace.labels.at(i)).replace(tree.path(target), "<target>") + ": "
                    + QString::number(trace.values.at(i));
        return seen;
    };
    const QStringList ahead = copyInto("ahead");
    // Without descriptors to spare nothing is copied ahead.
    const int open = int(QDir("/proc/self/fd")
                             .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                             .size());
    // The limit is set from what is open now, leaving about 60 to spare, as the number the
    // framework holds varies. QDir::System above matters for the count: sockets and pipes appear
    // in that folder as links leading nowhere.
    QVERIFY(setDescriptorLimit(open + 60));
    const QStringList alone = copyInto("alone");
    // The limit holds for the whole process, so it is lifted before anything else runs.
    raiseDescriptorLimit();

    QCOMPARE(ahead, alone);
    // Guards against two empty or very short traces that would agree without proving anything.
    QVERIFY(ahead.size() > 20);
    QCOMPARE(tree.read("ahead/src/b/larger"), tree.read("src/b/larger"));
}

void TreeCopyTest::copiesAheadAreLetGoWhenTheCopyEnds_data()
{
    QTest::addColumn<bool>("loose");
    QTest::newRow("tree") << false;
    QTest::newRow("loose files") << true;
}

// Copies 300 small files as a tree or as a list, then looks through the descriptors of the process
// for any that still lead into the target.
void TreeCopyTest::copiesAheadAreLetGoWhenTheCopyEnds()
{
    QFETCH(bool, loose);
    TreeBuilder tree;
    QStringList files;
    // i % 3 spreads the files over d0, d1 and d2, so f299 lies in d2. The names are unique across
    // the folders, so the loose copy into one folder meets no clash.
    for (int i = 0; i < 300; ++i)
        files << tree.file(QString("src/d%1/f%2").arg(i % 3).arg(i), 100 + i);
    const QString dest = tree.dir("dest");
    if (loose)
        QVERIFY(FileManip::copyFileList(files, dest, nullptr, false));
    else
        FileManip::copyDirIntoDir(tree.path("src"), dest, nullptr, nullptr);

    QCOMPARE(tree.read(loose ? "dest/f299" : "dest/src/d2/f299"), tree.read("src/d2/f299"));
    // No copy is held open once the operation has returned.
    QStringList held;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // Each entry is a link to what the descriptor has open. A file without a name any more still
    // shows a path that begins with its folder, so an abandoned temporary copy is found too.
    for (const QString &fd :
        descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString named = QFile::symLinkTarget(descriptors.filePath(fd));
        if (named.startsWith(dest))
            held << named;
    }
    QCOMPARE(held, QStringList());
}

void TreeCopyTest::deeperThanPathMax()
{
    TreeBuilder tree;
    // buildDeepChain returns an open descriptor of the deepest folder, which isn't needed here and
    // is closed at once.
    constexpr int levels = 30;
    ::close(buildDeepChain(tree.root(), levels));
    tree.dir("dest");
    // Makes sure of the premise: with a shorter path, code that passes whole paths to the system
    // would pass this test too.
    QVERIFY(deepChainPath(tree.path("dest"), levels).size() > PATH_MAX);
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;

    FileManip::copyDirIntoDir(tree.path("top"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(progress.count(), 1);
    // A level holds one file of 100 bytes, so 30 levels make 3000 bytes and a maximum of 3.
    QCOMPARE(progress.traces().first()->maximum, levels * 100 / 1000);
    QCOMPARE(FileManip::size(tree.path("dest/top")), qint64(levels * 100));
    // The letter tells the level: 1 gives 'a', 26 gives 'z' and 27 starts over with 'a'.
    for (int level = 1; level <= levels; ++level)
        QCOMPARE(readDeepChainFile(tree.path("dest"), level),
            QByteArray(100, char('a' + (level - 1) % 26)));
    // Removing both trees through FileManip also checks that it can clear away what it was able to
    // copy.
    QVERIFY(FileManip::remove(tree.path("dest/top"), nullptr));
    QVERIFY(FileManip::remove(tree.path("top"), nullptr));
}

void TreeCopyTest::deepFailureShowsTheWholePath()
{
    // Root could read the file despite mode 0, and no failure would come.
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    constexpr int levels = 30;
    const int bottom = buildDeepChain(tree.root(), levels);
    // The path to this file is too long for a plain chmod, so the mode is changed relative to the
    // open folder that holds it.
    QCOMPARE(::fchmodat(bottom, "f", 0, 0), 0);
    ::close(bottom);
    tree.dir("dest");
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path("top"), tree.path("dest"), nullptr, nullptr);

    // Longer than PATH_MAX, and yet the box and the record must both show it uncut.
    const QString file = deepChainPath(tree.root(), levels) + QStringLiteral("/f");
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Copy failed|Cannot copy file %1.\nCannot read this file. "
                                     "Check permission.")
                          .arg(file) });
    QCOMPARE(log.summaries(),
        QStringList {
            QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. Cannot read file %1.").arg(file) });
    // Only the file at the bottom is missing: 29 * 100 = 2900 bytes have arrived.
    QCOMPARE(FileManip::size(tree.path("dest/top")), qint64((levels - 1) * 100));
    // Cleared away from an open descriptor of the root, as the whole paths are too long for calls
    // that take one.
    for (const char *copy : { "dest/top", "top" }) {
        const int folder = ::open(QFile::encodeName(tree.path(QString())).constData(), O_RDONLY);
        removeAt(folder, copy);
        ::close(folder);
    }
}

void TreeCopyTest::setgidFolderNeedsItsGroup()
{
    // A folder of the system, setgid for a group the user may not give.
    const QString shared = QStringLiteral("/var/local");
    const struct stat source = statusOf(shared);
    // It must be empty so that only the folder itself is copied, and setgid or there is no bit to
    // lose; elsewhere the test is skipped.
    if (!(source.st_mode & S_ISGID) || !QDir(shared).isEmpty())
        QSKIP("/var/local is no empty setgid folder here");
    TreeBuilder tree;
    BoxAnswerer boxes;

    FileManip::copyDirIntoDir(shared, tree.root(), nullptr, nullptr);

    // Keeping the bit would make files made in the copy take the user's
    // group: it goes with the group. Root gives the copy the group.
    VERIFY_BOXES(boxes);
    const struct stat copy = statusOf(tree.path("local"));
    // Read from the result, then compared with what the user may do. The expected mode follows
    // from it: 02775 stays 02775 with the group kept and becomes 0775 without it.
    const bool groupKept = copy.st_gid == source.st_gid;
    QCOMPARE(groupKept, ::geteuid() == 0);
    QCOMPARE(modeOf(tree.path("local")), int(source.st_mode & (groupKept ? 07777 : 0777)));
}

void TreeCopyTest::foldersKeepModeAndTime_data()
{
    QTest::addColumn<int>("mode"); // of src and of src/sub
    QTest::addColumn<bool>("merge"); // dest/src exists already, with mode 0755

    QTest::newRow("private folder stays private") << 0700 << false;
    QTest::newRow("folder for the group") << 0750 << false;
    QTest::newRow("open folder") << 0755 << false;
    // The copy has to put files into a folder that ends up without write permission, so the mode
    // can only be set after the content.
    QTest::newRow("read-only folder") << 0555 << false;
    QTest::newRow("shared drop folder keeps its sticky bit") << 01777 << false;
    QTest::newRow("project folder keeps its setgid bit") << 02775 << false;
    // 0700 differs from the 0755 of the existing folder, so taking over the mode of the source
    // would be seen.
    QTest::newRow("existing folder keeps its own mode") << 0700 << true;
}

void TreeCopyTest::foldersKeepModeAndTime()
{
    QFETCH(int, mode);
    QFETCH(bool, merge);
    TreeBuilder tree;
    buildTree(tree, { "src/f", "src/sub/g", "dest/" });
    if (merge)
        tree.dir("dest/src");
    // Set by hand to 0644, so the later check doesn't depend on the umask of whoever runs the
    // test.
    QVERIFY(QFile::setPermissions(tree.path("src/f"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Set after the content was made, because each new entry changes the time of its folder. The
    // chmod calls that follow leave the modification time alone.
    setModificationTime(tree.path("src/sub"), 1000000000);
    setModificationTime(tree.path("src"), 1100000000);
    tree.chmod("src/sub", mode);
    tree.chmod("src", mode);
    // While their content is copied, the folders are open to nobody else.
    QList<int> modesDuringCopy;
    // "g" lies in sub, so at this moment the copy is at work inside it. The check for dest/src/sub
    // leaves out the measuring, when the folder isn't there yet.
    onWalk() = [&](walk::WalkMoment, int, const char *name) {
        if (qstrcmp(name, "g") == 0 && tree.exists("dest/src/sub"))
            modesDuringCopy << modeOf(tree.path("dest/src/sub"));
    };
    BoxAnswerer boxes;

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    // Exactly one entry, and 0700 whatever the row's mode: tighter than the open folders and
    // writable where the source is 0555.
    QCOMPARE(modesDuringCopy, QList<int> { 0700 });
    QCOMPARE(modeOf(tree.path("dest/src/sub")), mode);
    QCOMPARE(modeOf(tree.path("dest/src")), merge ? 0755 : mode);
    QCOMPARE(modeOf(tree.path("dest/src/f")), 0644);
    // Checked in the merge row too, as sub is new in the target there. The time of dest/src itself
    // is compared only where the copy made that folder.
    QCOMPARE(qint64(statusOf(tree.path("dest/src/sub")).st_mtime), Q_INT64_C(1000000000));
    if (!merge)
        QCOMPARE(qint64(statusOf(tree.path("dest/src")).st_mtime), Q_INT64_C(1100000000));
    QCOMPARE(tree.read("dest/src/sub/g"), QByteArray("src/sub/g"));
    // Entries of a folder with mode 0555 can't be deleted by an ordinary user, so the modes are
    // opened up before the tree is cleared away.
    tree.restorePermissions();
}

void TreeCopyTest::trailingSeparatorNamesTheFolder()
{
    TreeBuilder tree;
    // dest already holds an a.jpg of its own. If "photos/" were taken to mean the content of the
    // folder, that file would be in the way.
    buildTree(tree, { "photos/a.jpg", "photos/b/c.jpg", "dest/a.jpg", "link->photos", "dest2/" });
    LogCapture log;
    BoxAnswerer boxes(&log);

    QCOMPARE(FileManip::size(tree.path("photos/")), FileManip::size(tree.path("photos")));
    FileManip::copyDirIntoDir(tree.path("photos/"), tree.path("dest"), nullptr, nullptr);
    QCOMPARE(tree.tree("dest"),
        (QStringList { "a.jpg", "photos/", "photos/a.jpg", "photos/b/", "photos/b/c.jpg" }));
    // Still its own content, the path it was made with: the copy went into dest/photos and not
    // over this file.
    QCOMPARE(tree.read("dest/a.jpg"), QByteArray("dest/a.jpg"));

    // The batch names the folder and copies it as a whole.
    boxes.expect(QMessageBox::Yes);
    // The last part of "photos/" after the separator is empty, yet the question must show the name
    // photos. The true passed last asks for that question.
    QStringList files { tree.path("photos/") };
    QVERIFY(FileManip::copyFileList(files, tree.path("dest2"), nullptr, true));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted(
            { "Copy confirmation!|You are about to copy photos in @/dest2, are you sure?" }, tree));
    QCOMPARE(tree.tree("dest2"),
        (QStringList { "photos/", "photos/a.jpg", "photos/b/", "photos/b/c.jpg" }));
    QCOMPARE(log.count(), 0);
}

// Supplies the main function. The moc file is included below because the class with Q_OBJECT is
// declared in this source file and not in a header.
DRAGNDROP_TEST_MAIN(TreeCopyTest)
#include "tst_tree_copy.moc"
