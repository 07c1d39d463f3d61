// The tree walk under size and removal as a hostile or unlucky user meets
// it: a folder swapped for a link to an outside folder while the walk runs,
// trees deeper than PATH_MAX, shared subtrees reached by many links, every
// kind of entry, and another file system mounted inside the tree.

#include "boxanswerer.h"
#include "deeptree.h"
#include "filemanip.h"
#include "logcapture.h"
#include "mountnamespace.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"
#include "walkobserver.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using vo::FileManip;
namespace walk = vo::filemanip_p;

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = encoded(path);
    if (fd < 0 || size_t(bytes.size()) >= sizeof address.sun_path)
        return false;
    qstrcpy(address.sun_path, bytes.constData());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// 60 folders of 100 files in top: a removal of them takes longer than the
// events may wait, on any machine.
void buildLargeTree(TreeBuilder &tree, const QString &top)
{
    for (int folder = 0; folder < 60; ++folder) {
        for (int file = 0; file < 100; ++file)
            tree.file(QStringLiteral("%1/d%2/f%3").arg(top).arg(folder).arg(file), QByteArray("x"));
    }
}

} // namespace

class TreeWalkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void removalNeverFollowsASwappedLink_data();
    void removalNeverFollowsASwappedLink();
    void entryThatVanishesCountsAsRemoved_data();
    void entryThatVanishesCountsAsRemoved();
    void deeperThanPathMax();
    void deepFailureShowsTheWholePath();
    void sharedSubtreesCountOnce();
    void everyKindOfEntryIsRemoved();
    void mountPointIsNotEntered_data();
    void mountPointIsNotEntered();
    void longWalkLetsEventsRunOnTheGuiThreadOnly_data();
    void longWalkLetsEventsRunOnTheGuiThreadOnly();
    void windowClosedWhileTheRemovalRuns_data();
    void windowClosedWhileTheRemovalRuns();
    void removalOfALargeTreeLetsEventsRun();
};

void TreeWalkTest::initTestCase()
{
    installWalkObserver();
}

void TreeWalkTest::cleanup()
{
    onWalk() = nullptr;
    installWalkObserver();
}

void TreeWalkTest::removalNeverFollowsASwappedLink_data()
{
    QTest::addColumn<walk::WalkMoment>("moment");
    QTest::newRow("swapped after the listing") << walk::WalkMoment::BeforeUse;
    QTest::newRow("swapped just before it is opened") << walk::WalkMoment::BeforeOpen;
}

void TreeWalkTest::removalNeverFollowsASwappedLink()
{
    QFETCH(walk::WalkMoment, moment);
    TreeBuilder tree;
    buildTree(tree, { "t/a", "t/sub/x", "t/sub/y/z", "outside/keep1", "outside/deep/keep2" });
    const auto outsideBefore = snapshot(tree, QStringLiteral("outside"));
    // A user who may write in t moves sub away and puts a link to the
    // outside folder in its place.
    onWalk() = [&](walk::WalkMoment now, int, const char *name) {
        if (now != moment || qstrcmp(name, "sub") != 0)
            return;
        QVERIFY(QDir().rename(tree.path("t/sub"), tree.path("t/moved")));
        tree.symlink(QStringLiteral("t/sub"), tree.path("outside"));
        onWalk() = nullptr;
    };
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::remove(tree.path("t"), nullptr));

    // The link went itself; the folder moved in meanwhile keeps t in place.
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Remove failed|Cannot remove directory @/t.\nCheck permission." }, tree));
    QCOMPARE(log.summaries(),
        rooted({ "FILEMANIP_REMOVEFAILED|Cannot remove directory @/t. Check permission." },
            tree));
    QCOMPARE(snapshot(tree, QStringLiteral("outside")), outsideBefore);
    QCOMPARE(tree.tree(QStringLiteral("t")),
        (QStringList { "moved/", "moved/x", "moved/y/", "moved/y/z" }));
}

void TreeWalkTest::entryThatVanishesCountsAsRemoved_data()
{
    QTest::addColumn<walk::WalkMoment>("moment");
    QTest::addColumn<QString>("vanishing"); // removed by another program at that moment

    QTest::newRow("file, after the listing") << walk::WalkMoment::BeforeUse << "t/sub/f2";
    QTest::newRow("folder, after the listing") << walk::WalkMoment::BeforeUse << "t/sub";
    QTest::newRow("folder, just before it is opened") << walk::WalkMoment::BeforeOpen << "t/sub";
    QTest::newRow("innermost folder, just before it is opened")
        << walk::WalkMoment::BeforeOpen << "t/sub/in";
}

// Another program removes an entry of the tree while the removal walks it:
// what was asked is done, so the removal succeeds without a word.
void TreeWalkTest::entryThatVanishesCountsAsRemoved()
{
    QFETCH(walk::WalkMoment, moment);
    QFETCH(QString, vanishing);
    TreeBuilder tree;
    buildTree(tree, { "t/a", "t/sub/f1", "t/sub/f2", "t/sub/in/g", "t/z" });
    const QByteArray name = QFile::encodeName(QFileInfo(vanishing).fileName());
    bool gone = false;
    onWalk() = [&](walk::WalkMoment now, int, const char *entry) {
        if (gone || now != moment || name != entry)
            return;
        gone = true;
        const QString path = tree.path(vanishing);
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    };
    LogCapture log;
    BoxAnswerer boxes(&log);

    QVERIFY(FileManip::remove(tree.path("t"), nullptr));

    QVERIFY(gone);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(log.count(), 0);
    QVERIFY(!tree.exists("t"));
}

void TreeWalkTest::deeperThanPathMax()
{
    TreeBuilder tree;
    constexpr int levels = 30;
    ::close(buildDeepChain(tree.root(), levels));
    tree.file(QStringLiteral("beside"), QByteArray("kept"));
    QVERIFY(deepChainPath(tree.root(), levels).size() > PATH_MAX);
    LogCapture log;
    BoxAnswerer boxes(&log);

    QCOMPARE(FileManip::size(tree.path("top")), qint64(levels * 100));
    // Measured from the middle of the chain, by a path that the system still takes.
    QCOMPARE(FileManip::size(deepChainPath(tree.root(), 10)), qint64((levels - 9) * 100));
    QVERIFY(FileManip::remove(tree.path("top"), nullptr));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.tree(), QStringList { "beside" });
}

void TreeWalkTest::deepFailureShowsTheWholePath()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    constexpr int levels = 30;
    const int bottom = buildDeepChain(tree.root(), levels);
    QCOMPARE(::fchmod(bottom, 0555), 0);
    ::close(bottom);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    const bool removed = FileManip::remove(tree.path("top"), nullptr);

    const QString stuck = deepChainPath(tree.root(), levels) + QStringLiteral("/f");
    const int rootFd = ::open(encoded(tree.root()).constData(), O_RDONLY | O_DIRECTORY);
    removeAt(rootFd, "top");
    ::close(rootFd);
    QVERIFY(!removed);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList {
            QStringLiteral("Remove failed|Cannot remove file %1.\nCheck permission.").arg(stuck) });
    QCOMPARE(log.summaries(),
        QStringList {
            QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove file %1. Check permission.")
                .arg(stuck) });
}

void TreeWalkTest::sharedSubtreesCountOnce()
{
    // Each level holds a file of one byte and two links to the next level:
    // walked link by link, the bottom would be reached 2^40 times.
    TreeBuilder tree;
    constexpr int levels = 40;
    for (int level = 0; level < levels; ++level) {
        const QString folder = QStringLiteral("top/n%1").arg(level);
        tree.file(folder + QStringLiteral("/f"), 1);
        if (level + 1 < levels) {
            const QString next = QStringLiteral("../n%1").arg(level + 1);
            tree.symlink(folder + QStringLiteral("/a"), next);
            tree.symlink(folder + QStringLiteral("/b"), next);
        }
    }

    QCOMPARE(FileManip::size(tree.path("top/n0")), qint64(levels));
    QCOMPARE(FileManip::size(tree.path("top")), qint64(levels));
    QCOMPARE(FileManip::size(tree.path("top/n30/")), qint64(levels - 30));
}

void TreeWalkTest::everyKindOfEntryIsRemoved()
{
    TreeBuilder tree;
    buildTree(tree, { "t/p|", "t/broken->gone", "t/tofolder->../o", "t/s/p2|", "o/keep", "s2|" });
    QVERIFY(makeSocket(tree.path("t/socket")));
    QVERIFY(makeSocket(tree.path("t/s/socket")));
    QVERIFY(makeSocket(tree.path("socket")));
    LogCapture log;
    BoxAnswerer boxes(&log);

    QVERIFY(FileManip::remove(tree.path("socket"), nullptr));
    QVERIFY(FileManip::remove(tree.path("s2"), nullptr));
    QVERIFY(FileManip::remove(tree.path("t"), nullptr));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.tree(), (QStringList { "o/", "o/keep" }));
    QCOMPARE(tree.read("o/keep"), QByteArray("o/keep"));
}

void TreeWalkTest::mountPointIsNotEntered_data()
{
    QTest::addColumn<bool>("bind"); // a bind mount of a folder, else a tmpfs
    QTest::addColumn<bool>("named"); // the mount point is removed itself, else its holder

    QTest::newRow("tmpfs inside the tree") << false << false;
    QTest::newRow("bind mount of a folder on the same file system") << true << false;
    QTest::newRow("tmpfs named itself") << false << true;
}

void TreeWalkTest::mountPointIsNotEntered()
{
    QFETCH(bool, bind);
    QFETCH(bool, named);
    RUN_IN_MOUNT_NAMESPACE();

    TreeBuilder tree;
    buildTree(tree, { "t/a", "t/m/", "t/z", "other/inner/keep" });
    if (bind)
        QCOMPARE(::mount(encoded(tree.path("other")).constData(),
                     encoded(tree.path("t/m")).constData(), nullptr, MS_BIND, nullptr),
            0);
    else
        QCOMPARE(
            ::mount("dnd-test", encoded(tree.path("t/m")).constData(), "tmpfs", 0, nullptr), 0);
    tree.file(QStringLiteral("t/m/mounted"), QByteArray("mounted"));
    const auto mountedBefore = snapshot(tree, QStringLiteral("t/m"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    const bool removed = FileManip::remove(tree.path(named ? "t/m" : "t"), nullptr);

    const auto mountedAfter = snapshot(tree, QStringLiteral("t/m"));
    ::umount2(encoded(tree.path("t/m")).constData(), MNT_DETACH);
    QVERIFY(!removed);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        rooted({ "Remove failed|Cannot remove directory @/t/m.\nAnother file system is "
                 "mounted there." },
            tree));
    QCOMPARE(log.summaries(),
        rooted({ "FILEMANIP_REMOVEFAILED|Cannot remove directory @/t/m. Another file system "
                 "is mounted there." },
            tree));
    QCOMPARE(mountedAfter, mountedBefore);
    // The walk goes by name: a before m, z after it.
    QCOMPARE(tree.exists("t/a"), named);
    QVERIFY(tree.exists("t/z"));
    QCOMPARE(tree.read("other/inner/keep"), QByteArray("other/inner/keep"));
}

void TreeWalkTest::longWalkLetsEventsRunOnTheGuiThreadOnly_data()
{
    QTest::addColumn<bool>("removal"); // else size
    QTest::addColumn<bool>("worker"); // run on a thread of its own

    QTest::newRow("size on the GUI thread") << false << false;
    QTest::newRow("removal on the GUI thread") << true << false;
    QTest::newRow("size on a worker thread") << false << true;
    QTest::newRow("removal on a worker thread") << true << true;
}

void TreeWalkTest::longWalkLetsEventsRunOnTheGuiThreadOnly()
{
    QFETCH(bool, removal);
    QFETCH(bool, worker);
    TreeBuilder tree;
    buildTree(tree, { "t/a", "t/b", "t/c" });
    // Every entry takes longer than the walk may keep the events waiting.
    onWalk() = [](walk::WalkMoment moment, int, const char *) {
        if (moment == walk::WalkMoment::BeforeUse)
            QThread::msleep(20);
    };
    bool walking = false;
    bool ranDuringWalk = false;
    const auto walk = [&] {
        // Queued to this thread, the way a paint or a timer waits.
        QObject receiver;
        QMetaObject::invokeMethod(
            &receiver, [&] { ranDuringWalk = walking; }, Qt::QueuedConnection);
        walking = true;
        if (removal)
            QVERIFY(FileManip::remove(tree.path("t"), nullptr));
        else
            QCOMPARE(FileManip::size(tree.path("t")), qint64(9));
        walking = false;
    };
    if (worker) {
        std::unique_ptr<QThread> thread(QThread::create(walk));
        thread->start();
        QVERIFY(thread->wait(60000));
    } else {
        walk();
    }

    // A worker thread's events wait for its own event loop.
    QCOMPARE(ranDuringWalk, !worker);
}

void TreeWalkTest::windowClosedWhileTheRemovalRuns_data()
{
    QTest::addColumn<bool>("observed"); // the walk stays on the GUI thread

    QTest::newRow("walk on the GUI thread") << true;
    QTest::newRow("walk on a thread of its own") << false;
}

// The window a removal reports to is closed and deleted by events that run
// while the removal walks: the walk goes on, and its failure is reported
// without a parent.
void TreeWalkTest::windowClosedWhileTheRemovalRuns()
{
    QFETCH(bool, observed);
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    buildTree(tree, { "t/a", "t/b", "t/ro/f", "t/ro!0555" });
    if (observed) {
        // The first entry takes longer than the walk may keep the events
        // waiting.
        onWalk() = [](walk::WalkMoment moment, int, const char *name) {
            if (moment == walk::WalkMoment::BeforeUse && qstrcmp(name, "a") == 0)
                QThread::msleep(20);
        };
    } else {
        walk::setWalkObserver(nullptr);
        buildLargeTree(tree, QStringLiteral("t"));
    }
    QPointer<QWidget> window = new QWidget;
    window->show();
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver, [&] { delete window.data(); }, Qt::QueuedConnection);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::remove(tree.path("t"), window));

    QVERIFY(window.isNull());
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().parent, static_cast<QWidget *>(nullptr));
    QCOMPARE(boxLines(boxes),
        rooted({ "Remove failed|Cannot remove file @/t/ro/f.\nCheck permission." }, tree));
    QCOMPARE(log.summaries(),
        rooted({ "FILEMANIP_REMOVEFAILED|Cannot remove file @/t/ro/f. Check permission." },
            tree));
    tree.restorePermissions();
    QCOMPARE(tree.tree(QStringLiteral("t")), (QStringList { "ro/", "ro/f" }));
}

// Unobserved, a removal started on the GUI thread walks on a thread of its
// own while the GUI thread runs the events. What they start, another removal
// too, runs on the GUI thread meanwhile.
void TreeWalkTest::removalOfALargeTreeLetsEventsRun()
{
    walk::setWalkObserver(nullptr);
    TreeBuilder tree;
    buildLargeTree(tree, QStringLiteral("t"));
    buildTree(tree, { "u/a", "u/s/b", "keep" });
    bool walking = false;
    bool ranDuringWalk = false;
    bool innerRemoved = false;
    QThread *ranOn = nullptr;
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
            ranDuringWalk = walking;
            ranOn = QThread::currentThread();
            innerRemoved = FileManip::remove(tree.path("u"), nullptr);
        },
        Qt::QueuedConnection);
    walking = true;
    const bool removed = FileManip::remove(tree.path("t"), nullptr);
    walking = false;

    QVERIFY(removed);
    QVERIFY(ranDuringWalk);
    QCOMPARE(ranOn, QThread::currentThread());
    QVERIFY(innerRemoved);
    QCOMPARE(tree.tree(), QStringList { "keep" });
}

DRAGNDROP_TEST_MAIN(TreeWalkTest)
#include "tst_tree_walk.moc"
