// The right-click menu of a pane, reached as a user reaches it (a context
// menu event on the view, an entry picked with the keyboard): which entries
// it offers on icons and on empty space, and what each does on disk, on the
// clipboard and in the desktop; the Properties dialog it opens.

#include "appsettings.h"
#include "apptest.h"
#include "boxanswerer.h"
#include "filelauncher.h"
#include "iconpane.h"
#include "iconview.h"
#include "menuanswerer.h"
#include "propertiesdialog.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <memory>

namespace {

// The files that the pane handed to the desktop's opener, which the test
// replaces with a command that writes each to a log.
QStringList openedFiles(const QString &log)
{
    // A log that is not there reads as an empty list. That lets entriesAct() poll for the first
    // path while the opener's shell may still be starting, and lets it check that nothing was
    // opened after it has removed the log.
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The opener ends a path with a newline, so splitting "/x/b.bin\n" gives "/x/b.bin" and an
    // empty piece, which SkipEmptyParts drops.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Drives a real, shown IconPane over a small tree. init() builds a new tree and pane before a test
// function or data row, and cleanup() takes them down, while the settings and the log's path are
// set once in initTestCase() and shared. The menu tests go through rightClick(), which turns an
// icon's name into a position, sends the event and hands back the answerer that saw the menu. The
// Properties rows build the dialog directly, from paths in the same tree.
class TestAppContextMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void entriesOffered_data();
    void entriesOffered();
    void entriesAct();
    void propertiesShowWhatTheItemsHold_data();
    void propertiesShowWhatTheItemsHold();

private:
    // A right click on the named icon (or on empty space for an empty name),
    // answered by picking choice; returns the answerer to read the offer.
    std::unique_ptr<MenuAnswerer> rightClick(const QString &name, const QString &choice);
    // The icon's centre in viewport coordinates, or a null point while the view has no rectangle
    // for it; init() uses the null point as "not shown yet".
    QPoint iconPos(const QString &name) const;
    QPoint emptyPos() const;

    AppTestSettings m_settings;
    // Declared before the pane that shows one of its folders, so that it outlives the pane when
    // the members are destroyed as well as in cleanup().
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::IconPane> m_pane;
    QString m_openLog;
};

void TestAppContextMenu::initTestCase()
{
    QVERIFY(m_settings.setUp());
    panes::AppSettings::setAutoRename(false);
    // Kept under the settings' path and not in the tree, because the tree is replaced for every
    // test; init() therefore has to remove the log itself.
    m_openLog = m_settings.path() + QStringLiteral("/opened.log");
}

void TestAppContextMenu::init()
{
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    // The sizes matter to the Properties checks: 6 bytes in a.txt, 3000 in b.bin and 6 in
    // inner/c.txt make 3012 for "here". d.txt lies outside the folder shown, so that it can be
    // pasted into it.
    m_tree->file(QStringLiteral("here/a.txt"), QByteArray("alpha\n"));
    m_tree->file(QStringLiteral("here/b.bin"), 3000);
    m_tree->file(QStringLiteral("here/inner/c.txt"), QByteArray("gamma\n"));
    m_tree->file(QStringLiteral("elsewhere/d.txt"), QByteArray("delta\n"));
    m_pane.reset(new panes::IconPane(QStringLiteral("left")));
    // Paths logged by an earlier test would otherwise count as opened in this one.
    QFile::remove(m_openLog);
    // The words after the script of sh -c become $0, $1 and so on: the log's path is $0, and the
    // file to open, added after it by the launcher, is $1. The quotes keep a path with spaces in
    // one piece, and >> adds a line for a further file instead of replacing the log.
    m_pane->launcher()->setOpener({ QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("printf '%s\\n' \"$1\" >>\"$0\""), m_openLog });
    // A fixed size gives the icons a known room and leaves the corner that emptyPos() clicks free
    // of them.
    m_pane->resize(640, 480);
    QVERIFY(m_pane->setFolder(m_tree->path(QStringLiteral("here"))));
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    // A file system model can deliver a folder's entries after the window is up. Without this wait
    // iconPos() could return a null point, and a right click would land in the viewport's corner
    // instead of on the icon.
    for (const char *name : { "a.txt", "b.bin", "inner" })
        QTRY_VERIFY(!iconPos(QString::fromUtf8(name)).isNull());
    QApplication::clipboard()->clear();
}

void TestAppContextMenu::cleanup()
{
    QApplication::clipboard()->clear();
    // The pane goes first, as it still shows a folder of the tree.
    m_pane.reset();
    m_tree.reset();
    for (QWidget *widget : QApplication::topLevelWidgets())
        delete widget;
}

QPoint TestAppContextMenu::iconPos(const QString &name) const
{
    // Names are looked up in "here" whatever folder the pane shows, so this serves no purpose once
    // a test has opened another folder.
    const QModelIndex index = m_pane->model()->index(m_tree->path(QStringLiteral("here/") + name));
    const QRect rect = m_pane->view()->visualRect(index);
    return rect.isValid() ? rect.center() : QPoint();
}

QPoint TestAppContextMenu::emptyPos() const
{
    const QRect area = m_pane->view()->viewport()->rect();
    // In a viewport of 600 by 400 pixels bottomRight() is (599, 399), which gives (579, 379). The
    // few icons of these tests do not reach that far; a tree with many more files could put one
    // there.
    return area.bottomRight() - QPoint(20, 20);
}

std::unique_ptr<MenuAnswerer> TestAppContextMenu::rightClick(
    const QString &name, const QString &choice)
{
    // Made before the event is sent, so that it is in place when the menu comes up.
    std::unique_ptr<MenuAnswerer> answerer(new MenuAnswerer(choice));
    // A scroll area gets its mouse and context menu events through the viewport, and visualRect()
    // counts in viewport coordinates too, so the event goes there and not to the view itself.
    QWidget *viewport = m_pane->view()->viewport();
    const QPoint pos = name.isEmpty() ? emptyPos() : iconPos(name);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QCoreApplication::sendEvent(viewport, &event);
    // The caller checks answered(): a menu that never came fails there.
    if (QTest::qWaitFor([&answerer]() { return answerer->answered(); }, 5000))
        (void)QTest::qWaitFor([]() { return !QApplication::activePopupWidget(); }, 5000);
    // The entry's action is queued after the menu has closed.
    QCoreApplication::sendPostedEvents();
    return answerer;
}

void TestAppContextMenu::entriesOffered_data()
{
    QTest::addColumn<QStringList>("selectedBefore");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("clipboardHoldsFiles");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("selectedAfter");

    // The texts are compared with their mnemonic ampersands and in menu order. removeAll() keeps
    // that order, so the two shorter lists still match what the menu reports.
    const QStringList all { QStringLiteral("&Open"), QStringLiteral("Cu&t"),
        QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("&Rename"),
        QStringLiteral("&Move to Trash"), QStringLiteral("&Delete Permanently"),
        QStringLiteral("P&roperties") };
    QStringList noPaste = all;
    noPaste.removeAll(QStringLiteral("&Paste"));
    QStringList noRename = all;
    noRename.removeAll(QStringLiteral("&Rename"));

    QTest::newRow("file, empty clipboard") << QStringList() << QStringLiteral("a.txt") << false
                                           << noPaste << QStringList { QStringLiteral("a.txt") };
    QTest::newRow("folder, files on the clipboard")
        << QStringList() << QStringLiteral("inner") << true << all
        << QStringList { QStringLiteral("inner") };
    // Two icons are selected and a third is clicked: the click must replace the selection, or the
    // entries would act on files the user did not point at.
    QTest::newRow("icon outside the selection selects it alone")
        << QStringList { QStringLiteral("a.txt"), QStringLiteral("inner") }
        << QStringLiteral("b.bin") << false << noPaste << QStringList { QStringLiteral("b.bin") };
    // Rename takes a single item, so it is the one entry missing here, although the clipboard
    // holds files and Paste is enabled.
    QTest::newRow("icon of a selection of two keeps it; no rename")
        << QStringList { QStringLiteral("a.txt"), QStringLiteral("b.bin") }
        << QStringLiteral("b.bin") << true << noRename
        << QStringList { QStringLiteral("a.txt"), QStringLiteral("b.bin") };
    QTest::newRow("empty space clears the selection")
        << QStringList { QStringLiteral("a.txt") } << QString() << true
        << QStringList { QStringLiteral("&Paste"), QStringLiteral("New &Folder"),
               QStringLiteral("P&roperties") }
        << QStringList();
    QTest::newRow("empty space, nothing to paste")
        << QStringList() << QString() << false
        << QStringList { QStringLiteral("New &Folder"), QStringLiteral("P&roperties") }
        << QStringList();
}

void TestAppContextMenu::entriesOffered()
{
    QFETCH(QStringList, selectedBefore);
    QFETCH(QString, clicked);
    QFETCH(bool, clipboardHoldsFiles);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, selectedAfter);

    if (clipboardHoldsFiles) {
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(m_tree->path(QStringLiteral("elsewhere/d.txt"))) });
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
    }
    QItemSelectionModel *selection = m_pane->view()->selectionModel();
    for (const QString &name : selectedBefore)
        selection->select(m_pane->model()->index(m_tree->path(QStringLiteral("here/") + name)),
            QItemSelectionModel::Select);

    // An empty choice, since this test reads the offer and leaves the entries' effects to
    // entriesAct().
    const std::unique_ptr<MenuAnswerer> menu = rightClick(clicked, QString());
    QVERIFY(menu->answered());
    const QStringList onItems { QStringLiteral("&Open"), QStringLiteral("Cu&t"),
        QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("&Rename"),
        QStringLiteral("&Move to Trash"), QStringLiteral("&Delete Permanently"),
        QStringLiteral("P&roperties") };
    const QStringList onEmpty { QStringLiteral("&Paste"), QStringLiteral("New &Folder"),
        QStringLiteral("P&roperties") };
    // The offer includes disabled entries: with an empty clipboard a right click on a.txt still
    // lists Paste, which is then missing from enabled. On empty space Paste also stays in the menu
    // when there is nothing to paste.
    QCOMPARE(menu->offered, clicked.isEmpty() ? onEmpty : onItems);
    QCOMPARE(menu->enabled, enabled);

    QStringList selected;
    for (const QString &path : m_pane->selectedFiles())
        selected << QFileInfo(path).fileName();
    // Compared as a list, so the order of selectedFiles() counts as well: a.txt before b.bin in
    // the row with two.
    QCOMPARE(selected, selectedAfter);
}

// One run over one tree, in which the steps build on each other: a.txt is copied and renamed
// before it goes to the Trash, b.bin is opened before it is deleted, and the size read near the
// end counts what is left plus the pasted file. Opening "inner" comes last because it changes the
// folder shown, and iconPos() looks in "here".
void TestAppContextMenu::entriesAct()
{
    // Copy puts the clicked file on the clipboard.
    QVERIFY(rightClick(QStringLiteral("a.txt"), QStringLiteral("&Copy"))->answered());
    QCOMPARE(QApplication::clipboard()->mimeData()->urls(),
        QList<QUrl> { QUrl::fromLocalFile(m_tree->path(QStringLiteral("here/a.txt"))) });

    // Open of a file hands it to the desktop's default application.
    QVERIFY(rightClick(QStringLiteral("b.bin"), QStringLiteral("&Open"))->answered());
    // Polled, because the shell that writes the log runs as a process of its own.
    QTRY_COMPARE(
        openedFiles(m_openLog), QStringList { m_tree->path(QStringLiteral("here/b.bin")) });

    // Rename opens the name's editor.
    QVERIFY(rightClick(QStringLiteral("a.txt"), QStringLiteral("&Rename"))->answered());
    // An item view creates its editor as a child of the viewport, which is where to look for it.
    auto *editor = m_pane->view()->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("a.txt"));
    // Escape closes the editor without renaming, so a.txt keeps its name for the next step.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(m_tree->exists(QStringLiteral("here/a.txt")));

    // Move to Trash asks, then the file is in the Trash.
    BoxAnswerer boxes;
    // The answer has to be set up before the right click, as the question comes while the entry's
    // action runs.
    boxes.expect(QMessageBox::Yes);
    QVERIFY(rightClick(QStringLiteral("a.txt"), QStringLiteral("&Move to Trash"))->answered());
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Move to Trash"));
    QVERIFY(!m_tree->exists(QStringLiteral("here/a.txt")));
    // The freedesktop layout keeps trashed files in Trash/files below the data home, here the one
    // of the test's settings. Reading the content shows that the file itself arrived, not just its
    // name.
    QFile trashed(m_settings.dataHome() + QStringLiteral("/Trash/files/a.txt"));
    QVERIFY(trashed.open(QIODevice::ReadOnly));
    QCOMPARE(trashed.readAll(), QByteArray("alpha\n"));

    // Delete Permanently asks, then the file is gone, not in the Trash.
    boxes.clear();
    // The same question and answer as for the Trash, so the box's title and the absence from
    // Trash/files are what tell the two entries apart.
    boxes.expect(QMessageBox::Yes);
    QVERIFY(rightClick(QStringLiteral("b.bin"), QStringLiteral("&Delete Permanently"))->answered());
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Delete"));
    QVERIFY(!m_tree->exists(QStringLiteral("here/b.bin")));
    QVERIFY(!QFileInfo::exists(m_settings.dataHome() + QStringLiteral("/Trash/files/b.bin")));

    // Paste on empty space copies what another application put on the
    // clipboard into the folder shown; the user chose the action, so nothing
    // asks.
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(m_tree->path(QStringLiteral("elsewhere/d.txt"))) });
    QApplication::clipboard()->setMimeData(data);
    // Cleared with no new expectation: a box that asked something during the paste would be one
    // too many.
    boxes.clear();
    QVERIFY(rightClick(QString(), QStringLiteral("&Paste"))->answered());
    QTRY_VERIFY(m_tree->exists(QStringLiteral("here/d.txt")));
    VERIFY_BOXES(boxes);
    QCOMPARE(m_tree->read(QStringLiteral("here/d.txt")), QByteArray("delta\n"));
    // The source is still there, so the paste copied and did not move.
    QVERIFY(m_tree->exists(QStringLiteral("elsewhere/d.txt")));

    // Properties of the folder shown, from empty space.
    QVERIFY(rightClick(QString(), QStringLiteral("P&roperties"))->answered());
    auto *properties = m_pane->findChild<panes::PropertiesDialog *>();
    QVERIFY(properties && properties->isVisible());
    QCOMPARE(properties->field(QStringLiteral("name")), QStringLiteral("here"));
    // a.txt and b.bin are gone by now, which leaves inner/c.txt and the pasted d.txt at 6 bytes
    // each. The size is polled because it may be filled in after the dialog is shown.
    QTRY_COMPARE(properties->field(QStringLiteral("size")), QStringLiteral("12 bytes (12 bytes)"));
    properties->close();

    // Open of a folder shows it in the pane; nothing goes to the desktop.
    QFile::remove(m_openLog);
    QVERIFY(rightClick(QStringLiteral("inner"), QStringLiteral("&Open"))->answered());
    QCOMPARE(m_pane->folder(), m_tree->path(QStringLiteral("here/inner")));
    QVERIFY(openedFiles(m_openLog).isEmpty());
}

void TestAppContextMenu::propertiesShowWhatTheItemsHold_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("size");

    QTest::newRow("file") << QStringList { QStringLiteral("here/a.txt") }
                          << QStringLiteral("Properties of a.txt") << QStringLiteral("a.txt")
                          << QStringLiteral("plain text document")
                          << QStringLiteral("6 bytes (6 bytes)");
    // The folder's size is the sum of the files below it, at any depth: 6 + 3000 + 6 = 3012 bytes,
    // and 3012 / 1024 is 2.94 KiB.
    QTest::newRow("folder tree") << QStringList { QStringLiteral("here") }
                                 << QStringLiteral("Properties of here") << QStringLiteral("here")
                                 << QStringLiteral("Folder")
                                 << QStringLiteral("2.94 KiB (3012 bytes)");
    // The folder counts as one of the two items, but its content adds to the size: 6 bytes of
    // a.txt and 6 of inner/c.txt. The kind is empty for several items.
    QTest::newRow("several") << QStringList { QStringLiteral("here/a.txt"),
        QStringLiteral("here/inner") }
                             << QStringLiteral("Properties of 2 items") << QStringLiteral("2 items")
                             << QString() << QStringLiteral("12 bytes (12 bytes)");
}

void TestAppContextMenu::propertiesShowWhatTheItemsHold()
{
    QFETCH(QStringList, items);
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, size);
    QStringList paths;
    for (const QString &item : items)
        paths << m_tree->path(item);

    panes::PropertiesDialog dialog(paths);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.field(QStringLiteral("name")), name);
    QCOMPARE(dialog.field(QStringLiteral("kind")), kind);
    // The folder that holds the first item, so for "here" it is the root of the tree and not
    // "here" itself.
    QCOMPARE(dialog.field(QStringLiteral("location")), QFileInfo(paths.first()).absolutePath());
    QTRY_COMPARE(dialog.field(QStringLiteral("size")), size);
    // A modification time is shown for a single item and left empty for several; both sides of the
    // comparison are booleans, so it covers the two cases at once.
    QCOMPARE(dialog.field(QStringLiteral("modified")).isEmpty(), items.size() > 1);
}

DRAGNDROP_TEST_MAIN(TestAppContextMenu)
#include "tst_app_contextmenu.moc"
