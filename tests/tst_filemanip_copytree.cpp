// Copy of folder trees (copyDirIntoDir, copyDirToDir): the whole tree under
// one progress dialog, the folder checks, the containment test, failures that
// do not stop the walk, and a cancel that stops every level.

#include "boxanswerer.h"
#include "logcapture.h"
#include "mountnamespace.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"
#include "walkorder.h"

#include "filemanip.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QWidget>

#include <sys/mount.h>

using vo::FileManip;

namespace {

const char intoDirFunction[] = "static void vo::FileManip::copyDirIntoDir(const QString&, const "
                               "QString&, QWidget*, QProgressDialog*)";
const char toDirFunction[] = "static void vo::FileManip::copyDirToDir(const QString&, const "
                             "QString&, QWidget*, QProgressDialog*)";
const char fileFunction[] = "static bool vo::FileManip::copyFileToFile(const QString&, const "
                            "QString&, QWidget*, QProgressDialog*, bool, bool)";

// A tree with hidden, empty, deep and awkwardly named entries.
const QStringList sampleTree = { "src/a.txt", "src/.hidden", "src/empty/", "src/sub/b.bin=70000",
    "src/sub/deeper/c.bin=0", "src/sub/deeper/d.bin=65536", "src/with blank #%1.txt",
    "src/line\nbreak.txt", QString::fromUtf8("src/\xC3\xA9\xE6\x97\xA5/f.bin=1") };

} // namespace

class TestCopyTree : public QObject {
    Q_OBJECT
private slots:
    void copiesWholeTree_data();
    void copiesWholeTree();
    void sourceEndingInDotsArrivesUnderItsName_data();
    void sourceEndingInDotsArrivesUnderItsName();
    void refusals_data();
    void refusals();
    void containment_data();
    void containment();
    void targetLinkIntoTheSourceIsRefused();
    void subfolderMountedAboveTargetIsRefused();
    void siblingWithLongerNameIsNotInside();
    void emptySource();
    void walkGoesOnAfterFailure_data();
    void walkGoesOnAfterFailure();
    void cancelDeepInTreeStopsEveryLevel();
    void callerDialogCancelledBefore();
    void ownDialogAppearsAsLargeAsItsLabel();
    void shownOwnDialogSeesEveryLabelAndValue();
};

void TestCopyTree::copiesWholeTree_data()
{
    QTest::addColumn<bool>("intoDir");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("callerDialog");
    QTest::addColumn<QString>("copy");

    QTest::newRow("into an existing folder, own dialog") << true << "dest" << false << "dest/src";
    QTest::newRow("into a missing folder, own dialog") << true << "new" << false << "new/src";
    QTest::newRow("to a target folder, own dialog") << false << "dest/copy" << false << "dest/copy";
    QTest::newRow("into a folder, caller's dialog") << true << "dest" << true << "dest/src";
}

void TestCopyTree::copiesWholeTree()
{
    QFETCH(bool, intoDir);
    QFETCH(QString, destination);
    QFETCH(bool, callerDialog);
    QFETCH(QString, copy);

    TreeBuilder tree;
    buildTree(tree, sampleTree);
    tree.dir("dest");
    const qint64 total = FileManip::size(tree.path("src"));
    QProgressDialog caller("Waiting", "Stop", 0, 1000);
    caller.setValue(0);
    QWidget window;
    BoxAnswerer boxes;
    ProgressObserver progress;
    if (callerDialog)
        progress.watch(&caller);

    QProgressDialog *const dialog = callerDialog ? &caller : nullptr;
    if (intoDir)
        FileManip::copyDirIntoDir(tree.path("src"), tree.path(destination), &window, dialog);
    else
        FileManip::copyDirToDir(tree.path("src"), tree.path(destination), &window, dialog);

    VERIFY_BOXES(boxes);
    QCOMPARE(snapshot(tree, copy), snapshot(tree, "src"));
    // One dialog for the whole tree: advanced by the files alone, by the steps
    // of all their bytes together.
    const int steps = int(total / 1000);
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    if (callerDialog) {
        QVERIFY(trace.alive());
        QCOMPARE(caller.value(), steps);
        QCOMPARE(caller.maximum(), 1000);
        return;
    }
    QVERIFY(!trace.alive());
    QCOMPARE(trace.maximum, int(total / 1000));
    QCOMPARE(trace.values.first(), 1);
    QCOMPARE(trace.values.last(), int(total / 1000));
    QCOMPARE(trace.labels.first(), "Copying " + tree.path("src"));
    QCOMPARE(trace.title, QString("Please Wait"));
    QCOMPARE(trace.parent, &window);
}

void TestCopyTree::sourceEndingInDotsArrivesUnderItsName_data()
{
    QTest::addColumn<QString>("source");

    QTest::newRow("folder and .") << "src/.";
    QTest::newRow("subfolder and ..") << "src/in/..";
    QTest::newRow("subfolder, .. and a separator") << "src/in/../";
}

// A source named through "." or ".." arrives under the folder's own name in
// the receiving folder: never loose in it, never in the folder above it.
void TestCopyTree::sourceEndingInDotsArrivesUnderItsName()
{
    QFETCH(QString, source);
    TreeBuilder tree;
    buildTree(tree, { "src/a.txt", "src/in/b.txt", "dest/sub/" });
    BoxAnswerer boxes;

    FileManip::copyDirIntoDir(tree.path(source), tree.path("dest/sub"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.list("dest"), QStringList { "sub" });
    QCOMPARE(tree.list("dest/sub"), QStringList { "src" });
    QCOMPARE(snapshot(tree, "dest/sub/src"), snapshot(tree, "src"));
}

void TestCopyTree::refusals_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("intoDir");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("reporter");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("dialogs");

    const QStringList plain = { "folder/f.txt", "dest/", "file.txt", "link->folder" };
    const QString cannotCreate
        = "Copy failed|Cannot create directory @/%1\n. Check permission.";
    const QString cannotCreateRecord
        = "FILEMANIP_COPYFAILED|Cannot create directory @/%1. Check permission.";
    const QString cannotWrite
        = "Copy failed|Cannot copy in directory @/%1.\nCannot write in this directory. Check "
          "permission.";
    const QString cannotWriteRecord
        = "FILEMANIP_COPYFAILED|Cannot copy in directory @/%1. Check permission.";

    QTest::newRow("source is a link to a folder")
        << false << plain << true << "link"
        << "dest"
        << QStringList { "Copy failed|Directory @/link is a symbolic link. Cannot copy a "
                         "symbolic link." }
        << toDirFunction
        << QStringList { "FILEMANIP_COPYFAILED|Directory @/link is a symbolic link. Cannot "
                         "copy a symbolic link." }
        << 1;
    // A missing source is left out of the containment test, so that it is
    // reported as missing.
    QTest::newRow("missing source")
        << false << plain << true << "missing"
        << "dest"
        << QStringList { "Copy failed|Cannot copy directory @/missing.\nThis directory "
                         "doesn't exist." }
        << toDirFunction
        << QStringList { "FILEMANIP_COPYFAILED|Cannot copy directory @/missing. This "
                         "directory doesn't exist." }
        << 1;
    QTest::newRow("file as source")
        << false << plain << false << "file.txt"
        << "dest/copy"
        << QStringList { "Copy failed|Cannot copy directory @/file.txt.\nThis directory "
                         "doesn't exist." }
        << toDirFunction
        << QStringList { "FILEMANIP_COPYFAILED|Cannot copy directory @/file.txt. This "
                         "directory doesn't exist." }
        << 0;
    QTest::newRow("target folder cannot be created")
        << false << plain << false << "folder"
        << "missing/deeper"
        << QStringList { cannotCreate.arg("missing/deeper"), cannotWrite.arg("missing/deeper") }
        << toDirFunction
        << QStringList { cannotCreateRecord.arg("missing/deeper"),
               cannotWriteRecord.arg("missing/deeper") }
        << 0;
    QTest::newRow("receiving folder cannot be created")
        << false << plain << true << "folder"
        << "missing/deeper"
        << QStringList { "Copy failed|Cannot copy directory:\n@/folder\ninto "
                         "directory:\n@/missing/deeper.\nCannot create directory "
                         "@/missing/deeper\n. Check permission." }
        << intoDirFunction
        << QStringList { "FILEMANIP_COPYFAILED|Cannot copy directory: @/folder into "
                         "directory: @/missing/deeper. Cannot create directory "
                         "@/missing/deeper. Check permission." }
        << 0;

    const QStringList locked
        = { "folder/f.txt", "locked/", "locked!0555", "secret/s.txt", "secret!0000", "dest/" };
    QTest::newRow("receiving folder not writable")
        << true << locked << true << "folder"
        << "locked"
        << QStringList { "Copy failed|Cannot write in directory @/locked.\nCheck permission." }
        << intoDirFunction
        << QStringList { "FILEMANIP_COPYFAILED|Cannot write in directory @/locked. Check "
                         "permission." }
        << 0;
    QTest::newRow("unreadable source")
        << true << locked << false << "secret"
        << "dest/secret"
        << QStringList { "Copy failed|Cannot copy directory @/secret.\nCannot read this "
                         "directory. Check permission." }
        << toDirFunction
        << QStringList { "FILEMANIP_COPYFAILED|Cannot copy directory @/secret. Cannot read "
                         "this directory" }
        << 0;
    QTest::newRow("target folder in a folder that takes nothing")
        << true << locked << false << "folder"
        << "locked/new"
        << QStringList { cannotCreate.arg("locked/new"), cannotWrite.arg("locked/new") }
        << toDirFunction
        << QStringList { cannotCreateRecord.arg("locked/new"), cannotWriteRecord.arg("locked/new") }
        << 0;
    QTest::newRow("existing target folder not writable")
        << true << locked << false << "folder"
        << "locked" << QStringList { cannotWrite.arg("locked") } << toDirFunction
        << QStringList { cannotWriteRecord.arg("locked") } << 0;
}

void TestCopyTree::refusals()
{
    QFETCH(bool, unprivileged);
    QFETCH(QStringList, entries);
    QFETCH(bool, intoDir);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QStringList, boxes);
    QFETCH(QString, reporter);
    QFETCH(QStringList, records);
    QFETCH(int, dialogs);
    if (unprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    buildTree(tree, entries);
    const auto before = snapshot(tree);
    QWidget window;
    LogCapture log;
    BoxAnswerer answerer(&log);
    for (int i = 0; i < boxes.size(); ++i)
        answerer.expect(QMessageBox::Ok);
    ProgressObserver progress;

    if (intoDir)
        FileManip::copyDirIntoDir(tree.path(source), tree.path(destination), &window, nullptr);
    else
        FileManip::copyDirToDir(tree.path(source), tree.path(destination), &window, nullptr);

    VERIFY_BOXES(answerer);
    QCOMPARE(boxLines(answerer), rooted(boxes, tree));
    QCOMPARE(log.summaries(), rooted(records, tree));
    for (int i = 0; i < boxes.size(); ++i) {
        const SeenBox &box = answerer.boxes().at(i);
        QCOMPARE(box.recordsWhenShown, i + 1);
        QCOMPARE(box.parent, &window);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(log.records().at(i).function, reporter);
        QCOMPARE(log.records().at(i).file, QString("libdragndrop/filemanip_copytree.cpp"));
    }
    QCOMPARE(progress.count(), dialogs);
    QCOMPARE(progress.aliveCount(), 0);
    QCOMPARE(snapshot(tree), before);
}

void TestCopyTree::containment_data()
{
    QTest::addColumn<QString>("bound"); // bound onto "mnt" in a mount namespace of its own
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("target");

    QTest::newRow("into the folder that holds it") << ""
                                                   << "a/b"
                                                   << "a"
                                                   << "a/b";
    QTest::newRow("into its own sub-folder") << ""
                                             << "a/b"
                                             << "a/b/c"
                                             << "a/b/c/b";
    QTest::newRow("into itself through a link") << ""
                                                << "a/b"
                                                << "blink"
                                                << "blink/b";
    QTest::newRow("into its own sub-folder through a bind mount") << "a/b"
                                                                  << "a/b"
                                                                  << "mnt/c"
                                                                  << "mnt/c/b";
    QTest::newRow("from a bind mount into the source's own sub-folder") << "a/b"
                                                                        << "mnt"
                                                                        << "a/b/c"
                                                                        << "a/b/c/mnt";
    QTest::newRow("into a folder above which the source is bound") << "a"
                                                                   << "a/b"
                                                                   << "mnt/b/c"
                                                                   << "mnt/b/c/b";
}

void TestCopyTree::containment()
{
    QFETCH(QString, bound);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, target);
    if (!bound.isEmpty())
        RUN_IN_MOUNT_NAMESPACE();

    TreeBuilder tree;
    buildTree(tree, { "a/b/c/f.txt", "a/b/g.txt", "blink->a/b", "mnt/" });
    if (!bound.isEmpty())
        QCOMPARE(::mount(QFile::encodeName(tree.path(bound)).constData(),
                     QFile::encodeName(tree.path("mnt")).constData(), nullptr, MS_BIND, nullptr),
            0);
    const auto before = snapshot(tree);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path(source), tree.path(destination), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Source directory: \n@/" + source
                   + " \ncontains target directory: \n@/" + target
                   + "\n\nCannot copy an object into itself!" },
            tree));
    QCOMPARE(log.summaries(),
        QStringList { "FILEMANIP_COPYFAILED|Copy failed. Source directory contains target "
                      "directory" });
    QCOMPARE(snapshot(tree), before);
}

// The caller's own target folder is followed where it is a link: one that
// leads into the source is refused before anything is written there.
void TestCopyTree::targetLinkIntoTheSourceIsRefused()
{
    TreeBuilder tree;
    buildTree(tree, { "src/a.txt", "src/sub/b.txt", "link->src/sub" });
    const auto before = snapshot(tree);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirToDir(tree.path("src"), tree.path("link"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Source directory: \n@/src \ncontains target directory: "
                 "\n@/link\n\nCannot copy an object into itself!" },
            tree));
    QCOMPARE(snapshot(tree), before);
}

// A folder of the source that is mounted above the target is refused before
// anything is written into it; the rest of the source is copied.
void TestCopyTree::subfolderMountedAboveTargetIsRefused()
{
    RUN_IN_MOUNT_NAMESPACE();
    TreeBuilder tree;
    buildTree(tree, { "src/g.txt", "src/m/", "src/z.txt", "other/inner/h.txt" });
    QCOMPARE(::mount(QFile::encodeName(tree.path("other")).constData(),
                 QFile::encodeName(tree.path("src/m")).constData(), nullptr, MS_BIND, nullptr),
        0);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("other/inner"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Source directory: \n@/src/m \ncontains target directory: "
                 "\n@/other/inner/src/m\n\nCannot copy an object into itself!" },
            tree));
    QCOMPARE(log.summaries(),
        QStringList { "FILEMANIP_COPYFAILED|Copy failed. Source directory contains target "
                      "directory" });
    ::umount2(QFile::encodeName(tree.path("src/m")).constData(), MNT_DETACH);
    QCOMPARE(tree.tree("other"),
        (QStringList {
            "inner/", "inner/h.txt", "inner/src/", "inner/src/g.txt", "inner/src/z.txt" }));
    QCOMPARE(tree.read("other/inner/src/z.txt"), tree.read("src/z.txt"));
}

void TestCopyTree::siblingWithLongerNameIsNotInside()
{
    TreeBuilder tree;
    buildTree(tree, { "a/b/f.txt", "a/bc/" });
    BoxAnswerer boxes;

    FileManip::copyDirIntoDir(tree.path("a/b"), tree.path("a/bc"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.tree("a/bc"), (QStringList { "b/", "b/f.txt" }));
    QCOMPARE(tree.read("a/bc/b/f.txt"), tree.read("a/b/f.txt"));
}

void TestCopyTree::emptySource()
{
    TreeBuilder tree;
    buildTree(tree, { "empty/", "dest/" });
    BoxAnswerer boxes;
    ProgressObserver progress;

    FileManip::copyDirIntoDir(tree.path("empty"), tree.path("dest"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.tree("dest"), QStringList { "empty/" });
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.traces().first()->maximum, 0);
    QCOMPARE(progress.aliveCount(), 0);
}

void TestCopyTree::walkGoesOnAfterFailure_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("reporter");
    QTest::addColumn<QStringList>("copied");

    const QStringList common = { "src/a.txt", "src/sub/b.txt", "src/z.txt", "other/o.txt" };
    const QStringList copiedCommon = { "a.txt", "sub/", "sub/b.txt", "z.txt" };
    const QString fileLink
        = "Copy failed|Object @/src/%1 is a symbolic link. Cannot copy a symbolic link.";
    const QString fileLinkRecord = "FILEMANIP_COPYFAILED|Copy failed. Cannot copy a symbolic link.";

    QTest::newRow("link to a file") << false << common + QStringList { "src/flink->a.txt" }
                                    << fileLink.arg("flink") << fileLinkRecord << fileFunction
                                    << copiedCommon;
    QTest::newRow("link to a folder")
        << false << common + QStringList { "src/sub/dlink->../../other" }
        << "Copy failed|Directory @/src/sub/dlink is a symbolic link. Cannot copy a symbolic "
           "link."
        << "FILEMANIP_COPYFAILED|Directory @/src/sub/dlink is a symbolic link. Cannot copy "
           "a symbolic link."
        << toDirFunction << copiedCommon;
    // Never opened: a pipe would block the walk for good.
    QTest::newRow("link to a pipe")
        << false << common + QStringList { "pipe|", "src/plink->../pipe" } << fileLink.arg("plink")
        << fileLinkRecord << fileFunction << copiedCommon;
    QTest::newRow("pipe, left out silently") << false << common + QStringList { "src/sub/pipe|" }
                                             << QString() << QString() << QString()
                                             << copiedCommon;
    QTest::newRow("unreadable file")
        << true << common + QStringList { "src/sub/secret.txt", "src/sub/secret.txt!0000" }
        << "Copy failed|Cannot copy file @/src/sub/secret.txt.\nCannot read this file. "
           "Check permission."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot read file @/src/sub/secret.txt."
        << fileFunction << copiedCommon;
    QTest::newRow("unreadable folder")
        << true << common + QStringList { "src/secret/s.txt", "src/secret!0000" }
        << "Copy failed|Cannot copy directory @/src/secret.\nCannot read this directory. "
           "Check permission."
        << "FILEMANIP_COPYFAILED|Cannot copy directory @/src/secret. Cannot read this "
           "directory"
        << toDirFunction << copiedCommon;
}

void TestCopyTree::walkGoesOnAfterFailure()
{
    QFETCH(bool, unprivileged);
    QFETCH(QStringList, entries);
    QFETCH(QString, box);
    QFETCH(QString, record);
    QFETCH(QString, reporter);
    QFETCH(QStringList, copied);
    if (unprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    buildTree(tree, entries);
    tree.dir("dest");
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (!box.isEmpty())
        boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    // Reported once, by the operation that met it; every other entry copied.
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), box.isEmpty() ? QStringList() : rooted({ box }, tree));
    QCOMPARE(log.summaries(), record.isEmpty() ? QStringList() : rooted({ record }, tree));
    if (!record.isEmpty())
        QCOMPARE(log.records().first().function, reporter);
    QCOMPARE(tree.tree("dest/src"), copied);
    for (const QString &entry : copied) {
        if (!entry.endsWith('/'))
            QCOMPARE(tree.read("dest/src/" + entry), tree.read("src/" + entry));
    }
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.aliveCount(), 0);
}

void TestCopyTree::cancelDeepInTreeStopsEveryLevel()
{
    // Three levels of folders s, t and u beside files p, q and r; the folders
    // at the bottom hold p, q and a file of several chunks.
    TreeBuilder tree;
    QStringList entries;
    QStringList folders = { "src" };
    for (int depth = 0; depth < 3; ++depth) {
        QStringList deeper;
        for (const QString &folder : folders) {
            entries << folder + "/p.bin=1000" << folder + "/q.bin=1000" << folder + "/r.bin=1000";
            for (const char *name : { "s", "t", "u" })
                deeper << folder + '/' + QLatin1String(name);
        }
        folders = deeper;
    }
    for (const QString &folder : folders)
        entries << folder + "/p.bin=1000" << folder + "/q.bin=1000" << folder + "/big.bin=150000";
    buildTree(tree, entries);
    tree.dir("dest");

    // The branch to the cancelled file takes, at every level, the folder that
    // the walk meets second among s, t and u, so that at every level some
    // entries come before it and some after it.
    QStringList branch;
    QString level = "src";
    for (int depth = 0; depth < 3; ++depth) {
        QStringList met;
        for (const QString &name : walkOrder(tree.path(level))) {
            if (QStringList { "s", "t", "u" }.contains(name))
                met.append(name);
        }
        branch.append(met.at(1));
        level += '/' + met.at(1);
    }
    branch.append("big.bin");
    const QString cancelledFile = tree.path(level + "/big.bin");

    BoxAnswerer boxes;
    ProgressObserver progress;
    bool cancelled = false;
    progress.onValue = [&cancelled, cancelledFile](QProgressDialog *dialog, int) {
        if (!cancelled && dialog->labelText().startsWith("Copying " + cancelledFile + '\n')) {
            cancelled = true;
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->cancel(); }, Qt::QueuedConnection);
        }
    };

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    // At every level, the entries that the walk met before the branch are
    // copied whole; none after it was started.
    QStringList expected;
    level = "src";
    for (const QString &next : branch) {
        expected.append(level + '/');
        for (const QString &name : walkOrder(tree.path(level))) {
            if (name == next)
                break;
            const QString relative = level + '/' + name;
            if (QFileInfo(tree.path(relative)).isDir()) {
                expected.append(relative + '/');
                for (const QString &inner : tree.tree(relative))
                    expected.append(relative + '/' + inner);
            } else {
                expected.append(relative);
            }
        }
        level += '/' + next;
    }
    expected.sort();
    VERIFY_BOXES(boxes);
    QVERIFY(cancelled);
    QCOMPARE(tree.tree("dest"), expected);
    for (const QString &entry : expected) {
        if (!entry.endsWith('/'))
            QCOMPARE(tree.read("dest/" + entry), tree.read(entry));
    }
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.aliveCount(), 0);
}

void TestCopyTree::callerDialogCancelledBefore()
{
    TreeBuilder tree;
    buildTree(tree, { "src/a.txt", "src/b.txt", "src/sub/c.txt", "dest/" });
    QProgressDialog caller("Waiting", "Stop", 0, 1000);
    caller.cancel();
    BoxAnswerer boxes;

    FileManip::copyDirToDir(tree.path("src"), tree.path("dest/src"), nullptr, &caller);

    // The target is made and the first entry handled: a file is removed again
    // after its first chunk, a folder is made and then stopped in turn.
    VERIFY_BOXES(boxes);
    const QString first = walkOrder(tree.path("src")).first();
    const QStringList expected = first == "sub" ? QStringList { "sub/" } : QStringList();
    QCOMPARE(tree.tree("dest/src"), expected);
    QVERIFY(caller.wasCanceled());
}

// The own dialog appears, here in the middle of the walk, with the size and
// place that a plain dialog with the same texts has when it appears.
void TestCopyTree::ownDialogAppearsAsLargeAsItsLabel()
{
    TreeBuilder tree;
    tree.file("src/first.bin", 70000);
    tree.file("src/a file with a rather long name, so that the label is wide.bin", 70000);
    tree.dir("dest");
    QString firstLabel;
    QString shownLabel;
    QRect shown;
    ProgressObserver progress;
    progress.onValue = [&](QProgressDialog *dialog, int) {
        const QString label = dialog->findChild<QLabel *>()->text();
        if (firstLabel.isNull())
            firstLabel = label;
        if (shownLabel.isNull() && label != firstLabel && label.contains("long name")) {
            dialog->show();
            shownLabel = label;
            shown = dialog->geometry();
        }
    };

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);

    QVERIFY(!shownLabel.isNull());
    const ProgressTrace &trace = *progress.traces().first();
    QProgressDialog plain(
        firstLabel, trace.cancelText, trace.minimum, trace.maximum, trace.parent, trace.flags);
    plain.setMinimumSize(trace.minimumSize);
    plain.setWindowTitle(trace.title);
    plain.setLabelText(shownLabel);
    plain.show();
    QCOMPARE(shown, plain.geometry());
}

// Shown from its first value, the own dialog reports every label and value
// exactly as a hidden one, and what it shows catches up with the latest.
void TestCopyTree::shownOwnDialogSeesEveryLabelAndValue()
{
    TreeBuilder tree;
    buildTree(tree, sampleTree);
    tree.dir("dest");
    BoxAnswerer boxes;
    QList<ProgressTrace> traces;
    QString caughtUp;
    for (const bool show : { false, true }) {
        QDir(tree.path("dest/src")).removeRecursively();
        ProgressObserver progress;
        progress.onValue = [&](QProgressDialog *dialog, int) {
            if (!show)
                return;
            dialog->show();
            // The label a user sees is the one that is not hidden.
            QLabel *shown = nullptr;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                shown = label->isHidden() ? shown : label;
            if (shown && QTest::qWaitFor([&] { return shown->text() == dialog->labelText(); }))
                caughtUp = shown->text();
        };
        FileManip::copyDirIntoDir(tree.path("src"), tree.path("dest"), nullptr, nullptr);
        QCOMPARE(progress.count(), 1);
        traces.append(*progress.traces().first());
    }

    VERIFY_BOXES(boxes);
    QCOMPARE(snapshot(tree, "dest/src"), snapshot(tree, "src"));
    QCOMPARE(traces.at(1).values, traces.at(0).values);
    QCOMPARE(traces.at(1).labels, traces.at(0).labels);
    QCOMPARE(caughtUp, traces.at(1).labels.last());
}

DRAGNDROP_TEST_MAIN(TestCopyTree)
#include "tst_filemanip_copytree.moc"
