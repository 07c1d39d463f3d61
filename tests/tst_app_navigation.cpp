// Where a pane goes: away from a folder that another program removed, renamed
// or unmounted, to its nearest existing parent, saying so in the status bar;
// Back and Forward; the location bar (Ctrl+L, a typed folder or file, Tab);
// Reload; and what the status bar and the title say about the folder shown.

#include "apptest.h"
#include "iconpane.h"
#include "iconview.h"
#include "locationbar.h"
#include "mainwindow.h"
#include "mountnamespace.h"
#include "operationqueue.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

// Drives the window and its panes as a user would, with key presses, mouse clicks and real changes
// on disk, and compares the folder, selection, status bar and title with what is expected. Each
// test builds its own scratch tree and widgets, so the tests share nothing but the settings
// prepared in initTestCase. A test with a _data partner runs once for each row and fetches the
// columns by name. Tests that send keys to a pane go through openWindow first, because the list
// needs focus in an active window. Results that come through the event loop are waited for; those
// due on return are compared at once.
class TestAppNavigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void goneFolderGivesWayToItsParent_data();
    void goneFolderGivesWayToItsParent();
    void backAndForwardPerPane_data();
    void backAndForwardPerPane();
    void locationBarOpensWhatIsTyped_data();
    void locationBarOpensWhatIsTyped();
    void tabCompletesPaths_data();
    void tabCompletesPaths();
    void reloadListsAnew();
    void statusBarAndTitleDescribeTheFolder();

private:
    // A window on root/a (left) and root (right), active, the left list
    // focused.
    void openWindow(panes::MainWindow &window, const TreeBuilder &tree);
    // A member and not a local of initTestCase, so that it outlives that function and lasts for
    // all the tests.
    AppTestSettings m_settings;
};

void TestAppNavigation::initTestCase()
{
    // Qt Test runs none of the test functions when this check in initTestCase fails.
    QVERIFY(m_settings.setUp());
}

void TestAppNavigation::goneFolderGivesWayToItsParent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("shown"); // below the tree's root
    QTest::addColumn<QString>("expected"); // where the pane goes
    // While an operation of ours runs; a removal is seen at once, an
    // unmount when the operation ends.
    QTest::addColumn<bool>("duringOperation");
    QTest::newRow("removed with its content")
        << QStringLiteral("remove") << QStringLiteral("a/b/c") << QStringLiteral("a/b") << false;
    QTest::newRow("renamed") << QStringLiteral("rename") << QStringLiteral("a/b/c")
                             << QStringLiteral("a/b") << false;
    // Renaming a/b to a/z takes away both a/b/c and a/b. The search upwards has to pass one
    // missing level and stop at a, unlike the other rows, where the direct parent is still there.
    QTest::newRow("a parent renamed") << QStringLiteral("rename parent") << QStringLiteral("a/b/c")
                                      << QStringLiteral("a") << false;
    // The mount point a/b/c is a plain directory that is there again, empty, after the unmount.
    // The pane must still leave it for a/b, so whether the path exists cannot be the only test of
    // a folder being gone.
    QTest::newRow("its file system unmounted")
        << QStringLiteral("unmount") << QStringLiteral("a/b/c") << QStringLiteral("a/b") << false;
    QTest::newRow("removed while an operation runs")
        << QStringLiteral("remove") << QStringLiteral("a/b/c") << QStringLiteral("a/b") << true;
    QTest::newRow("unmounted while an operation runs")
        << QStringLiteral("unmount") << QStringLiteral("a/b/c") << QStringLiteral("a/b") << true;
}

void TestAppNavigation::goneFolderGivesWayToItsParent()
{
    QFETCH(QString, how);
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QFETCH(bool, duringOperation);
    // Mounting needs rights that an ordinary user lacks, so the unmount rows enter a mount
    // namespace before they create anything. The other rows run without it.
    if (how == QLatin1String("unmount"))
        RUN_IN_MOUNT_NAMESPACE();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString folder = tree.path(shown);
    QVERIFY(QDir().mkpath(folder));
    // The directory must exist before it can be mounted on, and the mount must come before
    // inside.txt is written: that way the file lies on the tmpfs and vanishes with it.
    if (how == QLatin1String("unmount"))
        QVERIFY2(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr) == 0,
            std::strerror(errno));
    tree.file(shown + QStringLiteral("/inside.txt"), QByteArray("x"));

    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(folder));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // One row means that inside.txt has been listed. Waiting for it makes sure the pane really
    // shows the folder before the folder is taken away.
    QTRY_COMPARE(pane->model()->rowCount(pane->view()->rootIndex()), 1);

    // Makes the change named by the row and returns whether it worked. The last return stands for
    // "unmount" and for whatever has no branch above, so a new way in the table needs a branch of
    // its own.
    const auto change = [&]() {
        if (how == QLatin1String("remove"))
            return QDir(folder).removeRecursively();
        // The content lives on as a/b/c-renamed, next to the old name. The pane is expected to go
        // up to a/b and not to follow the folder to its new name.
        if (how == QLatin1String("rename"))
            return QDir().rename(folder, folder + QStringLiteral("-renamed"));
        if (how == QLatin1String("rename parent"))
            return QDir().rename(
                tree.path(QStringLiteral("a/b")), tree.path(QStringLiteral("a/z")));
        return ::umount(QFile::encodeName(folder).constData()) == 0;
    };
    if (duringOperation) {
        bool changed = false;
        QString leftFor;
        // The lambda writes to locals by reference and the checks below read them straight away,
        // so the test relies on run() having carried the operation out by the time it returns.
        window.operations()->run(QStringLiteral("a long operation"), [&]() {
            changed = change();
            QElapsedTimer waited;
            waited.start();
            // qWait lets events through, which gives the pane its chance to react in the middle of
            // the operation. The loop ends when the pane moves or after 1500 ms; the unmount row,
            // where the move is due only after the operation, can use up the whole time.
            while (pane->folder() == folder && waited.elapsed() < 1500)
                QTest::qWait(20);
            leftFor = pane->folder();
        });
        QVERIFY(changed);
        // Only a removal has to be noticed before the operation ends. For an unmount the wait
        // below is the check.
        if (how == QLatin1String("remove"))
            QCOMPARE(leftFor, tree.path(expected));
    } else {
        QVERIFY2(change(), std::strerror(errno));
    }
    QTRY_COMPARE(pane->folder(), tree.path(expected));
    // Giving both paths to one arg() call fills the two places in a single pass, so a percent sign
    // with a digit inside the first path would not be taken for a placeholder.
    QCOMPARE(window.statusBar()->currentMessage(),
        QStringLiteral("%1 is no longer there (removed, renamed or unmounted); showing %2.")
            .arg(folder, tree.path(expected)));
    QCOMPARE(pane->selectedFiles(), QStringList());
}

// The folders are set before the window is shown. Activation comes before the focus, since
// hasFocus() is true only inside the active window and key events sent to the list are meant to
// act as they do for a user.
void TestAppNavigation::openWindow(panes::MainWindow &window, const TreeBuilder &tree)
{
    QVERIFY(window.leftPane()->setFolder(tree.path(QStringLiteral("a"))));
    QVERIFY(window.rightPane()->setFolder(tree.root()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.leftPane()->view()->setFocus();
    QTRY_VERIFY(window.leftPane()->view()->hasFocus());
}

void TestAppNavigation::backAndForwardPerPane_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("Alt+Left and Alt+Right") << QStringLiteral("alt");
    QTest::newRow("Backspace and Alt+Right") << QStringLiteral("backspace");
    QTest::newRow("the mouse's back and forward buttons") << QStringLiteral("mouse");
}

void TestAppNavigation::backAndForwardPerPane()
{
    QFETCH(QString, keys);
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.dir(QStringLiteral("a/b/c"));
    tree.dir(QStringLiteral("gone"));
    panes::MainWindow window;
    openWindow(window, tree);
    panes::IconPane *pane = window.leftPane();
    panes::IconView *view = pane->view();
    // An item view gets its mouse events through the viewport but its keys on the view itself,
    // hence the two different targets.
    auto back = [&]() {
        if (keys == QLatin1String("mouse"))
            QTest::mouseClick(view->viewport(), Qt::BackButton, {}, QPoint(5, 5));
        else if (keys == QLatin1String("backspace"))
            QTest::keyClick(view, Qt::Key_Backspace);
        else
            QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    };
    // Backspace has no opposite key, so its row goes forward with Alt+Right like the first one.
    auto forward = [&]() {
        if (keys == QLatin1String("mouse"))
            QTest::mouseClick(view->viewport(), Qt::ForwardButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(view, Qt::Key_Right, Qt::AltModifier);
    };
    QAction *backAction = window.findChild<QAction *>(QStringLiteral("back"));
    // openWindow has called setFolder once by now. Back must still be disabled: the first folder
    // opened is the start of the history and not a step that can be taken back.
    QVERIFY(!backAction->isEnabled());

    // a, then a/b/c by the location, gone, then Up to the root.
    QVERIFY(pane->setFolder(tree.path(QStringLiteral("a/b/c"))));
    QVERIFY(pane->setFolder(tree.path(QStringLiteral("gone"))));
    // Going up is a step in the history like any other. It is now a, a/b/c, gone, root, with the
    // pane at the end.
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(pane->folder(), tree.root());
    QVERIFY(backAction->isEnabled());
    // The folder is removed while the pane shows the root, so it stays behind as a dead entry in
    // the middle of the history.
    QVERIFY(QDir(tree.path(QStringLiteral("gone"))).removeRecursively());

    back(); // over the folder that has gone since
    QCOMPARE(pane->folder(), tree.path(QStringLiteral("a/b/c")));
    back();
    QCOMPARE(pane->folder(), tree.path(QStringLiteral("a")));
    QVERIFY(!backAction->isEnabled());
    back(); // nothing before: stays
    QCOMPARE(pane->folder(), tree.path(QStringLiteral("a")));
    // The way forward passes the same entries: from a to a/b/c, then over the missing folder to
    // the root.
    forward();
    QCOMPARE(pane->folder(), tree.path(QStringLiteral("a/b/c")));
    forward();
    QCOMPARE(pane->folder(), tree.root());
    // A new way from here forgets what lay ahead.
    back();
    // Back has led from the root to a/b/c, with the root ahead. Opening a/b from there drops the
    // root, so Forward must be disabled.
    QVERIFY(pane->setFolder(tree.path(QStringLiteral("a/b"))));
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("forward"))->isEnabled());

    // The other pane has a history of its own.
    QVERIFY(!window.rightPane()->canGoBack());
    window.rightPane()->view()->setFocus();
    // The window has one Back action for both panes, and it follows the active one. The right pane
    // was given a single folder by openWindow, so the action turns disabled although the left pane
    // could still go back.
    QTRY_COMPARE(window.activePane(), window.rightPane());
    QVERIFY(!backAction->isEnabled());
}

void TestAppNavigation::locationBarOpensWhatIsTyped_data()
{
    QTest::addColumn<int>("key"); // with Ctrl when it is L
    QTest::addColumn<QString>("typed"); // below the tree's root
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selected"); // empty: nothing
    QTest::newRow("Ctrl+L, a folder")
        << int(Qt::Key_L) << QStringLiteral("a/b") << QStringLiteral("a/b") << QString();
    // The slash must not survive in the folder's path: a/b/ has to end up as a/b, or the
    // comparison with the expected folder fails.
    QTest::newRow("F6, a folder with a slash after it")
        << int(Qt::Key_F6) << QStringLiteral("a/b/") << QStringLiteral("a/b") << QString();
    QTest::newRow("Ctrl+L, a file: its folder, the file selected")
        << int(Qt::Key_L) << QStringLiteral("a/b/notes.txt") << QStringLiteral("a/b")
        << QStringLiteral("a/b/notes.txt");
}

void TestAppNavigation::locationBarOpensWhatIsTyped()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.file(QStringLiteral("a/b/notes.txt"), QByteArray("notes\n"));
    panes::MainWindow window;
    openWindow(window, tree);
    panes::IconPane *pane = window.leftPane();
    auto *location = pane->findChild<QLineEdit *>(QStringLiteral("location"));
    // A folder to go Back to, should Backspace in the bar go Back.
    QVERIFY(pane->setFolder(tree.root()));
    QVERIFY(pane->setFolder(tree.path(QStringLiteral("a"))));
    // The column holds only the key, so Ctrl is added here for L, while F6 is sent without a
    // modifier.
    QTest::keyClick(pane->view(), Qt::Key(key),
        key == Qt::Key_L ? Qt::ControlModifier : Qt::KeyboardModifiers());
    QTRY_VERIFY(location->hasFocus());
    // The whole path is selected when the bar gets the focus, so the typing below replaces it and
    // is not appended to it.
    QCOMPARE(location->selectedText(), tree.path(QStringLiteral("a")));
    QTest::keyClicks(location, tree.path(typed));
    // Backspace edits the text here; it is Back only outside text fields.
    QTest::keyClick(location, Qt::Key_Backspace);
    QCOMPARE(pane->folder(), tree.path(QStringLiteral("a")));
    // Puts back the character that Backspace took: a/b became a/ and is a/b again before Return.
    QTest::keyClicks(location, typed.right(1));
    QTest::keyClick(location, Qt::Key_Return);
    QCOMPARE(pane->folder(), tree.path(shown));
    // An empty cell has to become an empty list. Passing it through tree.path() would give a list
    // with one path in it.
    QCOMPARE(pane->selectedFiles(),
        selected.isEmpty() ? QStringList() : QStringList({ tree.path(selected) }));
    QTRY_VERIFY(pane->view()->hasFocus());
}

void TestAppNavigation::tabCompletesPaths_data()
{
    QTest::addColumn<QString>("typed"); // below the tree's root
    QTest::addColumn<QString>("completed");
    QTest::newRow("one folder fits: its name and a slash")
        << QStringLiteral("al") << QStringLiteral("alpha/");
    QTest::newRow("one file fits: its name")
        << QStringLiteral("alpha/no") << QStringLiteral("alpha/notes.txt");
    // beta1 and beta2 both begin with "be" and agree as far as "beta". No slash follows, as no
    // single folder has been settled on.
    QTest::newRow("several fit: as far as they agree")
        << QStringLiteral("be") << QStringLiteral("beta");
    QTest::newRow("nothing fits: unchanged") << QStringLiteral("zz") << QStringLiteral("zz");
    QTest::newRow("a hidden entry when its dot is typed")
        << QStringLiteral(".hi") << QStringLiteral(".hidden/");
    // The name comes back as it is on disk, with a plain blank and a single backslash (doubled
    // here only for C++), and not escaped as a shell would want it.
    QTest::newRow("a name with a blank and a backslash")
        << QStringLiteral("we") << QStringLiteral("we ird\\name");
}

void TestAppNavigation::tabCompletesPaths()
{
    QFETCH(QString, typed);
    QFETCH(QString, completed);
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.file(QStringLiteral("alpha/notes.txt"), QByteArray("n"));
    tree.dir(QStringLiteral("beta1"));
    tree.dir(QStringLiteral("beta2"));
    tree.dir(QStringLiteral(".hidden"));
    tree.file(QStringLiteral("we ird\\name"), QByteArray("w"));
    const QString prefix = tree.root() + QLatin1Char('/');
    QCOMPARE(panes::completePath(prefix + typed, false), prefix + completed);

    // Tab in the bar completes instead of moving the focus on.
    panes::LocationBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setFocus();
    // setText() clears the line edit's modified flag, so to the bar this text is not the user's.
    // Key presses would set the flag; setModified(true) below takes their place.
    bar.setText(prefix + typed);
    // Only what the user typed: the folder shown is left as it is.
    QTest::keyClick(&bar, Qt::Key_Tab);
    QCOMPARE(bar.text(), prefix + typed);
    bar.setModified(true);
    QTest::keyClick(&bar, Qt::Key_Tab);
    QCOMPARE(bar.text(), prefix + completed);
}

void TestAppNavigation::reloadListsAnew()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.file(QStringLiteral("a/first.txt"), QByteArray("1"));
    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    openWindow(window, tree);
    // The root index is asked for anew on each call, because a reload may make an older one
    // invalid. The names are sorted so that the comparison does not depend on the model's order.
    auto shown = [pane]() {
        QStringList names;
        const QModelIndex root = pane->view()->rootIndex();
        for (int row = 0; row < pane->model()->rowCount(root); ++row)
            names << pane->model()->index(row, 0, root).data().toString();
        names.sort();
        return names;
    };
    QTRY_COMPARE(shown(), QStringList({ QStringLiteral("first.txt") }));
    // One file comes and one goes, so neither a reload that only adds entries nor one that only
    // drops them would pass.
    tree.file(QStringLiteral("a/second.txt"), QByteArray("2"));
    QVERIFY(QFile::remove(tree.path(QStringLiteral("a/first.txt"))));
    QTest::keyClick(pane->view(), Qt::Key_F5);
    QTRY_COMPARE(shown(), QStringList({ QStringLiteral("second.txt") }));
    QCOMPARE(pane->folder(), tree.path(QStringLiteral("a")));
}

void TestAppNavigation::statusBarAndTitleDescribeTheFolder()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.dir(QStringLiteral("a/sub"));
    tree.file(QStringLiteral("a/one.txt"), QByteArray("1"));
    tree.file(QStringLiteral("a/two.txt"), QByteArray("2"));
    panes::MainWindow window;
    openWindow(window, tree);
    QCOMPARE(window.windowTitle(), QStringLiteral("a – DragNDrop Panes"));
    // The counts are fixed by the tree: sub is the folder, one.txt and two.txt are the files. The
    // free space differs between machines and moments, so only its form is matched.
    const QRegularExpression summary(
        QStringLiteral("^1 folder, 2 files, [0-9.]+ (bytes|KiB|MiB|GiB|TiB) free$"));
    QTRY_VERIFY2(
        summary.match(window.selectionText()).hasMatch(), qPrintable(window.selectionText()));

    // The other pane's folder once it is the active one.
    window.rightPane()->view()->setFocus();
    QTRY_COMPARE(window.windowTitle(),
        QStringLiteral("%1 – DragNDrop Panes").arg(QFileInfo(tree.root()).fileName()));
    // The only entry directly below the tree's root is a. What lies inside a is not counted.
    QTRY_VERIFY2(window.selectionText().startsWith(QStringLiteral("1 folder, 0 files, ")),
        qPrintable(window.selectionText()));
    // The root directory has no last name part, so a title made from the file name alone would
    // begin with nothing. The slash itself has to stand there.
    window.rightPane()->setFolder(QStringLiteral("/"));
    QCOMPARE(window.windowTitle(), QStringLiteral("/ – DragNDrop Panes"));
}

DRAGNDROP_TEST_MAIN(TestAppNavigation)
#include "tst_app_navigation.moc"
