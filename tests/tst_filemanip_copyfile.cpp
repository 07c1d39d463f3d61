// Copy of one file (copyFileToFile) and of one file into a folder
// (copyFileIntoDir): refusals, the overwrite question, progress, cancel,
// read and write failures, and what the copy keeps of the source.

#include "boxanswerer.h"
#include "logcapture.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include "filemanip.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using vo::FileManip;

namespace {

// Compared literally with the function named in a log record. A change to the return type or the
// parameters of the function has to be repeated here.
const char copyFileFunction[] = "static bool vo::FileManip::copyFileToFile(const QString&, const "
                                "QString&, QWidget*, QProgressDialog*, bool, bool)";
const char copyIntoFunction[] = "static void vo::FileManip::copyFileIntoDir(const QString&, const "
                                "QString&, QWidget*, QProgressDialog*)";

// What a label or a list shows of a long path: its last 57 characters.
QString shortened(const QString &path)
{
    // A path of 60 characters stays whole. One of 61 loses its first four and gains three dots, so
    // the shortened form has 60 characters again.
    return path.size() > 60 ? QLatin1String("...") + path.right(57) : path;
}

// A folder path long enough for the shortened form to differ from the full one.
const char deepFolder[] = "a rather long folder name/and another long folder name/out";

// Arranges a cancel for the moment the dialog shows the given value. The value has to be one the
// bar really takes, or the cancel never happens: for 150,000 bytes in an own dialog 66, 132 and
// 149 follow the three chunks, while 100 would match nothing.
void cancelAt(ProgressObserver &progress, int value)
{
    // Queued, so that the copy meets it where a click on the button would
    // arrive: in its event processing after the chunk.
    progress.onValue = [value](QProgressDialog *dialog, int seen) {
        // The dialog is also the receiver of the queued call, so Qt drops the call if the dialog
        // is destroyed before it is delivered.
        if (seen == value)
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->cancel(); }, Qt::QueuedConnection);
    };
}

struct stat statusOf(const QString &path)
{
    // Zeroed first, so a path whose status cannot be read comes back with mode 0: it is then
    // neither a regular file nor a device and has no setuid bit. stat() follows links, so a link
    // reports its target.
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

// Every path below the root with the content of each regular file, to show
// that an operation changed nothing. Pipes are listed, never read.
// Counts the passes of event processing: each pass delivers the one pending
// event, which posts the next for the following pass.
class EventPasses : public QObject {
public:
    // One event is pending from the start, so the first pass after construction already counts.
    // Create the object directly before the call to be measured.
    EventPasses() { post(); }
    int count = 0;

protected:
    // Events of type QEvent::User arrive here through QObject's own dispatch.
    void customEvent(QEvent *) override
    {
        ++count;
        post();
    }

private:
    // The event queue owns a posted event and deletes it after delivery, or together with its
    // receiver, so the event must come from the heap.
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};


} // namespace

// Tests of copies on real files, each in a tree of its own. Answers to boxes are registered before
// the copy starts, because the copy returns only after its boxes are closed. The log is declared
// before the box answerer, which holds a pointer to it and so must be destroyed first.
class TestCopyFile : public QObject {
    Q_OBJECT
private slots:
    void ownDialogProgress_data();
    void ownDialogProgress();
    void callerDialogProgress();
    void chunksAndEventProcessing_data();
    void chunksAndEventProcessing();
    void refusals_data();
    void refusals();
    void permissionRefusals_data();
    void permissionRefusals();
    void cannotOpenSourceForReading();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void folderDestinationAfterYes();
    void cancel_data();
    void cancel();
    void readAndWriteFailures_data();
    void readAndWriteFailures();
    void brokenLinkDestinationIsReplaced();
    void keepsModeAndModificationTime_data();
    void keepsModeAndModificationTime();
    void setIdBitsNeedTheOwner_data();
    void setIdBitsNeedTheOwner();
    void intoDirNames_data();
    void intoDirNames();
    void intoDirCreatesMissingFolder();
    void intoDirCannotCreateFolder_data();
    void intoDirCannotCreateFolder();
    void intoDirSameFolder();
    void intoDirCallerDialogCancelled();
    void intoDirRelativeFolder();
};

void TestCopyFile::ownDialogProgress_data()
{
    QTest::addColumn<int>("bytes");
    // Whole thousands of the file size, rounded down: 999 bytes give 0 and 65,536 bytes give 65.
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<int>>("values");

    // Value 1 at creation, then 1 + the bytes copied / 1000 after each chunk
    // of 65,535 bytes, below the maximum until the end sets it.
    QTest::newRow("0 bytes") << 0 << 0 << QList<int> { 1, 0 };
    QTest::newRow("1 byte") << 1 << 0 << QList<int> { 1, 0 };
    QTest::newRow("999 bytes") << 999 << 0 << QList<int> { 1, 0 };
    // The chunk would set 1 + 65 = 66, which is held at 64, one below the maximum. The end then
    // sets 65.
    QTest::newRow("65,535 bytes, one chunk") << 65535 << 65 << QList<int> { 1, 64, 65 };
    // The second chunk is a single byte and is held at 64 as well. The value does not change, so
    // the list has no further entry.
    QTest::newRow("65,536 bytes, two chunks") << 65536 << 65 << QList<int> { 1, 64, 65 };
    // The chunks end at 65,535, 131,070 and 150,000 bytes: 1 + 65 = 66, 1 + 131 = 132, and 1 + 150
    // = 151, which is held at 149 until the end sets 150.
    QTest::newRow("150,000 bytes") << 150000 << 150 << QList<int> { 1, 66, 132, 149, 150 };
}

void TestCopyFile::ownDialogProgress()
{
    QFETCH(int, bytes);
    QFETCH(int, maximum);
    QFETCH(QList<int>, values);

    TreeBuilder tree;
    const QString src = tree.file("source.bin", bytes);
    const QString folder = tree.dir(deepFolder);
    QWidget window;
    ProgressObserver progress;
    BoxAnswerer boxes;

    // Overwriting would have to be confirmed here, yet no box is expected: the destination does
    // not exist, so there is nothing to ask about.
    QVERIFY(FileManip::copyFileToFile(src, folder + "/copy.bin", &window, nullptr, true, true));

    QCOMPARE(tree.read(QString(deepFolder) + "/copy.bin"), tree.read("source.bin"));
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    QVERIFY(!trace.alive());
    QCOMPARE(trace.values, values);
    QCOMPARE(trace.minimum, 0);
    QCOMPARE(trace.maximum, maximum);
    QCOMPARE(trace.title, QString("Please Wait"));
    QCOMPARE(trace.cancelText, QString("Cancel"));
    QVERIFY(trace.flags.testFlag(Qt::Tool));
    QCOMPARE(trace.parent, &window);
    QCOMPARE(trace.minimumSize, QSize(50, 50));
    // An own dialog shows the destination folder shortened, like the source.
    const QString label = "Copying " + src + "\nin " + shortened(folder);
    // Guards the label check: with a folder of 60 characters or fewer the shortened and the full
    // form would be equal and the comparison would show nothing.
    QVERIFY(folder.size() > 60);
    for (const QString &seen : trace.labels)
        QCOMPARE(seen, label);
    QCOMPARE(tree.list(deepFolder), QStringList { "copy.bin" });
    VERIFY_BOXES(boxes);
}

void TestCopyFile::callerDialogProgress()
{
    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    const QString folder = tree.dir(deepFolder);
    // The range is far wider than the 150 steps of the copy. QProgressDialog resets itself on
    // reaching its maximum, which would disturb the values compared below.
    QProgressDialog caller("Waiting", "Stop", 0, 1000);
    // Set before the observer watches the dialog, so the 10 does not appear among the recorded
    // values.
    caller.setValue(10);
    ProgressObserver progress;
    const ProgressTrace &trace = progress.watch(&caller);

    QVERIFY(FileManip::copyFileToFile(src, folder + "/copy.bin", nullptr, &caller, true, true));

    // Advanced from its own value by the steps of the bytes copied so far
    // (10 + 65, 10 + 131, 10 + 150), never set to its maximum,
    // never replaced by an own dialog although createProgress was set.
    QCOMPARE(progress.count(), 1);
    QVERIFY(trace.alive());
    QCOMPARE(trace.values, (QList<int> { 75, 141, 160 }));
    QCOMPARE(caller.maximum(), 1000);
    QVERIFY(!caller.wasCanceled());
    // A caller's dialog shows the destination folder in full.
    const QString label = "Copying " + src + "\nin " + folder;
    QCOMPARE(caller.labelText(), label);
    for (const QString &seen : trace.labels)
        QCOMPARE(seen, label);
    QCOMPARE(tree.read(QString(deepFolder) + "/copy.bin"), tree.read("source.bin"));
}

// Counts event passes to pin down how often a long copy lets the window react and where a cancel
// can be noticed.
void TestCopyFile::chunksAndEventProcessing_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("callerDialog");
    QTest::addColumn<int>("passes");

    // One pass per chunk of 65,535 bytes, without any dialog too; a caller's
    // dialog adds one after its label is set.
    QTest::newRow("0 bytes") << 0 << false << 0;
    QTest::newRow("1 byte") << 1 << false << 1;
    QTest::newRow("65,535 bytes") << 65535 << false << 1;
    // One byte beyond a full chunk costs a second pass. 150,000 bytes need three, two full chunks
    // of 131,070 bytes together and a rest of 18,930.
    QTest::newRow("65,536 bytes") << 65536 << false << 2;
    QTest::newRow("150,000 bytes") << 150000 << false << 3;
    QTest::newRow("150,000 bytes, caller's dialog") << 150000 << true << 4;
}

void TestCopyFile::chunksAndEventProcessing()
{
    QFETCH(int, bytes);
    QFETCH(bool, callerDialog);
    QFETCH(int, passes);

    TreeBuilder tree;
    const QString src = tree.file("source.bin", bytes);
    QProgressDialog caller("Waiting", "Stop", 0, 1000);
    EventPasses events;

    // No own dialog is asked for, because handling it could add passes that the table does not
    // count.
    QVERIFY(FileManip::copyFileToFile(
        src, tree.path("copy.bin"), nullptr, callerDialog ? &caller : nullptr, false, false));

    QCOMPARE(events.count, passes);
    QCOMPARE(tree.read("copy.bin"), tree.read("source.bin"));
}

// In the expected texts @ stands for the root of the tree and %1 for the path below it. An empty
// record means that the box appears but nothing is logged, as for identical files.
void TestCopyFile::refusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");

    const QString link
        = "Copy failed|Object @/%1 is a symbolic link. Cannot copy a symbolic link.";
    const QString linkRecord = "FILEMANIP_COPYFAILED|Copy failed. Cannot copy a symbolic link.";
    const QString missing = "Copy failed|Cannot copy file @/%1.\nThis file doesn't exist.";
    const QString missingRecord = "FILEMANIP_COPYFAILED|Copy failed. Cannot copy file @/%1.";
    const QString same
        = "Paste warning|Source @/%1\nand destination @/%2\nare identical. "
          "\nItem not pasted.";
    const QString unwritable
        = "Copy failed|Cannot open file @/%1 for writing. Check permission.";
    const QString unwritableRecord
        = "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/%1 for writing.";

    QTest::newRow("link to a file") << "link"
                                    << "sub/out.txt" << true << link.arg("link") << linkRecord;
    // The text speaks of a link, not of a missing file, so the test for a link comes before the
    // test for existence.
    QTest::newRow("link whose target is gone")
        << "broken"
        << "sub/out.txt" << true << link.arg("broken") << linkRecord;
    QTest::newRow("missing source")
        << "missing.txt"
        << "sub/out.txt" << true << missing.arg("missing.txt") << missingRecord.arg("missing.txt");
    // Opening a pipe to read blocks until someone writes to it, so the copy must refuse it
    // beforehand. Whatever is not a regular file gets the text of a missing one, as the folder
    // below does.
    QTest::newRow("pipe as source, never opened")
        << "pipe"
        << "sub/out.txt" << true << missing.arg("pipe") << missingRecord.arg("pipe");
    QTest::newRow("folder as source")
        << "folder"
        << "sub/out.txt" << true << missing.arg("folder") << missingRecord.arg("folder");
    QTest::newRow("same path") << "plain.txt"
                               << "plain.txt" << true << same.arg("plain.txt", "plain.txt")
                               << QString();
    // Two names of one file: comparing paths would not notice it, and writing to the destination
    // would destroy the source. Confirmation is on, yet the warning is the only box, so identity
    // is tested before the overwrite question.
    QTest::newRow("hard link of the source")
        << "plain.txt"
        << "hard" << true << same.arg("plain.txt", "hard") << QString();
    QTest::newRow("same file through a linked folder")
        << "folder/inner.txt"
        << "folderlink/inner.txt" << true << same.arg("folder/inner.txt", "folderlink/inner.txt")
        << QString();
    // Followed to its target, the destination is the source itself. It is refused even though
    // overwriting needs no confirmation.
    QTest::newRow("link to the source as destination")
        << "plain.txt"
        << "link" << false << same.arg("plain.txt", "link") << QString();
    QTest::newRow("destination in a missing folder")
        << "plain.txt"
        << "nowhere/out.txt" << true << unwritable.arg("nowhere/out.txt")
        << unwritableRecord.arg("nowhere/out.txt");
    // Without confirmation the folder leads straight to the failure. folderDestinationAfterYes()
    // covers the way through the question.
    QTest::newRow("destination names a folder, not asked")
        << "plain.txt"
        << "sub" << false << unwritable.arg("sub") << unwritableRecord.arg("sub");
}

void TestCopyFile::refusals()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, confirmOverwrite);
    QFETCH(QString, box);
    QFETCH(QString, record);

    TreeBuilder tree;
    // In an entry a trailing slash makes a folder, an arrow a symbolic link and a trailing bar a
    // pipe; permissionRefusals_data() also uses an exclamation mark followed by a mode.
    buildTree(tree,
        { "plain.txt", "folder/inner.txt", "sub/", "link->plain.txt", "broken->missing.txt",
            "pipe|", "folderlink->folder" });
    // Made after the tree, because a hard link needs its file to exist.
    QCOMPARE(::link(QFile::encodeName(tree.path("plain.txt")).constData(),
                 QFile::encodeName(tree.path("hard")).constData()),
        0);
    const auto before = snapshot(tree);
    QWidget window;
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    QVERIFY(!FileManip::copyFileToFile(
        tree.path(source), tree.path(destination), &window, nullptr, true, confirmOverwrite));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted({ box }, tree));
    verifyFailureBoxes(boxes, &window);
    QCOMPARE(log.summaries(), record.isEmpty() ? QStringList() : rooted({ record }, tree));
    if (!record.isEmpty()) {
        // The record is written before the box opens, so the log already has it while the user is
        // still reading.
        QCOMPARE(boxes.boxes().first().recordsWhenShown, 1);
        QCOMPARE(log.records().first().file, QString("libdragndrop/filemanip_filecopy.cpp"));
        QCOMPARE(log.records().first().function, QString(copyFileFunction));
        QVERIFY(log.records().first().line > 0);
    }
    // A dialog was asked for, but these checks come before it is created, so a refusal does not
    // make one flash up.
    QCOMPARE(progress.count(), 0);
    // Equal snapshots also show that no empty destination and no temporary file was left behind.
    QCOMPARE(snapshot(tree), before);
}

void TestCopyFile::permissionRefusals_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");

    const QString unwritable
        = "Copy failed|Cannot open file @/%1 for writing. Check permission.";
    const QString unwritableRecord
        = "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/%1 for writing.";

    QTest::newRow("unreadable source")
        << QStringList { "plain.txt", "plain.txt!0000" } << "out.txt"
        << "Copy failed|Cannot copy file @/plain.txt.\nCannot read this file. Check "
           "permission."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot read file @/plain.txt.";
    // The mode follows the folder's own entry because the folder must exist before its permission
    // can be taken away.
    QTest::newRow("folder takes no new file")
        << QStringList { "plain.txt", "locked/", "locked!0555" } << "locked/out.txt"
        << unwritable.arg("locked/out.txt") << unwritableRecord.arg("locked/out.txt");
    // The folder is writable, so a new file could still be renamed over the old one. The copy
    // respects the read-only mode of the file itself.
    QTest::newRow("read-only destination file")
        << QStringList { "plain.txt", "old.txt", "old.txt!0444" } << "old.txt"
        << unwritable.arg("old.txt") << unwritableRecord.arg("old.txt");
}

void TestCopyFile::permissionRefusals()
{
    // Root passes over permission bits, so these copies would succeed and the expected boxes would
    // not appear.
    REQUIRE_UNPRIVILEGED();
    QFETCH(QStringList, entries);
    QFETCH(QString, destination);
    QFETCH(QString, box);
    QFETCH(QString, record);

    TreeBuilder tree;
    buildTree(tree, entries);
    const auto before = snapshot(tree);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    // Confirmation is off so that the existing read-only file leads to the failure box alone.
    QVERIFY(!FileManip::copyFileToFile(
        tree.path("plain.txt"), tree.path(destination), nullptr, nullptr, true, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted({ box }, tree));
    QCOMPARE(log.summaries(), rooted({ record }, tree));
    QCOMPARE(boxes.boxes().first().recordsWhenShown, 1);
    QCOMPARE(snapshot(tree), before);
}

void TestCopyFile::cannotOpenSourceForReading()
{
    TreeBuilder tree;
    const QString src = tree.file("plain.txt", 10);
    LogCapture log;
    BoxAnswerer boxes(&log);
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The limit is lifted as soon as the box opens, so whatever runs from then on can open files
    // again.
    boxes.expect(QMessageBox::Ok, [&saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });

    // With no descriptor left to give, the kernel refuses the open of a file
    // that every test before called readable.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    struct rlimit tight = saved;
    // The limit is one above the highest number allowed, and dup() returned the lowest free one.
    // If that was 7, numbers 0 to 6 are taken and 7 is now forbidden, so the next open fails.
    // Descriptors already open keep working.
    tight.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The result is kept and the limit restored before it is checked: a failing check returns at
    // once and would leave the limit to the tests that follow.
    const bool copied
        = FileManip::copyFileToFile(src, tree.path("out.txt"), nullptr, nullptr, true, false);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    QVERIFY(!copied);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Cannot open file @/plain.txt for reading. Check permission." },
            tree));
    QCOMPARE(log.summaries(),
        rooted({ "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/plain.txt for "
                 "reading." },
            tree));
    // The source is opened before anything is created at the destination, so the folder holds no
    // empty out.txt.
    QCOMPARE(tree.list(), QStringList { "plain.txt" });
}

void TestCopyFile::overwriteQuestion_data()
{
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton
    QTest::addColumn<bool>("overwritten");

    QTest::newRow("Yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("Cancel") << true << int(QMessageBox::Cancel) << false;
    // NoButton stands for closing the box with Escape, which counts as a refusal just like Cancel.
    QTest::newRow("Escape") << true << int(QMessageBox::NoButton) << false;
    // The answer in this row is unused, since overwriteQuestion() registers none when no question
    // is due.
    QTest::newRow("not asked") << false << int(QMessageBox::NoButton) << true;
}

void TestCopyFile::overwriteQuestion()
{
    QFETCH(bool, confirmOverwrite);
    QFETCH(int, answer);
    QFETCH(bool, overwritten);

    TreeBuilder tree;
    const QString src = tree.file("source.txt", QByteArray("new content"));
    tree.file("sub/dest.txt", QByteArray("old"));
    QWidget window;
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (confirmOverwrite)
        boxes.expect(QMessageBox::StandardButton(answer));

    // Refusing the question makes the copy return false. A cancel in the progress dialog returns
    // true instead, as cancel() shows, so callers cannot treat the two alike.
    QCOMPARE(FileManip::copyFileToFile(
                 src, tree.path("sub/dest.txt"), &window, nullptr, false, confirmOverwrite),
        overwritten);

    VERIFY_BOXES(boxes);
    if (confirmOverwrite) {
        QCOMPARE(boxLines(boxes),
            rooted({ "Copy warning!|A file dest.txt already exists in "
                     "directory @/sub.\nDo you want to overwrite it?" },
                tree));
        const SeenBox &box = boxes.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
        // Pressing Enter without reading therefore keeps the old file.
        QCOMPARE(box.defaultButton, QMessageBox::Cancel);
        QCOMPARE(box.parent, &window);
    }
    // The question is no failure, so neither answer leaves a record.
    QCOMPARE(log.count(), 0);
    QCOMPARE(
        tree.read("sub/dest.txt"), overwritten ? QByteArray("new content") : QByteArray("old"));
    QCOMPARE(tree.list("sub"), QStringList { "dest.txt" });
}

// The question does not tell a folder from a file. Yes cannot replace the folder, so a second box
// reports the failed open, and the answers must be registered in that order.
void TestCopyFile::folderDestinationAfterYes()
{
    TreeBuilder tree;
    const QString src = tree.file("source.txt", QByteArray("content"));
    tree.dir("sub/source.txt");
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::copyFileToFile(
        src, tree.path("sub/source.txt"), nullptr, nullptr, false, true));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy warning!|A file source.txt already exists in directory "
                 "@/sub.\nDo you want to overwrite it?",
                   "Copy failed|Cannot open file @/sub/source.txt for writing. Check "
                   "permission." },
            tree));
    // Nothing is logged while the question is open; the record comes with the failure that follows
    // Yes.
    QCOMPARE(boxes.boxes().at(0).recordsWhenShown, 0);
    QCOMPARE(boxes.boxes().at(1).recordsWhenShown, 1);
    QCOMPARE(log.summaries(),
        rooted({ "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/sub/source.txt "
                 "for writing." },
            tree));
    QCOMPARE(tree.tree("sub"), QStringList { "source.txt/" });
}

void TestCopyFile::cancel_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("callerDialog");
    // The value of the own dialog at which the cancel is sent. The rows with a caller's dialog do
    // not use it.
    QTest::addColumn<int>("cancelValue");

    QTest::newRow("own dialog, during the copy") << QByteArray() << false << 66;
    // 149 is shown after the third and last chunk, when all bytes have been read. A cancel at that
    // point must still discard the copy instead of putting it in place.
    QTest::newRow("own dialog, after the last chunk") << QByteArray() << false << 149;
    QTest::newRow("own dialog, existing file kept") << QByteArray("old content") << false << 66;
    QTest::newRow("caller's dialog cancelled before") << QByteArray() << true << -1;
    QTest::newRow("caller's dialog cancelled before, existing file kept")
        << QByteArray("old content") << true << -1;
}

void TestCopyFile::cancel()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, callerDialog);
    QFETCH(int, cancelValue);

    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    tree.dir("sub");
    if (!existing.isEmpty())
        tree.file("sub/dest.bin", existing);
    QProgressDialog caller("Waiting", "Stop", 0, 1000);
    // Cancelled before the copy starts. The rows for the own dialog ignore this object.
    caller.cancel();
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;
    // The caller's dialog is already cancelled and is only watched. The own dialog does not exist
    // yet, so its cancel has to be arranged through the observer.
    if (callerDialog)
        progress.watch(&caller);
    else
        cancelAt(progress, cancelValue);

    // A cancel is a run, not a failure.
    QVERIFY(FileManip::copyFileToFile(
        src, tree.path("sub/dest.bin"), nullptr, callerDialog ? &caller : nullptr, true, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    const ProgressTrace &trace = *progress.traces().first();
    // A bar that was not started stands at -1, one below its minimum, so the 65 steps of the first
    // chunk bring it to 64. A second chunk would have added another value.
    if (callerDialog) {
        // The first chunk is copied, then the cancel is seen.
        QCOMPARE(trace.values, QList<int> { 64 });
        QVERIFY(caller.wasCanceled());
        QVERIFY(trace.alive());
    } else {
        QCOMPARE(trace.values.mid(0, 2), (QList<int> { 1, 66 }));
        // Tells how far the copy went: a cancel at 66 stops it before the second chunk is
        // reported, while one at 149 comes after 132 was shown.
        QCOMPARE(trace.values.contains(132), cancelValue > 132);
        // The maximum is set on the way out of a cancelled copy too, which then closes the dialog.
        QCOMPARE(trace.values.last(), 150);
        QVERIFY(!trace.alive());
    }
    // The partial copy is gone, and so is any temporary file beside it.
    QCOMPARE(tree.list("sub"), existing.isEmpty() ? QStringList() : QStringList { "dest.bin" });
    // With no file there before, both sides are empty. Otherwise the old content must be whole, so
    // the copy may not write into the existing file before it is complete.
    QCOMPARE(tree.read("sub/dest.bin"), existing);
}

void TestCopyFile::readAndWriteFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QByteArray>("existing");
    // Bytes a file may grow to during the copy; 0 leaves the limit of the process as it is.
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");

    const QString readFailure = "Copy failed|Cannot read file /proc/self/mem.\nThe file was not "
                                "copied: Input/output error.";
    const QString readRecord
        = "FILEMANIP_COPYFAILED|Copy failed. Cannot read file /proc/self/mem: Input/output error";
    // With a limit of 100,000 bytes the first chunk of 65,535 fits, while the second would end at
    // 131,070 and does not. The failure thus comes in the middle, with part of the copy already
    // written.
    const QString tooLarge = "Copy failed|Cannot write file @/sub/copy.bin.\nThe file was not "
                             "copied: File too large.";
    const QString tooLargeRecord
        = "FILEMANIP_COPYFAILED|Copy failed. Cannot write file @/sub/copy.bin: File too large";

    // Reading the process's own memory from address 0 fails with EIO.
    QTest::newRow("source fails to read")
        << "/proc/self/mem"
        << "@/sub/copy.bin" << QByteArray() << qint64(0) << readFailure << readRecord;
    // The destination must outlive a failure of the source too, so it may not be emptied when the
    // copy begins.
    QTest::newRow("source fails to read, existing file kept")
        << "/proc/self/mem"
        << "@/sub/copy.bin" << QByteArray("old content") << qint64(0) << readFailure
        << readRecord;
    // Writes to this device fail for lack of space, while opening it succeeds. It is a device and
    // not a regular file, so the copy may neither replace nor remove it.
    QTest::newRow("full device")
        << "@/source.bin"
        << "/dev/full" << QByteArray() << qint64(0)
        << "Copy failed|Cannot write file /dev/full.\nThe file was not copied: No space left on "
           "device."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot write file /dev/full: No space left on device";
    // The file size limit cuts a write short, as a full medium does.
    QTest::newRow("short write") << "@/source.bin"
                                 << "@/sub/copy.bin" << QByteArray() << qint64(100000)
                                 << tooLarge << tooLargeRecord;
    QTest::newRow("short write, existing file kept")
        << "@/source.bin"
        << "@/sub/copy.bin" << QByteArray("old content") << qint64(100000) << tooLarge
        << tooLargeRecord;
}

void TestCopyFile::readAndWriteFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QByteArray, existing);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(QString, box);
    QFETCH(QString, record);

    TreeBuilder tree;
    tree.file("source.bin", 150000);
    tree.dir("sub");
    if (!existing.isEmpty())
        tree.file("sub/copy.bin", existing);
    // Paths that do not start with the root mark, such as those of the two system files, stay as
    // they are.
    source = rootedLine(source, tree);
    destination = rootedLine(destination, tree);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Crossing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that the copy can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit > 0) {
        struct rlimit limited = saved;
        // Only the soft limit is lowered. The hard one stays, so an unprivileged process may raise
        // the soft limit again afterwards.
        limited.rlim_cur = rlim_t(fileSizeLimit);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // Limit and signal handler belong to the whole process, so both are put back before the first
    // check that could leave the function.
    const bool copied
        = FileManip::copyFileToFile(source, destination, nullptr, nullptr, true, false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!copied);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted({ box }, tree));
    QCOMPARE(log.summaries(), rooted({ record }, tree));
    QCOMPARE(boxes.boxes().first().recordsWhenShown, 1);
    QCOMPARE(log.records().first().function, QString(copyFileFunction));
    // The own dialog is gone before the box appears.
    QCOMPARE(progress.count(), 1);
    QVERIFY(!progress.traces().first()->alive());
    // The listing would show a temporary file left beside the destination, not just a partial
    // copy.
    QCOMPARE(tree.list("sub"), existing.isEmpty() ? QStringList() : QStringList { "copy.bin" });
    QCOMPARE(tree.read("sub/copy.bin"), existing);
    // Had the copy put a regular file in place of the device, or deleted it, this would fail.
    QVERIFY(S_ISCHR(statusOf("/dev/full").st_mode));
}

void TestCopyFile::brokenLinkDestinationIsReplaced()
{
    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    tree.symlink("sub/copy.bin", "missing.bin");
    LogCapture log;
    BoxAnswerer boxes(&log);

    // Confirmation is on, yet no box is expected: a link whose target is gone does not count as an
    // existing file.
    QVERIFY(
        FileManip::copyFileToFile(src, tree.path("sub/copy.bin"), nullptr, nullptr, false, true));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    // The link itself gives way to the copy; nothing is created where it led.
    QVERIFY(S_ISREG(statusOf(tree.path("sub/copy.bin")).st_mode));
    QCOMPARE(tree.read("sub/copy.bin"), tree.read("source.bin"));
    // statusOf() follows links, so a file created at the link's target would also pass as regular.
    // The listing rules that out, because missing.bin would stand beside the copy.
    QCOMPARE(tree.list("sub"), QStringList { "copy.bin" });
}

void TestCopyFile::keepsModeAndModificationTime_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("existing");

    QTest::newRow("0640, new file") << 0640 << false;
    // The finished copy cannot be opened for writing by its owner, so the content has to be
    // written by other means than reopening it after the mode is set.
    QTest::newRow("0444, read-only source") << 0444 << false;
    // The source's mode wins; the 0600 of the replaced file must not survive.
    QTest::newRow("0755 over an existing 0600 file") << 0755 << true;
    // The copy has the owner and the group of the source: its own files.
    QTest::newRow("setuid program") << 04755 << false;
    QTest::newRow("setgid program") << 02755 << false;
    QTest::newRow("sticky file") << 01644 << false;
}

// Uses programs of the system, because an ordinary user cannot create a file that belongs to root.
void TestCopyFile::setIdBitsNeedTheOwner_data()
{
    QTest::addColumn<QString>("program"); // a setuid or setgid file of the system

    QTest::newRow("setuid, owned by root") << "/usr/bin/passwd";
    QTest::newRow("setgid, group shadow") << "/usr/bin/chage";
}

void TestCopyFile::setIdBitsNeedTheOwner()
{
    QFETCH(QString, program);
    // If the program does not exist, the status is all zero and the test is skipped just as for a
    // program without the bits.
    const struct stat source = statusOf(program);
    if (!(source.st_mode & (S_ISUID | S_ISGID)))
        QSKIP("this system's program has no setuid or setgid bit");

    TreeBuilder tree;
    QVERIFY(FileManip::copyFileToFile(program, tree.path("copy"), nullptr, nullptr, false, false));

    // A copy that runs with the rights of someone else than the source's
    // owner or group loses the bit: the user's own copy is no setuid-root
    // program. Root's copy has root as owner and may be given the group.
    const struct stat copy = statusOf(tree.path("copy"));
    // Owner and group must both match. A copy with the right owner but another group already loses
    // the bits.
    const bool kept = copy.st_uid == source.st_uid && copy.st_gid == source.st_gid;
    // Expects that an ordinary user's copy does not match and root's does, so the test takes one
    // branch or the other depending on who runs it.
    QCOMPARE(kept, ::geteuid() == 0);
    // For a source of mode 04755 root's copy is expected to have 04755 and a user's copy 0755: the
    // plain permissions stay and the three special bits go.
    QCOMPARE(int(copy.st_mode & 07777), int(source.st_mode & (kept ? 07777 : 0777)));
    QFile original(program);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(tree.read("copy"), original.readAll());
}

void TestCopyFile::keepsModeAndModificationTime()
{
    QFETCH(int, mode);
    QFETCH(bool, existing);

    TreeBuilder tree;
    const QString src = tree.file("source.txt", QByteArray("content"));
    if (existing) {
        tree.file("sub/copy.txt", QByteArray("old"));
        QCOMPARE(::chmod(QFile::encodeName(tree.path("sub/copy.txt")).constData(), 0600), 0);
    }
    // Needed for the rows without an existing file, where nothing has created the folder yet.
    tree.dir("sub");
    // utimensat() takes the access time first and the modification time second. The two differ, so
    // a copy that mixed them up would be noticed, and the fraction shows whether nanoseconds
    // survive.
    const struct timespec times[2] = { { 1000000000, 0 }, { 981173106, 123456789 } };
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(src).constData(), times, 0), 0);
    // Comes after the content is written, because the read-only mode would stand in the way of
    // that. Changing the mode does not touch the modification time.
    QCOMPARE(::chmod(QFile::encodeName(src).constData(), mode_t(mode)), 0);

    QVERIFY(
        FileManip::copyFileToFile(src, tree.path("sub/copy.txt"), nullptr, nullptr, false, false));

    const struct stat copy = statusOf(tree.path("sub/copy.txt"));
    QCOMPARE(int(copy.st_mode & 07777), mode);
    QCOMPARE(qint64(copy.st_mtim.tv_sec), qint64(981173106));
    // An exact match, so a copy that passed the time on in seconds or milliseconds would fail.
    QCOMPARE(qint64(copy.st_mtim.tv_nsec), qint64(123456789));
    QCOMPARE(tree.read("sub/copy.txt"), QByteArray("content"));
}

void TestCopyFile::intoDirNames_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("blanks") << "with  blanks .txt";
    // Taken for a URL, the name would end at the hash.
    QTest::newRow("hash") << "hash#mark.txt";
    // If the messages were filled in by one arg() call after another, a %1 or %2 inside an
    // inserted name would be replaced as well.
    QTest::newRow("percent placeholders") << "per %1 cent %2.txt";
    QTest::newRow("line break") << "line\nbreak.txt";
    QTest::newRow("non-ASCII") << QString::fromUtf8(
        "accents \xC3\xA9\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.txt");
}

void TestCopyFile::intoDirNames()
{
    QFETCH(QString, name);

    TreeBuilder tree;
    // Two chunks: the first shows 1 + 65 = 66, the second would show 1 + 70 = 71 and is held at
    // 69, one below the maximum of 70.
    const QString src = tree.file(name, 70000);
    const QString dest = tree.dir("dest");
    BoxAnswerer boxes;
    ProgressObserver progress;

    // The function returns nothing, so success shows only in the files and in the absence of a
    // box.
    FileManip::copyFileIntoDir(src, dest, nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.list("dest"), QStringList { name });
    QCOMPARE(tree.read("dest/" + name), tree.read(name));
    // The own dialog of the copy into a folder names the file; the single-file
    // copy then names the folder too.
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    QVERIFY(!trace.alive());
    // The last chunk stops a step short of the maximum, which the end sets:
    // a bar at its maximum resets itself and would hide the dialog.
    QCOMPARE(trace.values, (QList<int> { 1, 66, 69, 70 }));
    QCOMPARE(trace.maximum, 70);
    QCOMPARE(trace.title, QString("Please Wait"));
    const QString copying = "Copying " + src + "\nin " + dest;
    // One label for each of the four values: at value 1 the folder is not named yet. That there is
    // a single dialog shows that the copy into a folder hands its own on to the single-file copy.
    QCOMPARE(trace.labels, (QStringList { "Copying " + src, copying, copying, copying }));
}

void TestCopyFile::intoDirCreatesMissingFolder()
{
    TreeBuilder tree;
    const QString src = tree.file("source.bin", 999);
    BoxAnswerer boxes;
    ProgressObserver progress;

    FileManip::copyFileIntoDir(src, tree.path("new"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.read("new/source.bin"), tree.read("source.bin"));
    QCOMPARE(progress.count(), 1);
    // 999 bytes are less than one step of 1,000, so the maximum is 0 and the end sets the value
    // back from 1 to 0.
    QCOMPARE(progress.traces().first()->maximum, 0);
    QCOMPARE(progress.traces().first()->values, (QList<int> { 1, 0 }));
    QCOMPARE(progress.aliveCount(), 0);
}

void TestCopyFile::intoDirCannotCreateFolder_data()
{
    QTest::addColumn<QString>("folder");

    // One missing level is created, as intoDirCreatesMissingFolder() shows, but not a whole chain
    // of them.
    QTest::newRow("folder above missing too") << "missing/new";
    // The name is taken by a file, which must be neither replaced nor mistaken for the folder.
    QTest::newRow("a file in the way") << "blocker.txt";
}

void TestCopyFile::intoDirCannotCreateFolder()
{
    QFETCH(QString, folder);

    TreeBuilder tree;
    const QString src = tree.file("source.txt", QByteArray("content"));
    tree.file("blocker.txt", QByteArray("blocker"));
    const auto before = snapshot(tree);
    QWidget window;
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    FileManip::copyFileIntoDir(src, tree.path(folder), &window, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Cannot copy file:\n@/source.txt \ninto directory: @/"
                   + folder + "\nCannot create directory @/" + folder + "." },
            tree));
    verifyFailureBoxes(boxes, &window);
    QCOMPARE(log.summaries(),
        rooted(
            { "FILEMANIP_COPYFAILED|Copy failed. Cannot create directory @/" + folder + "." },
            tree));
    QCOMPARE(log.records().first().function, QString(copyIntoFunction));
    QCOMPARE(log.records().first().file, QString("libdragndrop/filemanip_filecopy.cpp"));
    QCOMPARE(boxes.boxes().first().recordsWhenShown, 1);
    // The folder is created before the dialog, so this failure shows none, unlike the one in
    // intoDirSameFolder().
    QCOMPARE(progress.count(), 0);
    // In the first row the missing parent folder must not have been created either.
    QCOMPARE(snapshot(tree), before);
}

void TestCopyFile::intoDirSameFolder()
{
    TreeBuilder tree;
    buildTree(tree, { "folder/inner.txt", "folderlink->folder" });
    const auto before = snapshot(tree);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);
    boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    FileManip::copyFileIntoDir(
        tree.path("folder/inner.txt"), tree.path("folder"), nullptr, nullptr);
    // The same folder reached through a link. The warning names the destination as the caller gave
    // it, not the resolved path.
    FileManip::copyFileIntoDir(
        tree.path("folder/inner.txt"), tree.path("folderlink"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Paste warning|Source @/folder/inner.txt\nand destination "
                 "@/folder/inner.txt\nare identical. \nItem not pasted.",
                   "Paste warning|Source @/folder/inner.txt\nand destination "
                   "@/folderlink/inner.txt\nare identical. \nItem not pasted." },
            tree));
    QCOMPARE(log.count(), 0);
    // Here each call does open a dialog, because the copy into a folder creates it before the
    // single-file copy compares source and destination. In refusals() the comparison comes first
    // and no dialog appears.
    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress.aliveCount(), 0);
    QCOMPARE(snapshot(tree), before);
}

void TestCopyFile::intoDirCallerDialogCancelled()
{
    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    const QString dest = tree.dir("dest");
    QProgressDialog caller("Waiting", "Stop", 0, 1000);
    ProgressObserver progress;
    progress.watch(&caller);
    // The dialog has not been started and stands at -1, so the first of the three chunks brings it
    // to -1 + 65 = 64. The cancel then meets a copy with two chunks still to go.
    cancelAt(progress, 64);

    FileManip::copyFileIntoDir(src, dest, nullptr, &caller);

    // The caller sees the cancel; the partial file is gone.
    QCOMPARE(progress.count(), 1);
    QVERIFY(progress.traces().first()->alive());
    QVERIFY(caller.wasCanceled());
    QCOMPARE(caller.labelText(), "Copying " + src + "\nin " + dest);
    QCOMPARE(tree.list("dest"), QStringList());
}

void TestCopyFile::intoDirRelativeFolder()
{
    TreeBuilder tree;
    tree.file("source.txt", QByteArray("content"));
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. It is set back right after the copy and
    // before the checks, so a failing check cannot leave it changed for later tests.
    QVERIFY(QDir::setCurrent(tree.root()));
    BoxAnswerer boxes;

    // Both paths are relative and the folder does not exist, so it must be created below the
    // current folder and the source found there too.
    FileManip::copyFileIntoDir("source.txt", "relative", nullptr, nullptr);
    QDir::setCurrent(previous);

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.read("relative/source.txt"), QByteArray("content"));
}

DRAGNDROP_TEST_MAIN(TestCopyFile)
#include "tst_filemanip_copyfile.moc"
