// The operations on the file systems that people copy to besides ext4 and
// tmpfs (xfs, btrfs, and FAT, exFAT and NTFS through their FUSE drivers):
// copied in and out, measured, moved within and removed, as on ext4.

#include "filemanip.h"

#include "boxanswerer.h"
#include "logcapture.h"
#include "realfilesystems.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QFile>
#include <QTest>

using namespace vo;

class TestRealFileSystems : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() { fileSystemRows(); }
    void roundTrip();
    void copyTable_data();
    void copyTable();
    void renameTable_data();
    void renameTable();
    void moveTable_data();
    void moveTable();
    void removeAndSizeTable_data() { fileSystemRows(); }
    void removeAndSizeTable();

private:
    static void fileSystemRows();
};

void TestRealFileSystems::fileSystemRows()
{
    QTest::addColumn<QString>("fileSystem");
    for (const QString &name : realFileSystemNames())
        QTest::newRow(qPrintable(name)) << name;
}

// The snapshot of a tree after the entry from (and what lies below it) was
// moved to the name to, replacing what was there.
static QMap<QString, QByteArray> afterMove(
    const QMap<QString, QByteArray> &before, const QString &from, const QString &to)
{
    QMap<QString, QByteArray> after;
    const auto under = [](const QString &key, const QString &name) {
        return key == name || key == name + QLatin1Char('/')
            || key.startsWith(name + QLatin1Char('/'));
    };
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (under(it.key(), to))
            continue;
        after.insert(under(it.key(), from) ? to + it.key().mid(from.size()) : it.key(), it.value());
    }
    return after;
}

// The driver of FAT here empties a folder that is renamed.
static bool renamesEmptyFolders(const QString &fileSystem)
{
    return fileSystem == QLatin1String("fat");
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

void TestRealFileSystems::copyTable_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("caseName");
    for (const QString &name : realFileSystemNames()) {
        for (const char *caseName :
            { "new tree", "merge into a folder", "overwrite a file", "empty and sparse files" })
            QTest::addRow("%s: %s", qPrintable(name), caseName)
                << name << QString::fromLatin1(caseName);
    }
}

// The copies that a user makes onto a stick: a new tree, a tree merged into
// a folder of the same name, a file copied over another (asked, Yes), an
// empty and a sparse file. Every byte arrives, and nothing else stays on the medium.
void TestRealFileSystems::copyTable()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, caseName);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder local;
    TreeBuilder medium(mountRoot);
    QVERIFY(local.isValid() && medium.isValid());
    LogCapture log;
    BoxAnswerer boxes(&log);

    if (caseName == QLatin1String("new tree")) {
        local.file(QStringLiteral("docs/a.txt"), 100);
        local.file(QStringLiteral("docs/deep/er/b.bin"), 200000);
        QStringList items = { local.path(QStringLiteral("docs")) };
        QVERIFY(FileManip::copyFileList(items, medium.root(), nullptr, false));
        QCOMPARE(snapshot(medium), snapshot(local));
    } else if (caseName == QLatin1String("merge into a folder")) {
        local.file(QStringLiteral("docs/new.txt"), 10);
        local.file(QStringLiteral("docs/same.txt"), 20);
        medium.file(QStringLiteral("docs/kept.txt"), 30);
        medium.file(QStringLiteral("docs/same.txt"), TreeBuilder::pattern(5, 9));
        boxes.expect(QMessageBox::Yes);
        QStringList items = { local.path(QStringLiteral("docs")) };
        QVERIFY(FileManip::copyFileList(items, medium.root(), nullptr, false));
        QCOMPARE(medium.tree(),
            QStringList({ QStringLiteral("docs/"), QStringLiteral("docs/kept.txt"),
                QStringLiteral("docs/new.txt"), QStringLiteral("docs/same.txt") }));
        QCOMPARE(medium.read(QStringLiteral("docs/same.txt")),
            local.read(QStringLiteral("docs/same.txt")));
        QCOMPARE(medium.read(QStringLiteral("docs/kept.txt")).size(), 30);
    } else if (caseName == QLatin1String("overwrite a file")) {
        const QString source = local.file(QStringLiteral("a.txt"), 3);
        medium.file(QStringLiteral("a.txt"), TreeBuilder::pattern(70000, 4));
        boxes.expect(QMessageBox::Yes);
        QVERIFY(FileManip::copyFileToFile(
            source, medium.path(QStringLiteral("a.txt")), nullptr, nullptr, true, true));
        QCOMPARE(medium.tree(), QStringList { QStringLiteral("a.txt") });
        QCOMPARE(medium.read(QStringLiteral("a.txt")), local.read(QStringLiteral("a.txt")));
    } else {
        local.file(QStringLiteral("empty"), 0);
        QFile sparse(local.path(QStringLiteral("sparse.bin")));
        QVERIFY(
            sparse.open(QIODevice::WriteOnly) && sparse.resize(3 << 20) && sparse.seek(1 << 20));
        QVERIFY(sparse.write("middle") == 6);
        sparse.close();
        QStringList items = { local.path(QStringLiteral("empty")), sparse.fileName() };
        QVERIFY(FileManip::copyFileList(items, medium.root(), nullptr, false));
        QCOMPARE(snapshot(medium), snapshot(local));
    }
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
}

void TestRealFileSystems::renameTable_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("folder");
    for (const QString &name : realFileSystemNames()) {
        QTest::addRow("%s: file", qPrintable(name)) << name << false;
        QTest::addRow("%s: folder", qPrintable(name)) << name << true;
    }
}

// A file or a folder renamed within the medium keeps its content. Where the
// driver would empty a renamed folder, the rename is refused with a box
// that says so, and the folder keeps its name and content.
void TestRealFileSystems::renameTable()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, folder);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder medium(mountRoot);
    QVERIFY(medium.isValid());
    const QString old = folder ? QStringLiteral("old") : QStringLiteral("old.txt");
    const QString renamed = folder ? QStringLiteral("new") : QStringLiteral("new.txt");
    if (folder)
        medium.file(QStringLiteral("old/inner.txt"), 10);
    else
        medium.file(old, 10);
    const QMap<QString, QByteArray> before = snapshot(medium);

    LogCapture log;
    BoxAnswerer boxes(&log);
    const bool refused = folder && renamesEmptyFolders(fileSystem);
    if (refused)
        boxes.expect(QMessageBox::Ok);
    QCOMPARE(FileManip::rename(medium.path(old), medium.path(renamed), nullptr), !refused);

    VERIFY_BOXES(boxes);
    if (refused) {
        QCOMPARE(boxLines(boxes),
            QStringList { QStringLiteral("Rename failed|Cannot rename directory old.\nThe file "
                                         "system of %1 loses the content of a directory that is "
                                         "renamed.")
                              .arg(medium.root()) });
        QCOMPARE(log.summaries(),
            QStringList { QStringLiteral("FILEMANIP_RENAMEFAILED|srcPath=[%1],destPath=[%2]")
                              .arg(medium.path(old), medium.path(renamed)) });
        QCOMPARE(snapshot(medium), before);
        return;
    }
    QCOMPARE(snapshot(medium), afterMove(before, old, renamed));
    QCOMPARE(log.count(), 0);
}

void TestRealFileSystems::moveTable_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("caseName");
    for (const QString &name : realFileSystemNames()) {
        for (const char *caseName :
            { "file over a file", "folder into a folder", "file over a folder", "numbered name" })
            QTest::addRow("%s: %s", qPrintable(name), caseName)
                << name << QString::fromLatin1(caseName);
    }
}

// Moves within the medium: a file over a file of the same name, a folder
// into another folder, a file over a folder of its name, a file beside one
// of its name under the next numbered name. Where the driver would empty a renamed folder, a move
// that renames a folder is refused with a box that says so, and nothing changes.
void TestRealFileSystems::moveTable()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, caseName);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder medium(mountRoot);
    QVERIFY(medium.isValid());
    medium.dir(QStringLiteral("into"));
    QString item;
    QString arrival = QStringLiteral("into/a.txt");
    if (caseName == QLatin1String("file over a file")) {
        item = medium.file(QStringLiteral("a.txt"), 10);
        medium.file(QStringLiteral("into/a.txt"), TreeBuilder::pattern(99, 2));
    } else if (caseName == QLatin1String("folder into a folder")) {
        item = medium.path(QStringLiteral("a.txt"));
        medium.file(QStringLiteral("a.txt/inner.txt"), 10);
    } else if (caseName == QLatin1String("numbered name")) {
        item = medium.file(QStringLiteral("a.txt"), 10);
        medium.file(QStringLiteral("into/a.txt"), 99);
        arrival = QStringLiteral("into/a_2.txt");
    } else {
        item = medium.file(QStringLiteral("a.txt"), 10);
        medium.file(QStringLiteral("into/a.txt/inner.txt"), 99);
    }
    const bool folderRenamed = caseName == QLatin1String("folder into a folder")
        || caseName == QLatin1String("file over a folder");
    const bool refused = folderRenamed && renamesEmptyFolders(fileSystem);
    const QMap<QString, QByteArray> before = snapshot(medium);

    LogCapture log;
    BoxAnswerer boxes(&log);
    if (refused)
        boxes.expect(QMessageBox::Ok);
    QStringList items = { item };
    QVERIFY(FileManip::moveFileList(items, medium.path(QStringLiteral("into")), nullptr, false,
        caseName == QLatin1String("numbered name"), true));
    VERIFY_BOXES(boxes);

    if (refused) {
        const QString kind = caseName == QLatin1String("folder into a folder")
            ? QStringLiteral("directory")
            : QStringLiteral("file");
        const QString reason
            = QStringLiteral("The file system of %1 loses the content of a directory that is "
                             "renamed.")
                  .arg(medium.root());
        QCOMPARE(boxLines(boxes),
            QStringList {
                QStringLiteral("Move failed|Cannot move %1 %2.\n").arg(kind, item) + reason });
        QCOMPARE(log.summaries(),
            QStringList { QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move %1 %2. ").arg(kind, item)
                + reason });
        QCOMPARE(snapshot(medium), before);
        return;
    }
    QCOMPARE(snapshot(medium), afterMove(before, QStringLiteral("a.txt"), arrival));
    QCOMPARE(log.count(), 0);
}

// A tree on the medium is measured as the sum of its files and removed
// whole, hidden files and nested folders included.
void TestRealFileSystems::removeAndSizeTable()
{
    QFETCH(QString, fileSystem);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    TreeBuilder medium(mountRoot);
    QVERIFY(medium.isValid());
    medium.file(QStringLiteral("tree/a.txt"), 1000);
    medium.file(QStringLiteral("tree/.hidden"), 20);
    medium.file(QStringLiteral("tree/one/two/three/b.bin"), 70000);
    medium.file(QStringLiteral("tree/empty.txt"), 0);
    medium.dir(QStringLiteral("tree/empty folder"));
    medium.file(QStringLiteral("kept.txt"), 5);

    LogCapture log;
    BoxAnswerer boxes(&log);
    QCOMPARE(FileManip::size(medium.path(QStringLiteral("tree"))), qint64(71020));
    QVERIFY(FileManip::remove(medium.path(QStringLiteral("tree")), nullptr));
    QCOMPARE(medium.tree(), QStringList { QStringLiteral("kept.txt") });
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
}

DRAGNDROP_TEST_MAIN(TestRealFileSystems)
#include "tst_real_filesystems.moc"
