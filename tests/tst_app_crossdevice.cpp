// A move whose receiving folder lies on another file system (a tmpfs): the
// items are copied, checked and flushed before the originals go; a failure
// or a cancel leaves every original in place, removes the fresh copies and
// says what happened. Undo moves the items back across.

#include "boxanswerer.h"
#include "crossdevicemove.h"
#include "fileaction.h"
#include "progressobserver.h"
#include "secondfilesystem.h"
#include "testmain.h"
#include "transferprogress.h"
#include "treebuilder.h"
#include "undocommands.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

#include <memory>

// Calls runFileAction() directly, without a pane. m_home holds the originals and m_other the
// receiving folder on the second file system; both are rebuilt for every test function and data
// row. BoxAnswerer answers the message boxes, and ProgressObserver records the progress dialogs
// and, in the failure rows, steps in while they run. The tests then compare snapshots of both
// trees with one taken before the move.
class TestAppCrossDevice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moveCopiesFlushesAndRemoves();
    void mixedMoveRenamesWhereItCan();
    void checkSaysBytesSpeedAndTimeLeft_data();
    void checkSaysBytesSpeedAndTimeLeft();
    void failureOrCancelKeepsEveryOriginal_data();
    void failureOrCancelKeepsEveryOriginal();

private:
    QStringList sources() const;

    std::unique_ptr<TreeBuilder> m_home;
    std::unique_ptr<TreeBuilder> m_other;
    // The window that the boxes and dialogs of a move belong to. One row gives up this ownership
    // in order to delete the window during the move.
    std::unique_ptr<QWidget> m_parent;
};

void TestAppCrossDevice::init()
{
    m_home.reset(new TreeBuilder);
    QVERIFY(m_home->isValid());
    // The macro declares otherBase, a folder on the second file system, for the line after it.
    REQUIRE_SECOND_FILE_SYSTEM(otherBase);
    m_other.reset(new TreeBuilder(otherBase));
    QVERIFY(m_other->isValid());
    // On one file system a move could be a plain rename, and the tests would pass without a single
    // copy being made.
    QVERIFY(!panes::onSameFileSystem(m_home->root(), m_other->root()));
    // The three files hold 6 + 3145728 + 2 = 3145736 bytes, which the dialog shows as 3.00 MiB.
    // The big one gives the progress hooks a middle to step in at, and the hidden one shows
    // whether dot files come along.
    m_home->file(QStringLiteral("src/a.txt"), QByteArray("alpha\n"));
    m_home->file(QStringLiteral("src/sub/big.bin"), 3 * 1024 * 1024);
    m_home->file(QStringLiteral("src/sub/.hidden"), QByteArray("h\n"));
    // Not part of any move: it has to survive a successful move, an undo and a removal of failed
    // copies alike.
    m_other->file(QStringLiteral("dst/there-before.txt"), QByteArray("mine\n"));
    m_parent.reset(new QWidget);
}

void TestAppCrossDevice::cleanup()
{
    m_parent.reset();
    m_home.reset();
    m_other.reset();
}

// One plain file and one folder. The order is relied on: the placements are compared by position,
// and the mixed move takes the first.
QStringList TestAppCrossDevice::sources() const
{
    return { m_home->path(QStringLiteral("src/a.txt")), m_home->path(QStringLiteral("src/sub")) };
}

void TestAppCrossDevice::moveCopiesFlushesAndRemoves()
{
    // Taken before the move, because afterwards nothing is left in src to compare with.
    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    const QString folder = m_other->path(QStringLiteral("dst"));
    QVERIFY(!panes::onSameFileSystem(sources().first(), folder));

    BoxAnswerer boxes;
    ProgressObserver progress;
    const panes::ActionOutcome outcome = panes::runFileAction(
        panes::FileAction::Move, sources(), folder, m_parent.get(), false, false);
    VERIFY_BOXES(boxes);
    QVERIFY(outcome.result);
    // The check after the library's copy has a dialog of its own that says
    // how many bytes of all are checked: each file's, one chunk at a time.
    const ProgressTrace &check = *progress.traces().last();
    QCOMPARE(check.title, QStringLiteral("Move"));
    const QString checking = QStringLiteral("Checking the copies in %1\u2026\n").arg(folder);
    QCOMPARE(check.labels.first(), checking + QStringLiteral("0 bytes of 3.00 MiB"));
    // The last label has to reach the total, which shows that the bytes of all files were counted.
    QCOMPARE(check.labels.last(), checking + QStringLiteral("3.00 MiB of 3.00 MiB"));
    QVERIFY(!check.alive());
    QCOMPARE(m_home->list(QStringLiteral("src")), QStringList());
    QMap<QString, QByteArray> arrived = snapshot(*m_other, QStringLiteral("dst"));
    // take() also removes the entry from the map, so that what remains can be compared as a whole
    // with the snapshot of src.
    QCOMPARE(arrived.take(QStringLiteral("there-before.txt")), QByteArray("mine\n"));
    QCOMPARE(arrived, original);
    // The pairs of old and new path are what the undo below works from, so a missing or swapped
    // pair would bring items back to the wrong place.
    QCOMPARE(outcome.placed,
        QList<panes::Placement>({ { sources().at(0), folder + QStringLiteral("/a.txt") },
            { sources().at(1), folder + QStringLiteral("/sub") } }));

    // Undone, both come back across to where they were.
    QUndoStack stack;
    // The stack owns the command from here on, and push() calls its redo() at once. The files have
    // already moved by then, so the checks below hold only if that first redo leaves them where
    // they are.
    stack.push(panes::FileCommand::moved(outcome.placed, m_parent.get()));
    QCOMPARE(stack.command(0)->text(), QStringLiteral("Move of 2 items"));
    stack.undo();
    // No box was expected at any point in this test, so the undo has to run without a question as
    // well.
    VERIFY_BOXES(boxes);
    QCOMPARE(snapshot(*m_home, QStringLiteral("src")), original);
    QCOMPARE(
        m_other->list(QStringLiteral("dst")), QStringList({ QStringLiteral("there-before.txt") }));
}

void TestAppCrossDevice::mixedMoveRenamesWhereItCan()
{
    // One item already lies on the receiving file system, one does not.
    const QString near = m_other->file(QStringLiteral("near.txt"), QByteArray("near\n"));
    // Read before the move, while the file is still at its old path.
    const ino_t inode = panes::Fingerprint::of(near).inode;
    const QString folder = m_other->path(QStringLiteral("dst"));
    BoxAnswerer boxes;
    const panes::ActionOutcome outcome = panes::runFileAction(
        panes::FileAction::Move, { near, sources().first() }, folder, m_parent.get(), false, false);
    VERIFY_BOXES(boxes);
    QVERIFY(outcome.result);
    QCOMPARE(m_other->list(QStringLiteral("dst")),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("near.txt"),
            QStringLiteral("there-before.txt") }));
    // Renamed, not copied: the same inode.
    QCOMPARE(panes::Fingerprint::of(folder + QStringLiteral("/near.txt")).inode, inode);
    // A rename keeps the inode, while a copy made beside a still existing original has to get
    // another; this is how the two ways are told apart. The other item had to be copied, so for it
    // the content is checked.
    QCOMPARE(m_other->read(QStringLiteral("dst/a.txt")), QByteArray("alpha\n"));
    QCOMPARE(m_home->list(QStringLiteral("src")), QStringList({ QStringLiteral("sub") }));
    // Both items are reported, the renamed one as well as the copied one, so that an undo would
    // cover the two.
    QCOMPARE(outcome.placed.size(), 2);
}

void TestAppCrossDevice::checkSaysBytesSpeedAndTimeLeft_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    // QTest wants a cell to have exactly its column's type. A product with mib is a qint64
    // already; the plain numbers need the cast.
    const qint64 mib = 1024 * 1024;
    QTest::newRow("at the start") << qint64(0) << 6 * mib << qint64(0)
                                  << QStringLiteral("0 bytes of 6.00 MiB");
    QTest::newRow("no speed before a second has passed")
        << mib << 6 * mib << qint64(500) << QStringLiteral("1.00 MiB of 6.00 MiB");
    // 1.5 MiB in 3 seconds is 512 KiB/s, and the 4.5 MiB that remain take 9 seconds at that speed.
    QTest::newRow("seconds left, rounded up")
        << 3 * mib / 2 << 6 * mib << qint64(3000)
        << QStringLiteral("1.50 MiB of 6.00 MiB, 512.00 KiB/s, 9 s left");
    // 100 MiB remain at 1 MiB/s: 100 seconds, written as 1 min 40 s.
    QTest::newRow("minutes left") << mib << 101 * mib << qint64(1000)
                                  << QStringLiteral(
                                         "1.00 MiB of 101.00 MiB, 1.00 MiB/s, 1 min 40 s left");
    // 7200 MiB remain at 1 MiB/s, which is 7200 seconds or 2 h 0 min; from an hour on the text has
    // no seconds. The total, 7201 / 1024, shows as 7.03 GiB.
    QTest::newRow("hours left") << mib << 7201 * mib << qint64(1000)
                                << QStringLiteral(
                                       "1.00 MiB of 7.03 GiB, 1.00 MiB/s, 2 h 0 min left");
    // The remainder is negative here, 6 - 7 = -1 MiB, and must show as 0 s left and not as a
    // negative time.
    QTest::newRow("a file that grew past the total")
        << 7 * mib << 6 * mib << qint64(7000)
        << QStringLiteral("7.00 MiB of 6.00 MiB, 1.00 MiB/s, 0 s left");
}

void TestAppCrossDevice::checkSaysBytesSpeedAndTimeLeft()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    // The elapsed time is an argument, so the texts can be checked without a clock or a wait.
    QCOMPARE(panes::transferProgressText(done, total, elapsedMs), text);
}

void TestAppCrossDevice::failureOrCancelKeepsEveryOriginal_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("text"); // %1: the receiving folder, %2: src/sub
    QTest::addColumn<QStringList>("receiving"); // the receiving folder's tree after

    const QString incomplete = QStringLiteral(
        "The move to %1 did not complete: these items could not be copied completely:\n%2\n"
        "Every original is still in place.\nThe copies made were removed again.");
    // A copy that fails brings two boxes, one for the failure and then the summary titled "Move".
    // The rows with a cancel or a lost window have the summary alone.
    const QStringList failed { QStringLiteral("Copy failed"), QStringLiteral("Move") };
    const QStringList untouched { QStringLiteral("there-before.txt") };
    QTest::newRow("a link in the tree cannot be copied")
        << QStringLiteral("link") << failed << incomplete << untouched;
    // dst/sub exists with a file of its own before the move. Removing the copies must therefore
    // spare the folder and mine.txt; deleting "sub" as a whole would lose the user's file.
    QTest::newRow("into a folder of the same name: only what the copy added goes")
        << QStringLiteral("merge") << failed << incomplete
        << QStringList({ QStringLiteral("sub/"), QStringLiteral("sub/mine.txt"),
               QStringLiteral("there-before.txt") });
    QTest::newRow("the window goes away in the middle of the big file")
        << QStringLiteral("window") << QStringList({ QStringLiteral("Move") }) << incomplete
        << untouched;
    // By this time the copies are complete, yet the originals have not been removed, so a cancel
    // can still undo the whole move.
    QTest::newRow("the user cancels while the copies are checked")
        << QStringLiteral("check") << QStringList({ QStringLiteral("Move") })
        << QStringLiteral("The move to %1 was cancelled.\nEvery original is still in place.\n"
                          "The copies made were removed again.")
        << untouched;
    QTest::newRow("the user cancels in the middle of the big file")
        << QStringLiteral("cancel") << QStringList({ QStringLiteral("Move") })
        << QStringLiteral("The move to %1 was cancelled.\nEvery original is still in place.\n"
                          "The copies made were removed again.")
        << untouched;
}

void TestAppCrossDevice::failureOrCancelKeepsEveryOriginal()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, titles);
    QFETCH(QString, text);
    QFETCH(QStringList, receiving);

    ProgressObserver progress;
    QWidget *parentWidget = m_parent.get();
    if (fault == QLatin1String("link") || fault == QLatin1String("merge")) {
        // The link lies in src/sub beside its target, so the item named as incomplete is src/sub,
        // which fills %2 in the text.
        m_home->symlink(QStringLiteral("src/sub/link"), QStringLiteral("big.bin"));
        if (fault == QLatin1String("merge"))
            m_other->file(QStringLiteral("dst/sub/mine.txt"), QByteArray("mine\n"));
    } else if (fault == QLatin1String("window")) {
        // Deleted in one of the copy's event passes; the boxes after it have
        // no parent then.
        parentWidget = m_parent.release();
        // Becomes null when the window is deleted, so later progress values queue nothing more.
        QPointer<QWidget> window = parentWidget;
        progress.onValue = [window](QProgressDialog *, int value) {
            // Deleting from a zero timer leaves the progress callback before the window goes.
            // Several values may queue a timer before the first one runs; the later ones then find
            // a null pointer, and deleting that does nothing.
            if (value > 1500 && window)
                QTimer::singleShot(0, [window]() { delete window.data(); });
        };
    } else if (fault == QLatin1String("check")) {
        progress.onValue = [](QProgressDialog *dialog, int value) {
            auto *button = dialog->findChild<QPushButton *>();
            // The label tells the check's dialog from the one of the copy before it, and a value
            // above 0 means that checking is under way. wasCanceled() keeps further values from
            // clicking again.
            if (dialog->labelText().startsWith(QStringLiteral("Checking")) && value > 0 && button
                && !dialog->wasCanceled())
                button->click();
        };
    } else {
        // As the user does: a click on the dialog's Cancel button.
        progress.onValue = [](QProgressDialog *dialog, int value) {
            auto *button = dialog->findChild<QPushButton *>();
            if (value > 1500 && button && !dialog->wasCanceled())
                button->click();
        };
    }
    // Taken after the fault is set up, so that the link in src/sub belongs to what must still be
    // there at the end.
    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    const QString folder = m_other->path(QStringLiteral("dst"));

    BoxAnswerer boxes;
    // One answer for each title the row lists.
    for (int i = 0; i < titles.size(); ++i)
        boxes.expect(QMessageBox::Ok);
    const panes::ActionOutcome outcome = panes::runFileAction(
        panes::FileAction::Move, sources(), folder, parentWidget, false, false);
    VERIFY_BOXES(boxes);
    QStringList seen;
    for (const SeenBox &box : boxes.boxes())
        seen << box.title;
    QCOMPARE(seen, titles);
    // The summary comes last, after any box about a single failure, and names the receiving folder
    // and, where copying was incomplete, the item.
    QCOMPARE(boxes.boxes().last().text, text.arg(folder, m_home->path(QStringLiteral("src/sub"))));
    QVERIFY(!outcome.result);
    // With no placement reported there is nothing that an undo could move back.
    QVERIFY(outcome.placed.isEmpty());
    QCOMPARE(snapshot(*m_home, QStringLiteral("src")), original);
    // What was there before stays; what the move made is gone again.
    QCOMPARE(m_other->tree(QStringLiteral("dst")), receiving);
    // The tree above compares names; this shows that the content of the older file is untouched
    // too.
    QCOMPARE(m_other->read(QStringLiteral("dst/there-before.txt")), QByteArray("mine\n"));
}

DRAGNDROP_TEST_MAIN(TestAppCrossDevice)
#include "tst_app_crossdevice.moc"
