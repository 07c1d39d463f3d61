// What a screen reader finds in the window: each pane's list holds exactly
// the items of the folder it shows, named by their names, with their
// selected and focused states; the keyboard reaches everything from the
// pane where the work is.

#include "apptest.h"
#include "boxanswerer.h"
#include "detailsview.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

// The names of the accessible children of the pane's list, in their order.
QStringList accessibleNames(panes::IconPane *pane)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->view());
    QStringList names;
    for (int position = 0; position < list->childCount(); ++position) {
        QAccessibleInterface *item = list->child(position);
        names << (item ? item->text(QAccessible::Name) : QStringLiteral("<none>"));
    }
    return names;
}

// Searches by the name that a reader is given and returns the first match, or null when the list
// has no such item. Comparing the result with focusChild() works because the list hands out the
// same object for an item each time.
QAccessibleInterface *accessibleItem(panes::IconPane *pane, const QString &name)
{
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->view());
    for (int position = 0; position < list->childCount(); ++position) {
        QAccessibleInterface *item = list->child(position);
        if (item && item->text(QAccessible::Name) == name)
            return item;
    }
    return nullptr;
}

} // namespace

// The cases each build a MainWindow of their own over the fixture that init() makes afresh. Rows
// arrive and the focus moves while events run, so the cases wait with the QTRY macros until the
// state they need is there, and only then act on it. A plain QCOMPARE or QVERIFY after such a wait
// also says that the state must hold at once, without another turn of the event loop.
class TestAppAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void listHoldsExactlyTheShownItems_data();
    void listHoldsExactlyTheShownItems();
    void detailsHoldTheSameItems();
    void itemsFollowSortingAndFolders();
    void itemStatesFollowSelectionAndFocus();
    void focusStartsOnTheActivePanesFirstItem();
    void upLandsOnTheFolderJustLeft();
    void renamedItemStaysCurrent();
    void focusComesBackToAnItemAfterADelete();
    void focusMakesItsPaneActive_data();
    void focusMakesItsPaneActive();
    void tabGoesFromListToListToLocationBars();
    void contextMenuFromTheKeyboard_data();
    void contextMenuFromTheKeyboard();
    void selectionCommandsNeedASelection();
    void statusAndProgressAreNamed();
    void onOffEntriesAreCheckable();

private:
    // A window whose left pane shows folder, shown and active.
    void showWindow(panes::MainWindow &window, const QString &folder);

    AppTestSettings m_settings;
    std::unique_ptr<TreeBuilder> m_tree;
};

void TestAppAccess::initTestCase()
{
    QVERIFY(m_settings.setUp());
}

void TestAppAccess::init()
{
    // Whatever a window stored in the settings would otherwise carry over into the next case.
    QSettings().clear();
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    // The order by size differs from the order by name, so that a sort by the wrong key cannot
    // pass: by size alpha (5), notes (20), report (300), beta (4000), by name alpha, beta, notes,
    // report.
    m_tree->file(QStringLiteral("files/report.txt"), 300);
    m_tree->file(QStringLiteral("files/alpha.txt"), 5);
    m_tree->file(QStringLiteral("files/notes.txt"), 20);
    m_tree->file(QStringLiteral("files/beta.txt"), 4000);
    m_tree->file(QStringLiteral("files/Folder/inside.txt"), 1);
    m_tree->dir(QStringLiteral("empty"));
}

// Sets both folders before the window appears, and gives the right pane the empty one so that the
// items in the window are the left pane's. A failed check returns from this helper alone: it is
// recorded, but the calling case goes on.
void TestAppAccess::showWindow(panes::MainWindow &window, const QString &folder)
{
    QVERIFY(window.leftPane()->setFolder(folder));
    QVERIFY(window.rightPane()->setFolder(m_tree->path(QStringLiteral("empty"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus checks of the cases
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

void TestAppAccess::listHoldsExactlyTheShownItems_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("names");
    // The model is rooted at "/", with four columns: a list that counted its
    // top level would hold one row of four cells whatever the folder holds.
    QTest::newRow("files and a folder")
        << QStringLiteral("files")
        << QStringList { QStringLiteral("Folder"), QStringLiteral("alpha.txt"),
               QStringLiteral("beta.txt"), QStringLiteral("notes.txt"),
               QStringLiteral("report.txt") };
    // Without names the loop over the items does not run, and the check for a null child falls on
    // position 0.
    QTest::newRow("empty folder") << QStringLiteral("empty") << QStringList();
}

void TestAppAccess::listHoldsExactlyTheShownItems()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    panes::MainWindow window;
    showWindow(window, m_tree->path(folder));
    panes::IconPane *pane = window.leftPane();
    // The rows come in while events run; the accessible list is compared with the view only after
    // they are complete.
    QTRY_COMPARE(shownNames(pane), names);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->view());
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Files of the left pane"));
    QCOMPARE(accessibleNames(pane), names);
    // One past the end must give null and no leftover item: position 5 for the five names of the
    // first row.
    QCOMPARE(list->child(int(names.size())), nullptr);
    for (int position = 0; position < names.size(); ++position) {
        QAccessibleInterface *item = list->child(position);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->parent(), list);
        QCOMPARE(list->indexOfChild(item), position);
        // The same object each time, so that a reader's events match it.
        QCOMPARE(list->child(position), item);
        // visualRect() counts from the viewport and the item's rect() from the screen, so only the
        // sizes can be compared directly. The position is covered by childAt(), which must find
        // the item at its own centre.
        const QRect shown = pane->view()->visualRect(
            pane->model()->index(m_tree->path(folder + QLatin1Char('/') + names.at(position))));
        QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
        QCOMPARE(item->rect().size(), shown.size());
    }
    // The descriptions checked below belong to items of the "files" folder, which the empty row
    // does not show.
    if (names.isEmpty())
        return;
    // Size, type and date are the description; a folder has no size.
    QVERIFY2(accessibleItem(pane, QStringLiteral("alpha.txt"))
                 ->text(QAccessible::Description)
                 .startsWith(QStringLiteral("Size: 5 bytes, Type: ")),
        qPrintable(
            accessibleItem(pane, QStringLiteral("alpha.txt"))->text(QAccessible::Description)));
    QVERIFY2(accessibleItem(pane, QStringLiteral("Folder"))
                 ->text(QAccessible::Description)
                 .startsWith(QStringLiteral("Type: ")),
        qPrintable(accessibleItem(pane, QStringLiteral("Folder"))->text(QAccessible::Description)));
}

void TestAppAccess::detailsHoldTheSameItems()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    // The details are a second view with an accessible list of its own, so from here on the list
    // is asked of detailsView() and not of view().
    pane->setViewMode(panes::IconPane::ViewMode::Details);
    QTRY_COMPARE(shownNames(pane).size(), 5);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->detailsView());
    // One child for each file is expected here too, although the model has four columns; a child
    // for each cell would make 20 of them and not 5.
    QStringList names;
    for (int position = 0; position < list->childCount(); ++position) {
        QAccessibleInterface *item = list->child(position);
        names << (item ? item->text(QAccessible::Name) : QStringLiteral("<none>"));
    }
    QCOMPARE(names, shownNames(pane));
    // One selection for both views: the item selected in the icons is
    // selected among the details' items.
    const QModelIndex notes = pane->model()->index(m_tree->path(QStringLiteral("files/notes.txt")));
    // This selects a single index, without the Rows flag, and the details' item must count as
    // selected all the same.
    pane->view()->selectionModel()->setCurrentIndex(notes, QItemSelectionModel::ClearAndSelect);
    QAccessibleInterface *item
        = list->child(int(shownNames(pane).indexOf(QStringLiteral("notes.txt"))));
    QVERIFY(item && item->state().selected);
}

void TestAppAccess::itemsFollowSortingAndFolders()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    QTRY_COMPARE(shownNames(pane).size(), 5);
    // Looked up once and kept across the sort and the change of folder, to show that the object
    // follows its file and not a row.
    QAccessibleInterface *report = accessibleItem(pane, QStringLiteral("report.txt"));
    QVERIFY(report);

    // The item keeps its name when the order changes, and its position
    // follows it.
    pane->setSortKey(panes::IconPane::SortKey::Size);
    // The folder stays ahead of the files, which follow by their bytes: 5, 20, 300, 4000.
    const QStringList bySize { QStringLiteral("Folder"), QStringLiteral("alpha.txt"),
        QStringLiteral("notes.txt"), QStringLiteral("report.txt"), QStringLiteral("beta.txt") };
    QTRY_COMPARE(shownNames(pane), bySize);
    QCOMPARE(accessibleNames(pane), bySize);
    QCOMPARE(report->text(QAccessible::Name), QStringLiteral("report.txt"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->view());
    // In the order by name report.txt was last, at position 4. By size beta.txt goes behind it,
    // which leaves it at 3.
    QCOMPARE(list->indexOfChild(report), 3);

    // Another folder: its items, and the old ones are no longer the list's.
    QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("empty"))));
    // Compared without a wait: the old items must be gone from the list as soon as setFolder()
    // returns.
    QCOMPARE(list->childCount(), 0);
    QCOMPARE(list->child(0), nullptr);
    // A reader may hold on to an item for longer than the list shows it, so the object must still
    // answer, and say that it is no longer valid.
    QVERIFY(!report->isValid());
    QCOMPARE(list->indexOfChild(report), -1);
}

void TestAppAccess::itemStatesFollowSelectionAndFocus()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    QTRY_COMPARE(shownNames(pane).size(), 5);
    panes::FileModel *model = pane->model();
    const QModelIndex beta = model->index(m_tree->path(QStringLiteral("files/beta.txt")));
    const QModelIndex notes = model->index(m_tree->path(QStringLiteral("files/notes.txt")));
    // One item is selected and another is made current without being selected (NoUpdate), so that
    // a state read from the wrong one of the two shows.
    pane->view()->selectionModel()->select(beta, QItemSelectionModel::ClearAndSelect);
    pane->view()->selectionModel()->setCurrentIndex(notes, QItemSelectionModel::NoUpdate);
    // Takes the focus away from the left list while its current item stays, for the first reading
    // of the states.
    window.rightPane()->view()->setFocus();
    QTRY_VERIFY(window.rightPane()->view()->hasFocus());

    QStringList selected;
    QStringList focused;
    // Fills the two captured lists instead of returning them, because QVERIFY expands to a plain
    // return, which does not compile in a function with a result. The lists are cleared first,
    // since the lambda runs once without and once with the focus.
    auto readStates = [&]() {
        selected.clear();
        focused.clear();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->view());
        for (int position = 0; position < list->childCount(); ++position) {
            const QAccessibleInterface *item = list->child(position);
            const QAccessible::State state = item->state();
            QVERIFY(state.selectable && state.focusable);
            if (state.selected)
                selected << item->text(QAccessible::Name);
            if (state.focused)
                focused << item->text(QAccessible::Name);
        }
    };
    readStates();
    QCOMPARE(selected, QStringList { QStringLiteral("beta.txt") });
    // The current item of a list without the focus is not focused.
    QCOMPARE(focused, QStringList());
    QCOMPARE(QAccessible::queryAccessibleInterface(pane->view())->focusChild(), nullptr);

    pane->view()->setFocus();
    QTRY_VERIFY(pane->view()->hasFocus());
    readStates();
    QCOMPARE(focused, QStringList { QStringLiteral("notes.txt") });
    // The list's own answer must agree with the state of its items: the focus child is the very
    // object whose focused flag is set.
    QCOMPARE(QAccessible::queryAccessibleInterface(pane->view())->focusChild(),
        accessibleItem(pane, QStringLiteral("notes.txt")));
    QVERIFY(QAccessible::queryAccessibleInterface(pane->view())->state().multiSelectable);
}

void TestAppAccess::focusStartsOnTheActivePanesFirstItem()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->isActive());
    // The focus has to be in the list from the start, without a click or a Tab from the user.
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
    // The first item once the folder is loaded and sorted, none selected.
    QTRY_COMPARE(shownNames(pane).size(), 5);
    QTRY_COMPARE(pane->view()->currentIndex(),
        pane->model()->index(m_tree->path(QStringLiteral("files/Folder"))));
    // Being current must not select the item, or the commands that need a selection would act on a
    // file that nobody chose.
    QCOMPARE(pane->selectedFiles(), QStringList());
}

void TestAppAccess::upLandsOnTheFolderJustLeft()
{
    // Made here and not in init(), as only this case needs a second level to climb: from
    // files/Folder/inner to files/Folder, then to files. After each step the folder just left must
    // be the current item.
    const QString inner = m_tree->dir(QStringLiteral("files/Folder/inner"));
    panes::MainWindow window;
    showWindow(window, inner);
    panes::IconPane *pane = window.leftPane();
    // From the location bar too: the keys go on in the list.
    auto *location = pane->findChild<QLineEdit *>(QStringLiteral("location"));
    location->setFocus();
    QTRY_VERIFY(location->hasFocus());
    QTest::keyClick(location, Qt::Key_Up, Qt::AltModifier);
    // The folder changes within the key press and is compared at once. The focus and the current
    // item may come later, when the parent's rows have been read, so they are waited for.
    QCOMPARE(pane->folder(), m_tree->path(QStringLiteral("files/Folder")));
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
    QTRY_COMPARE(pane->view()->currentIndex(), pane->model()->index(inner));

    QTest::keyClick(pane->view(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(pane->folder(), m_tree->path(QStringLiteral("files")));
    QTRY_COMPARE(shownNames(pane).size(), 5);
    QTRY_COMPARE(pane->view()->currentIndex(),
        pane->model()->index(m_tree->path(QStringLiteral("files/Folder"))));
    // The folder just left is current but not selected, as with the first item of a new window.
    QCOMPARE(pane->selectedFiles(), QStringList());
}

void TestAppAccess::renamedItemStaysCurrent()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    QTRY_COMPARE(shownNames(pane).size(), 5);
    const QModelIndex beta = pane->model()->index(m_tree->path(QStringLiteral("files/beta.txt")));
    pane->view()->selectionModel()->setCurrentIndex(beta, QItemSelectionModel::ClearAndSelect);
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
    QTest::keyClick(pane->view(), Qt::Key_F2);
    // The view creates the inline editor below itself when F2 starts the editing, so a search from
    // the view finds it and not the location bar, which lies outside the view.
    auto *editor = pane->view()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    // The new name sorts behind report.txt, so the item moves from the third row to the last. A
    // current item that kept its row would end on notes.txt.
    editor->setText(QStringLiteral("zeta.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The old name's row goes, the new name's comes with the model's next
    // look at the folder: the current item is the renamed one, not the
    // neighbour that took its row.
    QTRY_COMPARE(shownNames(pane).last(), QStringLiteral("zeta.txt"));
    QTRY_COMPARE(pane->view()->currentIndex(),
        pane->model()->index(m_tree->path(QStringLiteral("files/zeta.txt"))));
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
}

void TestAppAccess::focusComesBackToAnItemAfterADelete()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    QTRY_COMPARE(shownNames(pane).size(), 5);
    const QModelIndex beta = pane->model()->index(m_tree->path(QStringLiteral("files/beta.txt")));
    pane->view()->selectionModel()->setCurrentIndex(beta, QItemSelectionModel::ClearAndSelect);
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
    // The answer is arranged before the key press, because a modal question would hold the case in
    // its own event loop until it is answered.
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes);
    QTest::keyClick(pane->view(), Qt::Key_Delete, Qt::ShiftModifier);
    QTRY_COMPARE(boxes.count(), 1);
    VERIFY_BOXES(boxes);
    // The file goes from the disk first and from the list when the model notices, so the two are
    // waited for one after the other.
    QTRY_VERIFY(!m_tree->exists(QStringLiteral("files/beta.txt")));
    QTRY_COMPARE(shownNames(pane).size(), 4);
    // After the question and the removal: in the list, on a neighbour of
    // the removed item.
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
    const QModelIndex current = pane->view()->currentIndex();
    QVERIFY(current.isValid());
    // A valid index alone would not be enough: the model covers the whole file system from "/", so
    // the index must also lie in the folder that the view shows. Which neighbour it is stays open.
    QCOMPARE(current.parent(), pane->view()->rootIndex());
}

void TestAppAccess::focusMakesItsPaneActive_data()
{
    QTest::addColumn<QString>("how");
    // Where the right pane is at the end. It starts in files/Folder, so Up and the typed location
    // lead to files, while the two shortcuts leave the folder as it was.
    QTest::addColumn<QString>("folder");
    // The left pane is active and has the focus; each way ends in the right
    // pane's list, which Edit's actions then act on.
    QTest::newRow("click on the right pane's Up button")
        << QStringLiteral("up") << QStringLiteral("files");
    QTest::newRow("Ctrl+Tab") << QStringLiteral("ctrl+tab") << QStringLiteral("files/Folder");
    // With two panes the next and the previous one are the same, so both directions end in the
    // right pane.
    QTest::newRow("Ctrl+Shift+Tab")
        << QStringLiteral("ctrl+shift+tab") << QStringLiteral("files/Folder");
    QTest::newRow("Return in the right location bar")
        << QStringLiteral("location") << QStringLiteral("files");
}

void TestAppAccess::focusMakesItsPaneActive()
{
    QFETCH(QString, how);
    QFETCH(QString, folder);
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *right = window.rightPane();
    QVERIFY(right->setFolder(m_tree->path(QStringLiteral("files/Folder"))));
    QTRY_COMPARE(QApplication::focusWidget(), window.leftPane()->view());
    QWidget *focus = window.leftPane()->view();
    if (how == QLatin1String("up")) {
        // A tool button takes no focus from a click.
        QTest::mouseClick(right->findChild<QToolButton *>(QStringLiteral("up")), Qt::LeftButton);
    } else if (how == QLatin1String("location")) {
        auto *location = right->findChild<QLineEdit *>(QStringLiteral("location"));
        location->setText(m_tree->path(QStringLiteral("files")));
        location->setFocus();
        // The focus in the location bar is enough to make its pane active; Return then opens the
        // folder and moves the focus on to the list.
        QTRY_VERIFY(right->isActive());
        QTest::keyClick(location, Qt::Key_Return);
    } else {
        const Qt::KeyboardModifiers keys = how == QLatin1String("ctrl+tab")
            ? Qt::ControlModifier
            : Qt::ControlModifier | Qt::ShiftModifier;
        QTest::keyClick(focus, Qt::Key_Tab, keys);
    }
    QCOMPARE(right->folder(), m_tree->path(folder));
    QTRY_COMPARE(QApplication::focusWidget(), right->view());
    QVERIFY(right->isActive());
    // Checked on both panes and on the window, so that two panes active at once, or a window that
    // still names the left one, cannot pass.
    QVERIFY(!window.leftPane()->isActive());
    QCOMPARE(window.activePane(), right);
    // Arrow keys need a current item to start from. It may be set only after the folder's rows
    // have come in, hence the wait.
    QTRY_VERIFY(right->view()->currentIndex().isValid());
}

void TestAppAccess::tabGoesFromListToListToLocationBars()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    auto location = [](panes::IconPane *pane) {
        return pane->findChild<QLineEdit *>(QStringLiteral("location"));
    };
    // Sends each Tab to the widget that has the focus at that moment and notes the accessible name
    // of the one reached. Comparing names checks the order of the stops and their names in one go.
    auto tabs = [](int count) {
        QStringList reached;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->accessibleName();
        }
        return reached;
    };
    QTRY_COMPARE(QApplication::focusWidget(), window.leftPane()->view());
    QCOMPARE(tabs(3),
        QStringList({ QStringLiteral("Files of the right pane"),
            QStringLiteral("Location of the left pane"),
            QStringLiteral("Location of the right pane") }));
    // The last stop was the right pane's location bar, and the active pane follows the focus there
    // too.
    QCOMPARE(window.activePane(), window.rightPane());

    // The right pane made active another way: its list comes first.
    QTest::mouseClick(window.rightPane()->view()->viewport(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), window.rightPane()->view());
    // Starting from the right, the other list still comes before the location bars, and the bars
    // keep their order, left one first.
    QCOMPARE(tabs(2),
        QStringList({ QStringLiteral("Files of the left pane"),
            QStringLiteral("Location of the left pane") }));
    QVERIFY(location(window.leftPane())->hasFocus());

    // The details views take the icon views' places.
    window.findChild<QAction *>(QStringLiteral("viewDetails"))->trigger();
    // The focus was left in the location bar, so it is brought back to the list, which is the
    // details view by now.
    window.leftPane()->focusList();
    QTRY_COMPARE(QApplication::focusWidget(), window.leftPane()->detailsView());
    QCOMPARE(tabs(2),
        QStringList({ QStringLiteral("File details of the right pane"),
            QStringLiteral("Location of the left pane") }));
}

void TestAppAccess::contextMenuFromTheKeyboard_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("folder");
    // The text of the entry that must be highlighted when the menu opens, with the "&" that marks
    // its mnemonic.
    QTest::addColumn<QString>("firstEntry");
    QTest::newRow("Shift+F10 on an item")
        << QStringLiteral("shift+f10") << QStringLiteral("files") << QStringLiteral("&Open");
    // The platform's event for the Menu key carries the pointer's place,
    // here on another item.
    QTest::newRow("Menu key on an item")
        << QStringLiteral("menu") << QStringLiteral("files") << QStringLiteral("&Open");
    // With no item there is nothing to open, so the highlight must fall on Paste.
    QTest::newRow("Shift+F10 in an empty folder")
        << QStringLiteral("shift+f10") << QStringLiteral("empty") << QStringLiteral("&Paste");
}

void TestAppAccess::contextMenuFromTheKeyboard()
{
    QFETCH(QString, key);
    QFETCH(QString, folder);
    QFETCH(QString, firstEntry);
    // Something to paste, so that Paste is enabled in the empty folder.
    auto *payload = new QMimeData;
    payload->setUrls({ QUrl::fromLocalFile(m_tree->path(QStringLiteral("files/alpha.txt"))) });
    // The clipboard takes ownership of payload, so it is not deleted here.
    QApplication::clipboard()->setMimeData(payload);

    panes::MainWindow window;
    showWindow(window, m_tree->path(folder));
    panes::IconPane *pane = window.leftPane();
    QAbstractItemView *view = pane->view();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QModelIndex current;
    if (folder == QLatin1String("files")) {
        QTRY_COMPARE(shownNames(pane).size(), 5);
        current = pane->model()->index(m_tree->path(QStringLiteral("files/notes.txt")));
        // NoUpdate makes notes.txt current and leaves it unselected. Opening the menu has to
        // select it, as the check of selectedFiles() below expects.
        view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }

    if (key == QLatin1String("menu")) {
        const QModelIndex other
            = pane->model()->index(m_tree->path(QStringLiteral("files/Folder")));
        // A point on Folder while notes.txt is current: a menu that went by the event's position
        // would select and act on the wrong item.
        const QPoint elsewhere = view->visualRect(other).center();
        QContextMenuEvent event(
            QContextMenuEvent::Keyboard, elsewhere, view->viewport()->mapToGlobal(elsewhere));
        QApplication::sendEvent(view, &event);
    } else {
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    }
    // The case goes on while the menu is open, so the menu must not be run with a blocking exec():
    // the key click or sendEvent() above would not return before it closed.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu->objectName(), QStringLiteral("paneContextMenu"));
    QVERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->text(), firstEntry);
    if (current.isValid()) {
        // On the current item, which the menu's entries act on.
        QCOMPARE(
            pane->selectedFiles(), QStringList { m_tree->path(QStringLiteral("files/notes.txt")) });
        // The menu's corner belongs at the centre of the current item, in screen coordinates, and
        // not at the point that the event carried.
        QCOMPARE(menu->pos(), view->viewport()->mapToGlobal(view->visualRect(current).center()));
    } else {
        QCOMPARE(pane->selectedFiles(), QStringList());
    }
    // Closed with the keyboard as well, after which the focus has to be back in the list that the
    // menu was opened from.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QApplication::focusWidget(), view);
}

void TestAppAccess::selectionCommandsNeedASelection()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    panes::IconPane *pane = window.leftPane();
    QTRY_COMPARE(shownNames(pane).size(), 5);
    QTRY_COMPARE(QApplication::focusWidget(), pane->view());
    // The object names of the actions. enabled() reports in this same order, so its result can be
    // compared with the whole list.
    const QStringList names = { QStringLiteral("copy"), QStringLiteral("cut"),
        QStringLiteral("trash"), QStringLiteral("deletePermanently"), QStringLiteral("rename") };
    auto enabled = [&]() {
        QStringList on;
        for (const QString &name : names) {
            if (window.findChild<QAction *>(name)->isEnabled())
                on << name;
        }
        return on;
    };
    QCOMPARE(enabled(), QStringList());
    // The keys do nothing either: the view's own Copy would put the current
    // item's name on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(pane->view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // Extends from the current item to its right neighbour, which makes two selected files.
    QTest::keyClick(pane->view(), Qt::Key_Right, Qt::ShiftModifier);
    QTRY_COMPARE(pane->selectedFiles().size(), 2);
    // Equality with the full list asks for all five at once, Rename included, although two files
    // are selected.
    QCOMPARE(enabled(), names);
    // The other pane, with nothing selected, is what they would act on now.
    QTest::keyClick(pane->view(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(window.activePane(), window.rightPane());
    // The left pane's two files are still there to act on, but the actions must go by the active
    // pane, which has no selection.
    QCOMPARE(enabled(), QStringList());
}

void TestAppAccess::statusAndProgressAreNamed()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    QCOMPARE(window.statusBar()->accessibleName(), QStringLiteral("Status bar"));
    // A plain dialog, and the case sets no name on its bar, so the name compared below has to be
    // given by the application to dialogs that it did not make itself.
    QProgressDialog progress(QStringLiteral("Copying"), QStringLiteral("Cancel"), 0, 10, &window);
    progress.show();
    QTRY_COMPARE(
        progress.findChild<QProgressBar *>()->accessibleName(), QStringLiteral("Progress"));
}

void TestAppAccess::onOffEntriesAreCheckable()
{
    panes::MainWindow window;
    showWindow(window, m_tree->path(QStringLiteral("files")));
    auto *hidden = window.findChild<QAction *>(QStringLiteral("showHidden"));
    QMenu *view = nullptr;
    // Finds the menu through an action that it holds, so the case does not depend on the menu's
    // title.
    for (QMenu *menu : window.findChildren<QMenu *>()) {
        if (menu->actions().contains(hidden))
            view = menu;
    }
    QVERIFY(view);
    // Each entry as a reader finds it: "check box", "radio button" (one of a
    // choice) or a plain command.
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(view);
    QStringList entries;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface *entry = menu->child(i);
        const QString name = entry->text(QAccessible::Name);
        const QAccessible::State state = entry->state();
        // The role and the checkable flag have to agree: a toggle announced as a plain command
        // would leave its state unsaid, and a plain command must not claim to have one.
        switch (entry->role()) {
        case QAccessible::MenuItem:
            QVERIFY2(!state.checkable, qPrintable(name));
            entries << name;
            break;
        case QAccessible::CheckBox:
            QVERIFY2(state.checkable, qPrintable(name));
            // Square brackets stand for a check box and round ones for a radio button, with an x
            // when it is on: a checked Log becomes "[x] Log".
            entries << QStringLiteral("[%1] ").arg(
                           state.checked ? QLatin1Char('x') : QLatin1Char(' '))
                    + name;
            break;
        case QAccessible::RadioButton:
            QVERIFY2(state.checkable, qPrintable(name));
            entries << QStringLiteral("(%1) ").arg(
                           state.checked ? QLatin1Char('x') : QLatin1Char(' '))
                    + name;
            break;
        // Other roles, such as separators, are not part of the comparison.
        default:
            break;
        }
    }
    // Compared whole and in order, so a new entry in this menu has to be added here. The marks are
    // those of a first start, since init() has cleared the settings.
    QCOMPARE(entries,
        QStringList({ QStringLiteral("Reload"), QStringLiteral("[ ] Show Hidden Files"),
            QStringLiteral("(x) Icons"), QStringLiteral("( ) Details"), QStringLiteral("Sort By"),
            QStringLiteral("[x] Log") }));

    hidden->trigger();
    // Asked of the action itself and not of the menu's child: the state must follow the trigger,
    // and the parent must be the same interface that listed the entries above.
    QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(hidden);
    QVERIFY(entry->state().checked);
    // The shortcut is expected in the platform's own spelling, so the text is built from the keys
    // and not written out.
    QCOMPARE(entry->text(QAccessible::Accelerator),
        QKeySequence(Qt::CTRL | Qt::Key_H).toString(QKeySequence::NativeText));
    QCOMPARE(entry->parent(), menu);
}

DRAGNDROP_TEST_MAIN(TestAppAccess)
#include "tst_app_access.moc"
