// The window's view choices and what it keeps between runs: the icons'
// order by name, size and date, Ctrl+H for hidden files, and the window's
// size, the panes' folders and those choices restored by the next window.

#include "appsettings.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QAction>
#include <QFileSystemModel>
#include <QSettings>
#include <QTemporaryDir>

#include <utime.h>

#include <memory>

namespace {

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    const struct utimbuf times = { time_t(secondsSinceEpoch), time_t(secondsSinceEpoch) };
    QVERIFY2(::utime(QFile::encodeName(path).constData(), &times) == 0, qPrintable(path));
}

// The names as the pane shows them, in the view's order.
QStringList shownNames(panes::IconPane *pane)
{
    QFileSystemModel *model = pane->model();
    const QModelIndex root = pane->view()->rootIndex();
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->fileName(model->index(row, 0, root));
    return names;
}

} // namespace

class TestAppView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sortsByNameSizeAndDate_data();
    void sortsByNameSizeAndDate();
    void controlHTogglesHiddenFiles();
    void windowAndChoicesAreRestored();

private:
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TreeBuilder> m_tree;
};

void TestAppView::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("DragNDropTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_app_view"));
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
        QVERIFY(window.close());
    }
    QCOMPARE(panes::AppSettings::existingPaneFolders(), QStringList({ shown, other }));

    panes::MainWindow again;
    QCOMPARE(again.size(), QSize(700, 500));
    QVERIFY(again.findChild<QAction *>(QStringLiteral("showHidden"))->isChecked());
    QVERIFY(again.findChild<QAction *>(QStringLiteral("sortByDate"))->isChecked());
    QVERIFY(again.leftPane()->showsHidden() && again.rightPane()->showsHidden());
    QCOMPARE(again.leftPane()->sortKey(), panes::IconPane::SortKey::Date);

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

DRAGNDROP_TEST_MAIN(TestAppView)
#include "tst_app_view.moc"
