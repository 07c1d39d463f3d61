// Move to Trash and Undo/Redo of the window: where items go and come back on
// disk, what the Edit menu says would be undone, and the refusals when files
// changed since. The Trash is a scratch data home, never the user's.

#include "appsettings.h"
#include "apptest.h"
#include "boxanswerer.h"
#include "clipboardfiles.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "realfilesystems.h"
#include "testmain.h"
#include "treebuilder.h"
#include "undocommands.h"
#include "unprivileged.h"

#include <QAction>
#include <QClipboard>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QUndoStack>
#include <QUrl>

#include <memory>

// Drives a real main window over a scratch tree, with src/ shown in the left pane and dst/ in the
// right, and checks each result on the disk, in the undo stack and in the Undo and Redo actions.
// init() builds tree, window and Trash anew, so every test starts with an empty history. Most
// tests put one step on the stack, often through doStep(), and then undo, redo or spoil it.
// Answers to message boxes are queued in a BoxAnswerer before the call that opens the boxes, and
// checked right after it. The settings and XDG_DATA_HOME belong to the whole process, so what one
// test changes must be set back by it or by init().
class TestAppHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void trashThenUndoAndRedo();
    void undoTakesStepsBack_data();
    void undoTakesStepsBack();
    void stepsOfGoneItemsLeave_data();
    void stepsOfGoneItemsLeave();
    void undoRefusesChangedFiles_data();
    void undoRefusesChangedFiles();
    void stepOfAnItemGoneAlreadyIsNotOffered();
    void deleteKeysAsk_data();
    void deleteKeysAsk();
    void askSettingIsOffAndKept();
    void untrashableItemIsOfferedForDeletion_data();
    void untrashableItemIsOfferedForDeletion();
    void nameTooLongForTheTrashIsOfferedForDeletion();
    void folderOnFatIsOfferedForDeletion();

private:
    // Looks the action up by object name in the present window. The pointer dies with that window,
    // so a test that replaces m_window has to ask again.
    QAction *action(const QString &name) const;
    // Does step ("copy", "move", "rename" or "trash") on src/a.txt, or
    // pastes src/a.txt and src/b.txt ("copy both", "move both").
    void doStep(const QString &step);
    // Path inside the scratch Trash: trash("files") gives DATAHOME/Trash/files, and without an
    // argument the Trash folder itself.
    QString trash(const QString &relative = QString()) const;

    // Members are destroyed from the last to the first: the window goes before the tree it shows,
    // and the tree before the settings folder it was built in.
    AppTestSettings m_settings;
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::MainWindow> m_window;
};

// Runs once, before all tests. With both settings off a paste opens no question and gives no
// numbered names, which doStep() relies on: it queues no answer for its pastes. A test that turns
// one of them on has to turn it off again.
void TestAppHistory::initTestCase()
{
    QVERIFY(m_settings.setUp());
    panes::AppSettings::setAutoRename(false);
    panes::AppSettings::setAskBeforeCopyMove(false);
}

// The order matters: the Trash is emptied and the files exist before the window is made, and the
// panes are given their folders before the window is shown.
void TestAppHistory::init()
{
    // The trash lies on the file system of the test's tree, so the home
    // trash is the one used.
    QVERIFY(QDir().mkpath(m_settings.dataHome()));
    // Set for each test again, because untrashableItemIsOfferedForDeletion() points the variable
    // at a place where no Trash can be made.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_settings.dataHome()));
    // Leftovers of an earlier test would spoil the exact listings of "files" and "info" that the
    // tests compare.
    QDir(trash()).removeRecursively();
    // Assigning a new builder also ends the old one, so no file of an earlier test is carried
    // over.
    m_tree.reset(new TreeBuilder(m_settings.path()));
    QVERIFY(m_tree->isValid());
    // The two files differ in content, so a test that reads src/a.txt after an undo would notice
    // if it got other data back.
    m_tree->file(QStringLiteral("src/a.txt"), QByteArray("alpha\n"));
    m_tree->file(QStringLiteral("src/b.txt"), QByteArray("beta\n"));
    m_tree->dir(QStringLiteral("dst"));
    m_window.reset(new panes::MainWindow);
    QVERIFY(m_window->leftPane()->setFolder(m_tree->path(QStringLiteral("src"))));
    QVERIFY(m_window->rightPane()->setFolder(m_tree->path(QStringLiteral("dst"))));
    m_window->show();
    // The tests send keys and move the focus, which needs a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QApplication::clipboard()->clear();
}

// Takes the window down before the folders it shows are removed.
void TestAppHistory::cleanup()
{
    QApplication::clipboard()->clear();
    m_window.reset();
    m_tree.reset();
    // A dialog or window left open is charged to the test that left it, instead of disturbing the
    // next one.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
}

QString TestAppHistory::trash(const QString &relative) const
{
    return m_settings.dataHome() + QStringLiteral("/Trash")
        + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
}

QAction *TestAppHistory::action(const QString &name) const
{
    return m_window->findChild<QAction *>(name);
}

// The start of the name picks the branch: "copy" and "move" paste into dst/, "rename" uses the
// editor in the left pane, and whatever else is given trashes src/a.txt. The closing check expects
// exactly one step on the stack, so this can be called only once per test and on an empty history.
void TestAppHistory::doStep(const QString &step)
{
    panes::IconPane *left = m_window->leftPane();
    panes::IconPane *right = m_window->rightPane();
    const QString a = m_tree->path(QStringLiteral("src/a.txt"));
    if (step.startsWith(QLatin1String("copy")) || step.startsWith(QLatin1String("move"))) {
        QStringList files { a };
        if (step.endsWith(QLatin1String(" both")))
            files << m_tree->path(QStringLiteral("src/b.txt"));
        // The flag is true for a move, which makes the clipboard hold cut files instead of copied
        // ones. The clipboard takes ownership of the object, so it is not deleted here.
        QApplication::clipboard()->setMimeData(
            new panes::ClipboardFiles(files, step.startsWith(QLatin1String("move"))));
        // The right pane shows dst/, so src/a.txt arrives as dst/a.txt.
        right->paste();
    } else if (step == QLatin1String("rename")) {
        selectNames(left, { QStringLiteral("a.txt") });
        left->view()->setFocus();
        left->renameCurrent();
        // The name editor is a child of the view only while a rename is going on; a null pointer
        // here means that it did not open.
        auto *editor = left->view()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("renamed.txt"));
        // Return commits the new name, as it does for a user. Changing the text of the editor
        // alone would rename nothing.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(m_tree->exists(QStringLiteral("src/renamed.txt")));
    } else {
        selectNames(left, { QStringLiteral("a.txt") });
        BoxAnswerer boxes;
        // Queued first, since the question is asked during trashSelection() and the boxes are
        // checked directly after it.
        boxes.expect(QMessageBox::Yes);
        left->trashSelection();
        VERIFY_BOXES(boxes);
    }
    // Polled, so that a paste may finish after paste() has returned. Two files pasted together
    // still count as one step, so "copy both" also ends at 1.
    QTRY_COMPARE(m_window->history()->stack()->count(), 1);
}

// Goes the whole way round: trash, undo, redo and undo again. The last undo has to work on the
// Trash entries made by the redo, since the first undo has used up the earlier ones.
void TestAppHistory::trashThenUndoAndRedo()
{
    QAction *undo = action(QStringLiteral("undo"));
    QAction *redo = action(QStringLiteral("redo"));
    QVERIFY(undo && redo);
    // Without a step the action keeps its bare text; with one, the name of the step is appended to
    // it.
    QCOMPARE(undo->text(), QStringLiteral("&Undo"));
    QVERIFY(!undo->isEnabled());

    // Two items are selected to see that they share one question and one step, both of which give
    // their number instead of a name.
    selectNames(m_window->leftPane(), { QStringLiteral("a.txt"), QStringLiteral("b.txt") });
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    m_window->leftPane()->trashSelection();
    VERIFY_BOXES(boxes);
    const SeenBox &question = boxes.boxes().first();
    QCOMPARE(question.title, QStringLiteral("Move to Trash"));
    QCOMPARE(
        question.text, QStringLiteral("Do you really want to move these 2 items to the Trash?"));
    QCOMPARE(m_tree->list(QStringLiteral("src")), QStringList());
    QCOMPARE(QDir(trash(QStringLiteral("files"))).entryList(QDir::Files),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
    // The freedesktop.org Trash keeps a record for each item in info/, named after the item, whose
    // Path line tells where to restore it.
    QFile info(trash(QStringLiteral("info/a.txt.trashinfo")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    // The path is stored percent-encoded, so the expected value is encoded too: a space in the
    // folder name, say, would have to read %20.
    QVERIFY(info.readAll().contains("Path="
        + QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/a.txt")))
              .path(QUrl::FullyEncoded)
              .toUtf8()));
    info.close();

    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("&Undo Move to Trash of 2 items"));
    // The disk is compared at once, without polling: the undo has to be complete when trigger()
    // returns.
    undo->trigger();
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
    QCOMPARE(m_tree->read(QStringLiteral("src/a.txt")), QByteArray("alpha\n"));
    QCOMPARE(QDir(trash(QStringLiteral("files"))).entryList(QDir::Files), QStringList());
    // The records have to go as well. One left behind would describe an item that is no longer in
    // the Trash.
    QCOMPARE(QDir(trash(QStringLiteral("info"))).entryList(QDir::Files), QStringList());
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), QStringLiteral("Re&do Move to Trash of 2 items"));

    // The Trash is empty again at this point, so both items get their plain names there a second
    // time.
    redo->trigger();
    QCOMPARE(m_tree->list(QStringLiteral("src")), QStringList());
    QCOMPARE(QDir(trash(QStringLiteral("files"))).entryList(QDir::Files),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
    undo->trigger();
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
}

// Each row names a step, the text Undo then shows, and the state after the step and after the
// undo. Only the copy row expects something in the Trash: undoing a copy puts the copy there,
// while the other steps just move or rename an item back.
void TestAppHistory::undoTakesStepsBack_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QStringList>("afterStep"); // the tree below the test's root
    QTest::addColumn<QStringList>("trashAfterUndo");
    QTest::addColumn<bool>("taken"); // dst/a.txt is there before, numbering is on

    QTest::newRow("copy: the copy goes to the Trash")
        << QStringLiteral("copy") << QStringLiteral("&Undo Copy of \"a.txt\"")
        << QStringList({ QStringLiteral("dst/"), QStringLiteral("dst/a.txt"),
               QStringLiteral("src/"), QStringLiteral("src/a.txt"), QStringLiteral("src/b.txt") })
        << QStringList({ QStringLiteral("a.txt") }) << false;
    QTest::newRow("move: the item moves back")
        << QStringLiteral("move") << QStringLiteral("&Undo Move of \"a.txt\"")
        << QStringList({ QStringLiteral("dst/"), QStringLiteral("dst/a.txt"),
               QStringLiteral("src/"), QStringLiteral("src/b.txt") })
        << QStringList() << false;
    // With dst/a.txt there already, the moved file becomes dst/a_2.txt. Undo must bring it back as
    // src/a.txt, not as src/a_2.txt, and leave the older dst/a.txt alone.
    QTest::newRow("move under a numbered name: it moves back under its own")
        << QStringLiteral("move") << QStringLiteral("&Undo Move of \"a.txt\"")
        << QStringList({ QStringLiteral("dst/"), QStringLiteral("dst/a.txt"),
               QStringLiteral("dst/a_2.txt"), QStringLiteral("src/"), QStringLiteral("src/b.txt") })
        << QStringList() << true;
    QTest::newRow("rename: the old name comes back")
        << QStringLiteral("rename")
        << QStringLiteral("&Undo Rename of \"a.txt\" to \"renamed.txt\"")
        << QStringList({ QStringLiteral("dst/"), QStringLiteral("src/"),
               QStringLiteral("src/b.txt"), QStringLiteral("src/renamed.txt") })
        << QStringList() << false;
}

// Compares the whole tree after the step, after Undo and after Redo, so an item that turned up in
// a wrong place would be seen too. Redo has to give exactly the state the step had given.
void TestAppHistory::undoTakesStepsBack()
{
    QFETCH(QString, step);
    QFETCH(QString, undoText);
    QFETCH(QStringList, afterStep);
    QFETCH(QStringList, trashAfterUndo);
    QFETCH(bool, taken);

    // What the tree holds before any step, in the sorted order of tree(), and so what each undo
    // must lead back to.
    QStringList undone { QStringLiteral("dst/"), QStringLiteral("src/"),
        QStringLiteral("src/a.txt"), QStringLiteral("src/b.txt") };
    if (taken) {
        m_tree->file(QStringLiteral("dst/a.txt"), QByteArray("taken\n"));
        // Turned on before the step, so that the paste numbers the new name without asking about
        // the one that is taken.
        panes::AppSettings::setAutoRename(true);
        // Position 1 is right behind "dst/", which keeps the list sorted: dst/, dst/a.txt, src/,
        // src/a.txt, src/b.txt.
        undone.insert(1, QStringLiteral("dst/a.txt"));
    }
    doStep(step);
    // Set back before the first comparison, because a failing one leaves the method and would hand
    // the setting on to the tests that follow.
    panes::AppSettings::setAutoRename(false);
    QCOMPARE(m_tree->tree(), afterStep);
    QCOMPARE(action(QStringLiteral("undo"))->text(), undoText);

    // Ctrl+Z on the window, as a user undoes.
    m_window->activateWindow();
    m_window->leftPane()->view()->setFocus();
    // Sent to the view that has the focus, so this also shows that the shortcut works from inside
    // a pane and is not kept by the view.
    QTest::keyClick(m_window->leftPane()->view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_tree->tree(), undone);
    // In the "taken" row dst/a.txt holds other content, so this tells the returned file from the
    // one that was in its way.
    QCOMPARE(m_tree->read(QStringLiteral("src/a.txt")), QByteArray("alpha\n"));
    QCOMPARE(QDir(trash(QStringLiteral("files"))).entryList(QDir::Files), trashAfterUndo);

    // Ctrl+Shift+Z does it again.
    QTest::keyClick(
        m_window->leftPane()->view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_tree->tree(), afterStep);
    // For the copy row this means that redo leaves no copy behind in the Trash; in the other rows
    // it was empty before.
    QCOMPARE(QDir(trash(QStringLiteral("files"))).entryList(QDir::Files), QStringList());
}

void TestAppHistory::stepsOfGoneItemsLeave_data()
{
    QTest::addColumn<bool>("undoFirst");
    QTest::newRow("copy, then the copy deleted for good: no Undo") << false;
    QTest::newRow("copy undone, then the Trash emptied: no Redo") << true;
}

// A step leaves the history once the items it would work on are gone, in either direction. The
// deletion through the pane does so without the menu being opened; the Trash emptied behind the
// window's back is noticed when the Edit menu is about to show.
void TestAppHistory::stepsOfGoneItemsLeave()
{
    QFETCH(bool, undoFirst);
    QAction *undo = action(QStringLiteral("undo"));
    QAction *redo = action(QStringLiteral("redo"));
    doStep(QStringLiteral("copy"));
    if (undoFirst) {
        undo->trigger();
        QCOMPARE(redo->text(), QStringLiteral("Re&do Copy of \"a.txt\""));
        // Removes the whole Trash with the undone copy in it, as another program might, so the
        // window is not told.
        QVERIFY(QDir(trash()).removeRecursively());
        // Looked at again when the Edit menu opens.
        auto *edit = m_window->findChild<QMenu *>(QStringLiteral("editMenu"));
        QVERIFY(edit);
        // Emitted by hand, so the check runs without a menu popping up on the screen.
        emit edit->aboutToShow();
    } else {
        selectNames(m_window->rightPane(), { QStringLiteral("a.txt") });
        BoxAnswerer boxes;
        boxes.expect(QMessageBox::Yes);
        m_window->rightPane()->deleteSelection();
        VERIFY_BOXES(boxes);
        QVERIFY(!m_tree->exists(QStringLiteral("dst/a.txt")));
    }
    // The count is what matters, not the index: the step is removed, not merely undone. It also
    // shows that deleting for good adds no step of its own.
    QCOMPARE(m_window->history()->stack()->count(), 0);
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("&Undo"));
    QCOMPARE(redo->text(), QStringLiteral("Re&do"));
}

// "change" is written after the step. It either overwrites the item that the undo would take away,
// giving "has changed since or is gone", or fills the place the item would return to, giving "is
// taken by another item".
void TestAppHistory::undoRefusesChangedFiles_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("change"); // relative path written after the step
    QTest::addColumn<QString>("text"); // %1: the test's root

    QTest::newRow("copy, then the copy was edited")
        << QStringLiteral("copy") << QStringLiteral("dst/a.txt")
        << QStringLiteral("\"Copy of \"a.txt\"\" cannot be undone:\n%1/dst/a.txt has changed "
                          "since or is gone.");
    QTest::newRow("move, then a new file took the old place")
        << QStringLiteral("move") << QStringLiteral("src/a.txt")
        << QStringLiteral("\"Move of \"a.txt\"\" cannot be undone:\n%1/src/a.txt is taken by "
                          "another item.");
    QTest::newRow("rename, then the renamed file was edited")
        << QStringLiteral("rename") << QStringLiteral("src/renamed.txt")
        << QStringLiteral("\"Rename of \"a.txt\" to \"renamed.txt\"\" cannot be undone:\n"
                          "%1/src/renamed.txt has changed since or is gone.");
    // Each item of a pasted batch keeps the fingerprint of its own copy:
    // the refusal names the one changed, and no other.
    QTest::newRow("copy of two, then the second copy was edited")
        << QStringLiteral("copy both") << QStringLiteral("dst/b.txt")
        << QStringLiteral("\"Copy of 2 items\" cannot be undone:\n%1/dst/b.txt has changed since "
                          "or is gone.");
    QTest::newRow("copy of two, then the first copy was edited")
        << QStringLiteral("copy both") << QStringLiteral("dst/a.txt")
        << QStringLiteral("\"Copy of 2 items\" cannot be undone:\n%1/dst/a.txt has changed since "
                          "or is gone.");
    QTest::newRow("move of two, then a new file took the second one's old place")
        << QStringLiteral("move both") << QStringLiteral("src/b.txt")
        << QStringLiteral("\"Move of 2 items\" cannot be undone:\n%1/src/b.txt is taken by "
                          "another item.");
    QTest::newRow("trash, then a new file took the old place")
        << QStringLiteral("trash") << QStringLiteral("src/a.txt")
        << QStringLiteral("\"Move to Trash of \"a.txt\"\" cannot be undone:\n%1/src/a.txt is "
                          "taken by another item.");
}

// An undo that meets an obstacle has to tell the path concerned and leave everything as it is.
// This holds for a batch too: one changed item of two stops the whole step, so the unchanged one
// is not taken back either.
void TestAppHistory::undoRefusesChangedFiles()
{
    QFETCH(QString, step);
    QFETCH(QString, change);
    QFETCH(QString, text);

    doStep(step);
    m_tree->file(change, QByteArray("changed since\n"));
    // Taken after the change and before the undo, so any difference found later can only come from
    // the undo.
    const QMap<QString, QByteArray> before = snapshot(*m_tree);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Ok);
    action(QStringLiteral("undo"))->trigger();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Undo"));
    QCOMPARE(boxes.boxes().first().text, text.arg(m_tree->root()));
    // Nothing was guessed: the disk is as it was and the step can still be
    // undone once the obstacle is gone.
    QCOMPARE(snapshot(*m_tree), before);
    // Index 1 of a stack with one step means that the step still counts as done; had it been
    // undone, the index would be 0.
    QCOMPARE(m_window->history()->stack()->index(), 1);
}

// A step taken over when one of its items is gone already could never be
// undone: it never reaches the Edit menu, while one whose items are all
// there does.
void TestAppHistory::stepOfAnItemGoneAlreadyIsNotOffered()
{
    const QString a = m_tree->path(QStringLiteral("src/a.txt"));
    const QString b = m_tree->path(QStringLiteral("src/b.txt"));
    panes::FileHistory *history = m_window->history();
    // Each pair is an original and its copy. dst/gone.txt was never made while the second pair's
    // file exists, so one missing item is enough to keep the whole step out.
    history->record(panes::FileCommand::copied(
        { { a, m_tree->path(QStringLiteral("dst/gone.txt")) }, { b, b } }, m_window.get()));
    QCOMPARE(history->stack()->count(), 0);
    QVERIFY(!action(QStringLiteral("undo"))->isEnabled());
    // Nothing is copied here: src/b.txt merely stands in as the copy, and since it exists the step
    // is accepted. The menu names the original, a.txt.
    history->record(panes::FileCommand::copied({ { a, b } }, m_window.get()));
    QCOMPARE(history->stack()->count(), 1);
    QCOMPARE(action(QStringLiteral("undo"))->text(), QStringLiteral("&Undo Copy of \"a.txt\""));
}

void TestAppHistory::deleteKeysAsk_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // %1: the file
    // The value is given as Qt::KeyboardModifiers in full, because test data has to be of exactly
    // the type its column was declared with.
    QTest::newRow("Delete: to the Trash")
        << Qt::KeyboardModifiers(Qt::NoModifier) << QStringLiteral("Move to Trash")
        << QStringLiteral("Do you really want to move %1 to the Trash?");
    QTest::newRow("Shift+Delete: for good")
        << Qt::KeyboardModifiers(Qt::ShiftModifier) << QStringLiteral("Delete")
        << QStringLiteral("Do you really want to delete %1?");
}

// Both keys have to ask first, each with its own question. The answer is Cancel, so the files stay
// and no step is recorded.
void TestAppHistory::deleteKeysAsk()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, title);
    QFETCH(QString, text);

    selectNames(m_window->leftPane(), { QStringLiteral("a.txt") });
    m_window->activateWindow();
    m_window->leftPane()->view()->setFocus();
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Cancel);
    QTest::keyClick(m_window->leftPane()->view(), Qt::Key_Delete, modifiers);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, title);
    QCOMPARE(boxes.boxes().first().text, text.arg(m_tree->path(QStringLiteral("src/a.txt"))));
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
    QCOMPARE(m_window->history()->stack()->count(), 0);
}

void TestAppHistory::askSettingIsOffAndKept()
{
    // initTestCase() has stored a value. Without the key the default is read, which has to be off
    // as well.
    QSettings().remove(QStringLiteral("transfer/askBeforeCopyMove"));
    QVERIFY(!panes::AppSettings::askBeforeCopyMove());
    // The window made by init() is older than the removal above, so a new one is needed to show
    // what the default looks like.
    m_window.reset(new panes::MainWindow);
    QAction *ask = action(QStringLiteral("askBeforeCopyMove"));
    QVERIFY(ask);
    QCOMPARE(ask->text(), QStringLiteral("Ask before copying and moving"));
    QVERIFY(ask->isCheckable() && !ask->isChecked());
    ask->trigger();
    QVERIFY(panes::AppSettings::askBeforeCopyMove());
    // A new window, as in the next run, shows the choice.
    m_window.reset(new panes::MainWindow);
    QVERIFY(action(QStringLiteral("askBeforeCopyMove"))->isChecked());
    // Switches the setting off again, as the pastes of the other tests need it.
    action(QStringLiteral("askBeforeCopyMove"))->trigger();
    QVERIFY(!panes::AppSettings::askBeforeCopyMove());
}

// The letter takes two bytes in UTF-8, so the name has 123 * 2 + 4 = 250 bytes. With the 10 bytes
// of ".trashinfo" it would be 260, over the 255 that common Linux file systems allow for a name.
void TestAppHistory::nameTooLongForTheTrashIsOfferedForDeletion()
{
    // 250 bytes: a valid name, but its record "NAME.trashinfo" would not be.
    const QString name = QString(123, QChar(0x00e4)) + QStringLiteral(".txt");
    m_tree->file(QStringLiteral("src/") + name, QByteArray("long\n"));
    selectNames(m_window->leftPane(), { name });
    BoxAnswerer boxes;
    // Two boxes come one after the other: Yes agrees to the move to the Trash, Cancel then
    // declines the deletion offered in its place.
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::Cancel);
    m_window->leftPane()->trashSelection();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().last().text,
        QStringLiteral("These items cannot be moved to the Trash:\n%1 (its name is too long for "
                       "the Trash)\n\nDelete them for good? This cannot be undone.")
            .arg(m_tree->path(QStringLiteral("src/") + name)));
    QCOMPARE(m_tree->read(QStringLiteral("src/") + name), QByteArray("long\n"));
    QCOMPARE(m_window->history()->stack()->count(), 0);
}

// "left" lists what src/ must hold at the end: only Yes in the second box may remove a.txt.
void TestAppHistory::untrashableItemIsOfferedForDeletion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("readOnlyHome"); // else the data home lies below a file
    QTest::newRow("Yes deletes it for good")
        << int(QMessageBox::Yes) << QStringList({ QStringLiteral("b.txt") }) << false;
    QTest::newRow("Cancel keeps it")
        << int(QMessageBox::Cancel)
        << QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }) << false;
    QTest::newRow("a data home without write permission, Cancel")
        << int(QMessageBox::Cancel)
        << QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt") }) << true;
}

void TestAppHistory::untrashableItemIsOfferedForDeletion()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    QFETCH(bool, readOnlyHome);

    // A data home without a Trash that could be made; Qt would put the item
    // into "files" below the working folder.
    QString dataHome;
    if (readOnlyHome) {
        // Root may write to a folder whatever its mode says, so this row only means something for
        // an ordinary user.
        REQUIRE_UNPRIVILEGED();
        dataHome = m_tree->dir(QStringLiteral("data"));
        m_tree->chmod(QStringLiteral("data"), 0555);
    } else {
        // A path that leads through a regular file cannot be created by anyone, so this case needs
        // no special permissions.
        dataHome = m_tree->file(QStringLiteral("not-a-folder"), QByteArray("x"))
            + QStringLiteral("/data");
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    m_tree->dir(QStringLiteral("elsewhere"));
    // The empty folder becomes the working folder, so an item put into a relative "files" would
    // show up in the listing checked below.
    QVERIFY(QDir::setCurrent(m_tree->path(QStringLiteral("elsewhere"))));

    selectNames(m_window->leftPane(), { QStringLiteral("a.txt") });
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::StandardButton(answer));
    m_window->leftPane()->trashSelection();
    VERIFY_BOXES(boxes);
    const SeenBox &offer = boxes.boxes().at(1);
    QCOMPARE(offer.title, QStringLiteral("Delete"));
    // Both values go into one arg() call, which fills %1 and %2 together; a percent sign inside
    // the first path is then not taken for a place marker.
    QCOMPARE(offer.text,
        QStringLiteral("These items cannot be moved to the Trash:\n%1 (There is no folder for the "
                       "Trash (%2).)\n\nDelete them for good? This cannot be undone.")
            .arg(m_tree->path(QStringLiteral("src/a.txt")), dataHome + QStringLiteral("/Trash")));
    // Cancel is the default, so a Return pressed out of habit does not delete anything.
    QCOMPARE(offer.defaultButton, QMessageBox::Cancel);
    QCOMPARE(m_tree->list(QStringLiteral("src")), left);
    // Nothing went anywhere else either, and there is nothing to undo.
    QCOMPARE(m_tree->list(QStringLiteral("elsewhere")), QStringList());
    QCOMPARE(m_window->history()->stack()->count(), 0);
    // The working folder lies inside the tree, so it is left before cleanup() removes the tree.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    // Gives the write permission back before the tree is removed.
    m_tree->restorePermissions();
}

// The FAT driver empties a folder that is renamed, also into the Trash at
// the top of the stick: such a folder is not moved there but offered for
// deletion, and kept whole when the offer is declined.
void TestAppHistory::folderOnFatIsOfferedForDeletion()
{
    // The macro declares fatRoot, the folder on the FAT medium that the rest of the test works in.
    REQUIRE_REAL_FILE_SYSTEM(fatRoot, QStringLiteral("fat"));
    TreeBuilder medium(fatRoot);
    QVERIFY(medium.isValid());
    medium.file(QStringLiteral("docs/f.txt"), QByteArray("kept\n"));
    QVERIFY(m_window->leftPane()->setFolder(medium.root()));

    selectNames(m_window->leftPane(), { QStringLiteral("docs") });
    BoxAnswerer boxes;
    // Yes to the move, then Cancel to the offer: the folder and the file in it must still be there
    // afterwards.
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::Cancel);
    m_window->leftPane()->trashSelection();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().at(1).text,
        QStringLiteral("These items cannot be moved to the Trash:\n%1 (The file system of %2 "
                       "loses the content of a directory that is renamed.)\n\nDelete them for "
                       "good? This cannot be undone.")
            .arg(medium.path(QStringLiteral("docs")), medium.root()));
    QCOMPARE(medium.read(QStringLiteral("docs/f.txt")), QByteArray("kept\n"));
    QCOMPARE(m_window->history()->stack()->count(), 0);
    // "medium" ends with this method while the window lives on until cleanup(), so the pane is led
    // back to a folder that remains.
    QVERIFY(m_window->leftPane()->setFolder(m_tree->path(QStringLiteral("src"))));
}

DRAGNDROP_TEST_MAIN(TestAppHistory)
#include "tst_app_history.moc"
