// Items the window makes beside the others: New Folder (numbered when the
// name is taken, its name opened for editing, taken back by Undo) and
// duplicates, which a copy into the item's own folder makes as "NAME (copy)".

#include "appsettings.h"
#include "apptest.h"
#include "boxanswerer.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "testmain.h"
#include "treebuilder.h"
#include "undocommands.h"
#include "unprivileged.h"

#include <QAction>
#include <QClipboard>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QUndoStack>

#include <memory>

// Makes new items in the folder src of a real window, by shortcut, menu, paste or drop, and checks
// the result on disk, the boxes shown and what Undo leaves. init() gives each test row a fresh
// tree, window and focused list, and cleanup() takes them down again, so no row sees another's
// files or undo history. Only the settings last for the whole run. The tests compare listings of
// src taken before the action and after Undo.
class TestAppNewItems : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newFolderIsNumberedEditedAndUndone_data();
    void newFolderIsNumberedEditedAndUndone();
    void newFolderRefusedSaysWhy();
    void copyIntoItsOwnFolderDuplicates_data();
    void copyIntoItsOwnFolderDuplicates();

private:
    panes::IconPane *pane() const { return m_window->leftPane(); }
    AppTestSettings m_settings;
    std::unique_ptr<TreeBuilder> m_tree;
    // Declared after the tree, so it is also destroyed before it when the test object goes: the
    // window does not outlive the folder it shows.
    std::unique_ptr<panes::MainWindow> m_window;
};

void TestAppNewItems::initTestCase()
{
    QVERIFY(m_settings.setUp());
    // With the question switched off, a paste or drop starts at once, and a box that does appear
    // is one the test has to account for.
    panes::AppSettings::setAskBeforeCopyMove(false);
}

void TestAppNewItems::init()
{
    // Undo moves to the Trash: the scratch one, on the tree's file system.
    m_tree.reset(new TreeBuilder(m_settings.path()));
    QVERIFY(m_tree->isValid());
    m_tree->dir(QStringLiteral("src"));
    m_window.reset(new panes::MainWindow);
    QVERIFY(pane()->setFolder(m_tree->path(QStringLiteral("src"))));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    pane()->view()->setFocus();
}

void TestAppNewItems::cleanup()
{
    // The paste rows leave a file of their tree on the clipboard. It is cleared before that tree
    // is deleted, so the next row does not start with a stale path.
    QApplication::clipboard()->clear();
    m_window.reset();
    m_tree.reset();
}

void TestAppNewItems::newFolderIsNumberedEditedAndUndone_data()
{
    QTest::addColumn<QStringList>("present"); // files in src before
    QTest::addColumn<bool>("fromMenu"); // else Ctrl+Shift+N
    QTest::addColumn<QString>("made");
    QTest::newRow("free name, Ctrl+Shift+N")
        << QStringList() << false << QStringLiteral("New Folder");
    QTest::newRow("taken name, from the empty-space menu")
        << QStringList({ QStringLiteral("New Folder") }) << true << QStringLiteral("New Folder 2");
    // The first name carries no number and counting starts at 2. With "New Folder" and "New Folder
    // 2" taken, 3 is the next one free.
    QTest::newRow("two taken names")
        << QStringList({ QStringLiteral("New Folder"), QStringLiteral("New Folder 2") }) << false
        << QStringLiteral("New Folder 3");
}

void TestAppNewItems::newFolderIsNumberedEditedAndUndone()
{
    QFETCH(QStringList, present);
    QFETCH(bool, fromMenu);
    QFETCH(QString, made);
    // The taken names belong to files and not to folders: an entry of either kind blocks the name.
    for (const QString &name : std::as_const(present))
        m_tree->file(QStringLiteral("src/") + name, QByteArray("taken\n"));
    QStringList before = m_tree->list(QStringLiteral("src"));

    if (fromMenu) {
        QWidget *viewport = pane()->view()->viewport();
        // Five pixels from the bottom right corner is beyond the few icons at the start of the
        // list, so the menu is the one for empty space.
        const QPoint empty(viewport->width() - 5, viewport->height() - 5);
        // The menu is not shown, so nothing blocks. Its entry is triggered directly, and the
        // unique_ptr deletes the menu at the end of the block.
        std::unique_ptr<QMenu> menu(pane()->createContextMenu(empty));
        QAction *entry = menu->findChild<QAction *>(QStringLiteral("newFolder"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("New &Folder"));
        entry->trigger();
    } else {
        QTest::keyClick(pane()->view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QTRY_VERIFY(QFileInfo(m_tree->path(QStringLiteral("src/") + made)).isDir());
    // Its name is open for editing, all of it selected.
    auto *editor = pane()->view()->findChild<QLineEdit *>();
    QTRY_VERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), made);
    QTRY_COMPARE(editor->selectedText(), made);
    QCOMPARE(pane()->selectedFiles(), QStringList({ m_tree->path(QStringLiteral("src/") + made) }));
    // Escape closes the editor without a rename. The last step in the history is therefore still
    // the making of the folder, which is what Undo must name below.
    QTest::keyClick(editor, Qt::Key_Escape);

    QAction *undo = m_window->findChild<QAction *>(QStringLiteral("undo"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo New Folder \"%1\"").arg(made));
    undo->trigger();
    QCOMPARE(m_tree->list(QStringLiteral("src")), before);
}

void TestAppNewItems::newFolderRefusedSaysWhy()
{
    // The superuser may write to a folder whatever its mode is, so the refusal can be provoked
    // only without those rights.
    REQUIRE_UNPRIVILEGED();
    // 0555 leaves the folder readable and searchable but not writable: the pane can still list it,
    // while mkdir fails with "Permission denied".
    m_tree->chmod(QStringLiteral("src"), 0555);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Ok);
    QTest::keyClick(pane()->view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList(
            { QStringLiteral("New Folder|The folder %1 could not be made: Permission denied")
                    .arg(m_tree->path(QStringLiteral("src/New Folder"))) }));
    QCOMPARE(m_tree->list(QStringLiteral("src")), QStringList());
    // A refused folder must not leave a step behind that Undo would then try to take back.
    QCOMPARE(m_window->history()->stack()->count(), 0);
}

void TestAppNewItems::copyIntoItsOwnFolderDuplicates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken"); // besides name
    QTest::addColumn<QString>("how"); // "paste" or "ctrl-drag"
    QTest::addColumn<QString>("copy");

    QTest::newRow("a file") << QStringLiteral("report.txt") << QStringList()
                            << QStringLiteral("paste") << QStringLiteral("report (copy).txt");
    QTest::newRow("its copy's name taken")
        << QStringLiteral("report.txt") << QStringList({ QStringLiteral("report (copy).txt") })
        << QStringLiteral("paste") << QStringLiteral("report (copy 2).txt");
    // ".tar.gz" counts as one suffix, so the mark goes before both parts and not between them.
    QTest::newRow("a compressed archive")
        << QStringLiteral("backup.tar.gz") << QStringList() << QStringLiteral("paste")
        << QStringLiteral("backup (copy).tar.gz");
    // The leading dot marks a hidden file and does not begin a suffix, so the mark goes to the
    // end. The folder in the next row keeps its ".d" in front of the mark for a similar reason: a
    // folder's name has no suffix.
    QTest::newRow("a hidden file") << QStringLiteral(".profile") << QStringList()
                                   << QStringLiteral("paste") << QStringLiteral(".profile (copy)");
    QTest::newRow("a folder with its content")
        << QStringLiteral("sub.d") << QStringList() << QStringLiteral("paste")
        << QStringLiteral("sub.d (copy)");
    const QString longStem = QString(125, QChar(0x00e4)); // 250 bytes in UTF-8
    // A file name may have 255 bytes on common Linux file systems. The stem's 250, " (copy)" with
    // 7 and ".txt" with 4 make 261, which is 6 too many. Each of these characters takes 2 bytes,
    // so three are given up: 122 characters are 244 bytes, and 244 + 7 + 4 is exactly 255.
    QTest::newRow("a name near the length limit gives up the end of its stem")
        << longStem + QStringLiteral(".txt") << QStringList() << QStringLiteral("paste")
        << longStem.left(122) + QStringLiteral(" (copy).txt");
    QTest::newRow("a Ctrl-drag within the pane")
        << QStringLiteral("report.txt") << QStringList() << QStringLiteral("ctrl-drag")
        << QStringLiteral("report (copy).txt");
}

void TestAppNewItems::copyIntoItsOwnFolderDuplicates()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, how);
    QFETCH(QString, copy);
    const bool folder = name == QLatin1String("sub.d");
    const QString source = m_tree->path(QStringLiteral("src/") + name);
    if (folder)
        m_tree->file(QStringLiteral("src/sub.d/inner.txt"), QByteArray("inner\n"));
    else
        m_tree->file(QStringLiteral("src/") + name, QByteArray("original\n"));
    for (const QString &other : std::as_const(taken))
        m_tree->file(QStringLiteral("src/") + other, QByteArray("other\n"));
    const QStringList before = m_tree->tree(QStringLiteral("src"));

    QSignalSpy finished(pane(), &panes::IconPane::fileActionFinished);
    BoxAnswerer boxes;
    if (how == QLatin1String("paste")) {
        const QModelIndex index = pane()->model()->index(source);
        // The model lists the folder in the background. Waiting for a valid rectangle makes sure
        // the item is in the view before it is selected and copied.
        QTRY_VERIFY(pane()->view()->visualRect(index).isValid());
        pane()->view()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(pane()->view(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(pane()->view(), Qt::Key_V, Qt::ControlModifier);
    } else {
        // Sends the view's own signal with the pane's folder as the target, so what is tested is
        // the handling of the drop and not the dragging itself.
        emit pane()->view()->filesDropped(
            { source }, pane()->folder(), Qt::ControlModifier, QPoint(10, 10));
    }
    QTRY_COMPARE(finished.count(), 1);
    VERIFY_BOXES(boxes);
    QCOMPARE(finished.first().at(1).toBool(), true);
    if (folder)
        QCOMPARE(m_tree->read(QStringLiteral("src/") + copy + QStringLiteral("/inner.txt")),
            QByteArray("inner\n"));
    else
        QCOMPARE(m_tree->read(QStringLiteral("src/") + copy), QByteArray("original\n"));

    // Undo takes the duplicate back to the Trash; the original stays. A name
    // too long for the Trash's record stays, and the box says why.
    QAction *undo = m_window->findChild<QAction *>(QStringLiteral("undo"));
    QCOMPARE(undo->text(), QStringLiteral("&Undo Copy of \"%1\"").arg(name));
    // Of the rows, only the long name gets over this mark: its copy has 255 bytes, and the Trash's
    // record needs room for a further ".trashinfo". The others are far below 240.
    const bool tooLong = QFile::encodeName(copy).size() > 240;
    if (tooLong)
        boxes.expect(QMessageBox::Ok);
    // The answer has to be arranged before this call, since the box opens inside it and blocks
    // until it is answered.
    undo->trigger();
    VERIFY_BOXES(boxes);
    if (!tooLong) {
        QCOMPARE(m_tree->tree(QStringLiteral("src")), before);
        return;
    }
    QCOMPARE(boxLines(boxes),
        QStringList({ QStringLiteral("Undo|Not every item could be handled:\n%1: its name is too "
                                     "long for the Trash")
                          .arg(m_tree->path(QStringLiteral("src/") + copy)) }));
    QVERIFY(m_tree->exists(QStringLiteral("src/") + copy));
}

DRAGNDROP_TEST_MAIN(TestAppNewItems)
#include "tst_app_newitems.moc"
