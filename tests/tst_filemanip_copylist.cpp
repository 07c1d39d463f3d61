// Batch copy of a list of files and folders (copyFileList): the folder checks
// before the question, the three forms of the question, the one progress
// dialog, the stops before an item, nested failures and a cancel.

#include "boxanswerer.h"
#include "logcapture.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include "filemanip.h"
#include "filemanip_p.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <climits>

using vo::FileManip;

namespace {

// Compared word for word with the function field of a log record, parameter types included, so a
// change to the signature that copyFileList logs needs the same change here.
const char copyListFunction[] = "static bool vo::FileManip::copyFileList(QStringList&, const "
                                "QString&, QWidget*, bool)";

// Longer than the 60 characters that a list shows in full.
const char longName[] = "a file name that goes on and on, well beyond what a list shows.txt";

// Turns names relative to the test tree into full paths in the given order, which is also the
// order of the batch. A name need not exist in the tree: "src/gone.txt" goes through here to stand
// for a deleted item.
QStringList paths(const TreeBuilder &tree, const QStringList &relatives)
{
    QStringList result;
    for (const QString &relative : relatives)
        result.append(tree.path(relative));
    return result;
}

// Counting starts at 1, so numbered(3) gives item 1.txt to item 3.txt, and a count of 0 gives an
// empty list.
QStringList numbered(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QString("item %1.txt").arg(i));
    return names;
}

// Mirrors the shortening expected in the question: three dots and the last 57 characters make 60
// again, and a name of exactly 60 stays whole. The 66 characters of longName lose their first
// nine, leaving "...me that goes on and on" and so forth, with the extension kept.
QString shortened(const QString &path)
{
    return path.size() > 60 ? QLatin1String("...") + path.right(57) : path;
}

} // namespace

// Apart from bytesPerStep, which calls a helper directly, the tests build a tree of files, set up
// the box answers and the progress observer, make one call to copyFileList and then compare boxes,
// dialog trace and folder contents. The set-up has to come first, because the call shows its boxes
// and handles events itself and returns only when the batch is over. Whatever has to happen in the
// middle of a copy is therefore hooked to the observer's onValue or to a timer.
class TestCopyList : public QObject {
    Q_OBJECT
private slots:
    void folderChecksBeforeQuestion_data();
    void folderChecksBeforeQuestion();
    void confirmationForms_data();
    void confirmationForms();
    void progressTotal_data();
    void progressTotal();
    void stopsBeforeAnItem_data();
    void stopsBeforeAnItem();
    void itemsOfEveryKind();
    void cancelDuringThirdItem();
    void parentWindowDeleted_data();
    void parentWindowDeleted();
    void callerListChangedFromAnEventHandler();
    void bytesPerStep_data();
    void bytesPerStep();
    void totalBeyondIntSteps();
};

// An empty box column means that neither a box nor a log record is due. In the texts, "@" stands
// for the root of the test tree, and a bar parts the box title from its text, or the record's
// event from its message.
void TestCopyList::folderChecksBeforeQuestion_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");

    // Box and record carry the same message in two layouts: the box breaks the line before
    // "Refresh", the record has a plain space there.
    const QString missing = "Copy impossible|Target directory does not exist. Some files might "
                            "have been deleted outside the application.\n Refresh the icon pane.";
    const QString missingRecord = "FILEMANIP_COPYFAILED|Copy failed. Target directory does not "
                                  "exist. Some files might have "
                                  "been deleted outside the application. Refresh the icon pane.";

    QTest::newRow("missing folder")
        << false << "missing" << QStringList { "a.txt" } << missing << missingRecord;
    // Together with the last row this fixes the order of the checks: an empty list is still told
    // about a missing folder, while with a good folder it ends the call silently.
    QTest::newRow("missing folder, empty list")
        << false << "missing" << QStringList() << missing << missingRecord;
    QTest::newRow("a file as folder")
        << false << "a.txt" << QStringList { "a.txt" }
        << "Copy file error !|Target @/a.txt is not a directory."
        << "FILEMANIP_COPYFAILED|Copy failed. Target @/a.txt is not a directory.";
    // Mode bits do not hold back root, so this row only means something for an ordinary user,
    // hence the true in the first column.
    QTest::newRow("folder not writable")
        << true << "locked" << QStringList { "a.txt" }
        << "Copy failed|Cannot write in directory @/locked.\nCheck permission."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot write in directory @/locked.";
    QTest::newRow("empty list") << false << "dest" << QStringList() << QString() << QString();
}

// Each row must end with false and an untouched dest folder, whether or not a box was shown.
void TestCopyList::folderChecksBeforeQuestion()
{
    QFETCH(bool, unprivileged);
    QFETCH(QString, folder);
    QFETCH(QStringList, items);
    QFETCH(QString, box);
    QFETCH(QString, record);
    if (unprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    // The folder "locked" is created first and only then given mode 0555.
    buildTree(tree, { "a.txt", "dest/", "locked/", "locked!0555" });
    QStringList files = paths(tree, items);
    // The list is passed as a non-const reference, so a copy is kept to show afterwards that the
    // call did not alter it.
    const QStringList given = files;
    QWidget window;
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (!box.isEmpty())
        boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    // Asked to confirm, yet no question comes.
    QVERIFY(!FileManip::copyFileList(files, tree.path(folder), &window, true));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), box.isEmpty() ? QStringList() : rooted({ box }, tree));
    QCOMPARE(log.summaries(), record.isEmpty() ? QStringList() : rooted({ record }, tree));
    if (!box.isEmpty()) {
        // The count is taken at the moment the box appears: 1 means the record was already written
        // before the user saw the message.
        QCOMPARE(boxes.boxes().first().recordsWhenShown, 1);
        QCOMPARE(boxes.boxes().first().parent, &window);
        QCOMPARE(boxes.boxes().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(log.records().first().function, QString(copyListFunction));
        QCOMPARE(log.records().first().file, QString("libdragndrop/filemanip_copylist.cpp"));
    }
    // A refused folder must not even make a progress dialog appear for a moment.
    QCOMPARE(progress.count(), 0);
    QCOMPARE(files, given);
    QCOMPARE(tree.list("dest"), QStringList());
}

// The wording depends on the number of items: one is named within the sentence, 2 to 19 are listed
// one to a line, and from 20 on only the count is given. The question shows file names without
// their src folder.
void TestCopyList::confirmationForms_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton
    QTest::addColumn<QString>("question");

    const QString in = "in @/dest, are you sure?";
    QTest::newRow("one item") << QStringList { "item 1.txt" } << int(QMessageBox::Cancel)
                              << "You are about to copy item 1.txt " + in;
    // NoButton stands for closing the box with Escape, which has to count as a refusal just like
    // Cancel.
    QTest::newRow("one item, Escape") << QStringList { "item 1.txt" } << int(QMessageBox::NoButton)
                                      << "You are about to copy item 1.txt " + in;
    // The limit of 60 characters holds for listed names only; a single item keeps its whole name.
    QTest::newRow("one item with a long name, in full")
        << QStringList { longName } << int(QMessageBox::Cancel)
        << "You are about to copy " + QString(longName) + " " + in;
    QTest::newRow("two items") << numbered(2) << int(QMessageBox::Cancel)
                               << "You are about to copy:\n\nitem 1.txt,\nand item 2.txt,\n\n" + in;
    QTest::newRow("three items")
        << numbered(3) << int(QMessageBox::Cancel)
        << "You are about to copy:\n\nitem 1.txt,\nitem 2.txt,\nand item 3.txt,\n\n" + in;
    QTest::newRow("listed names shortened")
        << QStringList { longName, "item 2.txt" } << int(QMessageBox::Cancel)
        << "You are about to copy:\n\n" + shortened(longName) + ",\nand item 2.txt,\n\n" + in;
    // Names go into the text unchanged. The one with %1 and %2 would be damaged if later names
    // were filled in with QString::arg over text that already contains it.
    QTest::newRow("awkward names")
        << QStringList { "with blank #.txt", "per %1 cent %2.txt", "line\nbreak.txt" }
        << int(QMessageBox::Cancel)
        << "You are about to copy:\n\nwith blank #.txt,\nper %1 cent %2.txt,\nand "
           "line\nbreak.txt,\n\n"
            + in;
    // The head already holds item 1 and the last item takes the "and", so the loop adds only 2 to
    // 18. That makes 19 names, the longest list before the question switches to a count.
    QString nineteen = "You are about to copy:\n\nitem 1.txt,\n";
    for (int i = 2; i <= 18; ++i)
        nineteen += QString("item %1.txt,\n").arg(i);
    nineteen += "and item 19.txt,\n\n" + in;
    QTest::newRow("19 items, still listed") << numbered(19) << int(QMessageBox::Cancel) << nineteen;
    QTest::newRow("20 items, counted")
        << numbered(20) << int(QMessageBox::Cancel) << "You are about to copy 20 files " + in;
    QTest::newRow("25 items, counted")
        << numbered(25) << int(QMessageBox::Cancel) << "You are about to copy 25 files " + in;
}

void TestCopyList::confirmationForms()
{
    QFETCH(QStringList, names);
    QFETCH(int, answer);
    QFETCH(QString, question);

    TreeBuilder tree;
    tree.dir("dest");
    for (const QString &name : names)
        tree.file("src/" + name, QByteArray("content"));
    QStringList files;
    for (const QString &name : names)
        files.append(tree.path("src/" + name));
    const QStringList given = files;
    QWidget window;
    LogCapture log;
    BoxAnswerer boxes(&log);
    // The answer is set before the call, since the question has to be answered while copyFileList
    // is still running.
    boxes.expect(QMessageBox::StandardButton(answer));
    ProgressObserver progress;

    QVERIFY(!FileManip::copyFileList(files, tree.path("dest"), &window, true));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted({ "Copy confirmation!|" + question }, tree));
    const SeenBox &box = boxes.boxes().first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // With Cancel as the default button, pressing Enter by reflex does not start a copy.
    QCOMPARE(box.defaultButton, QMessageBox::Cancel);
    QCOMPARE(box.parent, &window);
    QCOMPARE(log.count(), 0);
    // Refusing is neither an error to log nor a reason to have made a progress dialog.
    QCOMPARE(progress.count(), 0);
    QCOMPARE(tree.list("dest"), QStringList());
    QCOMPARE(files, given);
}

// The maximum is the total size in steps of 1000 bytes: 3 items of 50,000 bytes give 150000 / 1000
// = 150, whether or not the question was asked.
void TestCopyList::progressTotal_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("maximum");

    QTest::newRow("three items, confirmed") << 3 << 50000 << true << 150;
    QTest::newRow("three items, not asked") << 3 << 50000 << false << 150;
    // Counted items are not measured.
    QTest::newRow("20 items") << 20 << 5000 << true << 0;
}

void TestCopyList::progressTotal()
{
    QFETCH(int, count);
    QFETCH(int, bytes);
    QFETCH(bool, confirm);
    QFETCH(int, maximum);

    TreeBuilder tree;
    tree.dir("dest");
    QStringList files;
    for (const QString &name : numbered(count))
        files.append(tree.file("src/" + name, bytes));
    QWidget window;
    BoxAnswerer boxes;
    // No answer is prepared for a row without confirmation, as no question is due there.
    if (confirm)
        boxes.expect(QMessageBox::Yes);
    ProgressObserver progress;

    QVERIFY(FileManip::copyFileList(files, tree.path("dest"), &window, confirm));

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.list("dest"), tree.list("src"));
    for (const QString &name : numbered(count))
        QCOMPARE(tree.read("dest/" + name), tree.read("src/" + name));
    // One dialog for the whole batch, made after the question.
    QCOMPARE(progress.count(), 1);
    // The trace remains readable after its dialog is gone, so the values can be checked once the
    // call has returned.
    const ProgressTrace &trace = *progress.traces().first();
    QVERIFY(!trace.alive());
    QCOMPARE(trace.maximum, maximum);
    // The bar starts at 1 rather than 0 and finishes on the maximum, which for the 20 unmeasured
    // items is 0.
    QCOMPARE(trace.values.first(), 1);
    QCOMPARE(trace.values.last(), maximum);
    QCOMPARE(trace.labels.first(), QString("Copying..."));
    QCOMPARE(trace.title, QString("Please wait"));
    QCOMPARE(trace.parent, &window);
}

// The copied column lists dest after the call. It includes b.txt in each row, because that file is
// there from the start; a.txt comes before the trouble and stays. Whether c.txt is present tells
// if the batch stopped or went on.
void TestCopyList::stopsBeforeAnItem_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("copied");

    QTest::newRow("an item deleted after the drop")
        << QStringList { "src/a.txt", "src/gone.txt", "src/c.txt" } << "dest" << false
        << "Copy impossible|Some files may have been deleted outside the application.\n Refresh "
           "the icon pane."
        << "FILEMANIP_COPYFAILED|Copy failed. Some files may have been deleted outside the "
           "application. Refresh the icon pane."
        << QStringList { "a.txt", "b.txt" };
    QTest::newRow("an item already in the folder")
        << QStringList { "src/a.txt", "dest/b.txt", "src/c.txt" } << "dest" << false
        << "Paste warning|Source and destination are identical. Item(s) not pasted."
        << "FILEMANIP_COPYFAILED|Source and destination are identical. Item(s) not pasted."
        << QStringList { "a.txt", "b.txt" };
    // Spelled differently, the folder passes; the single-file copy refuses.
    QTest::newRow("an item already in the folder, trailing slash")
        << QStringList { "src/a.txt", "dest/b.txt", "src/c.txt" } << "dest/" << true
        << "Paste warning|Source @/dest/b.txt\nand destination @/dest/b.txt\nare "
           "identical. \nItem not pasted."
        << QString() << QStringList { "a.txt", "b.txt", "c.txt" };
}

void TestCopyList::stopsBeforeAnItem()
{
    QFETCH(QStringList, items);
    QFETCH(QString, folder);
    QFETCH(bool, result);
    QFETCH(QString, box);
    QFETCH(QString, record);
    QFETCH(QStringList, copied);

    TreeBuilder tree;
    buildTree(tree, { "src/a.txt", "src/c.txt", "dest/b.txt" });
    QStringList files = paths(tree, items);
    QWidget window;
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);
    ProgressObserver progress;

    // The path is joined by hand so that the slash at the end of "dest/" reaches the call as
    // written; the third row depends on it.
    QCOMPARE(FileManip::copyFileList(files, tree.root() + '/' + folder, &window, false), result);

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), rooted({ box }, tree));
    QCOMPARE(log.summaries(), record.isEmpty() ? QStringList() : rooted({ record }, tree));
    QCOMPARE(tree.list("dest"), copied);
    QCOMPARE(tree.read("dest/a.txt"), tree.read("src/a.txt"));
    // A file built without a size holds its own relative path as content, so this shows that the
    // file already in the folder was not overwritten.
    QCOMPARE(tree.read("dest/b.txt"), QByteArray("dest/b.txt"));
    QCOMPARE(progress.aliveCount(), 0);
    if (!result) {
        // The box came while the dialog still existed; the focus is back
        // with the window afterwards.
        QCOMPARE(log.records().first().function, QString(copyListFunction));
        QCOMPARE(window.focusWidget(), &window);
    }
}

void TestCopyList::itemsOfEveryKind()
{
    TreeBuilder tree;
    // The entries use a short notation: "=70000" gives a size in bytes, "->" makes a link, a bar
    // at the end a pipe and a slash at the end a folder. With 70,000 bytes, f.bin is larger than
    // one chunk of 65,535 and takes two.
    buildTree(tree,
        { "src/plain.txt", "src/folder/inner/f.bin=70000", "src/folder/g.txt",
            "src/flink->plain.txt", "src/dlink->folder", "src/pipe|", "src/with blank #%1.txt",
            "dest/" });
    QStringList files = paths(tree,
        { "src/plain.txt", "src/flink", "src/folder", "src/pipe", "src/dlink",
            "src/with blank #%1.txt" });
    const QStringList given = files;
    LogCapture log;
    BoxAnswerer boxes(&log);
    // Two answers for six items: one for each link. The pipe is skipped without a box or a record.
    boxes.expect(QMessageBox::Ok);
    boxes.expect(QMessageBox::Ok);

    // Links go to the copy of a file, which refuses them; the pipe is left
    // alone; the batch goes on and counts as run.
    QVERIFY(FileManip::copyFileList(files, tree.path("dest"), nullptr, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Copy failed|Object @/src/flink is a symbolic link. Cannot copy a "
                 "symbolic link.",
                   "Copy failed|Object @/src/dlink is a symbolic link. Cannot copy a "
                   "symbolic link." },
            tree));
    QCOMPARE(log.summaries(),
        (QStringList { "FILEMANIP_COPYFAILED|Copy failed. Cannot copy a symbolic link.",
            "FILEMANIP_COPYFAILED|Copy failed. Cannot copy a symbolic link." }));
    QCOMPARE(tree.tree("dest"),
        (QStringList { "folder/", "folder/g.txt", "folder/inner/", "folder/inner/f.bin",
            "plain.txt", "with blank #%1.txt" }));
    QCOMPARE(tree.read("dest/folder/inner/f.bin"), tree.read("src/folder/inner/f.bin"));
    QCOMPARE(tree.read("dest/with blank #%1.txt"), tree.read("src/with blank #%1.txt"));
    QCOMPARE(files, given);
}

void TestCopyList::cancelDuringThirdItem()
{
    TreeBuilder tree;
    // Files of 150,000 bytes take three chunks, so a cancel requested at the first one still finds
    // the copy unfinished.
    buildTree(tree,
        { "src/a.bin=150000", "src/b.bin=150000", "src/c/sub/big.bin=150000", "src/d/f.bin=150000",
            "src/e.bin=150000", "dest/" });
    QStringList files = paths(tree, { "src/a.bin", "src/b.bin", "src/c", "src/d", "src/e.bin" });
    BoxAnswerer boxes;
    ProgressObserver progress;
    const QString cancelledFile = tree.path("src/c/sub/big.bin");
    bool cancelled = false;
    // The line break after the path makes sure that the label names this very file. The cancel is
    // queued instead of called directly, so that it arrives like a click, when the copy next
    // handles events, and not inside the dialog's own value update. The flag keeps it to a single
    // request.
    progress.onValue = [&cancelled, cancelledFile](QProgressDialog *dialog, int) {
        if (!cancelled && dialog->labelText().startsWith("Copying " + cancelledFile + '\n')) {
            cancelled = true;
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->cancel(); }, Qt::QueuedConnection);
        }
    };

    QVERIFY(FileManip::copyFileList(files, tree.path("dest"), nullptr, false));

    // The third item stops where its copy stopped; the fourth and fifth are
    // not started (a folder would have been made, a label set); the first two
    // stay.
    VERIFY_BOXES(boxes);
    QVERIFY(cancelled);
    // The folders c and c/sub were made before their file was begun and remain, while the partial
    // big.bin is gone.
    QCOMPARE(tree.tree("dest"), (QStringList { "a.bin", "b.bin", "c/", "c/sub/" }));
    QCOMPARE(tree.read("dest/b.bin"), tree.read("src/b.bin"));
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    QVERIFY(!trace.alive());
    // Five files of 150,000 bytes make 750 steps; the bar ends on that maximum even after a
    // cancel.
    QCOMPARE(trace.values.last(), 750);
    for (const QString &label : trace.labels) {
        QVERIFY2(!label.contains("/src/d") && !label.contains("e.bin"), qPrintable(label));
    }
}

// The window that parents the batch's own dialog is deleted while the copy
// processes events (the user closed it): the dialog goes with it, and the
// batch ends as a cancel. What was copied stays, the file being copied is
// removed, nothing after it is started, and no call reaches the deleted
// dialog (the sanitizer build would stop at one).
void TestCopyList::parentWindowDeleted_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("deleteAtValue"); // 0: before the first item
    QTest::addColumn<QStringList>("left");

    // Each file of 200,000 bytes advances the bar by 65, 65, 65 and 3 steps
    // from 1: the first ends at 199, the second starts with 264.
    const QStringList files { "src/a.bin", "src/b.bin", "src/c.bin" };
    QTest::newRow("before the first item") << files << 0 << QStringList();
    QTest::newRow("during the first file") << files << 66 << QStringList();
    QTest::newRow("during the second file") << files << 264 << QStringList { "a.bin" };
    // c.bin takes the bar to 199, and the first chunk of dir/f.bin then brings it to 264. The
    // folder dir stays behind empty, because its unfinished file is removed and g.bin is never
    // begun.
    QTest::newRow("during a file in a folder") << QStringList { "src/c.bin", "src/dir",
        "src/a.bin" } << 264 << QStringList { "c.bin", "dir/" };
}

void TestCopyList::parentWindowDeleted()
{
    QFETCH(QStringList, items);
    QFETCH(int, deleteAtValue);
    QFETCH(QStringList, left);

    TreeBuilder tree;
    buildTree(tree,
        { "src/a.bin=200000", "src/b.bin=200000", "src/c.bin=200000", "src/dir/f.bin=200000",
            "src/dir/g.bin=200000", "dest/" });
    QStringList files = paths(tree, items);
    // The QPointer turns null when the window is deleted, which lets the test confirm below that
    // the deletion really took place.
    QPointer<QWidget> window = new QWidget;
    QObject context;
    const auto deleteWindow = [&window] { delete window.data(); };
    BoxAnswerer boxes;
    ProgressObserver progress;
    // For 0 the timer is started before the call and fires when copyFileList first handles events.
    // Marking it as scheduled keeps onValue from starting another.
    bool scheduled = deleteAtValue == 0;
    if (scheduled)
        QTimer::singleShot(0, &context, deleteWindow);
    progress.onValue = [&](QProgressDialog *, int value) {
        if (!scheduled && value >= deleteAtValue) {
            scheduled = true;
            // Deleting the window here directly would destroy the dialog while it is still
            // reporting its value; the timer puts it off until the copy handles events.
            QTimer::singleShot(0, &context, deleteWindow);
        }
    };

    QVERIFY(FileManip::copyFileList(files, tree.path("dest"), window, false));

    VERIFY_BOXES(boxes);
    QVERIFY(window.isNull());
    QCOMPARE(progress.count(), 1);
    QVERIFY(!progress.traces().first()->alive());
    QCOMPARE(tree.tree("dest"), left);
    for (const QString &name : left) {
        // Entries ending in a slash are folders and have no content to compare.
        if (!name.endsWith('/'))
            QCOMPARE(tree.read("dest/" + name), tree.read("src/" + name));
    }
}

// An event handler of the caller changes the list while the batch runs; the
// batch copies the items the list held when it was called, and leaves the
// list as the handler made it.
void TestCopyList::callerListChangedFromAnEventHandler()
{
    TreeBuilder tree;
    buildTree(tree, { "src/a.bin=200000", "src/b.bin=200000", "src/c.bin=200000", "dest/" });
    QStringList files = paths(tree, { "src/a.bin", "src/b.bin", "src/c.bin" });
    BoxAnswerer boxes;
    ProgressObserver progress;
    QObject context;
    int changes = 0;
    // Three changes spread the replacement over several rounds of events. The lambda holds the
    // caller's own list by reference, the same object that was handed to copyFileList, so a batch
    // still reading from it would miss a.bin or c.bin.
    progress.onValue = [&](QProgressDialog *, int) {
        if (changes < 3) {
            ++changes;
            // A new list in place of the old one frees what the old held.
            QTimer::singleShot(
                0, &context, [&files, &tree] { files = QStringList { tree.path("src/b.bin") }; });
        }
    };

    QVERIFY(FileManip::copyFileList(files, tree.path("dest"), nullptr, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(changes, 3);
    QCOMPARE(tree.tree("dest"), (QStringList { "a.bin", "b.bin", "c.bin" }));
    for (const char *name : { "a.bin", "b.bin", "c.bin" })
        QCOMPARE(tree.read(QString("dest/") + name), tree.read(QString("src/") + name));
    QCOMPARE(files, QStringList { tree.path("src/b.bin") });
}

// The steps of a progress range are 1000 bytes while the total's steps fit an
// int; past that, the smallest multiple of 1000 bytes whose steps fit.
void TestCopyList::bytesPerStep_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("bytes");

    // Held as qint64 so that the sums below are done in 64 bits; INT_MAX + 1 would overflow an
    // int.
    const qint64 intSteps = INT_MAX;
    QTest::newRow("nothing") << qint64(0) << qint64(1000);
    QTest::newRow("below one step") << qint64(999) << qint64(1000);
    QTest::newRow("largest total in steps of 1000") << intSteps * 1000 + 999 << qint64(1000);
    QTest::newRow("one step more") << (intSteps + 1) * 1000 << qint64(2000);
    QTest::newRow("3 TB") << qint64(3000000000000) << qint64(2000);
    // Steps of 4000 bytes would make 2,500,000,000, above INT_MAX (2,147,483,647); steps of 5000
    // make 2,000,000,000, which fits.
    QTest::newRow("10 TB") << qint64(10000000000000) << qint64(5000);
    QTest::newRow("largest byte count") << qint64(LLONG_MAX) << qint64(4294968000);
}

void TestCopyList::bytesPerStep()
{
    QFETCH(qint64, total);
    QFETCH(qint64, bytes);

    QCOMPARE(vo::filemanip_p::bytesPerProgressStep(total), bytes);
    QVERIFY(total / bytes <= INT_MAX);
    // Smallest: a step of 1000 bytes less would not fit.
    if (bytes > 1000)
        QVERIFY(total / (bytes - 1000) > INT_MAX);
}

// A 3 TB file (sparse, so that it takes no room) makes a total whose steps
// of 1000 bytes do not fit the dialog's int range: the range is valid, the bar
// only ever grows, and the cancel after a few chunks removes the partial copy.
void TestCopyList::totalBeyondIntSteps()
{
    TreeBuilder tree;
    buildTree(tree, { "src/c.txt", "dest/" });
    const qint64 size = 3000000000000;
    {
        // The inner block closes the file before the copy opens it. Only resize sets its length,
        // so nothing is written to it.
        QFile huge(tree.path("src/huge.bin"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        if (!huge.resize(size))
            QSKIP("the file system takes no sparse file of 3 TB");
    }
    QStringList files = paths(tree, { "src/huge.bin", "src/c.txt" });
    BoxAnswerer boxes;
    ProgressObserver progress;
    progress.onValue = [](QProgressDialog *dialog, int value) {
        // At roughly 33 steps a chunk, 300 is passed after about ten chunks. The check of
        // wasCanceled prevents further requests, as the closing jump to the maximum is above 300
        // too.
        if (value > 300 && !dialog->wasCanceled())
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->cancel(); }, Qt::QueuedConnection);
    };

    QVERIFY(FileManip::copyFileList(files, tree.path("dest"), nullptr, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.tree("dest"), QStringList());
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    QCOMPARE(trace.minimum, 0);
    // 3,000,000,000,000 / 2000 = 1,500,000,000 steps, within int; the few bytes of c.txt do not
    // add a step.
    QCOMPARE(trace.maximum, int(size / 2000));
    // 1, then 32 or 33 steps of 2000 bytes for every chunk of 65,535 bytes,
    // then the maximum at the end.
    QCOMPARE(trace.values.first(), 1);
    QCOMPARE(trace.values.at(1), 33);
    // The remainder of a chunk carries over: 131,070 bytes are 65 full steps of 2000, plus the 1
    // at the start. Rounding each chunk down by itself would give 65 here.
    QCOMPARE(trace.values.at(2), 66);
    QCOMPARE(trace.values.last(), trace.maximum);
    // Strictly growing values also rule out an overflow of the int, which would show as a drop.
    for (int i = 1; i < trace.values.size(); ++i)
        QVERIFY2(trace.values.at(i) > trace.values.at(i - 1), qPrintable(QString::number(i)));
}

// The class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be included
// at the end, after the declaration.
DRAGNDROP_TEST_MAIN(TestCopyList)
#include "tst_filemanip_copylist.moc"
