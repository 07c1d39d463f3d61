// Copy, Cut and Paste between two panes of the application, and the pane's
// Delete and Rename: what lands on the clipboard and what ends on disk.

#include "appsettings.h"
#include "apptest.h"
#include "boxanswerer.h"
#include "clipboardformats.h"
#include "iconpane.h"
#include "iconview.h"
#include "renamedelegate.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include <QClipboard>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

// Qt Test calls initTestCase once, then init and cleanup around each test, and around each data
// row of a test that has a _data slot. Tests therefore never see each other's files or panes; only
// the settings and the process-wide clipboard outlive a test.
class TestAppClipboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void copyOffersBothFormats();
    void selectAllHoldsEachItemOnce();
    void copyThenPasteCopies();
    void cutThenPasteMovesAndClearsClipboard();
    void pasteOfAnotherApplicationsListCopies();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void renameInPlace();
    void renameRefusesWhatIsNoName_data();
    void renameRefusesWhatIsNoName();
    void renameKeepsWhatIsTyped();
    void refusedRenameEndsWithAClickElsewhere_data();
    void refusedRenameEndsWithAClickElsewhere();
    void renameSelectsTheStem_data();
    void renameSelectsTheStem();
    void folderChangeClearsSelection_data();
    void folderChangeClearsSelection();
    void cutPasteLeavesWhatStayedOnClipboard();
    void pasteOfAnotherFileManagersCutMoves();
    void deleteOfSeveralSaysWhichFailed();

private:
    // Opens the name editor on the named entry of the source pane.
    QLineEdit *openEditor(const QString &name);

    // Set up once in initTestCase and kept for the whole run, unlike the three members below,
    // which init rebuilds for each test.
    AppTestSettings m_settings;
    // Declared before the panes, so that it is destroyed after them and no pane outlives the
    // folder it shows; cleanup keeps the same order.
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::IconPane> m_source;
    std::unique_ptr<panes::IconPane> m_target;
};

// A failure here keeps Qt Test from running the tests at all, so none runs with only part of these
// settings applied.
void TestAppClipboard::initTestCase()
{
    QVERIFY(m_settings.setUp());
    panes::AppSettings::setAutoRename(false);
    // The batch question shows which operation a paste ran.
    panes::AppSettings::setAskBeforeCopyMove(true);
}

// Every test starts from the same tree: src holds "a b.txt" and sub/c.txt, and dst is empty. The
// space in "a b.txt" is needed by the clipboard tests, which check that it becomes %20 in a URL.
void TestAppClipboard::init()
{
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    m_tree->file(QStringLiteral("src/a b.txt"), QByteArray("alpha\n"));
    m_tree->file(QStringLiteral("src/sub/c.txt"), QByteArray("gamma\n"));
    m_tree->dir(QStringLiteral("dst"));
    m_source.reset(new panes::IconPane(QStringLiteral("left")));
    m_target.reset(new panes::IconPane(QStringLiteral("right")));
    QVERIFY(m_source->setFolder(m_tree->path(QStringLiteral("src"))));
    QVERIFY(m_target->setFolder(m_tree->path(QStringLiteral("dst"))));
    // Key clicks, focus and visible editors need windows that are really on screen, so both panes
    // are shown and waited for before a test begins.
    for (panes::IconPane *pane : { m_source.get(), m_target.get() }) {
        pane->resize(480, 360);
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane));
    }
    // Several tests prove that nothing was put on the clipboard by finding it empty, which only
    // works if it starts empty.
    QApplication::clipboard()->clear();
}

void TestAppClipboard::cleanup()
{
    QApplication::clipboard()->clear();
    m_source.reset();
    m_target.reset();
    m_tree.reset();
    // A window still visible now, such as a message box nobody answered, fails the test that left
    // it open, and the message gives its class name.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
}

void TestAppClipboard::copyOffersBothFormats()
{
    // The model sorts after it has listed the folder (folders first); the
    // clipboard follows the view's order, so wait for the sorted one.
    QTRY_COMPARE(m_source->model()->index(m_tree->path(QStringLiteral("src/sub"))).row(), 0);
    // Selected with the file first, while the checks below expect the folder first: the order on
    // the clipboard must come from the view and not from the order of selection.
    selectNames(m_source.get(), { QStringLiteral("a b.txt"), QStringLiteral("sub") });
    m_source->copySelection();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    const QByteArray a
        = QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/a b.txt"))).toEncoded();
    const QByteArray sub = QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/sub"))).toEncoded();
    // Guards the test itself: without an encoded space in the expected URL, the comparisons below
    // would not show that paths are percent-encoded.
    QVERIFY2(a.contains("a%20b.txt"), a.constData());
    // The whole list is compared, so a format that is added, dropped or moved fails here.
    QCOMPARE(data->formats(),
        QStringList({ QStringLiteral("text/kwe-uri-list"), QStringLiteral("text/uri-list"),
            QStringLiteral("x-special/gnome-copied-files"),
            QStringLiteral("application/x-kde-cutselection"), QStringLiteral("text/plain") }));
    // In the order of the view, which puts folders first.
    QCOMPARE(data->data(QStringLiteral("text/kwe-uri-list")),
        sub + "\r\n" + a + "\r\n" + QByteArray(1, '\0'));
    // The same two lines, each ended by CR LF, but without the closing zero byte that
    // text/kwe-uri-list carries.
    QCOMPARE(data->data(QStringLiteral("text/uri-list")), sub + "\r\n" + a + "\r\n");
    QCOMPARE(data->urls(),
        QList<QUrl>({ QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/sub"))),
            QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/a b.txt"))) }));
}

void TestAppClipboard::selectAllHoldsEachItemOnce()
{
    // These files appear while the pane already shows src. The wait below lets the model notice
    // them: two entries from init plus two new ones make 4.
    m_tree->file(QStringLiteral("src/d.txt"), QByteArray("delta\n"));
    m_tree->file(QStringLiteral("src/e.txt"), QByteArray("epsilon\n"));
    const QString src = m_tree->path(QStringLiteral("src"));
    QTRY_COMPARE(m_source->model()->rowCount(m_source->view()->rootIndex()), 4);
    m_source->view()->setFocus();
    QTest::keyClick(m_source->view(), Qt::Key_A, Qt::ControlModifier);
    // A file system model has several columns. If Ctrl+A selected an index for each column there
    // would be more than 4, and each file would be copied or deleted several times over.
    QCOMPARE(m_source->view()->selectionModel()->selectedIndexes().size(), 4);
    QStringList expected;
    for (const char *name : { "sub", "a b.txt", "d.txt", "e.txt" })
        expected << src + QLatin1Char('/') + QLatin1String(name);
    // The model sorts new rows a moment after it shows them.
    QTRY_COMPARE(m_source->selectedFiles(), expected);

    m_source->copySelection();
    QByteArray uris;
    for (const QString &file : std::as_const(expected))
        uris += QUrl::fromLocalFile(file).toEncoded() + "\r\n";
    QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/uri-list")), uris);

    // Pasted into an empty folder: one batch question and no overwrite
    // question against its own fresh copies.
    BoxAnswerer boxes;
    // The answer is queued before the call that opens the box, as throughout these tests, because
    // the question is asked and answered inside paste().
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    // The list helper gives names in plain name order, so "sub" comes last here although the view
    // puts folders first.
    QCOMPARE(m_tree->list(QStringLiteral("dst")),
        QStringList({ QStringLiteral("a b.txt"), QStringLiteral("d.txt"), QStringLiteral("e.txt"),
            QStringLiteral("sub") }));

    // The four items are still selected in the source pane, since pasting in the other pane does
    // not touch its selection. The answer is Cancel because only the number in the question
    // matters.
    boxes.expect(QMessageBox::Cancel);
    m_source->deleteSelection();
    VERIFY_BOXES(boxes);
    QCOMPARE(
        boxes.boxes().last().text, QStringLiteral("Do you really want to delete these 4 items?"));
}

void TestAppClipboard::copyThenPasteCopies()
{
    selectNames(m_source.get(), { QStringLiteral("a b.txt"), QStringLiteral("sub") });
    m_source->copySelection();
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Copy confirmation!"));
    // The tree helper descends into folders and marks each with a trailing slash, so this also
    // proves that the content of sub was copied; the list helper names only the top level.
    QCOMPARE(m_tree->tree(QStringLiteral("dst")),
        QStringList(
            { QStringLiteral("a b.txt"), QStringLiteral("sub/"), QStringLiteral("sub/c.txt") }));
    QCOMPARE(m_tree->read(QStringLiteral("dst/a b.txt")), QByteArray("alpha\n"));
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") }));

    // The clipboard still holds the files: a second paste elsewhere copies again.
    m_tree->dir(QStringLiteral("dst/again"));
    // The new folder is empty, so no name is taken and the batch question is again the only box.
    QVERIFY(m_target->setFolder(m_tree->path(QStringLiteral("dst/again"))));
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(m_tree->list(QStringLiteral("dst/again")),
        QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") }));
}

void TestAppClipboard::cutThenPasteMovesAndClearsClipboard()
{
    selectNames(m_source.get(), { QStringLiteral("a b.txt"), QStringLiteral("sub") });
    m_source->cutSelection();
    // Cancelling the move keeps everything, the clipboard too.
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Cancel);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Move confirmation!"));
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList());
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/kwe-uri-list")));

    // The same cut is pasted again without cutting anew, which works only because the cancelled
    // paste left the clipboard alone.
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(m_tree->tree(QStringLiteral("dst")),
        QStringList(
            { QStringLiteral("a b.txt"), QStringLiteral("sub/"), QStringLiteral("sub/c.txt") }));
    QCOMPARE(m_tree->list(QStringLiteral("src")), QStringList());
    const QMimeData *after = QApplication::clipboard()->mimeData();
    // An empty clipboard may show as no data object or as one without formats, so both are
    // accepted, here and in the later tests.
    QVERIFY(!after || after->formats().isEmpty());
    // Nothing is left to paste.
    m_target->paste();
    // The count runs over the life of the answerer: one box for the cancelled paste and one for
    // the confirmed one. A third would mean that the last paste still found something.
    QCOMPARE(boxes.count(), 2);
}

// A bare URL list carries no mark that says "cut", so the paste has to copy and leave the source
// file in place. The web address in the list is no local file and must leave nothing in dst.
void TestAppClipboard::pasteOfAnotherApplicationsListCopies()
{
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/a b.txt"))),
        QUrl(QStringLiteral("https://example.org/x")) });
    // The clipboard takes ownership of the data object, so the test does not delete it.
    QApplication::clipboard()->setMimeData(data);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Copy confirmation!"));
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList({ QStringLiteral("a b.txt") }));
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") }));
}

// Qt Test calls this before init, when there is no tree yet and no path to ask for. The one-file
// row therefore holds %1, which the test replaces with the real path.
void TestAppClipboard::deleteAsksFirst_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("one file, Yes")
        << QStringList({ QStringLiteral("a b.txt") }) << int(QMessageBox::Yes)
        << QStringLiteral("Do you really want to delete %1?")
        << QStringList({ QStringLiteral("sub") });
    QTest::newRow("two items, Yes removes the folder tree too")
        << QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") })
        << int(QMessageBox::Yes) << QStringLiteral("Do you really want to delete these 2 items?")
        << QStringList();
    QTest::newRow("Cancel keeps them")
        << QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") })
        << int(QMessageBox::Cancel) << QStringLiteral("Do you really want to delete these 2 items?")
        << QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") });
}

void TestAppClipboard::deleteAsksFirst()
{
    QFETCH(QStringList, names);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(QStringList, left);

    selectNames(m_source.get(), names);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::StandardButton(answer));
    m_source->deleteSelection();
    VERIFY_BOXES(boxes);
    const SeenBox &box = boxes.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Delete"));
    // One item is named by its full path, several are only counted. The path is fixed to "a
    // b.txt", so a row with a single name has to use that file.
    QCOMPARE(
        box.text, names.size() == 1 ? text.arg(m_tree->path(QStringLiteral("src/a b.txt"))) : text);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // With Cancel as the default, a Return pressed out of habit deletes nothing.
    QCOMPARE(box.defaultButton, QMessageBox::Cancel);
    QCOMPARE(m_tree->list(QStringLiteral("src")), left);
}

void TestAppClipboard::renameInPlace()
{
    selectNames(m_source.get(), { QStringLiteral("a b.txt") });
    m_source->view()->setFocus();
    m_source->renameCurrent();
    auto *editor = m_source->view()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    // Typing over the stem alone would keep the old extension and give "renamed.txt.txt", so the
    // whole name is selected first.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The helper reads the disk and not the model, so this waits until the file itself has its new
    // name.
    QTRY_COMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("renamed.txt"), QStringLiteral("sub") }));
    QCOMPARE(m_tree->read(QStringLiteral("src/renamed.txt")), QByteArray("alpha\n"));

    // A taken name: the library warns and nothing changes.
    selectNames(m_source.get(), { QStringLiteral("renamed.txt") });
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Ok);
    m_source->renameCurrent();
    // The first rename's editor may linger hidden until it is deleted.
    const auto shownEditor = [this] {
        for (QLineEdit *candidate : m_source->view()->findChildren<QLineEdit *>())
            if (candidate->isVisible())
                return candidate;
        // The cast gives both return statements the type QLineEdit *, without which the lambda's
        // return type could not be deduced.
        return static_cast<QLineEdit *>(nullptr);
    };
    // The assignment inside the check is intended: the search is repeated until a visible editor
    // turns up, and that one is kept for the lines below.
    QTRY_VERIFY((editor = shownEditor()));
    editor->selectAll();
    // "sub" is the folder already in src, so this name is taken.
    QTest::keyClicks(editor, QStringLiteral("sub"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(boxes.count(), 1);
    VERIFY_BOXES(boxes);
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("renamed.txt"), QStringLiteral("sub") }));
}

// Returns null when no editor was created or it did not become visible in time, so callers check
// the result; QVERIFY cannot be used here because it expands to a plain return. It takes the first
// line edit found in the view, visible or not, which suits a test that opens only one editor. A
// second rename needs a search like the one in renameInPlace.
QLineEdit *TestAppClipboard::openEditor(const QString &name)
{
    selectNames(m_source.get(), { name });
    m_source->view()->setFocus();
    m_source->renameCurrent();
    auto *editor = m_source->view()->findChild<QLineEdit *>();
    if (editor && !QTest::qWaitFor([editor]() { return editor->isVisible(); }))
        return nullptr;
    return editor;
}

void TestAppClipboard::renameRefusesWhatIsNoName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const QString slash = QStringLiteral(
        "A name cannot contain \"/\": renaming does not move an item into another folder.");
    // A null QString compares equal to the empty text of the editor, so this row passes the same
    // comparison as the others.
    QTest::newRow("empty") << QString() << QStringLiteral("A name cannot be empty.");
    QTest::newRow("dot") << QStringLiteral(".")
                         << QStringLiteral("\".\" is not a name a file or folder can have.");
    QTest::newRow("dot dot") << QStringLiteral("..")
                             << QStringLiteral("\"..\" is not a name a file or folder can have.");
    // Taken as a path from src, this name would put the file next to src, and the next one would
    // put it inside sub. Both must be refused with the same text.
    QTest::newRow("a path into the parent") << QStringLiteral("../escaped.txt") << slash;
    QTest::newRow("a path into a sub-folder") << QStringLiteral("sub/inside.txt") << slash;
    QTest::newRow("a zero character") << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                                      << QStringLiteral("A name cannot contain a zero character.");
}

void TestAppClipboard::renameRefusesWhatIsNoName()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    QLineEdit *editor = openEditor(QStringLiteral("a b.txt"));
    QVERIFY(editor);
    // F2 offers the name without its extension for typing over.
    QTRY_COMPARE(editor->selectedText(), QStringLiteral("a b"));
    // Set in one step and not typed, so that the empty name and the one with a zero character take
    // the same route as the rest.
    editor->setText(name);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Ok);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(boxes.count(), 1);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Rename"));
    QCOMPARE(boxes.boxes().first().text, text);
    // The editor stays open with what the user typed, to be corrected.
    QCoreApplication::processEvents();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), name);
    QTest::keyClick(editor, Qt::Key_Escape);
    // A closed editor is hidden first and deleted later by the event loop, so either state counts
    // as closed.
    QTRY_VERIFY(!m_source->view()->findChild<QLineEdit *>()
        || !m_source->view()->findChild<QLineEdit *>()->isVisible());
    QCoreApplication::processEvents();
    // The whole tree is compared and not just src, because a path that slipped through would move
    // the file to another folder.
    QCOMPARE(m_tree->tree(),
        QStringList({ QStringLiteral("dst/"), QStringLiteral("src/"), QStringLiteral("src/a b.txt"),
            QStringLiteral("src/sub/"), QStringLiteral("src/sub/c.txt") }));
}

void TestAppClipboard::refusedRenameEndsWithAClickElsewhere_data()
{
    QTest::addColumn<bool>("returnFirst");
    QTest::newRow("typed, then a click elsewhere") << false;
    QTest::newRow("refused by Return, then a click elsewhere") << true;
}

// An editor holding a name that is refused must not trap the user: a click elsewhere drops the
// edit without a box, whether or not Return was tried before.
void TestAppClipboard::refusedRenameEndsWithAClickElsewhere()
{
    QFETCH(bool, returnFirst);
    const QStringList before = m_tree->tree();
    // Keyboard focus exists only in the active window, and this test depends on the editor gaining
    // and losing it.
    m_source->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_source.get()));
    QLineEdit *editor = openEditor(QStringLiteral("a b.txt"));
    QVERIFY(editor);
    const QString slash = QStringLiteral(
        "A name cannot contain \"/\": renaming does not move an item into another folder.");
    // Said in the editor as it is typed, before Return.
    QTest::keyClicks(editor, QStringLiteral("../x"));
    QCOMPARE(editor->toolTip(), slash);
    QCOMPARE(editor->accessibleDescription(), slash);
    // Two Backspaces take "../x" back to "..", and "_x" then makes ".._x", which has no slash and
    // is a valid name, so the message must disappear. The same steps with "/x" bring the refused
    // name back for the clicks below.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral("_x"));
    QCOMPARE(editor->toolTip(), QString());
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral("/x"));

    BoxAnswerer boxes;
    if (returnFirst) {
        boxes.expect(QMessageBox::Ok);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(boxes.count(), 1);
        // The window manager's part: the box's parent window is active again.
        m_source->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_source.get()));
        // The edit can go on only if focus returns from the box to the editor, with the refused
        // text still in it.
        QTRY_VERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), QStringLiteral("../x"));
    }
    // Clicks on empty space beside the icons: the edit ends, no box comes,
    // nothing is renamed.
    QWidget *viewport = m_source->view()->viewport();
    // Five pixels in from the bottom right corner, far from the two icons at the top of the view;
    // the next line makes sure that no item lies there.
    const QPoint empty(viewport->width() - 5, viewport->height() - 5);
    QVERIFY(!m_source->view()->indexAt(empty).isValid());
    // Each click is followed by 50 ms of event handling, so that a box that opens late, or only on
    // the second click, is noticed as well.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
        QTest::qWait(50);
    }
    QTRY_VERIFY(!m_source->view()->findChild<QLineEdit *>()
        || !m_source->view()->findChild<QLineEdit *>()->isVisible());
    VERIFY_BOXES(boxes);
    // The single box belongs to the Return in the second row; the clicks add none in either row.
    QCOMPARE(boxes.count(), returnFirst ? 1 : 0);
    QCOMPARE(m_tree->tree(), before);
}

void TestAppClipboard::renameKeepsWhatIsTyped()
{
    QLineEdit *editor = openEditor(QStringLiteral("a b.txt"));
    QVERIFY(editor);
    editor->setText(QStringLiteral("half typed"));
    // The model reports the entry anew (its file changed on disk).
    const QModelIndex index = m_source->model()->index(m_tree->path(QStringLiteral("src/a b.txt")));
    // On this signal an item view normally has the delegate fill the open editor again from the
    // model, which would replace the typed text with "a b.txt".
    emit m_source->model()->dataChanged(index, index);
    QCOMPARE(editor->text(), QStringLiteral("half typed"));
    // Leaves the editor by discarding its text, so that "half typed" never becomes a file name.
    QTest::keyClick(editor, Qt::Key_Escape);
}

void TestAppClipboard::renameSelectsTheStem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("length");
    QTest::newRow("extension") << QStringLiteral("report.txt") << false << 6;
    // Only the last dot counts: "my.report.v2" has 2 + 1 + 6 + 1 + 2 = 12 characters.
    QTest::newRow("last extension only") << QStringLiteral("my.report.v2.txt") << false << 12;
    // The exception to the last-dot rule: ".tar.gz" is one extension, so 6 characters are selected
    // and not the 10 of "backup.tar".
    QTest::newRow("compressed archive") << QStringLiteral("backup.tar.gz") << false << 6;
    // A leading dot starts no extension, so the whole name counts as stem; in the next row
    // ".config" does.
    QTest::newRow("hidden file") << QStringLiteral(".bashrc") << false << 7;
    QTest::newRow("hidden file with extension") << QStringLiteral(".config.bak") << false << 7;
    QTest::newRow("no dot") << QStringLiteral("Makefile") << false << 8;
    // Folders have no extension, so all 6 characters count even with a dot inside.
    QTest::newRow("folder with a dot") << QStringLiteral("conf.d") << true << 6;
}

void TestAppClipboard::renameSelectsTheStem()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(int, length);
    QCOMPARE(panes::editableStemLength(name, folder), length);
}

void TestAppClipboard::folderChangeClearsSelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("open a folder with Return") << QStringLiteral("open");
    QTest::newRow("go up") << QStringLiteral("up");
    QTest::newRow("type a location") << QStringLiteral("type");
}

void TestAppClipboard::folderChangeClearsSelection()
{
    QFETCH(QString, how);
    panes::IconPane *pane = m_source.get();
    QSignalSpy changed(pane, &panes::IconPane::selectionChanged);
    // Going up needs a folder to leave, so this case starts in src/sub and selects a file there;
    // the other two start in src.
    if (how == QLatin1String("up")) {
        QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("src/sub"))));
        selectNames(pane, { QStringLiteral("c.txt") });
        pane->goUp();
        QCOMPARE(pane->folder(), m_tree->path(QStringLiteral("src")));
    } else if (how == QLatin1String("open")) {
        // Return opens the current item, the folder selected last.
        selectNames(pane, { QStringLiteral("a b.txt"), QStringLiteral("sub") });
        pane->view()->setFocus();
        QTest::keyClick(pane->view(), Qt::Key_Return);
        QTRY_COMPARE(pane->folder(), m_tree->path(QStringLiteral("src/sub")));
    } else {
        selectNames(pane, { QStringLiteral("a b.txt"), QStringLiteral("sub") });
        auto *location = pane->findChild<QLineEdit *>(QStringLiteral("location"));
        QVERIFY(location);
        location->setText(m_tree->path(QStringLiteral("dst")));
        QTest::keyClick(location, Qt::Key_Return);
        QCOMPARE(pane->folder(), m_tree->path(QStringLiteral("dst")));
    }
    QVERIFY(changed.count() > 0);
    QCOMPARE(pane->selectedFiles(), QStringList());
    // The keyboard's place is an item of the new folder, unselected.
    const QModelIndex current = pane->view()->currentIndex();
    // The folder dst is empty, so after typing its location there may be no current item at all.
    // Elsewhere the current item has to be a direct child of the folder now shown.
    QVERIFY(!current.isValid() || current.parent() == pane->view()->rootIndex());
    // Delete, Cut and a drag act on nothing now: no question, no clipboard.
    BoxAnswerer boxes;
    // No answer is queued, so any question these three calls asked would be an unexpected box.
    pane->deleteSelection();
    pane->trashSelection();
    pane->cutSelection();
    QCoreApplication::processEvents();
    VERIFY_BOXES(boxes);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(!data || data->formats().isEmpty());
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("a b.txt"), QStringLiteral("sub") }));
}

void TestAppClipboard::cutPasteLeavesWhatStayedOnClipboard()
{
    // The cut lists the items in the view's order, folders first, once the
    // model has sorted.
    QTRY_COMPARE(m_source->model()->index(m_tree->path(QStringLiteral("src/sub"))).row(), 0);
    selectNames(m_source.get(), { QStringLiteral("a b.txt"), QStringLiteral("sub") });
    // The clipboard now lists sub first and "a b.txt" second, and the rest of the test depends on
    // that order.
    m_source->cutSelection();
    // The first item (folders come first) goes away before the paste: the
    // batch stops at it, and the file behind it stays where it was.
    QVERIFY(QDir(m_tree->path(QStringLiteral("src/sub"))).removeRecursively());
    BoxAnswerer boxes;
    // Answers are used in the order of the boxes: Yes to the batch question, then Ok to the report
    // that the move failed.
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::Ok);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().at(1).title, QStringLiteral("Move impossible"));
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList());
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    // The list shrinks from two entries to one: the vanished folder is dropped, and the file that
    // was never reached stays.
    QCOMPARE(data->urls(),
        QList<QUrl>({ QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/a b.txt"))) }));
    // What is left must still count as cut, or the next paste would copy the file and leave the
    // original behind.
    QVERIFY(panes::isCutSelection(data));

    // Pasted again, what stayed moves and the clipboard is empty.
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList({ QStringLiteral("a b.txt") }));
    // Fetched anew, because the earlier pointer belonged to clipboard content that the paste has
    // since replaced.
    data = QApplication::clipboard()->mimeData();
    QVERIFY(!data || data->formats().isEmpty());
}

void TestAppClipboard::pasteOfAnotherFileManagersCutMoves()
{
    const QByteArray uri
        = QUrl::fromLocalFile(m_tree->path(QStringLiteral("src/a b.txt"))).toEncoded();
    auto *data = new QMimeData;
    // The first line of this format names the operation and the URIs follow. The plain URI list
    // set beside it cannot say "cut", so the paste has to read this one to know that it is a move.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "cut\n" + uri);
    data->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
    QApplication::clipboard()->setMimeData(data);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    m_target->paste();
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Move confirmation!"));
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList({ QStringLiteral("a b.txt") }));
    QCOMPARE(m_tree->list(QStringLiteral("src")), QStringList({ QStringLiteral("sub") }));
    const QMimeData *after = QApplication::clipboard()->mimeData();
    QVERIFY(!after || after->formats().isEmpty());
}

void TestAppClipboard::deleteOfSeveralSaysWhichFailed()
{
    // Root may delete entries whatever the folder's permissions say, so the failure this test
    // needs would not happen.
    REQUIRE_UNPRIVILEGED();
    m_tree->file(QStringLiteral("src/locked/kept.txt"), QByteArray("kept\n"));
    // Mode 0555 takes away write permission on the folder, so kept.txt cannot be removed from it,
    // and a folder that is not empty cannot be removed either.
    m_tree->chmod(QStringLiteral("src/locked"), 0555);
    selectNames(m_source.get(), { QStringLiteral("a b.txt"), QStringLiteral("locked") });
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::Ok); // the library's report of the entry it cannot remove
    boxes.expect(QMessageBox::Ok);
    m_source->deleteSelection();
    VERIFY_BOXES(boxes);
    const SeenBox &summary = boxes.boxes().last();
    QCOMPARE(summary.title, QStringLiteral("Delete"));
    // Two items were selected and one failed. The failed item is named by the selected folder, not
    // by the file inside it that could not be removed.
    QCOMPARE(summary.text,
        QStringLiteral("1 of 2 items could not be deleted:\n%1")
            .arg(m_tree->path(QStringLiteral("src/locked"))));
    // One failure does not hold back the other item: "a b.txt" is gone, "locked" remains, and
    // "sub" was not selected.
    QCOMPARE(m_tree->list(QStringLiteral("src")),
        QStringList({ QStringLiteral("locked"), QStringLiteral("sub") }));
    // The folder needs its write permission back before its content can be deleted with the rest
    // of the tree.
    m_tree->restorePermissions();
}

// The class uses Q_OBJECT inside a .cpp file, so its generated meta-object code has to be included
// after it, as the next line does.
DRAGNDROP_TEST_MAIN(TestAppClipboard)
#include "tst_app_clipboard.moc"
