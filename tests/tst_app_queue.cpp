// File operations one at a time: a drop, a rename, a move to the Trash or a
// deletion while a copy runs waits its turn (the status bar says so) without
// holding the running copy still, nothing starts inside a deletion's wait,
// and quitting while an operation runs asks first.

#include "appsettings.h"
#include "apptest.h"
#include "boxanswerer.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "menuanswerer.h"
#include "operationqueue.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "uri_drag.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace {
// 64 MiB, so that the copy reports many progress values and the tests can act while it is still
// under way.
const qint64 bigSize = 64 * 1024 * 1024;
} // namespace

// Tests that need a running copy do their work inside the progress dialog's value callback, which
// is called in the middle of copying big.bin. Such a callback can be entered again while a menu or
// box it opened is waiting, so each one records that it has acted before it acts.
class TestAppQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void laterDropsWaitTheirTurn();
    void renameTrashAndDeletionWaitForTheCopy();
    void noCopyStartsInsideADeletion();
    void undoWaitsUntilNothingRuns();
    void quitAsksWhileAnOperationRuns_data();
    void quitAsksWhileAnOperationRuns();

private:
    // A drop of files on empty space of the right pane, as the platform
    // delivers it.
    void drop(const QStringList &names, Qt::KeyboardModifiers modifiers);
    QString source(const QString &name) const
    {
        return m_tree->path(QStringLiteral("src/") + name);
    }

    AppTestSettings m_settings;
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::MainWindow> m_window;
};

void TestAppQueue::initTestCase()
{
    QVERIFY(m_settings.setUp());
    panes::AppSettings::setAutoRename(false);
    // Without the question a drop goes straight to the queue, and the boxes counted below are
    // those of the Trash, the deletion and quitting.
    panes::AppSettings::setAskBeforeCopyMove(false);
}

void TestAppQueue::init()
{
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    m_tree->file(QStringLiteral("src/big.bin"), bigSize);
    m_tree->file(QStringLiteral("src/small.txt"), QByteArray("small\n"));
    m_tree->file(QStringLiteral("src/third.txt"), QByteArray("third\n"));
    m_tree->dir(QStringLiteral("dst"));
    m_window.reset(new panes::MainWindow);
    QVERIFY(m_window->leftPane()->setFolder(m_tree->path(QStringLiteral("src"))));
    QVERIFY(m_window->rightPane()->setFolder(m_tree->path(QStringLiteral("dst"))));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAppQueue::cleanup()
{
    // The window goes first, while the folders its panes show still exist.
    m_window.reset();
    m_tree.reset();
}

void TestAppQueue::drop(const QStringList &names, Qt::KeyboardModifiers modifiers)
{
    QStringList files;
    for (const QString &name : names)
        files << source(name);
    vo::VoUriDrag data;
    data.setFileNames(files);
    QWidget *viewport = m_window->rightPane()->view()->viewport();
    // Twenty pixels from the corner is empty space as long as dst holds only a few icons, so the
    // drop is aimed at the folder and not at an item.
    const QPoint pos = viewport->rect().bottomRight() - QPoint(20, 20);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Enter, move and drop are sent in the order in which a platform delivers them. sendEvent()
    // returns only after the event has been handled, so the data and the events may live on the
    // stack.
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent event(QPointF(pos), actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &event);
    // Accepted means that the pane took the drop. The copy itself may still be waiting, so callers
    // have to wait for fileActionFinished.
    QVERIFY(event.isAccepted());
}

void TestAppQueue::laterDropsWaitTheirTurn()
{
    const QString dst = m_tree->path(QStringLiteral("dst"));
    panes::IconPane *right = m_window->rightPane();
    // What had arrived when each operation ended.
    QList<QStringList> arrivedAtEachEnd;
    connect(right, &panes::IconPane::fileActionFinished, this,
        [this, &arrivedAtEachEnd](const QString &action, bool result) {
            QVERIFY(action == QLatin1String("copy") && result);
            arrivedAtEachEnd << m_tree->list(QStringLiteral("dst"));
        });

    // While the big file is being copied: a Ctrl drop, and a drop without
    // keys whose menu is answered "Copy Here".
    ProgressObserver progress;
    // -1 stands for "nothing queued yet". The callback tells its two phases apart by it.
    int valuesWhenQueued = -1;
    int valuesSinceQueued = 0;
    QString statusWhileWaiting;
    std::unique_ptr<MenuAnswerer> menu;
    progress.onValue = [&](QProgressDialog *, int) {
        if (valuesWhenQueued < 0 && progress.traces().first()->values.size() == 3) {
            // Set before the drops: the second one opens a menu, and progress values that arrive
            // meanwhile would otherwise queue the same files again.
            valuesWhenQueued = 3;
            drop({ QStringLiteral("small.txt") }, Qt::ControlModifier);
            // The answerer has to exist before the drop whose menu it answers, since that drop
            // does not return until the menu is closed. It is kept outside the callback so that
            // answered() can be asked at the end.
            menu.reset(new MenuAnswerer(QStringLiteral("&Copy Here")));
            drop({ QStringLiteral("third.txt") }, Qt::NoModifier);
            return;
        }
        // Fifty more values after the queuing show that copying went on. The text is read at the
        // fiftieth, when both drops should still be waiting.
        if (valuesWhenQueued >= 0 && ++valuesSinceQueued == 50)
            statusWhileWaiting = m_window->queueText();
    };
    drop({ QStringLiteral("big.bin") }, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(arrivedAtEachEnd.size(), 3, 30000);

    // The first copy went on while the others waited, and the status bar
    // said what waits.
    QVERIFY(menu && menu->answered());
    QVERIFY2(valuesSinceQueued >= 50, qPrintable(QString::number(valuesSinceQueued)));
    QCOMPARE(statusWhileWaiting,
        QStringLiteral("2 operations wait for the running one; next: Copy of \"small.txt\" into ")
            + dst);
    // One after the other, in the order of the drops.
    QCOMPARE(arrivedAtEachEnd,
        QList<QStringList>({ { QStringLiteral("big.bin") },
            { QStringLiteral("big.bin"), QStringLiteral("small.txt") },
            { QStringLiteral("big.bin"), QStringLiteral("small.txt"),
                QStringLiteral("third.txt") } }));
    QCOMPARE(QFileInfo(m_tree->path(QStringLiteral("dst/big.bin"))).size(), bigSize);
    QCOMPARE(m_tree->read(QStringLiteral("dst/third.txt")), QByteArray("third\n"));
    QCOMPARE(m_window->queueText(), QString());
}

void TestAppQueue::renameTrashAndDeletionWaitForTheCopy()
{
    m_tree->file(QStringLiteral("src/rename-me.txt"), QByteArray("rename\n"));
    m_tree->file(QStringLiteral("src/trash-me.txt"), QByteArray("trash\n"));
    m_tree->file(QStringLiteral("src/doomed/inner.txt"), QByteArray("inner\n"));
    panes::IconPane *left = m_window->leftPane();
    const panes::OperationQueue *queue = m_window->operations();
    QStringList srcWhenCopyEnded;
    connect(m_window->rightPane(), &panes::IconPane::fileActionFinished, this,
        [this, &srcWhenCopyEnded]() { srcWhenCopyEnded = m_tree->list(QStringLiteral("src")); });

    // One request after the other while the big file is being copied, each
    // once the one before waits: the rename, the Trash, the deletion.
    BoxAnswerer boxes;
    ProgressObserver progress;
    int asked = 0;
    QStringList statusWhileWaiting;
    progress.onValue = [&](QProgressDialog *, int) {
        // Step n is taken only once n requests are waiting. After the rename, for example, asked
        // is 1, and the Trash is not requested until waiting() has reached 1.
        if (progress.traces().first()->values.size() < 3 || queue->waiting() < asked)
            return;
        // asked goes up before the step is carried out. While the Trash's box is open, asked is
        // already 2 but only the rename waits, so a further value returns at the check above and
        // does not start the next step inside the box.
        switch (asked++) {
        case 0: {
            selectNames(left, { QStringLiteral("rename-me.txt") });
            left->renameCurrent();
            auto *editor = left->view()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(QStringLiteral("renamed.txt"));
            // Return commits the new name as a user would. The file must keep its old name until
            // the copy has ended.
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        }
        case 1:
            statusWhileWaiting << m_window->queueText();
            selectNames(left, { QStringLiteral("trash-me.txt") });
            boxes.expect(QMessageBox::Yes);
            left->trashSelection();
            break;
        case 2:
            statusWhileWaiting << m_window->queueText();
            selectNames(left, { QStringLiteral("doomed") });
            boxes.expect(QMessageBox::Yes);
            left->deleteSelection();
            break;
        case 3:
            // Adds no request and only reads the text with all three waiting. asked is then 4,
            // which waiting() cannot reach with three requests, so later values do nothing.
            statusWhileWaiting << m_window->queueText();
            break;
        }
    };
    drop({ QStringLiteral("big.bin") }, Qt::ControlModifier);
    // An empty queue is not enough, as it is also empty before the rest has been asked for. The
    // list filled at the end of the copy shows that this point has been passed.
    QTRY_VERIFY_WITH_TIMEOUT(
        !srcWhenCopyEnded.isEmpty() && !queue->isBusy() && queue->waiting() == 0, 30000);

    // Asked while the copy ran, without holding it still; carried out after it.
    QCOMPARE(asked, 4);
    VERIFY_BOXES(boxes);
    const QString src = m_tree->path(QStringLiteral("src"));
    QCOMPARE(boxLines(boxes),
        QStringList({ QStringLiteral("Move to Trash|Do you really want to move %1/trash-me.txt "
                                     "to the Trash?")
                          .arg(src),
            QStringLiteral("Delete|Do you really want to delete %1/doomed?").arg(src) }));
    QCOMPARE(statusWhileWaiting,
        QStringList({ QStringLiteral("Waits for the running operation: Rename of "
                                     "\"rename-me.txt\" to \"renamed.txt\""),
            QStringLiteral("2 operations wait for the running one; next: Rename of "
                           "\"rename-me.txt\" to \"renamed.txt\""),
            QStringLiteral("3 operations wait for the running one; next: Rename of "
                           "\"rename-me.txt\" to \"renamed.txt\"") }));
    // All three files and folders are still in place under their old names when the copy ends, so
    // none of the requests was carried out early.
    QCOMPARE(srcWhenCopyEnded,
        QStringList({ QStringLiteral("big.bin"), QStringLiteral("doomed"),
            QStringLiteral("rename-me.txt"), QStringLiteral("small.txt"),
            QStringLiteral("third.txt"), QStringLiteral("trash-me.txt") }));
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("big.bin"), QStringLiteral("renamed.txt"),
            QStringLiteral("small.txt"), QStringLiteral("third.txt") }));
    QCOMPARE(m_tree->read(QStringLiteral("src/renamed.txt")), QByteArray("rename\n"));
    QFile trashed(m_settings.dataHome() + QStringLiteral("/Trash/files/trash-me.txt"));
    QVERIFY(trashed.open(QIODevice::ReadOnly));
    QCOMPARE(trashed.readAll(), QByteArray("trash\n"));
    QCOMPARE(QFileInfo(m_tree->path(QStringLiteral("dst/big.bin"))).size(), bigSize);
    QCOMPARE(m_window->queueText(), QString());
}

void TestAppQueue::noCopyStartsInsideADeletion()
{
    // Enough entries that the deletion lets timers run several times; the
    // first folder goes first.
    const int folders = 100;
    // 100 folders with 40 files each make 4000 files. The numbers are padded to three digits, so
    // the folders run from d000 to d099 and also sort in that order.
    for (int folder = 0; folder < folders; ++folder) {
        for (int file = 0; file < 40; ++file)
            m_tree->file(QStringLiteral("src/doomed/d%1/f%2")
                             .arg(folder, 3, 10, QLatin1Char('0'))
                             .arg(file));
    }
    const QString doomed = m_tree->path(QStringLiteral("src/doomed"));
    // Starts as true, so the check at the end fails unless a finished copy has really found the
    // folder gone.
    bool doomedLeftWhenCopyEnded = true;
    int copies = 0;
    connect(m_window->rightPane(), &panes::IconPane::fileActionFinished, this,
        [&](const QString &action, bool result) {
            QVERIFY(action == QLatin1String("copy") && result);
            ++copies;
            doomedLeftWhenCopyEnded = QFileInfo::exists(doomed);
        });

    // A drop the moment the deletion has begun: its event comes while the
    // deletion lets timers run.
    bool dropped = false;
    QTimer duringDeletion;
    // A timer with interval 0 fires whenever events are processed, so it notices the first chance
    // the deletion gives it.
    duringDeletion.setInterval(0);
    connect(&duringDeletion, &QTimer::timeout, this, [&]() {
        if (dropped || QFileInfo::exists(doomed + QStringLiteral("/d000")))
            return;
        dropped = true;
        // d000 is gone and d099 is still there, which places the drop in the middle of the
        // deletion and neither before nor after it.
        QVERIFY(QFileInfo::exists(doomed + QStringLiteral("/d099")));
        drop({ QStringLiteral("small.txt") }, Qt::ControlModifier);
    });
    duringDeletion.start();

    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    selectNames(m_window->leftPane(), { QStringLiteral("doomed") });
    // The timer's drop arrives while this call is deleting. The copy must be held back until the
    // deletion is over, so only then can the count below reach 1.
    m_window->leftPane()->deleteSelection();
    QTRY_COMPARE_WITH_TIMEOUT(copies, 1, 30000);

    VERIFY_BOXES(boxes);
    QVERIFY(dropped);
    // The copy waited until the deletion had ended.
    QVERIFY(!doomedLeftWhenCopyEnded);
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("big.bin"), QStringLiteral("small.txt"),
            QStringLiteral("third.txt") }));
    QCOMPARE(m_tree->read(QStringLiteral("dst/small.txt")), QByteArray("small\n"));
}

void TestAppQueue::undoWaitsUntilNothingRuns()
{
    panes::IconPane *right = m_window->rightPane();
    int ended = 0;
    connect(right, &panes::IconPane::fileActionFinished, this, [&ended]() { ++ended; });
    drop({ QStringLiteral("small.txt") }, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 10000);
    auto *undo = m_window->findChild<QAction *>(QStringLiteral("undo"));
    QVERIFY(undo);
    QVERIFY(undo->isEnabled());

    // While the big file is being copied, the step before it is not taken
    // back, by the menu or by its shortcut.
    ProgressObserver progress;
    // Starts as true, so the test also fails if the callback never gets as far as reading the real
    // state.
    bool enabledDuringCopy = true;
    QStringList dstAfterUndoTried;
    progress.onValue = [&](QProgressDialog *, int) {
        // The size is 3 for one value of the first copy only, so Undo is tried once, early in the
        // copy.
        if (progress.traces().first()->values.size() != 3)
            return;
        enabledDuringCopy = undo->isEnabled();
        // A disabled action ignores trigger(). The shortcut is tried as well, since it is another
        // way to the same step.
        undo->trigger();
        QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
        dstAfterUndoTried = m_tree->list(QStringLiteral("dst"));
    };
    drop({ QStringLiteral("big.bin") }, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(ended, 2, 30000);
    QVERIFY(!enabledDuringCopy);
    // Undoing the first copy would have taken small.txt away, so its presence shows that neither
    // attempt had an effect.
    QVERIFY(dstAfterUndoTried.contains(QStringLiteral("small.txt")));
    QCOMPARE(m_tree->list(QStringLiteral("dst")),
        QStringList({ QStringLiteral("big.bin"), QStringLiteral("small.txt") }));
    // Then it may: the last step is the big copy.
    QVERIFY(undo->isEnabled());
    QVERIFY2(undo->text().contains(QStringLiteral("big.bin")), qPrintable(undo->text()));
}

void TestAppQueue::quitAsksWhileAnOperationRuns_data()
{
    QTest::addColumn<int>("answerValue"); // a QMessageBox::StandardButton
    QTest::newRow("Cancel: everything goes on") << int(QMessageBox::Cancel);
    QTest::newRow("Yes: the copy stops, what waits is dropped, the window closes")
        << int(QMessageBox::Yes);
}

void TestAppQueue::quitAsksWhileAnOperationRuns()
{
    QFETCH(int, answerValue);
    const auto answer = QMessageBox::StandardButton(answerValue);
    int finished = 0;
    connect(m_window->rightPane(), &panes::IconPane::fileActionFinished, this,
        [&finished]() { ++finished; });

    BoxAnswerer boxes;
    ProgressObserver progress;
    bool asked = false;
    progress.onValue = [&](QProgressDialog *, int) {
        if (asked || progress.traces().first()->values.size() < 3)
            return;
        // Set before close(), which opens the box and waits in it: values that arrive meanwhile
        // must not queue a second file or ask again.
        asked = true;
        drop({ QStringLiteral("small.txt") }, Qt::ControlModifier);
        // The answer is arranged before close(), and the drop before both, so one operation runs
        // and one waits when the question comes.
        boxes.expect(answer);
        m_window->close();
    };
    drop({ QStringLiteral("big.bin") }, Qt::ControlModifier);
    QTRY_VERIFY(asked);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Quit|A copy or move is still running. Stop it and quit?") });

    if (answer == QMessageBox::Cancel) {
        // Two endings, the big copy and the one that waited: after Cancel neither is lost.
        QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 30000);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_tree->list(QStringLiteral("dst")),
            QStringList({ QStringLiteral("big.bin"), QStringLiteral("small.txt") }));
        QCOMPARE(QFileInfo(m_tree->path(QStringLiteral("dst/big.bin"))).size(), bigSize);
        return;
    }
    // Cancelled: the partial copy is removed, the waiting copy never starts.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 30000);
    // The stopped copy still reports its end, so the count is 1. The waiting one must not add a
    // second.
    QCOMPARE(finished, 1);
    // Gives a copy that was wrongly left in the queue time to start before dst is checked for
    // being empty.
    QTest::qWait(50);
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList());
    QCOMPARE(QFileInfo(source(QStringLiteral("big.bin"))).size(), bigSize);
}

DRAGNDROP_TEST_MAIN(TestAppQueue)
#include "tst_app_queue.moc"
