// The window's parts around the panes: the playground made on first start and
// reused after, the log dock that lists the library's records and sets its
// logger's level, and the status bar's selection size.

#include "boxanswerer.h"
#include "filemanip.h"
#include "iconpane.h"
#include "iconview.h"
#include "logcapture.h"
#include "logdock.h"
#include "logger.h"
#include "mainwindow.h"
#include "playground.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeWidget>

// Runs the real playground, log dock, icon pane and main window against temporary folders, then
// compares what ends up on disk, in the widgets and in the library's log records. Each test builds
// its own tree and widgets; the library's named logger is the state that reaches beyond one test,
// so the log dock test puts its level back. Tests that look at geometry, pixels or focus first
// show the window and wait until it is exposed. Copies run inside the call under test, so answers
// to boxes and progress handlers are set up before it.
class TestAppWindow : public QObject {
    Q_OBJECT
private slots:
    void playgroundIsMadeOnceAndReused();
    void logDockListsRecordsAndSetsLevel();
    void statusBarShowsSelectionSize();
    void panesHaveAccessibleNamesAndTheActiveOneIsMarked();
    void unreadableFolderSaysSo_data();
    void unreadableFolderSaysSo();
    void escapeCancelsTheLibrarysProgress();
};

// Calls ensure() twice on the same paths: first where nothing exists, then after a file was
// edited, a file deleted and a whole pane folder removed. The second call shows what is repaired
// and what is left alone.
void TestAppWindow::playgroundIsMadeOnceAndReused()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const panes::Playground playground = panes::Playground::at(tree.path(QStringLiteral("data")));
    QCOMPARE(playground.left, tree.path(QStringLiteral("data/playground/Left")));
    QCOMPARE(playground.right, tree.path(QStringLiteral("data/playground/Right")));
    QString error;
    QVERIFY2(playground.ensure(&error), qPrintable(error));
    // The whole listing is compared, hidden file included, so an extra entry fails as surely as a
    // missing one. Folders end in a slash.
    QCOMPARE(tree.tree(QStringLiteral("data/playground")),
        QStringList({ QStringLiteral("Left/"), QStringLiteral("Left/.hidden-settings"),
            QStringLiteral("Left/Projects/"), QStringLiteral("Left/Projects/Archive/"),
            QStringLiteral("Left/Projects/Archive/old.txt"),
            QStringLiteral("Left/Projects/plan.md"), QStringLiteral("Left/large.bin"),
            QStringLiteral("Left/notes.txt"), QStringLiteral("Left/picture.png"),
            QStringLiteral("Left/table.csv"), QStringLiteral("Right/"),
            QStringLiteral("Right/welcome.txt") }));
    QCOMPARE(QFileInfo(playground.left + QStringLiteral("/large.bin")).size(),
        panes::Playground::largeFileSize);
    // The hex escape ends at the P, which is no hex digit, so the literal is the byte 0x89
    // followed by "PNG", the start of the PNG signature. The picture is not decoded here.
    QVERIFY(tree.read(QStringLiteral("data/playground/Left/picture.png")).startsWith("\x89PNG"));

    // What the user did there stays; only a missing pane folder comes back.
    tree.file(QStringLiteral("data/playground/Left/notes.txt"), QByteArray("mine\n"));
    QVERIFY(QFile::remove(playground.left + QStringLiteral("/table.csv")));
    QVERIFY(QDir(playground.right).removeRecursively());
    QVERIFY2(playground.ensure(&error), qPrintable(error));
    QCOMPARE(tree.read(QStringLiteral("data/playground/Left/notes.txt")), QByteArray("mine\n"));
    QVERIFY(!tree.exists(QStringLiteral("data/playground/Left/table.csv")));
    // The folder returns empty: welcome.txt belongs to the first filling and is not written again.
    QCOMPARE(tree.list(QStringLiteral("data/playground/Right")), QStringList());
}

void TestAppWindow::logDockListsRecordsAndSetsLevel()
{
    // Held by reference, so the later reads of the level see what the dock's box has set. The old
    // level is read before the dock exists, so that the value put back at the end predates every
    // change made here.
    vo::Logger &logger = vo::Logger::logger(QStringLiteral("dragndrop.filemanip"));
    const int levelBefore = logger.level;
    panes::LogDock dock;
    QComboBox *level = dock.levelBox();
    QCOMPARE(level->currentText(), QStringLiteral("Warnings"));

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    QStringList files { tree.file(QStringLiteral("a.txt"), QByteArray("a")) };
    const QString missing = tree.path(QStringLiteral("missing"));
    LogCapture capture;
    BoxAnswerer boxes;
    // The answer is queued ahead of the copy, because the box opens and is answered before
    // copyFileList() returns.
    boxes.expect(QMessageBox::Ok);
    QVERIFY(!vo::FileManip::copyFileList(files, missing, nullptr, false));
    VERIFY_BOXES(boxes);
    QCOMPARE(capture.count(), 1);
    const vo::LogRecord &record = capture.records().first();
    QCOMPARE(dock.list()->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = dock.list()->topLevelItem(0);
    // Plain words first: when, and what happened to which path.
    QCOMPARE(row->text(0), record.time.toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(row->text(1),
        QStringLiteral("Copy failed. Target directory does not exist. Some files might have been "
                       "deleted outside the application. Refresh the icon pane."));
    // The id and the source location are in the details and the tooltips.
    const QString source = QStringLiteral("%1:%2").arg(record.file).arg(record.line);
    // File and line are taken from the captured record, so edits that shift lines in the library
    // do not break this test; only the start of the path is fixed.
    QVERIFY2(
        record.file.startsWith(QStringLiteral("libdragndrop/filemanip_")), qPrintable(record.file));
    QCOMPARE(row->text(2), QStringLiteral("WARNING FILEMANIP_COPYFAILED, ") + source);
    const QString tooltip = QStringLiteral("Copy failed\n") + row->text(1) + QStringLiteral("\n\n")
        + record.time.toString(Qt::ISODateWithMs)
        + QStringLiteral("\nLevel: WARNING\nMessage id: FILEMANIP_COPYFAILED\nSource: ") + source
        + QStringLiteral("\nFunction: ") + record.function;
    // Every column carries the same tooltip, so the details can be read wherever the pointer rests
    // on the row.
    for (int column = 0; column < 3; ++column)
        QCOMPARE(row->toolTip(column), tooltip);
    QCOMPARE(dock.list()->columnCount(), 3);

    // Errors only: the library still shows its box but writes no record.
    level->setCurrentIndex(level->findText(QStringLiteral("Errors")));
    // Read straight after the selection with no event pass between, so the dock has to pass the
    // level on at once.
    QCOMPARE(logger.level, 1);
    boxes.expect(QMessageBox::Ok);
    QVERIFY(!vo::FileManip::copyFileList(files, missing, nullptr, false));
    VERIFY_BOXES(boxes);
    // Still the one row from the first copy: at level 1 the second warning is not recorded.
    QCOMPARE(dock.list()->topLevelItemCount(), 1);

    level->setCurrentIndex(level->findText(QStringLiteral("Debug")));
    QCOMPARE(logger.level, 4);
    logger.level = levelBefore;
}

void TestAppWindow::statusBarShowsSelectionSize()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // Only the folder is selected, so the expected size is 1 MiB + 512 KiB = 1.50 MiB. Leaving out
    // the hidden file would give 1.00 MiB, and adding the unselected big.bin would give 4.50 MiB.
    tree.file(QStringLiteral("big.bin"), 3 * 1024 * 1024);
    tree.file(QStringLiteral("folder/inner.bin"), 1024 * 1024);
    tree.file(QStringLiteral("folder/.hidden"), 512 * 1024);

    panes::MainWindow window;
    QVERIFY(window.leftPane()->setFolder(tree.root()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panes::IconView *view = window.leftPane()->view();
    view->setFocus();
    const QModelIndex folder
        = window.leftPane()->model()->index(tree.path(QStringLiteral("folder")));
    // The file system model loads folders in the background, so the item is selected only once the
    // view has laid it out.
    QTRY_VERIFY(view->visualRect(folder).isValid());
    view->selectionModel()->select(folder, QItemSelectionModel::Select);
    // Measured off the GUI thread: the text comes when the measuring is done.
    auto statusTexts = [&window]() {
        // Gathers every label in the bar, so the test does not depend on which of them shows the
        // size.
        QStringList texts;
        for (const QLabel *label : window.statusBar()->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    };
    QTRY_VERIFY2(statusTexts().contains(QStringLiteral("1 item selected, 1.50 MiB")),
        qPrintable(statusTexts().join(QLatin1Char('|'))));
}

void TestAppWindow::panesHaveAccessibleNamesAndTheActiveOneIsMarked()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    panes::MainWindow window;
    QVERIFY(window.leftPane()->setFolder(tree.root()));
    QVERIFY(window.rightPane()->setFolder(tree.root()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // One pane with the accessible names expected of it: pane_ for the pane itself, then those of
    // its view and its location field.
    struct Names {
        panes::IconPane *pane;
        const char *pane_;
        const char *view;
        const char *location;
    };
    for (const Names &names : { Names { window.leftPane(), "Left pane", "Files of the left pane",
                                    "Location of the left pane" },
             Names { window.rightPane(), "Right pane", "Files of the right pane",
                 "Location of the right pane" } }) {
        QCOMPARE(names.pane->accessibleName(), QString::fromUtf8(names.pane_));
        QCOMPARE(names.pane->view()->accessibleName(), QString::fromUtf8(names.view));
        // Found by type and object name, so the field has to keep the name "location".
        QCOMPARE(names.pane->findChild<QLineEdit *>(QStringLiteral("location"))->accessibleName(),
            QString::fromUtf8(names.location));
    }

    // The frame in the highlight colour goes with the focus.
    auto marked = [](panes::IconPane *pane) {
        // The image's own height is used, since on a scaled display it has more pixels than the
        // pane has units. An image 400 pixels high is sampled at column 0, row 200, so the frame
        // has to reach the outermost column.
        const QImage image = pane->grab().toImage();
        const QColor edge = image.pixelColor(0, image.height() / 2);
        return edge == pane->palette().color(QPalette::Highlight);
    };
    // Nothing has set the focus yet: the left pane is the active one from the start.
    QVERIFY(window.leftPane()->isActive());
    QVERIFY(marked(window.leftPane()));
    QVERIFY(!marked(window.rightPane()));
    QCOMPARE(window.leftPane()->accessibleDescription(), QStringLiteral("Active pane"));

    // A widget gets the keyboard focus only in an active window, so activation comes before
    // setFocus().
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.rightPane()->view()->setFocus();
    QTRY_VERIFY(window.rightPane()->isActive());
    QVERIFY(!window.leftPane()->isActive());
    QVERIFY(marked(window.rightPane()));
    QVERIFY(!marked(window.leftPane()));
    QCOMPARE(window.activePane(), window.rightPane());
    QCOMPARE(window.leftPane()->accessibleDescription(), QString());
}

// On a folder, read permission lists the names and execute permission reaches the entries. The
// pane needs both, so lacking either one gives the same notice as lacking both.
void TestAppWindow::unreadableFolderSaysSo_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("notice");
    const QString denied = QStringLiteral(
        "You are not allowed to read this folder, so what it holds cannot be shown.");
    QTest::newRow("readable") << 0755 << QString();
    QTest::newRow("no permissions") << 0 << denied;
    QTest::newRow("list but not enter") << 0444 << denied;
    QTest::newRow("enter but not list") << 0111 << denied;
}

void TestAppWindow::unreadableFolderSaysSo()
{
    QFETCH(int, mode);
    QFETCH(QString, notice);
    // Root passes over permission bits, so the restricted rows need an ordinary user; the readable
    // row runs for anyone.
    if (mode != 0755)
        REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // The file goes in before the mode is changed, as a folder without write permission takes no
    // new entries.
    tree.file(QStringLiteral("shut/inside.txt"), QByteArray("x"));
    tree.dir(QStringLiteral("open"));
    tree.chmod(QStringLiteral("shut"), mode);

    panes::IconPane pane(QStringLiteral("left"));
    // An unreadable folder is still accepted: the pane goes there and explains itself instead of
    // refusing.
    QVERIFY(pane.setFolder(tree.path(QStringLiteral("shut"))));
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(pane.view()->notice(), notice);
    QCOMPARE(pane.view()->accessibleDescription(), notice);
    if (!notice.isEmpty()) {
        // isVisible() also needs every ancestor to be shown, which is why the pane was shown
        // first. The label has to fill the whole viewport.
        QLabel *label = pane.view()->viewport()->findChild<QLabel *>(QStringLiteral("notice"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->geometry(), pane.view()->viewport()->rect());
    }

    // A folder that can be read shows its icons again, not the notice.
    QVERIFY(pane.setFolder(tree.path(QStringLiteral("open"))));
    QCOMPARE(pane.view()->notice(), QString());
}

void TestAppWindow::escapeCancelsTheLibrarysProgress()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    QStringList files { tree.file(QStringLiteral("big.bin"), 64 * 1024 * 1024) };
    tree.dir(QStringLiteral("into"));
    panes::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.leftPane()->view()->setFocus();

    // The dialog appears early (on a fast disk the copy would end before its
    // four seconds are up) and, as a window manager leaves a tool window, the
    // main window keeps the activation; the user then presses Escape where
    // the focus is.
    ProgressObserver progress;
    // Lives outside the handler, which captures it by reference, and is checked once the copy has
    // returned.
    bool escaped = false;
    progress.onValue = [&escaped, &window](QProgressDialog *dialog, int) {
        // First call: show the dialog, hand the activation back to the main window and leave, so
        // that the focus is judged at a later value. Once escaped is set this branch is closed, so
        // a dialog hidden by the cancel is not shown again.
        if (!dialog->isVisible() && !escaped) {
            dialog->show();
            window.activateWindow();
            return;
        }
        // Null while no window of the application has the focus. The key goes to the focused
        // widget, and only if that lies in the dialog; sending it to the dialog directly would
        // prove nothing about where the user's key press lands.
        QWidget *focus = QApplication::focusWidget();
        if (!escaped && focus && focus->window() == dialog) {
            escaped = true;
            QTest::keyClick(focus, Qt::Key_Escape);
        }
    };
    // A cancel is not a failure: the call still returns true.
    QVERIFY(vo::FileManip::copyFileList(files, tree.path(QStringLiteral("into")), &window, false));
    QVERIFY2(escaped, "the progress dialog never had the keyboard focus");
    QCOMPARE(progress.count(), 1);
    // Cancelled: the partial copy is gone, the original stays.
    QCOMPARE(tree.list(QStringLiteral("into")), QStringList());
    // size() returns a qint64 and QCOMPARE wants the same type on both sides, hence the cast.
    QCOMPARE(QFileInfo(files.first()).size(), qint64(64 * 1024 * 1024));
}

DRAGNDROP_TEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
