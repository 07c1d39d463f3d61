// The window's view choices and what it keeps between runs: the icons'
// order by name, size and date, both ways and in natural order, the details
// view with its sorting headers and the selection it shares with the icons,
// Ctrl+H for hidden files, and the window's size, the panes' folders and
// those choices restored by the next window.

#include "appsettings.h"
#include "apptest.h"
#include "detailsview.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSettings>

#include <cstdio>

#include <utime.h>

#include <algorithm>
#include <memory>

namespace {

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    const struct utimbuf times = { time_t(secondsSinceEpoch), time_t(secondsSinceEpoch) };
    QVERIFY2(::utime(QFile::encodeName(path).constData(), &times) == 0, qPrintable(path));
}

} // namespace

class TestAppView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sortsByNameSizeAndDate_data();
    void sortsByNameSizeAndDate();
    void namesInNaturalOrderBothWays_data();
    void namesInNaturalOrderBothWays();
    void detailsShareTheSelectionAndSortByHeader();
    void controlHTogglesHiddenFiles();
    void windowAndChoicesAreRestored();
    void typesAreThoseTheContentTells();

private:
    AppTestSettings m_settings;
    std::unique_ptr<TreeBuilder> m_tree;
};

void TestAppView::initTestCase()
{
    QVERIFY(m_settings.setUp());
}

void TestAppView::init()
{
    QSettings().clear();
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    // Sizes and dates in three different orders from the names'.
    const struct {
        const char *name;
        qint64 size;
        qint64 modified;
    } files[] = { { "b-middle.txt", 3000, 1600000000 }, { "a-large.bin", 90000, 1500000000 },
        { "c-small.txt", 10, 1700000000 } };
    for (const auto &file : files) {
        const QString path
            = m_tree->file(QStringLiteral("shown/") + QLatin1String(file.name), file.size);
        setModified(path, file.modified);
    }
    setModified(m_tree->dir(QStringLiteral("shown/folder")), 1650000000);
    m_tree->file(QStringLiteral("shown/.hidden"), 5);
    setModified(m_tree->path(QStringLiteral("shown/.hidden")), 1400000000);
    m_tree->dir(QStringLiteral("other"));
}

void TestAppView::sortsByNameSizeAndDate_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("order");
    // Folders first by name and by size, as in other file managers; by date
    // everything in the order of its last change.
    QTest::newRow("name") << QStringLiteral("sortByName")
                          << QStringList { QStringLiteral("folder"), QStringLiteral("a-large.bin"),
                                 QStringLiteral("b-middle.txt"), QStringLiteral("c-small.txt") };
    QTest::newRow("size") << QStringLiteral("sortBySize")
                          << QStringList { QStringLiteral("folder"), QStringLiteral("c-small.txt"),
                                 QStringLiteral("b-middle.txt"), QStringLiteral("a-large.bin") };
    QTest::newRow("date") << QStringLiteral("sortByDate")
                          << QStringList { QStringLiteral("a-large.bin"),
                                 QStringLiteral("b-middle.txt"), QStringLiteral("folder"),
                                 QStringLiteral("c-small.txt") };
}

void TestAppView::sortsByNameSizeAndDate()
{
    QFETCH(QString, action);
    QFETCH(QStringList, order);
    panes::MainWindow window;
    for (panes::IconPane *pane : { window.leftPane(), window.rightPane() })
        QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("shown"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Another order first, so that the chosen one is a change.
    const QString other = action == QLatin1String("sortByName") ? QStringLiteral("sortBySize")
                                                                : QStringLiteral("sortByName");
    window.findChild<QAction *>(other)->trigger();
    window.findChild<QAction *>(action)->trigger();
    for (panes::IconPane *pane : { window.leftPane(), window.rightPane() })
        QTRY_COMPARE(shownNames(pane), order);
}

void TestAppView::namesInNaturalOrderBothWays_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("ascending") << false
                               << QStringList { QStringLiteral("f1"), QStringLiteral("f2"),
                                      QStringLiteral("F3"), QStringLiteral("f10") };
    QTest::newRow("descending") << true
                                << QStringList { QStringLiteral("f10"), QStringLiteral("F3"),
                                       QStringLiteral("f2"), QStringLiteral("f1") };
}

void TestAppView::namesInNaturalOrderBothWays()
{
    QFETCH(bool, descending);
    QFETCH(QStringList, order);
    for (const char *name : { "f10", "f2", "F3", "f1" })
        m_tree->file(QStringLiteral("numbered/") + QLatin1String(name), 1);
    panes::MainWindow window;
    QVERIFY(window.leftPane()->setFolder(m_tree->path(QStringLiteral("numbered"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *descendingAction = window.findChild<QAction *>(QStringLiteral("sortDescending"));
    QVERIFY(descendingAction);
    descendingAction->setChecked(descending);
    QTRY_COMPARE(shownNames(window.leftPane()), order);
    QCOMPARE(window.leftPane()->sortOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TestAppView::detailsShareTheSelectionAndSortByHeader()
{
    panes::MainWindow window;
    for (panes::IconPane *pane : { window.leftPane(), window.rightPane() })
        QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("shown"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    panes::IconPane *pane = window.leftPane();
    pane->view()->setFocus();
    QTRY_COMPARE(shownNames(pane).size(), 4);

    QTest::keyClick(pane->view(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(pane->viewMode(), panes::IconPane::ViewMode::Details);
    panes::DetailsView *details = pane->detailsView();
    QCOMPARE(pane->shownView(), details);
    QVERIFY(details->hasFocus());
    QVERIFY(window.findChild<QAction *>(QStringLiteral("viewDetails"))->isChecked());

    // Everything selected in the details is each file once, and the icons
    // show the same selection.
    QTest::keyClick(details, Qt::Key_A, Qt::ControlModifier);
    const QString shown = m_tree->path(QStringLiteral("shown"));
    QStringList expected;
    for (const QString &name : shownNames(pane))
        expected << shown + QLatin1Char('/') + name;
    QCOMPARE(pane->selectedFiles(), expected);
    QCOMPARE(pane->view()->selectedFiles(), expected);

    // A click on a header sorts by its column, a second the other way; the
    // other pane and the menu follow.
    QHeaderView *header = details->header();
    const QPoint sizeHeader(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    const QStringList bySize { QStringLiteral("folder"), QStringLiteral("c-small.txt"),
        QStringLiteral("b-middle.txt"), QStringLiteral("a-large.bin") };
    QTRY_COMPARE(shownNames(pane), bySize);
    QTRY_COMPARE(shownNames(window.rightPane()), bySize);
    QVERIFY(window.findChild<QAction *>(QStringLiteral("sortBySize"))->isChecked());
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("sortDescending"))->isChecked());

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    QStringList reversed = bySize;
    std::reverse(reversed.begin(), reversed.end());
    QTRY_COMPARE(shownNames(pane), reversed);
    QTRY_COMPARE(shownNames(window.rightPane()), reversed);
    QVERIFY(window.findChild<QAction *>(QStringLiteral("sortDescending"))->isChecked());
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Back to the icons with the selection kept.
    QTest::keyClick(details, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(pane->shownView(), pane->view());
    QCOMPARE(pane->selectedFiles().size(), expected.size());
}

void TestAppView::controlHTogglesHiddenFiles()
{
    panes::MainWindow window;
    QVERIFY(window.leftPane()->setFolder(m_tree->path(QStringLiteral("shown"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.leftPane()->view()->setFocus();
    QTRY_COMPARE(shownNames(window.leftPane()).size(), 4);
    QVERIFY(!shownNames(window.leftPane()).contains(QStringLiteral(".hidden")));

    QTest::keyClick(window.leftPane()->view(), Qt::Key_H, Qt::ControlModifier);
    QTRY_VERIFY(shownNames(window.leftPane()).contains(QStringLiteral(".hidden")));
    QVERIFY(window.rightPane()->showsHidden());
    QVERIFY(window.findChild<QAction *>(QStringLiteral("showHidden"))->isChecked());

    QTest::keyClick(window.leftPane()->view(), Qt::Key_H, Qt::ControlModifier);
    QTRY_VERIFY(!shownNames(window.leftPane()).contains(QStringLiteral(".hidden")));
    QVERIFY(!window.rightPane()->showsHidden());
}

void TestAppView::windowAndChoicesAreRestored()
{
    const QString shown = m_tree->path(QStringLiteral("shown"));
    const QString other = m_tree->path(QStringLiteral("other"));
    {
        panes::MainWindow window;
        QVERIFY(window.leftPane()->setFolder(shown));
        QVERIFY(window.rightPane()->setFolder(other));
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.findChild<QAction *>(QStringLiteral("showHidden"))->trigger();
        window.findChild<QAction *>(QStringLiteral("sortByDate"))->trigger();
        window.findChild<QAction *>(QStringLiteral("sortDescending"))->trigger();
        window.findChild<QAction *>(QStringLiteral("viewDetails"))->trigger();
        QVERIFY(window.close());
    }
    QCOMPARE(panes::AppSettings::existingPaneFolders(), QStringList({ shown, other }));

    panes::MainWindow again;
    QCOMPARE(again.size(), QSize(700, 500));
    QVERIFY(again.findChild<QAction *>(QStringLiteral("showHidden"))->isChecked());
    QVERIFY(again.findChild<QAction *>(QStringLiteral("sortByDate"))->isChecked());
    QVERIFY(again.leftPane()->showsHidden() && again.rightPane()->showsHidden());
    QCOMPARE(again.leftPane()->sortKey(), panes::IconPane::SortKey::Date);
    QCOMPARE(again.rightPane()->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(again.rightPane()->viewMode(), panes::IconPane::ViewMode::Details);

    // A remembered folder that is gone gives way to its nearest existing
    // parent; the other pane keeps its folder.
    QVERIFY(QDir(other).removeRecursively());
    QCOMPARE(panes::AppSettings::existingPaneFolders(), QStringList({ shown, m_tree->root() }));
    panes::AppSettings::setPaneFolders(
        { m_tree->path(QStringLiteral("gone/deeper/still")), shown });
    QCOMPARE(panes::AppSettings::existingPaneFolders(), QStringList({ m_tree->root(), shown }));
    // Never kept: the program opens its playground.
    QSettings().clear();
    QCOMPARE(panes::AppSettings::existingPaneFolders(), QStringList());
}

void TestAppView::typesAreThoseTheContentTells()
{
    // Names that settle the type and names that leave it to the content,
    // which the pane reads off the GUI thread after it has listed them.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    const QMap<QString, QByteArray> files { { QStringLiteral("notes"), "Remember the milk.\n" },
        { QStringLiteral("picture"), png }, { QStringLiteral("page.html"), "<html></html>" },
        { QStringLiteral("photo.png"), "not a picture at all" },
        { QStringLiteral("noise"), QByteArray::fromHex("00ff13e2a1") } };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        m_tree->file(QStringLiteral("typed/") + it.key(), it.value());
    m_tree->dir(QStringLiteral("typed/folder"));
    const QString typed = m_tree->path(QStringLiteral("typed"));

    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(typed));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction *>(QStringLiteral("sortByType"))->trigger();
    QFileSystemModel *model = pane->model();
    // What a look at every file tells, and the order of the Type column.
    const QFileIconProvider reader;
    auto expected = [&]() {
        QList<QPair<QString, QString>> rows;
        for (const QString &name : QDir(typed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            rows.append({ reader.type(QFileInfo(typed + QLatin1Char('/') + name)), name });
        // By type as the model compares them, case aside; ties by name.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            const int byType = a.first.compare(b.first, Qt::CaseInsensitive);
            return byType == 0 ? a.second < b.second : byType < 0;
        });
        QStringList lines;
        for (const auto &row : rows)
            lines << row.second + QStringLiteral(": ") + row.first;
        return lines;
    };
    auto shown = [&]() {
        const QModelIndex root = pane->view()->rootIndex();
        QStringList lines;
        for (int row = 0; row < model->rowCount(root); ++row)
            lines << model->fileName(model->index(row, 0, root)) + QStringLiteral(": ")
                    + model->index(row, 2, root).data().toString();
        return lines;
    };
    const QStringList before = expected();
    QVERIFY2(before.contains(QStringLiteral("notes: plain text document"))
            && before.contains(QStringLiteral("picture: PNG image")),
        qPrintable(before.join(QLatin1Char('\n'))));
    QTRY_COMPARE(shown(), before);

    // A file that another program saves anew (beside it, then renamed over
    // it) is read again.
    const QString saved = m_tree->file(QStringLiteral("saved"), png + QByteArray(4096, 'x'));
    QVERIFY(::rename(QFile::encodeName(saved).constData(),
                QFile::encodeName(typed + QStringLiteral("/notes")).constData())
        == 0);
    const QStringList after = expected();
    QVERIFY(after.contains(QStringLiteral("notes: PNG image")));
    QTRY_COMPARE(shown(), after);
}

DRAGNDROP_TEST_MAIN(TestAppView)
#include "tst_app_view.moc"
