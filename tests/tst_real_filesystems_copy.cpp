// The single-file copy on the file systems of USB sticks and desktops: an
// overwrite that keeps the old file whole until the new one is, a final
// length that matches what was copied where the medium acknowledged it
// wrongly, names a medium cannot store, and whole-file clones where the file
// system shares extents, with the window's events running while they do.

#include "filemanip.h"

#include "boxanswerer.h"
#include "logcapture.h"
#include "longcallhold.h"
#include "progressobserver.h"
#include "realfilesystems.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vo;

namespace {

// True when the first extent of the file is shared with another file.
bool firstExtentShared(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    alignas(struct fiemap) char buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    auto *const map = reinterpret_cast<struct fiemap *>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    const bool shared = ::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents == 1
        && (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
    ::close(fd);
    return shared;
}

} // namespace

class TestRealFileSystemsCopy : public QObject {
    Q_OBJECT

private slots:
    void overwriteKeepsOldFileUntilWhole_data();
    void overwriteKeepsOldFileUntilWhole();
    void inPlaceOverwriteHoldsExactlyTheNewContent_data();
    void inPlaceOverwriteHoldsExactlyTheNewContent();
    void refusedNamesAreNamed_data();
    void refusedNamesAreNamed();
    void largeFileIsClonedWhole_data();
    void largeFileIsClonedWhole();
    void cloneStoppedMidwayLeavesNothing_data();
    void cloneStoppedMidwayLeavesNothing();
};

void TestRealFileSystemsCopy::overwriteKeepsOldFileUntilWhole_data()
{
    QTest::addColumn<QString>("fileSystem");
    for (const QString &name : realFileSystemNames())
        QTest::newRow(qPrintable(name)) << name;
}

// A copy over an existing file writes the new content beside it and puts it
// in place with one rename when it is whole: the old file is never written,
// so that a crash or a kill at any point loses nothing. A descriptor held on
// the old file still reads the old content afterwards, which it would not if
// the old file had been written over. FAT and exFAT cannot give a new file
// the old one's group, which has no meaning there.
void TestRealFileSystemsCopy::overwriteKeepsOldFileUntilWhole()
{
    QFETCH(QString, fileSystem);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder local;
    TreeBuilder medium(mountRoot);
    QVERIFY(local.isValid() && medium.isValid());
    const QString source = local.file(QStringLiteral("big.bin"), 8 << 20);
    const QString target = medium.file(QStringLiteral("big.bin"), TreeBuilder::pattern(8 << 20, 7));
    const QByteArray old = medium.read(QStringLiteral("big.bin"));
    QFile held(target);
    QVERIFY(held.open(QIODevice::ReadOnly));

    BoxAnswerer boxes;
    ProgressObserver progress;
    QByteArray seenDuringCopy;
    progress.onValue = [&](QProgressDialog *, int value) {
        if (value > 1 && seenDuringCopy.isNull())
            seenDuringCopy = medium.read(QStringLiteral("big.bin"));
    };
    QVERIFY(FileManip::copyFileToFile(source, target, nullptr, nullptr, true, false));

    QVERIFY2(seenDuringCopy == old, "the old file changed while the copy ran");
    QVERIFY2(held.readAll() == old, "the old file was written over");
    held.close();
    QCOMPARE(medium.read(QStringLiteral("big.bin")), local.read(QStringLiteral("big.bin")));
    VERIFY_BOXES(boxes);
}

void TestRealFileSystemsCopy::inPlaceOverwriteHoldsExactlyTheNewContent_data()
{
    QTest::addColumn<qint64>("oldSize");
    QTest::addColumn<qint64>("newSize");
    QTest::newRow("3 bytes over 55") << qint64(55) << qint64(3);
    QTest::newRow("nothing over 55") << qint64(55) << qint64(0);
}

// A file of another owner keeps its identity: the new content is written
// over it. The FAT driver ignores the emptying of a file at the open and
// still reports success: the file must end where the new content ends, so
// that no old byte stays behind the new ones.
// (Larger files are left out: the driver refuses the first write into a
// file it was asked to empty, and then hangs.)
void TestRealFileSystemsCopy::inPlaceOverwriteHoldsExactlyTheNewContent()
{
    QFETCH(qint64, oldSize);
    QFETCH(qint64, newSize);
    REQUIRE_UNPRIVILEGED();
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, QStringLiteral("sharedfat"));
    TreeBuilder local;
    TreeBuilder medium(mountRoot);
    QVERIFY(local.isValid() && medium.isValid());
    const QString source = local.file(QStringLiteral("a.txt"), TreeBuilder::pattern(newSize, 3));
    const QString target = medium.file(QStringLiteral("a.txt"), oldSize);
    QVERIFY2(QFileInfo(target).ownerId() != ::geteuid(), "the medium's files are the user's own");

    LogCapture log;
    BoxAnswerer boxes(&log);
    QVERIFY(FileManip::copyFileToFile(source, target, nullptr, nullptr, true, false));

    QCOMPARE(medium.read(QStringLiteral("a.txt")), TreeBuilder::pattern(newSize, 3));
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
}

void TestRealFileSystemsCopy::refusedNamesAreNamed_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored");
    const QStringList refused = { QStringLiteral("a:b.txt"), QStringLiteral("what?.txt"),
        QStringLiteral("star*.txt"), QStringLiteral("back\\slash"), QStringLiteral("line\nfeed") };
    for (const QString &fileSystem : { QStringLiteral("fat"), QStringLiteral("exfat") }) {
        for (const QString &name : refused)
            QTest::addRow("%s: %s", qPrintable(fileSystem), qPrintable(name))
                << fileSystem << name << false;
    }
    QTest::newRow("fat: non-ASCII") << QStringLiteral("fat") << QStringLiteral("café.txt") << false;
    QTest::newRow("exfat: non-ASCII")
        << QStringLiteral("exfat") << QStringLiteral("café.txt") << true;
    QTest::newRow("ntfs: a:b.txt") << QStringLiteral("ntfs") << QStringLiteral("a:b.txt") << true;
}

// A name the medium cannot store is named as such, not blamed on the
// permissions, as a file and as a folder of a tree; nothing is left there.
void TestRealFileSystemsCopy::refusedNamesAreNamed()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, name);
    QFETCH(bool, stored);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder local;
    TreeBuilder medium(mountRoot);
    QVERIFY(local.isValid() && medium.isValid());
    local.file(QStringLiteral("files/") + name, 10);
    local.file(QStringLiteral("folders/") + name + QStringLiteral("/inner.txt"), 10);
    local.file(QStringLiteral("nested/") + name, 10);
    local.file(QStringLiteral("nested/ok.txt"), 10);

    LogCapture log;
    BoxAnswerer boxes(&log);
    if (!stored)
        boxes.expect(QMessageBox::Ok);
    QCOMPARE(FileManip::copyFileToFile(local.path(QStringLiteral("files/") + name),
                 medium.path(name), nullptr, nullptr, true, true),
        stored);
    if (!stored) {
        boxes.expect(QMessageBox::Ok);
        boxes.expect(QMessageBox::Ok);
    }
    QStringList items
        = { local.path(QStringLiteral("folders/") + name), local.path(QStringLiteral("nested")) };
    medium.dir(QStringLiteral("tree"));
    QVERIFY(FileManip::copyFileList(items, medium.path(QStringLiteral("tree")), nullptr, false));

    VERIFY_BOXES(boxes);
    if (stored) {
        QStringList expected
            = { name, QStringLiteral("tree/"), QStringLiteral("tree/") + name + '/',
                  QStringLiteral("tree/") + name + QStringLiteral("/inner.txt"),
                  QStringLiteral("tree/nested/"), QStringLiteral("tree/nested/") + name,
                  QStringLiteral("tree/nested/ok.txt") };
        expected.sort();
        QCOMPARE(medium.tree(), expected);
        QCOMPARE(log.count(), 0);
        return;
    }
    const QString text = QStringLiteral("The file system of %1 cannot store the name %2.");
    const QStringList folders = { medium.root(), medium.path(QStringLiteral("tree")),
        medium.path(QStringLiteral("tree/nested")) };
    QStringList shown;
    QStringList records;
    for (const QString &folder : folders) {
        shown << QStringLiteral("Copy failed|") + text.arg(folder, name);
        records << QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. ") + text.arg(folder, name);
    }
    QCOMPARE(boxLines(boxes), shown);
    QCOMPARE(log.summaries(), records);
    QCOMPARE(medium.tree(),
        QStringList({ QStringLiteral("tree/"), QStringLiteral("tree/nested/"),
            QStringLiteral("tree/nested/ok.txt") }));
}

void TestRealFileSystemsCopy::largeFileIsClonedWhole_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("xfs") << QStringLiteral("xfs");
    QTest::newRow("btrfs") << QStringLiteral("btrfs");
}

// Within a file system that shares extents, a large file is cloned in one
// call, during which the window's events keep running: its progress goes
// from the start to a step short of done in one step (the end sets done),
// and the copy shares the source's extents and has its mode and time.
void TestRealFileSystemsCopy::largeFileIsClonedWhole()
{
    QFETCH(QString, fileSystem);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder medium(mountRoot);
    QVERIFY(medium.isValid());
    const QString source = medium.file(QStringLiteral("big.bin"), 8 << 20);
    medium.chmod(QStringLiteral("big.bin"), 0640);
    const struct timespec times[2] = { { 1000000000, 0 }, { 1234567890, 123456789 } };
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    ::sync();

    BoxAnswerer boxes;
    ProgressObserver progress;
    LongCallHold hold;
    QVERIFY(FileManip::copyFileToFile(
        source, medium.path(QStringLiteral("copy.bin")), nullptr, nullptr, true, false));

    QCOMPARE(hold.calls(), 1);
    QCOMPARE(hold.callsSeeingAPass(), 1);
    QCOMPARE(medium.read(QStringLiteral("copy.bin")), medium.read(QStringLiteral("big.bin")));
    QVERIFY(firstExtentShared(medium.path(QStringLiteral("copy.bin"))));
    struct stat copied;
    QCOMPARE(
        ::stat(QFile::encodeName(medium.path(QStringLiteral("copy.bin"))).constData(), &copied), 0);
    QCOMPARE(copied.st_mode & 07777, mode_t(0640));
    QCOMPARE(qint64(copied.st_mtim.tv_sec), qint64(1234567890));
    QCOMPARE(qint64(copied.st_mtim.tv_nsec), qint64(123456789));
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    QCOMPARE(trace.values, QList<int>({ 1, trace.maximum - 1, trace.maximum }));
    VERIFY_BOXES(boxes);
}

void TestRealFileSystemsCopy::cloneStoppedMidwayLeavesNothing_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("cancel clicked") << false;
    QTest::newRow("window closed") << true;
}

// A cancel clicked, or the window closed, while the clone runs ends the copy
// as a cancel once the call is over: the bar is not advanced past the cancel,
// the clone is dropped (its blocks freed while events run) and no name holds
// any of it.
void TestRealFileSystemsCopy::cloneStoppedMidwayLeavesNothing()
{
    QFETCH(bool, closeWindow);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, QStringLiteral("btrfs"));
    TreeBuilder medium(mountRoot);
    QVERIFY(medium.isValid());
    const QString source = medium.file(QStringLiteral("big.bin"), 8 << 20);

    BoxAnswerer boxes;
    ProgressObserver progress;
    auto *const window = new QWidget;
    window->show();
    LongCallHold hold([&] {
        if (closeWindow)
            delete window;
        else
            progress.traces().first()->dialog->cancel();
    });
    QVERIFY(FileManip::copyFileToFile(
        source, medium.path(QStringLiteral("copy.bin")), window, nullptr, true, false));
    if (!closeWindow)
        delete window;

    // The clone, then the freeing of the clone given up.
    QCOMPARE(hold.calls(), 2);
    QCOMPARE(hold.callsSeeingAPass(), 2);
    QCOMPARE(medium.tree(), QStringList({ QStringLiteral("big.bin") }));
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    QVERIFY(!trace.alive());
    QCOMPARE(trace.values, closeWindow ? QList<int>({ 1 }) : QList<int>({ 1, trace.maximum }));
    VERIFY_BOXES(boxes);
}

DRAGNDROP_TEST_MAIN(TestRealFileSystemsCopy)
#include "tst_real_filesystems_copy.moc"
