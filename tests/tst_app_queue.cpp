// Copies and moves one at a time: a drop while a copy runs waits its turn
// (the status bar says so) without holding the running copy still, and
// quitting while an operation runs asks first.

#include "appsettings.h"
#include "boxanswerer.h"
#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "menuanswerer.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "uri_drag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {
const qint64 bigSize = 64 * 1024 * 1024;
} // namespace

class TestAppQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void laterDropsWaitTheirTurn();
    void quitAsksWhileAnOperationRuns_data();
    void quitAsksWhileAnOperationRuns();

private:
    // A drop of files on empty space of the right pane, as the platform
    // delivers it.
    void drop(const QStringList &names, Qt::KeyboardModifiers modifiers);
    QString source(const QString &name) const
    {
        return m_tree->path(QStringLiteral("src/") + name);
    }

    QTemporaryDir m_settingsDir;
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::MainWindow> m_window;
};

void TestAppQueue::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("DragNDropTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_app_queue"));
    panes::AppSettings::setAutoRename(false);
    panes::AppSettings::setAskBeforeCopyMove(false);
}

void TestAppQueue::init()
{
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    m_tree->file(QStringLiteral("src/big.bin"), bigSize);
    m_tree->file(QStringLiteral("src/small.txt"), QByteArray("small\n"));
    m_tree->file(QStringLiteral("src/third.txt"), QByteArray("third\n"));
    m_tree->dir(QStringLiteral("dst"));
    m_window.reset(new panes::MainWindow);
    QVERIFY(m_window->leftPane()->setFolder(m_tree->path(QStringLiteral("src"))));
    QVERIFY(m_window->rightPane()->setFolder(m_tree->path(QStringLiteral("dst"))));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAppQueue::cleanup()
{
    m_window.reset();
    m_tree.reset();
}

void TestAppQueue::drop(const QStringList &names, Qt::KeyboardModifiers modifiers)
{
    QStringList files;
    for (const QString &name : names)
        files << source(name);
    vo::VoUriDrag data;
    data.setFileNames(files);
    QWidget *viewport = m_window->rightPane()->view()->viewport();
    const QPoint pos = viewport->rect().bottomRight() - QPoint(20, 20);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent event(QPointF(pos), actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &event);
    QVERIFY(event.isAccepted());
}

void TestAppQueue::laterDropsWaitTheirTurn()
{
    const QString dst = m_tree->path(QStringLiteral("dst"));
    panes::IconPane *right = m_window->rightPane();
    // What had arrived when each operation ended.
    QList<QStringList> arrivedAtEachEnd;
    connect(right, &panes::IconPane::fileActionFinished, this,
        [this, &arrivedAtEachEnd](const QString &action, bool result) {
            QVERIFY(action == QLatin1String("copy") && result);
            arrivedAtEachEnd << m_tree->list(QStringLiteral("dst"));
        });

    // While the big file is being copied: a Ctrl drop, and a drop without
    // keys whose menu is answered "Copy Here".
    ProgressObserver progress;
    int valuesWhenQueued = -1;
    int valuesSinceQueued = 0;
    QString statusWhileWaiting;
    std::unique_ptr<MenuAnswerer> menu;
    progress.onValue = [&](QProgressDialog *, int) {
        if (valuesWhenQueued < 0 && progress.traces().first()->values.size() == 3) {
            valuesWhenQueued = 3;
            drop({ QStringLiteral("small.txt") }, Qt::ControlModifier);
            menu.reset(new MenuAnswerer(QStringLiteral("&Copy Here")));
            drop({ QStringLiteral("third.txt") }, Qt::NoModifier);
            return;
        }
        if (valuesWhenQueued >= 0 && ++valuesSinceQueued == 50)
            statusWhileWaiting = m_window->queueText();
    };
    drop({ QStringLiteral("big.bin") }, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(arrivedAtEachEnd.size(), 3, 30000);

    // The first copy went on while the others waited, and the status bar
    // said what waits.
    QVERIFY(menu && menu->answered());
    QVERIFY2(valuesSinceQueued >= 50, qPrintable(QString::number(valuesSinceQueued)));
    QCOMPARE(statusWhileWaiting,
        QStringLiteral("2 operations wait for the running one; next: Copy of \"small.txt\" into ")
            + dst);
    // One after the other, in the order of the drops.
    QCOMPARE(arrivedAtEachEnd,
        QList<QStringList>({ { QStringLiteral("big.bin") },
            { QStringLiteral("big.bin"), QStringLiteral("small.txt") },
            { QStringLiteral("big.bin"), QStringLiteral("small.txt"),
                QStringLiteral("third.txt") } }));
    QCOMPARE(QFileInfo(m_tree->path(QStringLiteral("dst/big.bin"))).size(), bigSize);
    QCOMPARE(m_tree->read(QStringLiteral("dst/third.txt")), QByteArray("third\n"));
    QCOMPARE(m_window->queueText(), QString());
}

void TestAppQueue::quitAsksWhileAnOperationRuns_data()
{
    QTest::addColumn<int>("answerValue"); // a QMessageBox::StandardButton
    QTest::newRow("Cancel: everything goes on") << int(QMessageBox::Cancel);
    QTest::newRow("Yes: the copy stops, what waits is dropped, the window closes")
        << int(QMessageBox::Yes);
}

void TestAppQueue::quitAsksWhileAnOperationRuns()
{
    QFETCH(int, answerValue);
    const auto answer = QMessageBox::StandardButton(answerValue);
    int finished = 0;
    connect(m_window->rightPane(), &panes::IconPane::fileActionFinished, this,
        [&finished]() { ++finished; });

    BoxAnswerer boxes;
    ProgressObserver progress;
    bool asked = false;
    progress.onValue = [&](QProgressDialog *, int) {
        if (asked || progress.traces().first()->values.size() < 3)
            return;
        asked = true;
        drop({ QStringLiteral("small.txt") }, Qt::ControlModifier);
        boxes.expect(answer);
        m_window->close();
    };
    drop({ QStringLiteral("big.bin") }, Qt::ControlModifier);
    QTRY_VERIFY(asked);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Quit|A copy or move is still running. Stop it and quit?") });

    if (answer == QMessageBox::Cancel) {
        QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 30000);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_tree->list(QStringLiteral("dst")),
            QStringList({ QStringLiteral("big.bin"), QStringLiteral("small.txt") }));
        QCOMPARE(QFileInfo(m_tree->path(QStringLiteral("dst/big.bin"))).size(), bigSize);
        return;
    }
    // Cancelled: the partial copy is removed, the waiting copy never starts.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 30000);
    QCOMPARE(finished, 1);
    QTest::qWait(50);
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList());
    QCOMPARE(QFileInfo(source(QStringLiteral("big.bin"))).size(), bigSize);
}

DRAGNDROP_TEST_MAIN(TestAppQueue)
#include "tst_app_queue.moc"
