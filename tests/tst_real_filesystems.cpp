// The operations on the file systems that people copy to besides ext4 and
// tmpfs (xfs, btrfs, and FAT, exFAT and NTFS through their FUSE drivers):
// copied in and out, measured, moved within and removed, as on ext4.

#include "filemanip.h"

#include "boxanswerer.h"
#include "logcapture.h"
#include "realfilesystems.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QTest>

using namespace vo;

class TestRealFileSystems : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestRealFileSystems::roundTrip_data()
{
    QTest::addColumn<QString>("fileSystem");
    for (const QString &name : realFileSystemNames())
        QTest::newRow(qPrintable(name)) << name;
}

// A small tree goes onto the medium, is measured there, has a file moved into
// another folder of the medium, is copied back off it and removed from it:
// every byte arrives, no box comes and nothing stays behind.
void TestRealFileSystems::roundTrip()
{
    QFETCH(QString, fileSystem);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder local;
    TreeBuilder medium(mountRoot);
    QVERIFY(local.isValid() && medium.isValid());
    local.file(QStringLiteral("trip/a.txt"), 10);
    local.file(QStringLiteral("trip/inner/b.bin"), 300000);
    local.file(QStringLiteral("trip/empty.txt"), 0);
    const QStringList expectedTree
        = { QStringLiteral("trip/"), QStringLiteral("trip/a.txt"), QStringLiteral("trip/empty.txt"),
              QStringLiteral("trip/inner/"), QStringLiteral("trip/inner/b.bin") };

    LogCapture log;
    BoxAnswerer boxes(&log);
    QStringList items = { local.path(QStringLiteral("trip")) };
    QVERIFY(FileManip::copyFileList(items, medium.root(), nullptr, false));
    QCOMPARE(medium.tree(), expectedTree);
    QCOMPARE(medium.read(QStringLiteral("trip/inner/b.bin")),
        local.read(QStringLiteral("trip/inner/b.bin")));
    QCOMPARE(FileManip::size(medium.path(QStringLiteral("trip"))), qint64(300010));

    items = QStringList { medium.path(QStringLiteral("trip/a.txt")) };
    QVERIFY(FileManip::moveFileList(
        items, medium.path(QStringLiteral("trip/inner")), nullptr, false, false, true));
    QCOMPARE(
        medium.read(QStringLiteral("trip/inner/a.txt")), local.read(QStringLiteral("trip/a.txt")));

    TreeBuilder back;
    items = QStringList { medium.path(QStringLiteral("trip")) };
    QVERIFY(FileManip::copyFileList(items, back.root(), nullptr, false));
    QCOMPARE(back.tree(),
        QStringList({ QStringLiteral("trip/"), QStringLiteral("trip/empty.txt"),
            QStringLiteral("trip/inner/"), QStringLiteral("trip/inner/a.txt"),
            QStringLiteral("trip/inner/b.bin") }));
    QCOMPARE(back.read(QStringLiteral("trip/inner/b.bin")),
        local.read(QStringLiteral("trip/inner/b.bin")));

    QVERIFY(FileManip::remove(medium.path(QStringLiteral("trip")), nullptr));
    QCOMPARE(medium.list(), QStringList());
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
}

DRAGNDROP_TEST_MAIN(TestRealFileSystems)
#include "tst_real_filesystems.moc"
