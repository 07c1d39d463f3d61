// Copies that meet trouble on the way: a full medium, a file size limit and a
// failing read in the middle of a batch or a tree, a source tree that changes
// while it is copied, a destination that changes under the copy, and cancels
// at seeded random points of a large batch. Afterwards every destination file
// is either absent or a whole copy, an overwritten file is whole, and nothing
// outside the copy was touched.

#include "boxanswerer.h"
#include "logcapture.h"
#include "mountnamespace.h"
#include "progressobserver.h"
#include "secondfilesystem.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"
#include "walkorder.h"

#include "filemanip.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using vo::FileManip;

namespace {

// The file being copied, from the label that the single-file copy shows
// ("Copying <source>\nin <folder>"); empty for any other label.
QString fileInLabel(const QString &label)
{
    if (!label.startsWith(QLatin1String("Copying ")) || !label.contains(QLatin1Char('\n')))
        return QString();
    const QString source = label.section(QLatin1Char('\n'), 0, 0);
    return source.section(QLatin1Char('/'), -1);
}

// A file size limit for this process while it lives, with SIGXFSZ ignored so
// that a write beyond it fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_saved;
        limited.rlim_cur = limit;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool isActive() const { return m_active; }

private:
    struct rlimit m_saved;
    void (*m_previousHandler)(int);
    bool m_active = false;
};

constexpr int chunk = 65535;
constexpr int smallCount = 2000;

} // namespace

class FaultsCopyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void faultsInsideABatch_data();
    void faultsInsideABatch();
    void fileSizeLimitInsideATree();
    void fileSizeLimitAcrossFileSystems();
    void failedOverwriteKeepsTheOldFile_data();
    void failedOverwriteKeepsTheOldFile();
    void cancelledOverwriteInPlace_data();
    void cancelledOverwriteInPlace();
    void largeFileToAnotherFileSystem_data();
    void largeFileToAnotherFileSystem();
    void sourceEntriesVanishOrAppear();
    void sourceEntriesLosePermission();
    void entryAppearsAtTheDestination();
    void destinationLosesWritePermission();
    void cancelAtRandomPoints_data();
    void cancelAtRandomPoints();

private:
    // 2,000 small files and three large ones, shared by the cancel rows.
    TreeBuilder m_items;
    QStringList m_batchOrder;
    QHash<QString, QByteArray> m_content;
};

void FaultsCopyTest::initTestCase()
{
    QVERIFY(m_items.isValid());
    for (int i = 0; i < smallCount; ++i) {
        // 1,000 bytes and more, so that every file moves the progress bar.
        const QString name = QStringLiteral("small-%1.bin").arg(i, 4, 10, QLatin1Char('0'));
        const QByteArray content = TreeBuilder::pattern(1000 + (i * 37) % 3000, i);
        m_items.file(QStringLiteral("items/") + name, content);
        m_content.insert(name, content);
    }
    const QList<QPair<QString, int>> large { { QStringLiteral("large-0.bin"), 23 * chunk + 5000 },
        { QStringLiteral("large-1.bin"), 14 * chunk + 5000 },
        { QStringLiteral("large-2.bin"), 31 * chunk + 5000 } };
    for (int i = 0; i < large.size(); ++i) {
        const QByteArray content = TreeBuilder::pattern(large[i].second, 100 + i);
        m_items.file(QStringLiteral("items/") + large[i].first, content);
        m_content.insert(large[i].first, content);
    }
    m_batchOrder.append(large[0].first);
    for (int i = 0; i < smallCount; ++i) {
        if (i == smallCount / 2)
            m_batchOrder.append(large[1].first);
        m_batchOrder.append(QStringLiteral("small-%1.bin").arg(i, 4, 10, QLatin1Char('0')));
    }
    m_batchOrder.append(large[2].first);
}

void FaultsCopyTest::cleanupTestCase()
{
    // No cancel, failure or overwrite ever touched a source.
    const QStringList names = m_items.list(QStringLiteral("items"));
    QCOMPARE(names.size(), m_content.size());
    for (const QString &name : names)
        QVERIFY2(m_items.read(QStringLiteral("items/") + name) == m_content.value(name),
            qPrintable(name));
}

void FaultsCopyTest::faultsInsideABatch_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");

    QTest::newRow("full medium")
        << "full"
        << "Copy failed|Cannot write file @/dest/faulty.bin.\nThe file was not copied: No space "
           "left on device."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot write file @/dest/faulty.bin: No space left "
           "on device";
    QTest::newRow("file size limit, new file")
        << "limit"
        << "Copy failed|Cannot write file @/dest/faulty.bin.\nThe file was not copied: File too "
           "large."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot write file @/dest/faulty.bin: File too large";
    QTest::newRow("file size limit, overwritten file")
        << "limit over old"
        << "Copy failed|Cannot write file @/dest/faulty.bin.\nThe file was not copied: File too "
           "large."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot write file @/dest/faulty.bin: File too large";
    // Reading the process's own memory from address 0 fails with EIO.
    QTest::newRow("read error")
        << "read"
        << "Copy failed|Cannot read file /proc/self/mem.\nThe file was not copied: Input/output "
           "error."
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot read file /proc/self/mem: Input/output error";
}

void FaultsCopyTest::faultsInsideABatch()
{
    QFETCH(QString, fault);
    QFETCH(QString, box);
    QFETCH(QString, record);

    TreeBuilder tree;
    const QByteArray first = TreeBuilder::pattern(70000, 1);
    const QByteArray faulty = TreeBuilder::pattern(300000, 2);
    const QByteArray last = TreeBuilder::pattern(5000, 3);
    const QByteArray old = TreeBuilder::pattern(150000, 4);
    QStringList items { tree.file(QStringLiteral("src/first.bin"), first),
        tree.file(QStringLiteral("src/faulty.bin"), faulty),
        tree.file(QStringLiteral("src/last.bin"), last) };
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (fault == QLatin1String("full")) {
        // The destination name leads to a device that is always full.
        tree.symlink(QStringLiteral("dest/faulty.bin"), QStringLiteral("/dev/full"));
        boxes.expect(QMessageBox::Yes);
    } else if (fault == QLatin1String("limit over old")) {
        tree.file(QStringLiteral("dest/faulty.bin"), old);
        boxes.expect(QMessageBox::Yes);
    } else if (fault == QLatin1String("read")) {
        items[1] = QStringLiteral("/proc/self/mem");
    }
    boxes.expect(QMessageBox::Ok);
    box = rootedLine(box, tree);
    record = rootedLine(record, tree);

    bool result;
    if (fault.startsWith(QLatin1String("limit"))) {
        // Far above the other files, far below the faulty one.
        FileSizeLimit limit(200000);
        QVERIFY(limit.isActive());
        result = FileManip::copyFileList(items, dest, nullptr, false);
    } else {
        result = FileManip::copyFileList(items, dest, nullptr, false);
    }

    // The failed item is reported and the batch goes on with the next one.
    QVERIFY(result);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes).last(), box);
    QCOMPARE(log.summaries(), QStringList { record });
    QCOMPARE(tree.read(QStringLiteral("dest/first.bin")), first);
    QCOMPARE(tree.read(QStringLiteral("dest/last.bin")), last);
    if (fault == QLatin1String("full")) {
        QCOMPARE(QFileInfo(dest + QStringLiteral("/faulty.bin")).symLinkTarget(),
            QStringLiteral("/dev/full"));
    } else if (fault == QLatin1String("limit over old")) {
        QCOMPARE(tree.read(QStringLiteral("dest/faulty.bin")), old);
    }
    // No truncated file, under the destination name or under any other.
    QStringList expected { "first.bin", "last.bin" };
    if (fault == QLatin1String("full") || fault == QLatin1String("limit over old"))
        expected.prepend("faulty.bin");
    QCOMPARE(tree.list(QStringLiteral("dest")), expected);
    QCOMPARE(tree.read(QStringLiteral("src/faulty.bin")), faulty);
}

// A large file to another file system goes span by span through a pipe; the
// span that the limit cuts short is reported as the write's fault, and no part
// of the file stays behind.
void FaultsCopyTest::fileSizeLimitAcrossFileSystems()
{
    REQUIRE_SECOND_FILE_SYSTEM(elsewhere);
    TreeBuilder tree;
    TreeBuilder medium(elsewhere);
    QVERIFY(medium.isValid());
    const QByteArray big = TreeBuilder::pattern(3 << 20, 6);
    const QByteArray small = TreeBuilder::pattern(5000, 7);
    QStringList items { tree.file(QStringLiteral("src/big.bin"), big),
        tree.file(QStringLiteral("src/small.bin"), small) };
    const QString dest = medium.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    bool result;
    {
        // Inside the second span of 1 MiB, not at its start.
        FileSizeLimit limit((3 << 19) + 4096);
        QVERIFY(limit.isActive());
        result = FileManip::copyFileList(items, dest, nullptr, false);
    }

    QVERIFY(result);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { "Copy failed|Cannot write file " + dest
            + "/big.bin.\nThe file was not copied: File too large." });
    QCOMPARE(log.summaries(),
        QStringList { "FILEMANIP_COPYFAILED|Copy failed. Cannot write file " + dest
            + "/big.bin: File too large" });
    QCOMPARE(medium.list(QStringLiteral("dest")), QStringList { "small.bin" });
    QCOMPARE(medium.read(QStringLiteral("dest/small.bin")), small);
    QCOMPARE(tree.read(QStringLiteral("src/big.bin")), big);
}

void FaultsCopyTest::fileSizeLimitInsideATree()
{
    TreeBuilder tree;
    tree.file(QStringLiteral("src/a.bin"), 120000);
    tree.file(QStringLiteral("src/sub/big.bin"), 400000);
    tree.file(QStringLiteral("src/sub/c.bin"), 9000);
    tree.file(QStringLiteral("src/z.bin"), 1);
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    {
        FileSizeLimit limit(200000);
        QVERIFY(limit.isActive());
        FileManip::copyDirIntoDir(tree.path(QStringLiteral("src")), dest, nullptr, nullptr);
    }

    const QString big = dest + QStringLiteral("/src/sub/big.bin");
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Copy failed|Cannot write file %1.\nThe file was not "
                                     "copied: File too large.")
                          .arg(big) });
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. Cannot write file %1: "
                                     "File too large")
                          .arg(big) });
    // Everything else of the tree is there, whole; the big file is not, in
    // part or under another name.
    QCOMPARE(tree.tree(QStringLiteral("dest")),
        (QStringList { QStringLiteral("src/"), QStringLiteral("src/a.bin"),
            QStringLiteral("src/sub/"), QStringLiteral("src/sub/c.bin"),
            QStringLiteral("src/z.bin") }));
    for (const QString &file :
        { QStringLiteral("a.bin"), QStringLiteral("sub/c.bin"), QStringLiteral("z.bin") })
        QCOMPARE(tree.read(QStringLiteral("dest/src/") + file),
            tree.read(QStringLiteral("src/") + file));
}

void FaultsCopyTest::failedOverwriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("kept"); // what makes the old file be written in place
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("size"); // of the new content
    QTest::addColumn<QString>("box"); // empty: the copy succeeds

    const QString noSpace
        = "Cannot write file @/medium/old.bin.\nThe file was not copied: No space left on "
          "device.";
    for (const QString kept : { "hard link", "attribute" }) {
        // A medium of 1 MiB that holds the old file: the new content's
        // length cannot be reserved, or is reserved but the copy beside the
        // old file does not fit.
        QTest::addRow("%s, no room for the new length", qPrintable(kept))
            << kept << "full" << (2 << 20) << noSpace;
        // Room for the new length but not for a copy beside the old file:
        // written straight over it, into the reserved blocks.
        QTest::addRow("%s, room for the new length only", qPrintable(kept))
            << kept << "full" << 600000 << QString();
        QTest::addRow("%s, file size limit", qPrintable(kept))
            << kept << "limit" << 300000
            << "Cannot write file @/medium/old.bin.\nThe file was not copied: File too large.";
        QTest::addRow("%s, read error", qPrintable(kept))
            << kept << "read" << 0
            << "Cannot read file /proc/self/mem.\nThe file was not copied: Input/output error.";
    }
}

void FaultsCopyTest::failedOverwriteKeepsTheOldFile()
{
    QFETCH(QString, kept);
    QFETCH(QString, fault);
    QFETCH(int, size);
    QFETCH(QString, box);
    if (fault == QLatin1String("full"))
        RUN_IN_MOUNT_NAMESPACE();

    TreeBuilder tree;
    const QString source = fault == QLatin1String("read")
        ? QStringLiteral("/proc/self/mem")
        : tree.file(QStringLiteral("new.bin"), size);
    const QString medium = tree.dir(QStringLiteral("medium"));
    if (fault == QLatin1String("full"))
        QCOMPARE(::mount("none", QFile::encodeName(medium).constData(), "tmpfs", 0, "size=1m"), 0);
    QByteArray oldContent = TreeBuilder::pattern(300000, 5);
    const QString old = tree.file(QStringLiteral("medium/old.bin"), oldContent);
    const QByteArray oldName = QFile::encodeName(old);
    if (kept == QLatin1String("hard link"))
        QCOMPARE(::link(oldName.constData(), QFile::encodeName(medium + "/other").constData()), 0);
    else if (::setxattr(oldName.constData(), "user.note", "kept", 4, 0) != 0)
        QSKIP("this file system keeps no user attributes");
    struct stat before;
    QCOMPARE(::stat(oldName.constData(), &before), 0);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes);
    if (!box.isEmpty())
        boxes.expect(QMessageBox::Ok);
    box = rootedLine(box, tree);

    bool result;
    {
        FileSizeLimit limit(fault == QLatin1String("limit") ? 200000 : RLIM_INFINITY);
        QVERIFY(limit.isActive());
        result = FileManip::copyFileToFile(source, old, nullptr, nullptr, false, true);
    }

    // Reported as a failure, and the old file is as it was: its content, its
    // inode and its links, its attribute, no blocks more. Or the whole new
    // content in the same file.
    QCOMPARE(result, box.isEmpty());
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), box.isEmpty() ? 0 : 1);
    if (box.isEmpty())
        oldContent = tree.read(QStringLiteral("new.bin"));
    else
        QCOMPARE(boxLines(boxes).last(), QStringLiteral("Copy failed|") + box);
    QCOMPARE(tree.read(QStringLiteral("medium/old.bin")), oldContent);
    struct stat after;
    QCOMPARE(::stat(oldName.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    if (!box.isEmpty())
        QCOMPARE(after.st_blocks, before.st_blocks);
    QStringList expected { QStringLiteral("old.bin") };
    if (kept == QLatin1String("hard link")) {
        QCOMPARE(tree.read(QStringLiteral("medium/other")), oldContent);
        expected.append(QStringLiteral("other"));
    } else {
        char value[8] = {};
        QCOMPARE(int(::getxattr(oldName.constData(), "user.note", value, sizeof value)), 4);
    }
    QCOMPARE(tree.list(QStringLiteral("medium")), expected);
    if (fault == QLatin1String("full"))
        ::umount2(QFile::encodeName(medium).constData(), MNT_DETACH);
}

void FaultsCopyTest::cancelledOverwriteInPlace_data()
{
    QTest::addColumn<bool>("swapped"); // another file takes the name during the copy

    QTest::addRow("the name still holds the old file") << false;
    QTest::addRow("another file took the name") << true;
}

void FaultsCopyTest::cancelledOverwriteInPlace()
{
    QFETCH(bool, swapped);
    RUN_IN_MOUNT_NAMESPACE();

    // A hard-linked old file on a medium with room for the new length only:
    // the copy goes straight over its bytes.
    TreeBuilder tree;
    const QString source = tree.file(QStringLiteral("new.bin"), 600000);
    const QString medium = tree.dir(QStringLiteral("medium"));
    QCOMPARE(::mount("none", QFile::encodeName(medium).constData(), "tmpfs", 0, "size=1m"), 0);
    const QString old
        = tree.file(QStringLiteral("medium/old.bin"), TreeBuilder::pattern(300000, 5));
    QCOMPARE(::link(QFile::encodeName(old).constData(),
                 QFile::encodeName(medium + QStringLiteral("/other")).constData()),
        0);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes);
    ProgressObserver progress;
    bool cancelled = false;
    progress.onValue = [&](QProgressDialog *dialog, int value) {
        if (cancelled || value <= 0 || fileInLabel(dialog->labelText()).isEmpty())
            return;
        cancelled = true;
        if (swapped) {
            QCOMPARE(::rename(QFile::encodeName(old).constData(),
                         QFile::encodeName(medium + QStringLiteral("/moved")).constData()),
                0);
            tree.file(QStringLiteral("medium/old.bin"), QByteArray("someone else's"));
        }
        dialog->cancel();
    };

    QVERIFY(FileManip::copyFileToFile(source, old, nullptr, nullptr, true, true));

    // The cancel removes the half-written old file by its name, and only
    // while the name holds it: a file put there meanwhile stays.
    QVERIFY(cancelled);
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    if (swapped) {
        QCOMPARE(tree.read(QStringLiteral("medium/old.bin")), QByteArray("someone else's"));
        QCOMPARE(tree.list(QStringLiteral("medium")),
            QStringList(
                { QStringLiteral("moved"), QStringLiteral("old.bin"), QStringLiteral("other") }));
    } else {
        QCOMPARE(tree.list(QStringLiteral("medium")), QStringList { QStringLiteral("other") });
    }
    ::umount2(QFile::encodeName(medium).constData(), MNT_DETACH);
}

void FaultsCopyTest::largeFileToAnotherFileSystem_data()
{
    QTest::addColumn<QString>("mediumSize"); // of the tmpfs that receives the copy
    QTest::addColumn<int>("cancelChunk"); // the chunk whose progress cancels; 0: none
    QTest::addColumn<int>("chunksShown"); // chunks that advanced the bar
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<bool>("closeWindow"); // the window goes away instead of a cancel

    // 5 MiB and 5,000 bytes: five spans of 1 MiB and a short one, 81 chunks.
    QTest::addRow("whole copy") << "16m" << 0 << 81 << QString() << false;
    QTest::addRow("cancel inside the first span") << "16m" << 5 << 5 << QString() << false;
    QTest::addRow("cancel at the first span's last chunk")
        << "16m" << 16 << 16 << QString() << false;
    QTest::addRow("cancel while later spans are copied") << "16m" << 40 << 40 << QString() << false;
    QTest::addRow("window closed while later spans are copied")
        << "16m" << 40 << 40 << QString() << true;
    QTest::addRow("cancel at the last chunk") << "16m" << 81 << 81 << QString() << false;
    // Room for two spans: the third one fails after the 32 chunks that fit.
    QTest::addRow("medium full in the third span")
        << "2m" << 0 << 32
        << "Copy failed|Cannot write file @/medium/big.bin.\nThe file was not copied: No space "
           "left on device."
        << false;
}

void FaultsCopyTest::largeFileToAnotherFileSystem()
{
    QFETCH(QString, mediumSize);
    QFETCH(int, cancelChunk);
    QFETCH(int, chunksShown);
    QFETCH(QString, box);
    QFETCH(bool, closeWindow);
    RUN_IN_MOUNT_NAMESPACE();

    TreeBuilder tree;
    const QByteArray content = TreeBuilder::pattern((5 << 20) + 5000, 9);
    const QString source = tree.file(QStringLiteral("big.bin"), content);
    const QString medium = tree.dir(QStringLiteral("medium"));
    QCOMPARE(::mount("none", QFile::encodeName(medium).constData(), "tmpfs", 0,
                 ("size=" + mediumSize.toLatin1()).constData()),
        0);
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (!box.isEmpty())
        boxes.expect(QMessageBox::Ok);
    auto *window = new QWidget;
    const QPointer<QWidget> windowAlive(window);
    ProgressObserver progress;
    // The bar's values until a cancel: the first one before any chunk, then
    // one for each chunk, and the maximum where the copy ran to its end.
    QList<int> values;
    progress.onValue = [&](QProgressDialog *dialog, int value) {
        if (!dialog->labelText().startsWith(QLatin1String("Copying")) || dialog->wasCanceled())
            return;
        values.append(value);
        if (cancelChunk == 0 || values.size() - 1 != cancelChunk)
            return;
        // The window, and the dialog with it, goes away in the event pass
        // after this chunk.
        if (closeWindow)
            QTimer::singleShot(0, window, [window] { delete window; });
        else
            dialog->cancel();
    };

    const bool result
        = FileManip::copyFileToFile(source, medium + "/big.bin", window, nullptr, true, false);

    // A step of 1,000 bytes; the bar stays below its maximum until the end.
    const int maximum = content.size() / 1000;
    QList<int> expected { 1 };
    for (int shown = 1; shown <= chunksShown; ++shown)
        expected.append(
            qMin(1 + int(qMin<qint64>(qint64(shown) * chunk, content.size()) / 1000), maximum - 1));
    if (cancelChunk == 0)
        expected.append(maximum);
    QCOMPARE(values, expected);
    QCOMPARE(result, box.isEmpty());
    VERIFY_BOXES(boxes);
    QCOMPARE(
        boxLines(boxes), box.isEmpty() ? QStringList() : QStringList { rootedLine(box, tree) });
    QCOMPARE(log.count(), box.isEmpty() ? 0 : 1);
    // A cancelled or failed copy leaves nothing, and holds no room.
    const bool whole = cancelChunk == 0 && box.isEmpty();
    QCOMPARE(tree.list(QStringLiteral("medium")),
        whole ? QStringList { QStringLiteral("big.bin") } : QStringList());
    if (whole)
        QCOMPARE(tree.read(QStringLiteral("medium/big.bin")), content);
    struct statfs usage;
    QCOMPARE(::statfs(QFile::encodeName(medium).constData(), &usage), 0);
    QCOMPARE(qint64(usage.f_blocks - usage.f_bfree) * qint64(usage.f_bsize),
        whole ? qint64(content.size() + 4095) / 4096 * 4096 : qint64(0));
    QCOMPARE(windowAlive.isNull(), closeWindow);
    delete windowAlive.data();
    ::umount2(QFile::encodeName(medium).constData(), MNT_DETACH);
}

void FaultsCopyTest::sourceEntriesVanishOrAppear()
{
    TreeBuilder tree;
    // The change comes at the first value set while one of the top folder's
    // files is copied, so that every entry after it in the walk is still to
    // come (a file inside a folder moves the bar too, by the bytes carried).
    for (int i = 0; i < 8; ++i)
        tree.file(QStringLiteral("src/f%1.bin").arg(i), 70000 + i);
    for (int i = 0; i < 4; ++i) {
        tree.file(QStringLiteral("src/gone-%1.bin").arg(i), 3000 + i);
        tree.file(QStringLiteral("src/dir-gone-%1/x").arg(i), 500);
        tree.file(QStringLiteral("src/dir-kept-%1/x").arg(i), 600);
    }
    const QString src = tree.path(QStringLiteral("src"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    const QStringList order = walkOrder(src);
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;
    QStringList expectedBoxes;
    QStringList expectedRecords;
    QStringList changed;
    progress.onValue = [&](QProgressDialog *dialog, int) {
        const QString current = fileInLabel(dialog->labelText());
        if (!order.contains(current) || !changed.isEmpty())
            return;
        changed.append(current);
        for (const QString &name : order.mid(order.indexOf(current) + 1)) {
            const QString path = src + QLatin1Char('/') + name;
            if (name.startsWith(QLatin1String("gone-"))) {
                QVERIFY(QFile::remove(path));
                expectedBoxes.append(QStringLiteral("Copy failed|Cannot copy file %1.\nThis file "
                                                    "doesn't exist.")
                                         .arg(path));
                expectedRecords.append(
                    QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. Cannot copy file %1.")
                        .arg(path));
            } else if (name.startsWith(QLatin1String("dir-gone-"))) {
                QVERIFY(QDir(path).removeRecursively());
                expectedBoxes.append(QStringLiteral("Copy failed|Cannot copy directory %1.\nThis "
                                                    "directory doesn't exist.")
                                         .arg(path));
                expectedRecords.append(QStringLiteral("FILEMANIP_COPYFAILED|Cannot copy directory "
                                                      "%1. This directory doesn't exist.")
                                           .arg(path));
            } else {
                continue;
            }
            changed.append(name);
            boxes.expect(QMessageBox::Ok);
        }
        // New entries after the listing are not part of this copy.
        tree.file(QStringLiteral("src/appeared.bin"), QByteArray("new"));
        tree.file(QStringLiteral("src/dir-new/y"), QByteArray("new"));
    };

    FileManip::copyDirIntoDir(src, dest, nullptr, nullptr);

    QVERIFY2(changed.size() > 2, qPrintable(changed.join(QLatin1Char(' '))));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), expectedBoxes);
    QCOMPARE(log.summaries(), expectedRecords);
    // Everything else was copied, whole; nothing was made for what vanished
    // or what appeared.
    QStringList expectedTree;
    for (const QString &name : order) {
        if (changed.contains(name) && name != changed.first())
            continue;
        const QFileInfo entry(src + QLatin1Char('/') + name);
        if (entry.isDir()) {
            expectedTree << name + QLatin1Char('/') << name + QStringLiteral("/x");
            QCOMPARE(tree.read(QStringLiteral("dest/src/") + name + QStringLiteral("/x")),
                tree.read(QStringLiteral("src/") + name + QStringLiteral("/x")));
        } else {
            expectedTree << name;
            QCOMPARE(tree.read(QStringLiteral("dest/src/") + name),
                tree.read(QStringLiteral("src/") + name));
        }
    }
    expectedTree.sort();
    QCOMPARE(tree.tree(QStringLiteral("dest/src")), expectedTree);
    QCOMPARE(tree.read(QStringLiteral("src/appeared.bin")), QByteArray("new"));
    QCOMPARE(progress.aliveCount(), 0);
}

void FaultsCopyTest::sourceEntriesLosePermission()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    for (int i = 0; i < 8; ++i)
        tree.file(QStringLiteral("src/f%1.bin").arg(i), 70000 + i);
    for (int i = 0; i < 4; ++i) {
        tree.file(QStringLiteral("src/locked-%1.bin").arg(i), 3000 + i);
        tree.file(QStringLiteral("src/dir-locked-%1/x").arg(i), 500);
    }
    const QString src = tree.path(QStringLiteral("src"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    const QStringList order = walkOrder(src);
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;
    QStringList expectedBoxes;
    QStringList expectedRecords;
    QStringList locked;
    bool done = false;
    progress.onValue = [&](QProgressDialog *dialog, int) {
        const QString current = fileInLabel(dialog->labelText());
        if (!order.contains(current) || done)
            return;
        done = true;
        for (const QString &name : order.mid(order.indexOf(current) + 1)) {
            const QString path = src + QLatin1Char('/') + name;
            if (name.startsWith(QLatin1String("locked-"))) {
                expectedBoxes.append(QStringLiteral("Copy failed|Cannot copy file %1.\nCannot read "
                                                    "this file. Check permission.")
                                         .arg(path));
                expectedRecords.append(
                    QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. Cannot read file %1.")
                        .arg(path));
            } else if (name.startsWith(QLatin1String("dir-locked-"))) {
                expectedBoxes.append(QStringLiteral("Copy failed|Cannot copy directory %1.\nCannot "
                                                    "read this directory. Check permission.")
                                         .arg(path));
                expectedRecords.append(QStringLiteral("FILEMANIP_COPYFAILED|Cannot copy directory "
                                                      "%1. Cannot read this directory")
                                           .arg(path));
            } else {
                continue;
            }
            tree.chmod(QStringLiteral("src/") + name, 0);
            locked.append(name);
            boxes.expect(QMessageBox::Ok);
        }
    };

    FileManip::copyDirIntoDir(src, dest, nullptr, nullptr);

    QVERIFY2(locked.size() > 1, qPrintable(locked.join(QLatin1Char(' '))));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), expectedBoxes);
    QCOMPARE(log.summaries(), expectedRecords);
    tree.restorePermissions();
    for (const QString &name : order) {
        const bool copied = tree.exists(QStringLiteral("dest/src/") + name);
        QVERIFY2(copied != locked.contains(name), qPrintable(name));
        if (copied && QFileInfo(src + QLatin1Char('/') + name).isFile())
            QCOMPARE(tree.read(QStringLiteral("dest/src/") + name),
                tree.read(QStringLiteral("src/") + name));
    }
}

void FaultsCopyTest::entryAppearsAtTheDestination()
{
    TreeBuilder tree;
    for (int i = 0; i < 8; ++i)
        tree.file(QStringLiteral("src/f%1.bin").arg(i), 70000 + i);
    const QString src = tree.path(QStringLiteral("src"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    const QStringList order = walkOrder(src);
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;
    QStringList expectedBoxes;
    QStringList appeared;
    progress.onValue = [&](QProgressDialog *dialog, int) {
        const QString current = fileInLabel(dialog->labelText());
        if (current.isEmpty() || !appeared.isEmpty() || current == order.last())
            return;
        // Someone else puts a file where the next entry is going, and the
        // user declines to overwrite it.
        const QString next = order.at(order.indexOf(current) + 1);
        tree.file(QStringLiteral("dest/src/") + next, QByteArray("someone else's"));
        appeared.append(next);
        expectedBoxes.append(QStringLiteral("Copy warning!|A file %1 already exists in directory "
                                            "%2.\nDo you want to overwrite it?")
                                 .arg(next, dest + QStringLiteral("/src")));
        boxes.expect(QMessageBox::Cancel);
    };

    FileManip::copyDirIntoDir(src, dest, nullptr, nullptr);

    QCOMPARE(appeared.size(), 1);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), expectedBoxes);
    QCOMPARE(log.count(), 0);
    for (const QString &name : order) {
        QCOMPARE(tree.read(QStringLiteral("dest/src/") + name),
            name == appeared.first() ? QByteArray("someone else's")
                                     : tree.read(QStringLiteral("src/") + name));
    }
    QCOMPARE(tree.list(QStringLiteral("dest/src")), tree.list(QStringLiteral("src")));
}

void FaultsCopyTest::destinationLosesWritePermission()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    // Every file is already in the destination and is overwritten after a
    // Yes; every folder's target is there too, empty.
    for (int i = 0; i < 8; ++i) {
        tree.file(QStringLiteral("src/f%1.bin").arg(i), 70000 + i);
        tree.file(QStringLiteral("dest/src/f%1.bin").arg(i), QByteArray("old"));
    }
    for (int i = 0; i < 3; ++i) {
        tree.file(QStringLiteral("src/dir-%1/x").arg(i), 500);
        tree.dir(QStringLiteral("dest/src/dir-%1").arg(i));
    }
    const QString src = tree.path(QStringLiteral("src"));
    const QString target = tree.path(QStringLiteral("dest/src"));
    const QStringList order = walkOrder(src);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes); // the first file's question, before the change
    ProgressObserver progress;
    QStringList expectedBoxes;
    QStringList expectedRecords;
    QStringList refused;
    bool done = false;
    progress.onValue = [&](QProgressDialog *dialog, int) {
        const QString current = fileInLabel(dialog->labelText());
        if (!order.contains(current) || done)
            return;
        done = true;
        // Every later entry's destination stops taking writes.
        for (const QString &name : order.mid(order.indexOf(current) + 1)) {
            const QString path = target + QLatin1Char('/') + name;
            if (name.startsWith(QLatin1String("dir-"))) {
                tree.chmod(QStringLiteral("dest/src/") + name, 0555);
                expectedBoxes.append(QStringLiteral("Copy failed|Cannot copy in directory %1.\n"
                                                    "Cannot write in this directory. Check "
                                                    "permission.")
                                         .arg(path));
                expectedRecords.append(QStringLiteral("FILEMANIP_COPYFAILED|Cannot copy in "
                                                      "directory %1. Check permission.")
                                           .arg(path));
            } else {
                tree.chmod(QStringLiteral("dest/src/") + name, 0444);
                boxes.expect(QMessageBox::Yes);
                expectedBoxes.append(QStringLiteral("Copy warning!|A file %1 already exists in "
                                                    "directory %2.\nDo you want to overwrite it?")
                                         .arg(name, target));
                expectedBoxes.append(QStringLiteral("Copy failed|Cannot open file %1 for "
                                                    "writing. Check permission.")
                                         .arg(path));
                expectedRecords.append(QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. Cannot "
                                                      "open file %1 for writing.")
                                           .arg(path));
            }
            refused.append(name);
            boxes.expect(QMessageBox::Ok);
        }
    };

    FileManip::copyDirIntoDir(src, tree.path(QStringLiteral("dest")), nullptr, nullptr);

    QVERIFY2(refused.size() > 1, qPrintable(refused.join(QLatin1Char(' '))));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes).mid(1), expectedBoxes);
    QCOMPARE(log.summaries(), expectedRecords);
    tree.restorePermissions();
    // What came before the change is whole; every refused file keeps its old
    // content, every refused folder stays empty, and no temporary is left.
    for (const QString &name : order) {
        const bool isFolder = name.startsWith(QLatin1String("dir-"));
        const QString copy
            = QStringLiteral("dest/src/") + name + (isFolder ? QStringLiteral("/x") : QString());
        const QByteArray expected = refused.contains(name)
            ? (isFolder ? QByteArray() : QByteArray("old"))
            : tree.read(
                QStringLiteral("src/") + name + (isFolder ? QStringLiteral("/x") : QString()));
        QVERIFY2(tree.read(copy) == expected, qPrintable(name));
        QVERIFY2(tree.exists(copy) != (isFolder && refused.contains(name)), qPrintable(name));
    }
    QCOMPARE(tree.list(QStringLiteral("dest/src")), tree.list(QStringLiteral("src")));
}

void FaultsCopyTest::cancelAtRandomPoints_data()
{
    QTest::addColumn<bool>("asTree");
    QTest::addColumn<quint32>("seed");

    for (quint32 seed : { 11u, 23u, 37u, 41u, 59u, 67u, 73u, 89u }) {
        QTest::addRow("batch, seed %u", seed) << false << seed;
        QTest::addRow("tree, seed %u", seed) << true << seed;
    }
}

void FaultsCopyTest::cancelAtRandomPoints()
{
    QFETCH(bool, asTree);
    QFETCH(quint32, seed);

    const QString items = m_items.path(QStringLiteral("items"));
    const QStringList order = asTree ? walkOrder(items) : m_batchOrder;
    QCOMPARE(order.size(), m_content.size());

    // The point: a byte of the whole batch, drawn at random, so that about
    // half of the points fall inside the large files; the cancel comes with
    // the chunk that holds it. The first two large files are already in the
    // destination, with other content, and the user agrees to overwrite them.
    qint64 total = 0;
    for (const QString &name : order)
        total += m_content.value(name).size();
    qint64 point = qint64(QRandomGenerator(seed).generate64() % quint64(total));
    int cancelItem = 0;
    while (point >= m_content.value(order[cancelItem]).size())
        point -= m_content.value(order[cancelItem++]).size();
    const int cancelChunk = int(point / chunk) + 1;
    const QByteArray old("old content");
    TreeBuilder dest;
    const QString target = asTree ? dest.dir(QStringLiteral("items")) : dest.root();
    const QStringList overwritten { QStringLiteral("large-0.bin"), QStringLiteral("large-1.bin") };
    for (const QString &name : overwritten)
        dest.file(QDir(dest.root()).relativeFilePath(target + QLatin1Char('/') + name), old);

    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes);
    boxes.expect(QMessageBox::Yes);
    ProgressObserver progress;
    QString current;
    int chunkInItem = 0;
    int cancelledAt = -1;
    progress.onValue = [&](QProgressDialog *dialog, int) {
        const QString file = fileInLabel(dialog->labelText());
        if (file.isEmpty() || cancelledAt >= 0)
            return;
        if (file != current) {
            current = file;
            chunkInItem = 0;
        }
        ++chunkInItem;
        if (current == order[cancelItem] && chunkInItem == cancelChunk) {
            cancelledAt = int(order.indexOf(current));
            dialog->cancel();
        }
    };

    if (asTree) {
        FileManip::copyDirIntoDir(items, dest.root(), nullptr, nullptr);
    } else {
        QStringList files;
        for (const QString &name : order)
            files.append(items + QLatin1Char('/') + name);
        QVERIFY(FileManip::copyFileList(files, dest.root(), nullptr, false));
    }

    const QString where = QStringLiteral("seed %1: item %2 (%3), chunk %4")
                              .arg(seed)
                              .arg(cancelItem)
                              .arg(order[cancelItem])
                              .arg(cancelChunk);
    QVERIFY2(cancelledAt == cancelItem, qPrintable(where));
    // Before the point every file is whole; from the point on none was
    // written, and an overwritten file still holds its old content.
    const QDir targetDir(target);
    QStringList expected;
    for (int i = 0; i < order.size(); ++i) {
        const QString &name = order[i];
        const QString path = targetDir.filePath(name);
        const bool before = i < cancelItem;
        if (before || overwritten.contains(name))
            expected.append(name);
        QFile file(path);
        if (before) {
            QVERIFY2(file.open(QIODevice::ReadOnly) && file.readAll() == m_content.value(name),
                qPrintable(where + QStringLiteral(": ") + name));
        } else if (overwritten.contains(name)) {
            QVERIFY2(file.open(QIODevice::ReadOnly) && file.readAll() == old,
                qPrintable(where + QStringLiteral(": ") + name));
        }
    }
    expected.sort();
    QStringList found = targetDir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    QVERIFY2(found == expected, qPrintable(where));

    // The overwrite question came for each overwritten file the copy reached.
    int questions = 0;
    for (const QString &name : overwritten)
        questions += order.indexOf(name) <= cancelItem ? 1 : 0;
    QCOMPARE(boxes.count(), questions);
    QCOMPARE(boxes.pending(), 2 - questions);
    for (const SeenBox &box : boxes.boxes()) {
        QVERIFY(box.expected);
        QCOMPARE(box.title, QStringLiteral("Copy warning!"));
    }
    QCOMPARE(log.count(), 0);
    QCOMPARE(progress.aliveCount(), 0);
}

DRAGNDROP_TEST_MAIN(FaultsCopyTest)
#include "tst_faults_copy.moc"
