// The window's view choices and what it keeps between runs: the icons'
// order by name, size and date, both ways and in natural order, the details
// view with its sorting headers and the selection it shares with the icons,
// Ctrl+H for hidden files, and the window's size, the panes' folders and
// those choices restored by the next window.

#include "appsettings.h"
#include "apptest.h"
#include "detailsview.h"
#include "iconpane.h"
#include "iconprovider.h"
#include "iconview.h"
#include "mainwindow.h"
#include "operationqueue.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSettings>

#include <cstdio>

#include <utime.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    const struct utimbuf times = { time_t(secondsSinceEpoch), time_t(secondsSinceEpoch) };
    QVERIFY2(::utime(QFile::encodeName(path).constData(), &times) == 0, qPrintable(path));
}

// Every row of the pane as "name: type", in the view's order.
QStringList shownTypes(panes::IconPane *pane)
{
    panes::FileModel *model = pane->model();
    const QModelIndex root = pane->view()->rootIndex();
    QStringList lines;
    for (int row = 0; row < model->rowCount(root); ++row)
        lines << model->fileName(model->index(row, 0, root)) + QStringLiteral(": ")
                + model->index(row, 2, root).data().toString();
    return lines;
}

// The same for what is in folder, as a look at every file tells it, in name
// order (the names compared here sort the same plainly and naturally).
QStringList typesOnDisk(const QString &folder)
{
    const QFileIconProvider reader;
    QStringList lines;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        lines << name + QStringLiteral(": ")
                + reader.type(QFileInfo(folder + QLatin1Char('/') + name));
    return lines;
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
    void changesTakeTheirPlaceInTheOrderShown_data();
    void changesTakeTheirPlaceInTheOrderShown();
    void detailsShareTheSelectionAndSortByHeader();
    void controlHTogglesHiddenFiles();
    void windowAndChoicesAreRestored();
    void typesAreThoseTheContentTells();
    void sameNamesInTwoFoldersKeepTheirOwnTypes();
    void copiedFilesShowWithTheirTypesAndIcons();
    void changesFromOutsideLeaveTheViewAsTheDisk();
    void changesShowWhileAnOperationRuns();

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

void TestAppView::changesTakeTheirPlaceInTheOrderShown_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("order");
    // c-small.txt grows to 100,000 bytes and is dated back before every
    // other entry; d-new.txt comes, 5,000 bytes, dated after them.
    const QStringList bySize { QStringLiteral("folder"), QStringLiteral("b-middle.txt"),
        QStringLiteral("d-new.txt"), QStringLiteral("a-large.bin"), QStringLiteral("c-small.txt") };
    QStringList bySizeDescending = bySize;
    std::reverse(bySizeDescending.begin(), bySizeDescending.end());
    QTest::newRow("size") << QStringLiteral("sortBySize") << false << bySize;
    QTest::newRow("size, descending") << QStringLiteral("sortBySize") << true << bySizeDescending;
    QTest::newRow("date") << QStringLiteral("sortByDate") << false
                          << QStringList { QStringLiteral("c-small.txt"),
                                 QStringLiteral("a-large.bin"), QStringLiteral("b-middle.txt"),
                                 QStringLiteral("folder"), QStringLiteral("d-new.txt") };
    QTest::newRow("name, descending")
        << QStringLiteral("sortByName") << true
        << QStringList { QStringLiteral("d-new.txt"), QStringLiteral("c-small.txt"),
               QStringLiteral("b-middle.txt"), QStringLiteral("a-large.bin"),
               QStringLiteral("folder") };
}

void TestAppView::changesTakeTheirPlaceInTheOrderShown()
{
    QFETCH(QString, action);
    QFETCH(bool, descending);
    QFETCH(QStringList, order);
    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("shown"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QAction *>(action)->trigger();
    window.findChild<QAction *>(QStringLiteral("sortDescending"))->setChecked(descending);
    QTRY_COMPARE(shownNames(pane).size(), 4);
    selectNames(pane, { QStringLiteral("c-small.txt") });

    const QString grown = m_tree->path(QStringLiteral("shown/c-small.txt"));
    QFile file(grown);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(QByteArray(99990, 'x')), qint64(99990));
    file.close();
    setModified(grown, 1450000000);
    setModified(m_tree->file(QStringLiteral("shown/d-new.txt"), 5000), 1800000000);
    // Each change goes to its place in the order shown, and the selection
    // stays with the entry that moved.
    QTRY_COMPARE(shownNames(pane), order);
    QCOMPARE(pane->selectedFiles(), QStringList { grown });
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
    const QStringList before = expected();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 names suffixes and reads nothing.
    QVERIFY2(before.contains(QStringLiteral("notes: plain text document"))
            && before.contains(QStringLiteral("picture: PNG image")),
        qPrintable(before.join(QLatin1Char('\n'))));
#endif
    QTRY_COMPARE(shownTypes(pane), before);

    // A file that another program saves anew (beside it, then renamed over
    // it) is read again.
    const QString saved = m_tree->file(QStringLiteral("saved"), png + QByteArray(4096, 'x'));
    QVERIFY(::rename(QFile::encodeName(saved).constData(),
                QFile::encodeName(typed + QStringLiteral("/notes")).constData())
        == 0);
    const QStringList after = expected();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVERIFY(after.contains(QStringLiteral("notes: PNG image")));
#endif
    QTRY_COMPARE(shownTypes(pane), after);
}

// What the content told is remembered for the file in its folder: files of
// the same names in the next folder the pane shows keep their own types.
void TestAppView::sameNamesInTwoFoldersKeepTheirOwnTypes()
{
    // Of one size and one time, so that nothing but the folder tells the
    // files of one name apart.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    const QByteArray text("Not a picture.\n\n");
    QCOMPARE(text.size(), png.size());
    const QDateTime time(QDate(2024, 5, 1), QTime(12, 0));
    for (const auto &[path, content] : { std::pair { "one/notes", text }, { "one/picture", png },
             { "two/notes", png }, { "two/picture", text } }) {
        QFile file(m_tree->file(QString::fromLatin1(path), content));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("one"))));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList one = typesOnDisk(m_tree->path(QStringLiteral("one")));
    QStringList two = typesOnDisk(m_tree->path(QStringLiteral("two")));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QCOMPARE(one,
        QStringList({ QStringLiteral("notes: plain text document"),
            QStringLiteral("picture: PNG image") }));
    QCOMPARE(two,
        QStringList({ QStringLiteral("notes: PNG image"),
            QStringLiteral("picture: plain text document") }));
#endif
    QTRY_COMPARE(shownTypes(pane), one);
    QVERIFY(pane->setFolder(m_tree->path(QStringLiteral("two"))));
    QTRY_COMPARE(shownTypes(pane), two);
}

void TestAppView::copiedFilesShowWithTheirTypesAndIcons()
{
    // More than one portion of rows, under names that leave the type to
    // the content and names that settle it.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    for (int i = 0; i < 600; ++i) {
        const QString number = QString::number(i).rightJustified(3, QLatin1Char('0'));
        switch (i % 3) {
        case 0:
            m_tree->file(QStringLiteral("src/text-") + number, QByteArray("line of text\n"));
            break;
        case 1:
            m_tree->file(QStringLiteral("src/picture-") + number, png);
            break;
        default:
            m_tree->file(QStringLiteral("src/page-") + number + QStringLiteral(".html"),
                QByteArray("<html></html>"));
        }
    }
    const QString dst = m_tree->dir(QStringLiteral("dst"));
    panes::AppSettings::setAskBeforeCopyMove(false);
    panes::MainWindow window;
    panes::IconPane *source = window.leftPane();
    panes::IconPane *target = window.rightPane();
    QVERIFY(source->setFolder(m_tree->path(QStringLiteral("src"))));
    QVERIFY(target->setFolder(dst));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(shownNames(source).size(), 600);
    source->view()->selectAll();
    QTRY_COMPARE(source->selectedFiles().size(), 600);
    source->copySelection();
    target->paste();
    QTRY_COMPARE(m_tree->list(QStringLiteral("dst")).size(), 600);

    const QStringList expected = typesOnDisk(dst);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVERIFY2(expected.contains(QStringLiteral("text-000: plain text document"))
            && expected.contains(QStringLiteral("picture-001: PNG image")),
        qPrintable(expected.mid(0, 3).join(QLatin1Char('\n'))));
#endif
    QTRY_COMPARE_WITH_TIMEOUT(shownTypes(target), expected, 20000);
    panes::FileModel *model = target->model();
    const QModelIndex root = target->view()->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        QCOMPARE(model->fileIcon(index).cacheKey(),
            model->iconProvider()->icon(model->fileInfo(index)).cacheKey());
    }
}

void TestAppView::changesFromOutsideLeaveTheViewAsTheDisk()
{
    // Another program removes most of a large folder, makes new files,
    // renames one, saves one anew and writes into one in place; the view
    // ends as the disk, hidden files included once they are shown.
    const QString busy = m_tree->dir(QStringLiteral("busy"));
    auto make = [&](const QString &name) {
        QFile file(busy + QLatin1Char('/') + name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    };
    for (int i = 0; i < 3000; ++i)
        make(QStringLiteral("f-") + QString::number(i).rightJustified(4, QLatin1Char('0')));
    make(QStringLiteral(".hidden-a"));
    make(QStringLiteral(".hidden-b"));
    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(busy));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(shownNames(pane).size(), 3000);

    for (int i = 0; i < 2000; ++i) {
        const QString name
            = QStringLiteral("f-") + QString::number(i).rightJustified(4, QLatin1Char('0'));
        QVERIFY(QFile::remove(busy + QLatin1Char('/') + name));
    }
    for (int i = 0; i < 500; ++i)
        make(QStringLiteral("g-") + QString::number(i).rightJustified(4, QLatin1Char('0')));
    QVERIFY(QFile::remove(busy + QStringLiteral("/.hidden-a")));
    make(QStringLiteral(".hidden-c"));
    QVERIFY(QFile::rename(busy + QStringLiteral("/f-2500"), busy + QStringLiteral("/h-2500")));
    const QString saved = m_tree->file(QStringLiteral("saved"), QByteArray("Remember the milk.\n"));
    QVERIFY(::rename(QFile::encodeName(saved).constData(),
                QFile::encodeName(busy + QStringLiteral("/f-2999")).constData())
        == 0);
    QFile inPlace(busy + QStringLiteral("/f-2998"));
    QVERIFY(inPlace.open(QIODevice::Append));
    QCOMPARE(inPlace.write("Buy bread.\n"), qint64(11));
    inPlace.close();

    const QStringList visible = QDir(busy).entryList(QDir::Files, QDir::Name);
    QCOMPARE(visible.size(), 1500);
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(pane), visible, 20000);
    const QModelIndex saveIndex = pane->model()->index(busy + QStringLiteral("/f-2999"));
    QTRY_COMPARE(pane->model()->size(saveIndex), qint64(19));
    QTRY_COMPARE(
        pane->model()->size(pane->model()->index(busy + QStringLiteral("/f-2998"))), qint64(11));
    // The content tells the type a moment after the listing the size.
    QTRY_COMPARE(saveIndex.sibling(saveIndex.row(), 2).data().toString(),
        QFileIconProvider().type(QFileInfo(busy + QStringLiteral("/f-2999"))));

    window.findChild<QAction *>(QStringLiteral("showHidden"))->trigger();
    QStringList all = QDir(busy).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QVERIFY(all.contains(QStringLiteral(".hidden-c")));
    all.sort();
    auto shownSorted = [&]() {
        QStringList names = shownNames(pane);
        names.sort();
        return names;
    };
    QTRY_COMPARE(shownSorted(), all);
}

void TestAppView::changesShowWhileAnOperationRuns()
{
    // While an operation of ours runs the folder is not watched: what
    // another program makes there still comes into view, one change after
    // the other, and so does what it makes once the operation has ended.
    const QString folder = m_tree->dir(QStringLiteral("written"));
    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(folder));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(shownNames(pane), QStringList());
    auto make = [&](const QString &name) {
        QFile file(folder + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly);
    };
    panes::OperationQueue *queue = window.operations();
    QStringList seenWhileRunning;
    bool ran = false;
    queue->run(QStringLiteral("a long operation"), [&]() {
        ran = true;
        for (const QString &name : { QStringLiteral("first"), QStringLiteral("second") }) {
            if (!make(name))
                return;
            QElapsedTimer waited;
            waited.start();
            while (!shownNames(pane).contains(name) && waited.elapsed() < 5000)
                QTest::qWait(20);
            if (queue->isBusy())
                seenWhileRunning = shownNames(pane);
        }
    });
    QTRY_VERIFY(ran && !queue->isBusy());
    const QStringList both { QStringLiteral("first"), QStringLiteral("second") };
    QCOMPARE(seenWhileRunning, both);
    // The look that follows the operation is over before the next change.
    QTest::qWait(300);
    QCOMPARE(shownNames(pane), both);
    QVERIFY(make(QStringLiteral("third")));
    QTRY_COMPARE(shownNames(pane),
        QStringList(
            { QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third") }));
}

DRAGNDROP_TEST_MAIN(TestAppView)
#include "tst_app_view.moc"
