// FileManip::size, remove and removeDirContent: what is counted, what is
// removed and what stays, and the one report that a failure deep in a tree
// gives.

#include "filemanip.h"
#include "filemanip_release_p.h"
#include "filemanip_workers_p.h"

#include "boxanswerer.h"
#include "logcapture.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"
#include "walkorder.h"
#include "walkobserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <unistd.h>

using namespace vo;

namespace {

// Entries of the fixture that are plain files holding their own path.
QStringList plainFiles(const QStringList &entries)
{
    QStringList files;
    for (const QString &entry : entries) {
        if (!entry.contains(QLatin1String("->")) && !entry.contains(QLatin1Char('='))
            && !entry.contains(QLatin1Char('!')) && !entry.endsWith(QLatin1Char('/'))
            && !entry.endsWith(QLatin1Char('|')))
            files.append(entry);
    }
    return files;
}

const char longName[] = "a-folder-name-long-enough-that-the-shown-path-passes-sixty-characters";

} // namespace

class TestFileManipTree : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void size_data();
    void size();
    void sizeAddsUpBeyond32Bits();
    void sizeOfATreeChangedWhileMeasured_data();
    void sizeOfATreeChangedWhileMeasured();
    void sizeWhileEveryPoolThreadIsBusy();

    void remove_data();
    void remove();
    void removeDirContent_data();
    void removeDirContent();
    void firstFailureStopsTheWalk_data();
    void firstFailureStopsTheWalk();
    void removalLetsGoOfEverythingItRemoved_data();
    void removalLetsGoOfEverythingItRemoved();

private:
    void removalColumns();
    void checkRemoval(bool (*operation)(const QString &, QWidget *));
    QString m_savedCurrent;
};

void TestFileManipTree::init()
{
    m_savedCurrent = QDir::currentPath();
}

void TestFileManipTree::cleanup()
{
    QDir::setCurrent(m_savedCurrent);
}

void TestFileManipTree::size_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needsUnprivileged");
    QTest::addColumn<qint64>("expected");
    // Whether everything could be read, as size(path, &complete) says.
    QTest::addColumn<bool>("complete");

    QTest::newRow("file") << QStringList { "a=10" } << "@/a" << false << qint64(10) << true;
    QTest::newRow("empty file") << QStringList { "a=0" } << "@/a" << false << qint64(0) << true;
    QTest::newRow("tree") << QStringList { "a=10", "d/b=20", "d/e/c=30", "d/e/f/" } << "@" << false
                          << qint64(60) << true;
    QTest::newRow("relative path")
        << QStringList { "a=10", "d/b=20" } << "d" << false << qint64(20) << true;
    QTest::newRow("hidden entries")
        << QStringList { ".h=5", "d/.hh=7", ".hd/x=3", "v=1" } << "@" << false << qint64(16) << true;
    QTest::newRow("missing") << QStringList { "a=10" } << "@/gone" << false << qint64(0) << true;
    QTest::newRow("empty path") << QStringList { "a=10" } << "" << false << qint64(0) << true;
    QTest::newRow("empty folder") << QStringList { "e/" } << "@/e" << false << qint64(0) << true;
    QTest::newRow("unreadable folder")
        << QStringList { "u/x=100", "u!0333" } << "@/u" << true << qint64(0) << false;
    QTest::newRow("readable siblings of an unreadable folder")
        << QStringList { "u/x=100", "s=7", "t/y=9", "u!0333" } << "@" << true << qint64(16) << false;
    QTest::newRow("folder without search permission")
        << QStringList { "n/x=100", "s=7", "n!0644" } << "@" << true << qint64(7) << false;
    QTest::newRow("pipe") << QStringList { "p|" } << "@/p" << false << qint64(0) << true;
    QTest::newRow("pipe beside a file") << QStringList { "p|", "a=4" } << "@" << false << qint64(4) << true;
    QTest::newRow("broken link") << QStringList { "l->gone", "a=4" } << "@" << false << qint64(4) << true;
    QTest::newRow("link to a file counts the file")
        << QStringList { "a=10", "l->a" } << "@" << false << qint64(20) << true;
    QTest::newRow("link to a folder is walked")
        << QStringList { "d/x=10", "l->d" } << "@/l" << false << qint64(10) << true;
    // Each folder counts once, however many links reach it.
    QTest::newRow("two links to one folder count it once")
        << QStringList { "d/x=10", "l1->d", "l2->d" } << "@" << false << qint64(10) << true;
    // A folder met again while it is still being walked counts 0.
    QTest::newRow("link to its own folder")
        << QStringList { "d/x=10", "d/self->." } << "@/d" << false << qint64(10) << true;
    QTest::newRow("link back to the measured folder")
        << QStringList { "r=5", "d/x=10", "d/up->.." } << "@" << false << qint64(15) << true;
    QTest::newRow("link up to a folder not being walked")
        << QStringList { "r=7", "d/x=10", "d/up->.." } << "@/d" << false << qint64(17) << true;
    QTest::newRow("two folders linking to each other") << QStringList { "a/x=1", "a/tob->../b",
        "b/y=2", "b/toa->../a" } << "@" << false << qint64(3) << true;
}

void TestFileManipTree::size()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(bool, needsUnprivileged);
    QFETCH(qint64, expected);
    QFETCH(bool, complete);
    if (needsUnprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    QVERIFY(QDir::setCurrent(tree.root()));
    QCOMPARE(FileManip::size(rootedLine(path, tree)), expected);
    bool whole = !complete;
    QCOMPARE(FileManip::size(rootedLine(path, tree), &whole), expected);
    QCOMPARE(whole, complete);
}

void TestFileManipTree::sizeAddsUpBeyond32Bits()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // Sparse files: their size costs no disk space.
    for (const char *name : { "d/big1", "d/s/big2" }) {
        QFile file(tree.file(QString::fromLatin1(name)));
        QVERIFY(file.resize(Q_INT64_C(3000000000)));
    }
    QCOMPARE(FileManip::size(tree.path("d/big1")), Q_INT64_C(3000000000));
    QCOMPARE(FileManip::size(tree.path("d")), Q_INT64_C(6000000000));
}

void TestFileManipTree::sizeOfATreeChangedWhileMeasured_data()
{
    using vo::filemanip_p::WalkMoment;
    QTest::addColumn<WalkMoment>("moment");
    QTest::addColumn<QString>("vanishing");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("a file vanishes before its status is read")
        << WalkMoment::BeforeUse << "b" << qint64(14);
    QTest::newRow("a folder vanishes before it is opened")
        << WalkMoment::BeforeOpen << "d" << qint64(6);
}

void TestFileManipTree::sizeOfATreeChangedWhileMeasured()
{
    using vo::filemanip_p::WalkMoment;
    QFETCH(WalkMoment, moment);
    QFETCH(QString, vanishing);
    QFETCH(qint64, expected);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, { "a=4", "b=2", "d/x=10" });
    installWalkObserver();
    const QByteArray name = QFile::encodeName(vanishing);
    const QString path = tree.path(vanishing);
    bool removed = false;
    onWalk() = [&](WalkMoment now, int, const char *entry) {
        if (now == moment && name == entry)
            removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    };
    bool complete = true;
    const qint64 bytes = FileManip::size(tree.root(), &complete);
    onWalk() = nullptr;
    // Left installed, it would keep later removals on this thread.
    vo::filemanip_p::setWalkObserver(nullptr);
    QVERIFY(removed);
    QCOMPARE(bytes, expected);
    QVERIFY(!complete);
}

void TestFileManipTree::removalColumns()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needsUnprivileged");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("boxText"); // empty: no box
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("after");
}

// Runs the row's removal with a null widget and checks the result, the one
// box (if any) with the record written before it, and the tree left behind.
void TestFileManipTree::checkRemoval(bool (*operation)(const QString &, QWidget *))
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(bool, needsUnprivileged);
    QFETCH(bool, result);
    QFETCH(QString, boxText);
    QFETCH(QStringList, records);
    QFETCH(QStringList, after);
    if (needsUnprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    QVERIFY(QDir::setCurrent(tree.root()));

    LogCapture log;
    BoxAnswerer answerer(&log);
    if (!boxText.isEmpty())
        answerer.expect(QMessageBox::Ok);
    QCOMPARE(operation(rootedLine(path, tree), nullptr), result);
    VERIFY_BOXES(answerer);

    QCOMPARE(log.summaries(), rooted(records, tree));
    if (!boxText.isEmpty()) {
        const SeenBox &box = answerer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Remove failed"));
        QCOMPARE(box.text, rootedLine(boxText, tree));
        verifyFailureBox(box, nullptr);
        QCOMPARE(box.recordsWhenShown, 1);
    }

    tree.restorePermissions();
    QCOMPARE(tree.tree(), after);
    // What stays is untouched: every remaining file still holds its path.
    for (const QString &file : plainFiles(entries)) {
        if (after.contains(file))
            QCOMPARE(tree.read(file), file.toUtf8());
    }
}

// Every thread of the library's pool serves other work: a size measures the
// whole tree on the thread that called it, on the GUI thread and on a thread
// of the pool alike, instead of waiting for helpers that cannot start.
void TestFileManipTree::sizeWhileEveryPoolThreadIsBusy()
{
    using namespace std::chrono_literals;
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, { "t/a/x=3", "t/b/y=4", "t/b/c/z=5", "t/d/w=6", "t/d/e/f/v=7" });
    const QString top = tree.path("t");

    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int ended = 0;
    bool released = false;
    const auto busy = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        ++ended;
        changed.notify_all();
    };
    // Work is queued until a piece stays waiting: every thread then serves
    // one, and whatever is queued later waits behind it.
    vo::filemanip_p::WorkerThreads &pool = vo::filemanip_p::libraryWorkers();
    int queued = 0;
    for (bool allStarted = true; allStarted;) {
        // The first piece always finds a thread: false here would leave
        // nothing waiting on this function's variables.
        QVERIFY(pool.start(busy));
        ++queued;
        std::unique_lock<std::mutex> lock(mutex);
        allStarted = changed.wait_for(lock, 200ms, [&] { return started == queued; });
    }
    const auto releaseAll = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
        changed.wait(lock, [&] { return ended == queued; });
    };

    bool whole = false;
    const qint64 onCaller = FileManip::size(top, &whole);

    qint64 onPool = -1;
    bool poolDone = false;
    const bool onPoolStarted = pool.startNow([&] {
        const qint64 bytes = FileManip::size(top);
        const std::lock_guard<std::mutex> lock(mutex);
        onPool = bytes;
        poolDone = true;
        changed.notify_all();
    });
    bool poolReturned = false;
    if (onPoolStarted) {
        std::unique_lock<std::mutex> lock(mutex);
        poolReturned = changed.wait_for(lock, 20s, [&] { return poolDone; });
    }
    releaseAll();
    if (onPoolStarted && !poolReturned) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return poolDone; });
    }
    QVERIFY(onPoolStarted);
    QCOMPARE(onCaller, qint64(25));
    QVERIFY(whole);
    QVERIFY2(poolReturned, "size on a pool thread waited for the busy pool");
    QCOMPARE(onPool, qint64(25));
}

void TestFileManipTree::remove_data()
{
    removalColumns();
    const QStringList none;
    const QString name = QString::fromLatin1(longName);

    QTest::newRow("file") << QStringList { "a", "b" } << "@/a" << false << true << "" << none
                          << QStringList { "b" };
    QTest::newRow("hidden file") << QStringList { ".h", "b" } << "@/.h" << false << true << ""
                                 << none << QStringList { "b" };
    QTest::newRow("empty folder") << QStringList { "e/", "b" } << "@/e" << false << true << ""
                                  << none << QStringList { "b" };
    QTest::newRow("tree with hidden entries")
        << QStringList { "t/a", "t/.h", "t/s/.hh", "t/s/u/x=3", "t/e/", "b" } << "@/t" << false
        << true << "" << none << QStringList { "b" };
    QTest::newRow("link to a file, the file stays") << QStringList { "a", "l->a" } << "@/l" << false
                                                    << true << "" << none << QStringList { "a" };
    QTest::newRow("link to a folder, the folder stays full") << QStringList { "d/x",
        "l->d" } << "@/l" << false << true << "" << none << QStringList { "d/", "d/x" };
    QTest::newRow("tree holding a link to an outside folder") << QStringList { "t/l->../o",
        "o/x" } << "@/t" << false << true << "" << none << QStringList { "o/", "o/x" };
    QTest::newRow("relative path") << QStringList { "t/s/x", "b" } << "t" << false << true << ""
                                   << none << QStringList { "b" };
    QTest::newRow("relative path below") << QStringList { "t/s/x", "b" } << "t/s" << false << true
                                         << "" << none << QStringList { "b", "t/" };
    // Every kind of entry goes like a file.
    QTest::newRow("broken link") << QStringList { "l->gone", "b" } << "@/l" << false << true << ""
                                 << none << QStringList { "b" };
    QTest::newRow("pipe") << QStringList { "p|", "b" } << "@/p" << false << true << "" << none
                          << QStringList { "b" };
    QTest::newRow("folder holding a pipe and a broken link goes whole")
        << QStringList { "d/p|", "d/l->gone", "d/x", "d/s/y", "b" } << "@/d" << false << true << ""
        << none << QStringList { "b" };
    // A trailing separator names the entry itself: a link, not its target.
    QTest::newRow("link to a folder with a trailing separator") << QStringList { "d/x",
        "l->d" } << "@/l/" << false << true << "" << none << QStringList { "d/", "d/x" };
    QTest::newRow("folder with trailing separators")
        << QStringList { "d/x", "b" } << "@/d//" << false << true << "" << none
        << QStringList { "b" };
    QTest::newRow("blank, #, %, line break and non-ASCII")
        << QStringList { "a b#%1\n\u00e9/f g%2", "b" } << "@/a b#%1\n\u00e9" << false << true << ""
        << none << QStringList { "b" };

    // Silent refusals.
    QTest::newRow("missing") << QStringList { "a" } << "@/gone" << false << false << "" << none
                             << QStringList { "a" };
    QTest::newRow("empty path") << QStringList { "a" } << "" << false << false << "" << none
                                << QStringList { "a" };

    // A file or link that cannot be deleted.
    QTest::newRow("file in a read-only folder")
        << QStringList { "ro/f", "ro!0555" } << "@/ro/f" << true << false
        << "Cannot remove file @/ro/f.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove file @/ro/f. Check permission." }
        << QStringList { "ro/", "ro/f" };
    QTest::newRow("link in a read-only folder")
        << QStringList { "x", "ro/l->../x", "ro!0555" } << "@/ro/l" << true << false
        << "Cannot remove file @/ro/l.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove file @/ro/l. Check permission." }
        << QStringList { "ro/", "ro/l", "x" };
    QTest::newRow("special names in the report")
        << QStringList { "ro %1 #\n\u00e9/f %2", "ro %1 #\n\u00e9!0555" }
        << "@/ro %1 #\n\u00e9/f %2" << true << false
        << "Cannot remove file @/ro %1 #\n\u00e9/f %2.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove file @/ro %1 #\n\u00e9/f %2. Check "
                         "permission." }
        << QStringList { "ro %1 #\n\u00e9/", "ro %1 #\n\u00e9/f %2" };

    QTest::newRow("long path of a file shown in full")
        << QStringList { name + "/f", name + "!0555" } << "@/" + name + "/f" << true << false
        << "Cannot remove file @/" + name + "/f.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove file @/" + name
               + "/f. Check permission." }
        << QStringList { name + "/", name + "/f" };

    // An emptied folder that cannot be removed.
    QTest::newRow("empty folder in a read-only folder")
        << QStringList { "ro/e/", "ro!0555" } << "@/ro/e" << true << false
        << "Cannot remove directory @/ro/e.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove directory @/ro/e. Check "
                         "permission." }
        << QStringList { "ro/", "ro/e/" };
    // A folder whose content cannot be listed keeps it and stays.
    QTest::newRow("folder holding an unreadable folder")
        << QStringList { "d/u/x", "d/u!0333", "d/y", "b" } << "@/d" << true << false
        << "Cannot remove directory @/d/u.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove directory @/d/u. Check permission." }
        << QStringList { "b", "d/", "d/u/", "d/u/x", "d/y" };
    QTest::newRow("long path shown in full")
        << QStringList { name + "/x", name + "!0333" } << "@/" + name << true << false
        << "Cannot remove directory @/" + name + ".\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove directory @/" + name
               + ". Check permission." }
        << QStringList { name + "/", name + "/x" };

    // Deep down: one report, the folders above stay silently.
    QTest::newRow("file deep in a tree")
        << QStringList { "t/u/ro/f", "t/u/ro!0555" } << "@/t" << true << false
        << "Cannot remove file @/t/u/ro/f.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove file @/t/u/ro/f. Check permission." }
        << QStringList { "t/", "t/u/", "t/u/ro/", "t/u/ro/f" };
    QTest::newRow("folder deep in a tree")
        << QStringList { "t/u/d/x", "t/u/d!0333" } << "@/t" << true << false
        << "Cannot remove directory @/t/u/d.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove directory @/t/u/d. Check "
                         "permission." }
        << QStringList { "t/", "t/u/", "t/u/d/", "t/u/d/x" };
}

void TestFileManipTree::remove()
{
    checkRemoval(&FileManip::remove);
}

void TestFileManipTree::removeDirContent_data()
{
    removalColumns();
    const QStringList none;

    QTest::newRow("folder with content")
        << QStringList { "d/a", "d/.h", "d/s/x", "d/l->../b", "b" } << "@/d" << false << true << ""
        << none << QStringList { "b", "d/" };
    QTest::newRow("empty folder") << QStringList { "d/", "b" } << "@/d" << false << true << ""
                                  << none << QStringList { "b", "d/" };
    QTest::newRow("relative path") << QStringList { "d/x", "d/s/y" } << "d" << false << true << ""
                                   << none << QStringList { "d/" };
    QTest::newRow("link to a folder empties the target") << QStringList { "d/x", "d/s/y",
        "l->d" } << "@/l" << false << true << "" << none << QStringList { "d/", "l" };
    QTest::newRow("a pipe and a broken link inside go too") << QStringList { "d/p|", "d/l->gone",
        "d/x" } << "@/d" << false << true << "" << none << QStringList { "d/" };

    QTest::newRow("file") << QStringList { "a" } << "@/a" << false << false << "" << none
                          << QStringList { "a" };
    QTest::newRow("missing") << QStringList { "a" } << "@/gone" << false << false << "" << none
                             << QStringList { "a" };
    QTest::newRow("pipe") << QStringList { "p|" } << "@/p" << false << false << "" << none
                          << QStringList { "p" };
    QTest::newRow("broken link") << QStringList { "l->gone" } << "@/l" << false << false << ""
                                 << none << QStringList { "l" };
    // The current folder is the fixture's root: an empty path must not name it.
    QTest::newRow("empty path") << QStringList { "a", "d/x" } << "" << false << false << "" << none
                                << QStringList { "a", "d/", "d/x" };

    QTest::newRow("entry that cannot go reports itself")
        << QStringList { "d/ro/f", "d/ro!0555" } << "@/d" << true << false
        << "Cannot remove file @/d/ro/f.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove file @/d/ro/f. Check permission." }
        << QStringList { "d/", "d/ro/", "d/ro/f" };
    QTest::newRow("subfolder that cannot go reports itself")
        << QStringList { "d/s/x", "d/s!0333" } << "@/d" << true << false
        << "Cannot remove directory @/d/s.\nCheck permission."
        << QStringList { "FILEMANIP_REMOVEFAILED|Cannot remove directory @/d/s. Check permission." }
        << QStringList { "d/", "d/s/", "d/s/x" };
}

void TestFileManipTree::removeDirContent()
{
    checkRemoval(&FileManip::removeDirContent);
}

void TestFileManipTree::firstFailureStopsTheWalk_data()
{
    QTest::addColumn<bool>("wholeFolder"); // remove, else removeDirContent
    QTest::addColumn<bool>("unlistable"); // the second entry cannot be listed, else is read-only

    QTest::newRow("remove, second entry cannot be listed") << true << true;
    QTest::newRow("content, second entry cannot be listed") << false << true;
    QTest::newRow("remove, second entry is read-only") << true << false;
    QTest::newRow("content, second entry is read-only") << false << false;
}

void TestFileManipTree::firstFailureStopsTheWalk()
{
    QFETCH(bool, wholeFolder);
    QFETCH(bool, unlistable);
    REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, { "keep", "x/e1/f", "x/e2/f", "x/e3/f" });
    // The walk follows the file system's order; the entry that comes second
    // in it is made the one that cannot be removed.
    const QStringList order = walkOrder(tree.path("x"));
    QCOMPARE(order.size(), 3);
    const QString first = QStringLiteral("x/") + order.at(0);
    const QString second = QStringLiteral("x/") + order.at(1);
    const QString third = QStringLiteral("x/") + order.at(2);
    QString failing;
    QStringList after { "keep", "x/", second + "/", third + "/", third + "/f" };
    after.append(second + "/f");
    if (unlistable) {
        tree.chmod(second, 0333);
        failing = QStringLiteral("directory ") + tree.path(second);
    } else {
        tree.chmod(second, 0555);
        failing = QStringLiteral("file ") + tree.path(second + "/f");
    }
    after.sort();
    QCOMPARE(walkOrder(tree.path("x")), order);

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    const bool result = wholeFolder ? FileManip::remove(tree.path("x"), nullptr)
                                    : FileManip::removeDirContent(tree.path("x"), nullptr);
    QVERIFY(!result);
    VERIFY_BOXES(answerer);

    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.boxes().first().text,
        QStringLiteral("Cannot remove %1.\nCheck permission.").arg(failing));
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove %1. Check permission.")
                          .arg(failing) });
    tree.restorePermissions();
    QCOMPARE(tree.tree(), after);
    QVERIFY2(!tree.exists(first), qPrintable(tree.tree().join(QLatin1Char(' '))));
}

void TestFileManipTree::removalLetsGoOfEverythingItRemoved_data()
{
    QTest::addColumn<bool>("contentOnly");
    QTest::newRow("remove") << false;
    QTest::newRow("removeDirContent") << true;
}

// A removed file's blocks are freed when its last reference goes: when the
// operation returns, the process holds nothing of what it removed.
void TestFileManipTree::removalLetsGoOfEverythingItRemoved()
{
    QFETCH(bool, contentOnly);
    TreeBuilder tree;
    for (int folder = 0; folder < 4; ++folder) {
        for (int i = 0; i < 100; ++i)
            tree.file(QStringLiteral("victim/d%1/f%2").arg(folder).arg(i), 5000);
    }
    const QString victim = tree.path(QStringLiteral("victim"));
    BoxAnswerer boxes;
    // The helpers that let go of removed entries are slow, as a busy device
    // makes them.
    vo::filemanip_p::setReleaseObserver([] { QThread::msleep(2); });

    const bool removed = contentOnly ? FileManip::removeDirContent(victim, nullptr)
                                     : FileManip::remove(victim, nullptr);
    vo::filemanip_p::setReleaseObserver(nullptr);

    QVERIFY(removed);
    VERIFY_BOXES(boxes);
    QCOMPARE(tree.exists(QStringLiteral("victim")), contentOnly);
    QCOMPARE(tree.list(QStringLiteral("victim")), QStringList());
    // What each descriptor of the process names (a removed entry reads
    // "PATH (deleted)").
    QStringList held;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd :
        descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t size = ::readlink(
            QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target);
        const QString named = QFile::decodeName(QByteArray(target, int(qMax<ssize_t>(size, 0))));
        if (named.startsWith(victim + QLatin1Char('/'))
            || (!contentOnly && named.startsWith(victim)))
            held << named;
    }
    QCOMPARE(held, QStringList());
}

DRAGNDROP_TEST_MAIN(TestFileManipTree)
#include "tst_filemanip_tree.moc"
