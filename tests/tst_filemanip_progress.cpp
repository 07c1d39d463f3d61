// What the progress bar of a copy says while it runs: within one step of the
// bytes on disk at every event pass, for batches of small files, small files
// among large ones and trees, on an own dialog and on a caller's.

#include "boxanswerer.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"

#include "filemanip.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

using vo::FileManip;

namespace {

enum class Copy { FolderIntoFolder, LooseFiles };

// Bytes of the regular files with a name below folder: what the copy has put
// in place. A file being written has no name yet.
qint64 bytesNamedBelow(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// One look at the bar during the copy.
struct Moment {
    int value;
    qint64 onDisk;
};

} // namespace

Q_DECLARE_METATYPE(Copy)

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void barFollowsTheBytesOnDisk_data();
    void barFollowsTheBytesOnDisk();
};

void TestProgress::barFollowsTheBytesOnDisk_data()
{
    QTest::addColumn<Copy>("copy");
    QTest::addColumn<QStringList>("files"); // relative path=size, below src/
    QTest::addColumn<bool>("callerDialog");

    QStringList small;
    for (int i = 0; i < 400; ++i)
        small << QString("f%1=%2").arg(i, 3, 10, QChar('0')).arg(1 + (i * 337) % 999);
    QStringList mixed;
    for (int i = 0; i < 15; ++i)
        mixed << QString("m%1=%2").arg(i, 2, 10, QChar('0')).arg(i % 5 == 4 ? 150000 : 1 + i * 61);
    QStringList tree;
    for (int folder = 0; folder < 8; ++folder)
        for (int i = 0; i < 40; ++i)
            tree << QString("d%1/sub/f%2=%3")
                        .arg(folder)
                        .arg(i)
                        .arg(i == 39 ? 70000 : 1 + (folder * 40 + i) * 7 % 999);

    QTest::newRow("folder of small files") << Copy::FolderIntoFolder << small << false;
    QTest::newRow("loose small files among large ones") << Copy::LooseFiles << mixed << false;
    QTest::newRow("tree of folders") << Copy::FolderIntoFolder << tree << false;
    QTest::newRow("tree of folders, caller's dialog") << Copy::FolderIntoFolder << tree << true;
}

void TestProgress::barFollowsTheBytesOnDisk()
{
    QFETCH(Copy, copy);
    QFETCH(QStringList, files);
    QFETCH(bool, callerDialog);

    TreeBuilder tree;
    qint64 largest = 0;
    QStringList loose;
    for (const QString &entry : files) {
        const qint64 size = entry.section('=', 1).toLongLong();
        largest = qMax(largest, size);
        loose << tree.file("src/" + entry.section('=', 0, 0), size);
    }
    const QString dest = tree.dir("dest");
    const qint64 total = FileManip::size(tree.path("src"));
    QProgressDialog caller("Waiting", "Stop", 0, int(total / 1000) + 10);
    caller.setValue(0);
    BoxAnswerer boxes;
    ProgressObserver progress;
    if (callerDialog)
        progress.watch(&caller);

    // Every event pass of the copy looks at the bar and at the disk.
    QList<Moment> moments;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        if (progress.count() == 1 && progress.traces().first()->alive())
            moments << Moment { progress.traces().first()->dialog->value(), bytesNamedBelow(dest) };
    });
    look.start(0);
    if (copy == Copy::LooseFiles)
        QVERIFY(FileManip::copyFileList(loose, dest, nullptr, false));
    else
        FileManip::copyDirIntoDir(tree.path("src"), dest, nullptr, callerDialog ? &caller : nullptr);
    look.stop();

    VERIFY_BOXES(boxes);
    QCOMPARE(bytesNamedBelow(dest), total);
    QCOMPARE(progress.count(), 1);
    const ProgressTrace &trace = *progress.traces().first();
    // An own dialog starts at 1 and is held a step below its maximum until
    // the end sets it.
    const int start = callerDialog ? 0 : 1;
    const int heldAt = callerDialog ? -1 : trace.maximum - 1;
    // At least one look during each file.
    QVERIFY2(moments.size() >= files.size(), qPrintable(QString::number(moments.size())));
    for (const Moment &moment : moments) {
        if (moment.value == heldAt)
            continue;
        // Never a step behind what is on disk; ahead at most by the file
        // being written, which has no name yet.
        const qint64 ahead = qint64(moment.value - start) * 1000 - moment.onDisk;
        QVERIFY2(ahead > -1000 && ahead <= largest,
            qPrintable(QString("value %1 with %2 bytes on disk").arg(moment.value).arg(moment.onDisk)));
    }
    if (callerDialog) {
        QCOMPARE(caller.value(), int(total / 1000));
        QCOMPARE(caller.maximum(), int(total / 1000) + 10);
    } else {
        QCOMPARE(trace.maximum, int(total / 1000));
        QCOMPARE(trace.values.last(), trace.maximum);
        QVERIFY(!trace.alive());
    }
}

DRAGNDROP_TEST_MAIN(TestProgress)
#include "tst_filemanip_progress.moc"
