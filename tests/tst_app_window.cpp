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
#include "testmain.h"
#include "treebuilder.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

class TestAppWindow : public QObject {
    Q_OBJECT
private slots:
    void playgroundIsMadeOnceAndReused();
    void logDockListsRecordsAndSetsLevel();
    void statusBarShowsSelectionSize();
};

void TestAppWindow::playgroundIsMadeOnceAndReused()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const panes::Playground playground = panes::Playground::at(tree.path(QStringLiteral("data")));
    QCOMPARE(playground.left, tree.path(QStringLiteral("data/playground/Left")));
    QCOMPARE(playground.right, tree.path(QStringLiteral("data/playground/Right")));
    QString error;
    QVERIFY2(playground.ensure(&error), qPrintable(error));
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
    QVERIFY(tree.read(QStringLiteral("data/playground/Left/picture.png")).startsWith("\x89PNG"));

    // What the user did there stays; only a missing pane folder comes back.
    tree.file(QStringLiteral("data/playground/Left/notes.txt"), QByteArray("mine\n"));
    QVERIFY(QFile::remove(playground.left + QStringLiteral("/table.csv")));
    QVERIFY(QDir(playground.right).removeRecursively());
    QVERIFY2(playground.ensure(&error), qPrintable(error));
    QCOMPARE(tree.read(QStringLiteral("data/playground/Left/notes.txt")), QByteArray("mine\n"));
    QVERIFY(!tree.exists(QStringLiteral("data/playground/Left/table.csv")));
    QCOMPARE(tree.list(QStringLiteral("data/playground/Right")), QStringList());
}

void TestAppWindow::logDockListsRecordsAndSetsLevel()
{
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
    boxes.expect(QMessageBox::Ok);
    QVERIFY(!vo::FileManip::copyFileList(files, missing, nullptr, false));
    VERIFY_BOXES(boxes);
    QCOMPARE(capture.count(), 1);
    const vo::LogRecord &record = capture.records().first();
    QCOMPARE(dock.list()->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = dock.list()->topLevelItem(0);
    QCOMPARE(row->text(0), record.time.toString(QStringLiteral("HH:mm:ss.zzz")));
    QCOMPARE(row->text(1), QStringLiteral("WARNING"));
    QCOMPARE(row->text(2), QStringLiteral("FILEMANIP_COPYFAILED"));
    QCOMPARE(row->text(3), record.details);
    QVERIFY(!record.details.isEmpty());
    QCOMPARE(row->text(4),
        QStringLiteral("%1:%2 (%3)").arg(record.file).arg(record.line).arg(record.function));
    QVERIFY2(
        record.file.startsWith(QStringLiteral("libdragndrop/filemanip_")), qPrintable(record.file));

    // Errors only: the library still shows its box but writes no record.
    level->setCurrentIndex(level->findText(QStringLiteral("Errors")));
    QCOMPARE(logger.level, 1);
    boxes.expect(QMessageBox::Ok);
    QVERIFY(!vo::FileManip::copyFileList(files, missing, nullptr, false));
    VERIFY_BOXES(boxes);
    QCOMPARE(dock.list()->topLevelItemCount(), 1);

    level->setCurrentIndex(level->findText(QStringLiteral("Debug")));
    QCOMPARE(logger.level, 4);
    logger.level = levelBefore;
}

void TestAppWindow::statusBarShowsSelectionSize()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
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
    QTRY_VERIFY(view->visualRect(folder).isValid());
    view->selectionModel()->select(folder, QItemSelectionModel::Select);
    // Measured off the GUI thread: the text comes when the measuring is done.
    auto statusTexts = [&window]() {
        QStringList texts;
        for (const QLabel *label : window.statusBar()->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    };
    QTRY_VERIFY2(statusTexts().contains(QStringLiteral("1 item selected, 1.50 MiB")),
        qPrintable(statusTexts().join(QLatin1Char('|'))));
}

DRAGNDROP_TEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"
