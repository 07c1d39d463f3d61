// The status bar's size of a selection: what is counted (each folder once,
// links followed as the library does), when it says that part could not be
// read, and that the measuring runs off the GUI thread and is superseded by a
// newer selection.

#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "selectionsummary.h"
#include "sizeworker.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include <QFileSystemModel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <memory>

#include <sys/resource.h>

namespace {
// Rows name their items relative to the root of the tree, and the order is kept, because one row
// depends on a link being measured before the folder it leads into.
QStringList rootedPaths(const TreeBuilder &tree, const QStringList &relative)
{
    QStringList paths;
    for (const QString &path : relative)
        paths << tree.path(path);
    return paths;
}
} // namespace

// One tree serves measuresSelection and the window test, so its sizes and its top level are fixed
// values that both rely on. The descriptor test builds a tree of its own.
class TestAppSize : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void measuresSelection_data();
    void measuresSelection();
    void treeDeeperThanTheDescriptorLimit();
    void summaryTexts();
    void measuredOffTheGuiThreadAndSuperseded();

private:
    // Built once in initTestCase and not changed afterwards. An entry added at its root also
    // changes the folder and file counts that the window test expects.
    std::unique_ptr<TreeBuilder> m_tree;
};

void TestAppSize::initTestCase()
{
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    TreeBuilder &tree = *m_tree;
    tree.file(QStringLiteral("one.bin"), 1000);
    // The files under folder add up to 20000 + 300 + 4000 = 24300 bytes, the sum that several rows
    // expect.
    tree.file(QStringLiteral("folder/a.bin"), 20000);
    tree.file(QStringLiteral("folder/.hidden"), 300);
    tree.file(QStringLiteral("folder/sub/b.bin"), 4000);
    tree.symlink(QStringLiteral("toFolder"), tree.path(QStringLiteral("folder")));
    tree.symlink(QStringLiteral("toSub"), tree.path(QStringLiteral("folder/sub")));
    tree.symlink(QStringLiteral("broken"), tree.path(QStringLiteral("nowhere")));
    tree.fifo(QStringLiteral("pipe"));
    // A link back to its own folder: the walk must end.
    tree.file(QStringLiteral("cycle/c.bin"), 500);
    tree.symlink(QStringLiteral("cycle/again"), tree.path(QStringLiteral("cycle")));
    // Part of this tree cannot be read.
    tree.file(QStringLiteral("mixed/readable.bin"), 7000);
    // Files go in before the modes are taken away, since nothing can be created inside a folder
    // that is already closed.
    tree.file(QStringLiteral("mixed/closed/secret.bin"), 9000);
    tree.file(QStringLiteral("mixed/listonly/hidden.bin"), 11000);
    // Mode 0 allows neither listing nor entering, so the 9000 bytes inside stay unknown.
    tree.chmod(QStringLiteral("mixed/closed"), 0);
    // Mode 0444 lets the names be listed, but without the execute bit the entries cannot be
    // examined, so the 11000 bytes are not counted although hidden.bin is seen.
    tree.chmod(QStringLiteral("mixed/listonly"), 0444);
    tree.file(QStringLiteral("locked/inner.bin"), 5000);
    tree.chmod(QStringLiteral("locked"), 0);
}

void TestAppSize::measuresSelection_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("complete");
    // Marks the rows whose result depends on permission bits being enforced.
    QTest::addColumn<bool>("permissions");

    QTest::newRow("file") << QStringList { QStringLiteral("one.bin") } << qint64(1000) << true
                          << false;
    QTest::newRow("folder with hidden and nested files")
        << QStringList { QStringLiteral("folder") } << qint64(24300) << true << false;
    QTest::newRow("file and folder")
        << QStringList { QStringLiteral("one.bin"), QStringLiteral("folder") } << qint64(25300)
        << true << false;
    QTest::newRow("folder and a link to it count once")
        << QStringList { QStringLiteral("folder"), QStringLiteral("toFolder") } << qint64(24300)
        << true << false;
    // The link comes first here, so b.bin is reached through toSub before the walk of folder meets
    // sub. Its 4000 bytes must still be counted once, or the sum would be 28300.
    QTest::newRow("a link into a folder that comes later counts once")
        << QStringList { QStringLiteral("toSub"), QStringLiteral("folder") } << qint64(24300)
        << true << false;
    QTest::newRow("link to a folder alone")
        << QStringList { QStringLiteral("toFolder") } << qint64(24300) << true << false;
    QTest::newRow("broken link and pipe hold nothing, nothing unread")
        << QStringList { QStringLiteral("broken"), QStringLiteral("pipe") } << qint64(0) << true
        << false;
    QTest::newRow("link cycle ends")
        << QStringList { QStringLiteral("cycle") } << qint64(500) << true << false;
    // An item that no longer exists adds nothing and leaves the result complete. Only what exists
    // but cannot be read makes it incomplete.
    QTest::newRow("missing item") << QStringList { QStringLiteral("gone") } << qint64(0) << true
                                  << false;
    QTest::newRow("unreadable folders inside count what can be read")
        << QStringList { QStringLiteral("mixed") } << qint64(7000) << false << true;
    // The 1000 bytes of one.bin still count beside the folder that cannot be opened.
    QTest::newRow("unreadable selected folder")
        << QStringList { QStringLiteral("one.bin"), QStringLiteral("locked") } << qint64(1000)
        << false << true;
}

void TestAppSize::measuresSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(qint64, bytes);
    QFETCH(bool, complete);
    QFETCH(bool, permissions);
    // Root passes over permission bits and would count 7000 + 9000 + 11000 = 27000 bytes in mixed,
    // so these rows need an ordinary user.
    if (permissions)
        REQUIRE_UNPRIVILEGED();
    // Passed as the cancel flag; it stays false, so the walk runs to its end.
    const std::atomic<bool> running(false);
    const panes::SelectionSize size
        = panes::measureSelection(rootedPaths(*m_tree, selected), running);
    QCOMPARE(size.bytes, bytes);
    QCOMPARE(size.complete, complete);
}

// A walk that kept one descriptor open for each level would run out at a limit of 200, as the tree
// is 251 folders deep. Both files must be found all the same: 777 + 23 = 800 bytes, with nothing
// reported as unread.
void TestAppSize::treeDeeperThanTheDescriptorLimit()
{
    // Deeper than the descriptors this process may hold at once.
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    QString deep = QStringLiteral("top");
    for (int level = 0; level < 250; ++level)
        deep += QStringLiteral("/d");
    tree.file(deep + QStringLiteral("/bottom.bin"), 777);
    tree.file(QStringLiteral("top/near.bin"), 23);
    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Only the soft limit is lowered. The hard limit stays, which lets the process raise the soft
    // one again.
    struct rlimit low = before;
    low.rlim_cur = 200;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::atomic<bool> running(false);
    const panes::SelectionSize size
        = panes::measureSelection({ tree.path(QStringLiteral("top")) }, running);
    // Put back before the results are compared: a failed QCOMPARE leaves the function at once, and
    // the tests after it would run with the low limit.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &before), 0);
    QCOMPARE(size.bytes, qint64(800));
    QVERIFY(size.complete);
}

void TestAppSize::summaryTexts()
{
    QCOMPARE(panes::selectionSummary(0, 0, true), QString());
    QCOMPARE(panes::selectionSummary(1, 3 * 1024 * 1024, true),
        QStringLiteral("1 item selected, 3.00 MiB"));
    // 4608 KiB / 1024 = 4.5 MiB, shown with two decimals.
    QCOMPARE(panes::selectionSummary(2, 4608 * 1024, true),
        QStringLiteral("2 items selected, 4.50 MiB"));
    // 7000 / 1024 = 6.836, rounded to 6.84. An incomplete sum is a lower bound, hence "at least".
    QCOMPARE(panes::selectionSummary(2, 7000, false),
        QStringLiteral("2 items selected, at least 6.84 KiB (some folders could not be read)"));
    QCOMPARE(panes::selectionMeasuringSummary(3), QStringLiteral("3 items selected, measuring…"));
}

void TestAppSize::measuredOffTheGuiThreadAndSuperseded()
{
    // A measurer that holds the first request until the test lets it go, as
    // a large tree on a slow disk would.
    QSemaphore release;
    QSemaphore started;
    // Atomic because the measurer writes these off the GUI thread while the test reads them.
    std::atomic<QThread *> firstThread { nullptr };
    std::atomic<bool> firstSawCancel { false };
    auto measurer = [&](const QStringList &files, const std::atomic<bool> &cancelled) {
        panes::SelectionSize size;
        // Only a selection of just folder is held; toFolder does not match the slash and the lower
        // case name. Every request held here needs one release of its own.
        if (files.size() == 1 && files.first().endsWith(QStringLiteral("/folder"))) {
            firstThread = QThread::currentThread();
            started.release();
            release.acquire();
            firstSawCancel = cancelled.load();
            size.bytes = 999; // must never be shown
            return size;
        }
        return panes::measureSelection(files, cancelled);
    };

    // Declared after the semaphores and flags that the measurer captures by reference, so the
    // window is destroyed before them.
    panes::MainWindow window;
    window.sizeWorker()->setMeasurer(measurer);
    QVERIFY(window.leftPane()->setFolder(m_tree->root()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panes::IconView *view = window.leftPane()->view();
    view->setFocus();
    panes::FileModel *model = window.leftPane()->model();
    // Looked up anew at each use: the model sorts its rows again as the
    // details of the files come in, which moves plain indexes.
    const auto folder = [&]() { return model->index(m_tree->path(QStringLiteral("folder"))); };
    const auto one = [&]() { return model->index(m_tree->path(QStringLiteral("one.bin"))); };
    // The model fills in the background, so wait until both items have a place in the view before
    // selecting them.
    QTRY_VERIFY(view->visualRect(folder()).isValid() && view->visualRect(one()).isValid());
    QSignalSpy shown(window.sizeWorker(), &panes::SizeWorker::measured);

    view->selectionModel()->select(folder(), QItemSelectionModel::ClearAndSelect);
    // This blocks the GUI thread without handling events, so the measurer has to start without any
    // help from the event loop, or the wait ends after ten seconds.
    QVERIFY(started.tryAcquire(1, 10000));
    QVERIFY(firstThread.load() != QThread::currentThread());
    // The window goes on while the first measurement hangs.
    QTest::qWait(50);
    QCOMPARE(window.selectionText(), QStringLiteral("1 item selected, measuring…"));

    view->selectionModel()->select(one(), QItemSelectionModel::ClearAndSelect);
    // The first request is still held at this point, so the second measurement must not wait in
    // line behind it.
    QTRY_COMPARE(window.selectionText(), QStringLiteral("1 item selected, 1000 bytes"));
    release.release();
    QTRY_VERIFY(firstSawCancel.load());
    // Leaves time for a late result of 999 bytes to arrive, if one were sent at all.
    QTest::qWait(100);
    QCOMPARE(window.selectionText(), QStringLiteral("1 item selected, 1000 bytes"));
    // Only the measurement of one.bin was reported; the superseded one ended without a signal.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).toStringList(),
        QStringList { m_tree->path(QStringLiteral("one.bin")) });

    // An empty selection supersedes too: the text tells about the folder.
    view->selectionModel()->select(folder(), QItemSelectionModel::ClearAndSelect);
    QVERIFY(started.tryAcquire(1, 10000));
    view->selectionModel()->clearSelection();
    // At the root, cycle, folder, locked and mixed plus the links toFolder and toSub make 6
    // folders; one.bin, broken and pipe make 3 files.
    const QString folderText = QStringLiteral("6 folders, 3 files, ");
    // No events are handled between clearing the selection and this check, so the text must change
    // at once.
    QVERIFY2(window.selectionText().startsWith(folderText), qPrintable(window.selectionText()));
    release.release();
    QTest::qWait(100);
    QVERIFY2(window.selectionText().startsWith(folderText), qPrintable(window.selectionText()));
    QCOMPARE(shown.count(), 1);
}

DRAGNDROP_TEST_MAIN(TestAppSize)
#include "tst_app_size.moc"
