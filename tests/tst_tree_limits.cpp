// The tree walks under a low limit of open files ("ulimit -n"): a tree far
// deeper than the descriptors the process may hold is measured, removed,
// copied and replaced whole, and an open that fails for want of
// descriptors in the middle of a walk (another part of the program took
// them all) neither stops the walk nor becomes a report.

#include "boxanswerer.h"
#include "descriptorlimit.h"
#include "logcapture.h"
#include "testmain.h"
#include "treebuilder.h"
#include "walkobserver.h"

#include "filemanip.h"

#include <QScopeGuard>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

using vo::FileManip;
namespace walk = vo::filemanip_p;

namespace {

enum class Walk { Size, Removal, Copy, MoveOver };

constexpr int levels = 300;
constexpr int filesPerLevel = 3;

// levels folders "d" one inside the other below top, each holding three
// files whose content names their place.
void buildDeepTree(TreeBuilder &tree, const QString &top)
{
    QString folder = top;
    for (int level = 0; level < levels; ++level) {
        folder += QStringLiteral("/d");
        for (int file = 1; file <= filesPerLevel; ++file)
            tree.file(folder + QStringLiteral("/f%1").arg(file),
                QStringLiteral("%1 %2").arg(level, 3, 10, QLatin1Char('0')).arg(file).toLatin1());
    }
}

// Takes every descriptor the process may still open, until it goes.
class DescriptorThief {
public:
    ~DescriptorThief() { giveBack(); }
    void takeAll(int like)
    {
        for (int fd; (fd = ::fcntl(like, F_DUPFD_CLOEXEC, 0)) >= 0;)
            m_taken.push_back(fd);
    }
    int taken() const { return int(m_taken.size()); }
    void giveBack()
    {
        for (const int fd : m_taken)
            ::close(fd);
        m_taken.clear();
    }

private:
    std::vector<int> m_taken;
};

} // namespace

Q_DECLARE_METATYPE(Walk)

class TreeLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void deepTreeUnderLowLimit_data();
    void deepTreeUnderLowLimit();
};

void TreeLimitsTest::cleanup()
{
    onWalk() = nullptr;
}

void TreeLimitsTest::deepTreeUnderLowLimit_data()
{
    QTest::addColumn<Walk>("walk");
    QTest::addColumn<int>("limit"); // of open files
    QTest::addColumn<bool>("runOut"); // the rest is taken half-way down

    QTest::newRow("size, 64") << Walk::Size << 64 << false;
    // Enough to measure on several threads, each with its share.
    QTest::newRow("size, 512") << Walk::Size << 512 << false;
    QTest::newRow("removal, 64") << Walk::Removal << 64 << false;
    QTest::newRow("copy, 256") << Walk::Copy << 256 << false;
    QTest::newRow("copy, 64") << Walk::Copy << 64 << false;
    QTest::newRow("move over a deep folder, 64") << Walk::MoveOver << 64 << false;
    QTest::newRow("size, run out half-way") << Walk::Size << 256 << true;
    QTest::newRow("removal, run out half-way") << Walk::Removal << 256 << true;
    QTest::newRow("copy, run out half-way") << Walk::Copy << 256 << true;
}

void TreeLimitsTest::deepTreeUnderLowLimit()
{
    QFETCH(Walk, walk);
    QFETCH(int, limit);
    QFETCH(bool, runOut);
    RUN_UNDER_DESCRIPTOR_LIMIT(limit);
    TreeBuilder tree;
    const QString top = tree.path(QStringLiteral("top"));
    buildDeepTree(tree, QStringLiteral("top"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    if (walk == Walk::MoveOver) {
        buildDeepTree(tree, QStringLiteral("dest/top"));
        tree.file(QStringLiteral("top/new"), QByteArray("new"));
    }
    // At the folder half-way down, everything the process may still open is
    // taken, and kept until the walk has ended.
    DescriptorThief thief;
    int opened = 0;
    int taken = 0;
    if (runOut) {
        installWalkObserver();
        onWalk() = [&](walk::WalkMoment moment, int folder, const char *name) {
            if (moment == walk::WalkMoment::BeforeOpen && qstrcmp(name, "d") == 0
                && ++opened == levels / 2) {
                thief.takeAll(folder);
                taken = thief.taken();
            }
        };
    }
    LogCapture log;
    BoxAnswerer boxes(&log);

    switch (walk) {
    case Walk::Size:
        QCOMPARE(FileManip::size(top), qint64(levels * filesPerLevel * 5));
        break;
    case Walk::Removal:
        QVERIFY(FileManip::remove(top, nullptr));
        QVERIFY(!tree.exists(QStringLiteral("top")));
        break;
    case Walk::Copy:
        FileManip::copyDirIntoDir(top, dest, nullptr, nullptr);
        thief.giveBack();
        // The framework's walk of a tree keeps a descriptor per level.
        raiseDescriptorLimit();
        QCOMPARE(snapshot(tree, QStringLiteral("dest/top")), snapshot(tree, QStringLiteral("top")));
        break;
    case Walk::MoveOver: {
        QStringList files { top };
        QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));
        QCOMPARE(tree.list(QStringLiteral("dest")), QStringList { QStringLiteral("top") });
        QCOMPARE(tree.read(QStringLiteral("dest/top/new")), QByteArray("new"));
        break;
    }
    }
    if (runOut)
        QVERIFY2(taken > 0, "nothing was taken");
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(log.count(), 0);
}

DRAGNDROP_TEST_MAIN(TreeLimitsTest)
#include "tst_tree_limits.moc"
