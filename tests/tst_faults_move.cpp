// Moves that meet trouble: a receiving folder on another file system, where
// the rename call always fails, and a batch whose items, receiving folder or
// permissions change while it runs (while an overwrite question is open, the
// batch's own event loop). An item that cannot move stays where it is, an
// object that it was to overwrite stays too, and nothing else is touched.

#include "boxanswerer.h"
#include "logcapture.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include "filemanip.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using vo::FileManip;

namespace {

dev_t deviceOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : dev_t(0);
}

QString failedRename(const QString &kind, const QString &path)
{
    return QStringLiteral("Move failed|Cannot move %1 %2.|Please check permissions of the %1 and "
                          "its parents.")
        .arg(kind, path);
}

QString failedRenameRecord(const QString &kind, const QString &path)
{
    return QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move %1 %2. Check permission.")
        .arg(kind, path);
}

} // namespace

class FaultsMoveTest : public QObject {
    Q_OBJECT

private slots:
    void acrossFileSystems_data();
    void acrossFileSystems();
    void nextItemVanishes();
    void objectAppearsAtALaterDestination();
    void receivingFolderLosesWritePermission();
    void itemsFolderLosesWritePermission();
};

void FaultsMoveTest::acrossFileSystems_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("occupied");
    QTest::addColumn<bool>("confirm");

    QTest::newRow("file") << false << false << false;
    QTest::newRow("file over a file, not asked") << false << true << false;
    QTest::newRow("file over a file, after Yes") << false << true << true;
    QTest::newRow("folder") << true << false << false;
    QTest::newRow("folder over a folder, after Yes") << true << true << true;
}

void FaultsMoveTest::acrossFileSystems()
{
    QFETCH(bool, folder);
    QFETCH(bool, occupied);
    QFETCH(bool, confirm);

    TreeBuilder here;
    TreeBuilder there(QStringLiteral("/dev/shm"));
    QVERIFY(here.isValid() && there.isValid());
    QVERIFY2(deviceOf(here.root()) != deviceOf(there.root()),
        "the temporary folder and /dev/shm must lie on different file systems");

    const QByteArray content = TreeBuilder::pattern(100000, 5);
    const QString item = here.path(QStringLiteral("item"));
    if (folder)
        here.file(QStringLiteral("item/inner.bin"), content);
    else
        here.file(QStringLiteral("item"), content);
    // A second item that is on the receiving side already moves as usual.
    const QString local = there.file(QStringLiteral("elsewhere/local.txt"), QByteArray("local"));
    const QString dest = there.dir(QStringLiteral("dest"));
    const QString occupant = folder ? "dest/item/old.txt" : "dest/item";
    if (occupied)
        there.file(occupant, QByteArray("the object to overwrite"));

    LogCapture log;
    BoxAnswerer boxes(&log);
    QStringList expectedBoxes;
    if (occupied && confirm) {
        boxes.expect(QMessageBox::Yes);
        expectedBoxes.append(QStringLiteral("Move warning!|An object item already exists in "
                                            "directory %1. Do you want to overwrite it?")
                                 .arg(dest));
    }
    boxes.expect(QMessageBox::Ok);
    const QString kind = folder ? QStringLiteral("directory") : QStringLiteral("file");
    expectedBoxes.append(failedRename(kind, item));

    QStringList files { item, local };
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, confirm, false, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), expectedBoxes);
    QCOMPARE(log.summaries(), QStringList { failedRenameRecord(kind, item) });
    // The item stays whole where it was; the object it was to replace stays
    // whole under its own name, with nothing set aside left behind.
    QCOMPARE(here.read(folder ? "item/inner.bin" : "item"), content);
    QStringList destEntries { QStringLiteral("local.txt") };
    if (occupied) {
        QCOMPARE(there.read(occupant), QByteArray("the object to overwrite"));
        destEntries.prepend(QStringLiteral("item"));
    }
    QCOMPARE(there.list(QStringLiteral("dest")), destEntries);
    if (folder && occupied)
        QCOMPARE(
            there.list(QStringLiteral("dest/item")), QStringList { QStringLiteral("old.txt") });
    QCOMPARE(there.read(QStringLiteral("dest/local.txt")), QByteArray("local"));
    QCOMPARE(files, (QStringList { item, local }));
}

void FaultsMoveTest::nextItemVanishes()
{
    TreeBuilder tree;
    const QStringList items { tree.file(QStringLiteral("src/a"), QByteArray("a")),
        tree.file(QStringLiteral("src/b"), QByteArray("b")),
        tree.file(QStringLiteral("src/c"), QByteArray("c")) };
    tree.file(QStringLiteral("dest/a"), QByteArray("old a"));
    const QString dest = tree.path(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    // While the question about a is open, b is deleted by someone else.
    boxes.expect(QMessageBox::Yes, [&] { QVERIFY(QFile::remove(items[1])); });
    boxes.expect(QMessageBox::Ok);

    QStringList files = items;
    QVERIFY(!FileManip::moveFileList(files, dest, nullptr, true, false, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        (QStringList { QStringLiteral("Move warning!|An object a already exists in directory "
                                      "%1. Do you want to overwrite it?")
                           .arg(dest),
            QStringLiteral("Move impossible|Some files may have been deleted "
                           "outside the application.\n Refresh the icon pane.") }));
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_MOVEFAILED|Move failed. Some files may have "
                                     "been deleted outside the application. Refresh the icon "
                                     "pane.") });
    // a replaced the old a as agreed; the batch stopped at b; c stays.
    QCOMPARE(tree.tree(),
        (QStringList { QStringLiteral("dest/"), QStringLiteral("dest/a"), QStringLiteral("src/"),
            QStringLiteral("src/c") }));
    QCOMPARE(tree.read(QStringLiteral("dest/a")), QByteArray("a"));
    QCOMPARE(tree.read(QStringLiteral("src/c")), QByteArray("c"));
}

void FaultsMoveTest::objectAppearsAtALaterDestination()
{
    TreeBuilder tree;
    const QStringList items { tree.file(QStringLiteral("src/a"), QByteArray("a")),
        tree.file(QStringLiteral("src/b"), QByteArray("b")),
        tree.file(QStringLiteral("src/c"), QByteArray("c")),
        tree.file(QStringLiteral("src/d"), QByteArray("d")) };
    tree.file(QStringLiteral("dest/a"), QByteArray("old a"));
    const QString dest = tree.path(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    // While the question about a is open, a folder appears where c goes; the
    // user declines to overwrite it.
    boxes.expect(QMessageBox::Yes,
        [&] { tree.file(QStringLiteral("dest/c/theirs.txt"), QByteArray("theirs")); });
    boxes.expect(QMessageBox::Cancel);

    QStringList files = items;
    QVERIFY(!FileManip::moveFileList(files, dest, nullptr, true, false, false));

    VERIFY_BOXES(boxes);
    const QString question = QStringLiteral("Move warning!|An object %1 already exists in "
                                            "directory %2. Do you want to overwrite it?");
    QCOMPARE(boxLines(boxes),
        (QStringList {
            question.arg(QStringLiteral("a"), dest), question.arg(QStringLiteral("c"), dest) }));
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.tree(),
        (QStringList { "dest/", "dest/a", "dest/b", "dest/c/", "dest/c/theirs.txt", "src/", "src/c",
            "src/d" }));
    QCOMPARE(tree.read(QStringLiteral("dest/c/theirs.txt")), QByteArray("theirs"));
    QCOMPARE(tree.read(QStringLiteral("src/c")), QByteArray("c"));
}

void FaultsMoveTest::receivingFolderLosesWritePermission()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    const QStringList items { tree.file(QStringLiteral("src/a"), QByteArray("a")),
        tree.file(QStringLiteral("src/b"), QByteArray("b")), tree.dir(QStringLiteral("src/c")) };
    tree.file(QStringLiteral("dest/a"), QByteArray("old a"));
    const QString dest = tree.path(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    // While the question about a is open, the receiving folder becomes
    // read-only: no item can enter, and the old a, which only the item
    // could have replaced, is never touched.
    boxes.expect(QMessageBox::Yes, [&] { tree.chmod(QStringLiteral("dest"), 0555); });
    for (int i = 0; i < 3; ++i)
        boxes.expect(QMessageBox::Ok);

    QStringList files = items;
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, true, false, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        (QStringList { QStringLiteral("Move warning!|An object a already exists in directory "
                                      "%1. Do you want to overwrite it?")
                           .arg(dest),
            failedRename(QStringLiteral("file"), items[0]),
            failedRename(QStringLiteral("file"), items[1]),
            failedRename(QStringLiteral("directory"), items[2]) }));
    QCOMPARE(log.summaries(),
        (QStringList { failedRenameRecord(QStringLiteral("file"), items[0]),
            failedRenameRecord(QStringLiteral("file"), items[1]),
            failedRenameRecord(QStringLiteral("directory"), items[2]) }));
    tree.restorePermissions();
    QCOMPARE(tree.tree(), (QStringList { "dest/", "dest/a", "src/", "src/a", "src/b", "src/c/" }));
    QCOMPARE(tree.read(QStringLiteral("dest/a")), QByteArray("old a"));
}

void FaultsMoveTest::itemsFolderLosesWritePermission()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    const QStringList items { tree.file(QStringLiteral("src/a"), QByteArray("a")),
        tree.file(QStringLiteral("src/b"), QByteArray("b")),
        tree.file(QStringLiteral("other/c"), QByteArray("c")) };
    tree.file(QStringLiteral("dest/a"), QByteArray("old a"));
    const QString dest = tree.path(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    // While the question about a is open, the folder that holds a and b
    // becomes read-only: neither can leave it; c, elsewhere, still moves.
    boxes.expect(QMessageBox::Yes, [&] { tree.chmod(QStringLiteral("src"), 0555); });
    boxes.expect(QMessageBox::Ok);
    boxes.expect(QMessageBox::Ok);

    QStringList files = items;
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, true, false, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes).mid(1),
        (QStringList { failedRename(QStringLiteral("file"), items[0]),
            failedRename(QStringLiteral("file"), items[1]) }));
    QCOMPARE(log.summaries(),
        (QStringList { failedRenameRecord(QStringLiteral("file"), items[0]),
            failedRenameRecord(QStringLiteral("file"), items[1]) }));
    tree.restorePermissions();
    // The old a stayed where it was: a file over a file is one rename.
    QCOMPARE(tree.tree(),
        (QStringList { "dest/", "dest/a", "dest/c", "other/", "src/", "src/a", "src/b" }));
    QCOMPARE(tree.read(QStringLiteral("dest/a")), QByteArray("old a"));
    QCOMPARE(tree.read(QStringLiteral("src/a")), QByteArray("a"));
}

DRAGNDROP_TEST_MAIN(FaultsMoveTest)
#include "tst_faults_move.moc"
