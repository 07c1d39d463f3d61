// Trees that a file manager meets in the wild and that break naive walkers:
// very deep folders, links that lead back into the tree, and folders with a
// huge number of entries. Every operation must end, give the right result
// and leave nothing behind or touch nothing outside its item.

#include "boxanswerer.h"
#include "filemanip.h"
#include "logcapture.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"
#include "walkorder.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using vo::FileManip;

namespace {

constexpr int deepLevels = 1500;

// "d/d/.../d" with the given number of levels.
QString deepPath(int levels)
{
    QStringList parts;
    for (int i = 0; i < levels; ++i)
        parts.append(QStringLiteral("d"));
    return parts.join(QLatin1Char('/'));
}

// A deep tree below root/top: a file of (level + 1) pattern bytes every 100
// levels, the last one at the bottom. Returns the sum of their sizes.
qint64 buildDeepTree(TreeBuilder &tree, const QString &top)
{
    qint64 total = 0;
    tree.dir(top + QLatin1Char('/') + deepPath(deepLevels));
    for (int level = 100; level <= deepLevels; level += 100) {
        tree.file(top + QLatin1Char('/') + deepPath(level) + QStringLiteral("/f"),
            TreeBuilder::pattern(level + 1));
        total += level + 1;
    }
    return total;
}

// Many empty or tiny files straight through the system calls: QFile per file
// would make the fixture slower than the operations under test.
qint64 buildManyFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    qint64 total = 0;
    const QByteArray base = QFile::encodeName(folder) + "/f";
    const char byte = 'x';
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            qFatal("cannot create %s", name.constData());
        // Every seventh file holds one byte, so the size is not just a count.
        if (i % 7 == 0) {
            if (::write(fd, &byte, 1) != 1)
                qFatal("cannot write %s", name.constData());
            ++total;
        }
        ::close(fd);
    }
    return total;
}

} // namespace

class HostileTreesTest : public QObject {
    Q_OBJECT

private slots:
    void deepTreeSize();
    void deepTreeRemove();
    void deepTreeRemoveStopsAtTheDeepestFailure();
    void deepTreeCopy();
    void selfLinkIsWalkedOnce();
    void linkLoopBetweenLinksCountsNothing();
    void removeOfTreeWithLinkCycleKeepsTheTarget();
    void copyOfTreeWithLinkCycleRefusesTheLinks();
    void manyFilesSizeAndRemove();
};

void HostileTreesTest::deepTreeSize()
{
    TreeBuilder tree;
    const qint64 total = buildDeepTree(tree, QStringLiteral("top"));
    QCOMPARE(FileManip::size(tree.path(QStringLiteral("top"))), total);
    // Measuring from the middle counts only what lies below.
    QCOMPARE(FileManip::size(tree.path(QStringLiteral("top/") + deepPath(1401))), qint64(1501));
}

void HostileTreesTest::deepTreeRemove()
{
    TreeBuilder tree;
    buildDeepTree(tree, QStringLiteral("top"));
    tree.file(QStringLiteral("beside"), QByteArray("kept"));
    LogCapture log;
    BoxAnswerer boxes(&log);

    QVERIFY(FileManip::remove(tree.path(QStringLiteral("top")), nullptr));

    QCOMPARE(tree.tree(), QStringList { QStringLiteral("beside") });
    QCOMPARE(tree.read(QStringLiteral("beside")), QByteArray("kept"));
    QCOMPARE(log.count(), 0);
    VERIFY_BOXES(boxes);
}

void HostileTreesTest::deepTreeRemoveStopsAtTheDeepestFailure()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    buildDeepTree(tree, QStringLiteral("top"));
    // The bottom folder is read-only: its file stays.
    const QString locked = QStringLiteral("top/") + deepPath(deepLevels);
    tree.chmod(locked, 0555);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::remove(tree.path(QStringLiteral("top")), nullptr));

    // One report, for the deepest item; every folder above returned quietly.
    const QString stuck = tree.path(locked + QStringLiteral("/f"));
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove file %1. Check "
                                     "permission.")
                          .arg(stuck) });
    QCOMPARE(boxes.boxes().at(0).title, QStringLiteral("Remove failed"));
    QCOMPARE(boxes.boxes().at(0).text,
        QStringLiteral("Cannot remove file %1.\nCheck permission.").arg(stuck));
    VERIFY_BOXES(boxes);
    QCOMPARE(tree.read(locked + QStringLiteral("/f")), TreeBuilder::pattern(deepLevels + 1));
    for (int level = 1; level < deepLevels; ++level)
        QVERIFY2(tree.exists(QStringLiteral("top/") + deepPath(level)),
            qPrintable(QString::number(level)));
}

void HostileTreesTest::deepTreeCopy()
{
    TreeBuilder tree;
    const qint64 total = buildDeepTree(tree, QStringLiteral("top"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;

    FileManip::copyDirIntoDir(tree.path(QStringLiteral("top")), dest, nullptr, nullptr);

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.tree(QStringLiteral("dest/top")), tree.tree(QStringLiteral("top")));
    QCOMPARE(FileManip::size(dest + QStringLiteral("/top")), total);
    for (int level = 100; level <= deepLevels; level += 100) {
        const QString file = deepPath(level) + QStringLiteral("/f");
        QCOMPARE(tree.read(QStringLiteral("dest/top/") + file), TreeBuilder::pattern(level + 1));
    }
    // One dialog for the whole tree, sized by it, gone at the end.
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.traces().first()->maximum, int(total / 1000));
    QCOMPARE(progress.aliveCount(), 0);
}

void HostileTreesTest::selfLinkIsWalkedOnce()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("top/a"), 10);
    tree.file(QStringLiteral("top/sub/b"), 200);
    // Links back to the top, by an absolute and by a relative path.
    tree.symlink(QStringLiteral("top/sub/up"), tree.path(QStringLiteral("top")));
    tree.symlink(QStringLiteral("top/self"), QStringLiteral("."));

    QCOMPARE(FileManip::size(tree.path(QStringLiteral("top"))), qint64(210));
    QCOMPARE(FileManip::size(tree.path(QStringLiteral("top/sub"))), qint64(210));
}

void HostileTreesTest::linkLoopBetweenLinksCountsNothing()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("top/a"), 5);
    tree.symlink(QStringLiteral("top/l1"), QStringLiteral("l2"));
    tree.symlink(QStringLiteral("top/l2"), QStringLiteral("l1"));

    QCOMPARE(FileManip::size(tree.path(QStringLiteral("top"))), qint64(5));
    QCOMPARE(FileManip::size(tree.path(QStringLiteral("top/l1"))), qint64(0));
}

void HostileTreesTest::removeOfTreeWithLinkCycleKeepsTheTarget()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("keep/k"), QByteArray("keep"));
    tree.file(QStringLiteral("top/sub/b"), 20);
    tree.symlink(QStringLiteral("top/sub/up"), tree.path(QStringLiteral("top")));
    tree.symlink(QStringLiteral("top/out"), tree.path(QStringLiteral("keep")));
    LogCapture log;
    BoxAnswerer boxes(&log);

    QVERIFY(FileManip::remove(tree.path(QStringLiteral("top")), nullptr));

    // The links went themselves; what they led to outside the tree stays.
    QCOMPARE(tree.tree(), (QStringList { QStringLiteral("keep/"), QStringLiteral("keep/k") }));
    QCOMPARE(tree.read(QStringLiteral("keep/k")), QByteArray("keep"));
    QCOMPARE(log.count(), 0);
    VERIFY_BOXES(boxes);
}

void HostileTreesTest::copyOfTreeWithLinkCycleRefusesTheLinks()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("top/a"), 10);
    tree.file(QStringLiteral("top/sub/b"), 200);
    tree.symlink(QStringLiteral("top/sub/up"), tree.path(QStringLiteral("top")));
    tree.symlink(QStringLiteral("top/self"), QStringLiteral("."));
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(tree.path(QStringLiteral("top")), dest, nullptr, nullptr);

    // A folder reached through a link is never entered: each link is
    // reported once, in the order of the walk, and everything else is copied.
    const QString self = tree.path(QStringLiteral("top/self"));
    const QString up = tree.path(QStringLiteral("top/sub/up"));
    const QStringList top = walkOrder(tree.path(QStringLiteral("top")));
    const QStringList order
        = top.indexOf(QStringLiteral("self")) < top.indexOf(QStringLiteral("sub"))
        ? QStringList { self, up }
        : QStringList { up, self };
    QStringList expected;
    for (const QString &link : order)
        expected.append(QStringLiteral("FILEMANIP_COPYFAILED|Directory %1 is a symbolic link. "
                                       "Cannot copy a symbolic link.")
                            .arg(link));
    VERIFY_BOXES(boxes);
    QCOMPARE(log.summaries(), expected);
    QCOMPARE(boxes.boxes().at(0).text,
        QStringLiteral("Directory %1 is a symbolic link. Cannot copy a symbolic link.")
            .arg(order.first()));
    QCOMPARE(tree.tree(QStringLiteral("dest")),
        (QStringList { "top/", "top/a", "top/sub/", "top/sub/b" }));
    QCOMPARE(tree.read(QStringLiteral("dest/top/sub/b")), tree.read(QStringLiteral("top/sub/b")));
}

void HostileTreesTest::manyFilesSizeAndRemove()
{
    TreeBuilder tree;
    const qint64 total = buildManyFiles(tree.path(QStringLiteral("many")), 100000);
    tree.file(QStringLiteral("beside"), QByteArray("kept"));
    LogCapture log;
    BoxAnswerer boxes(&log);

    QCOMPARE(FileManip::size(tree.path(QStringLiteral("many"))), total);
    QVERIFY(FileManip::remove(tree.path(QStringLiteral("many")), nullptr));

    QCOMPARE(tree.list(), QStringList { QStringLiteral("beside") });
    QCOMPARE(log.count(), 0);
    VERIFY_BOXES(boxes);
}

DRAGNDROP_TEST_MAIN(HostileTreesTest)
#include "tst_hostile_trees.moc"
