// FileManip::rename: silent refusals, the taken-name box, the failed rename
// call with its record, the names the boxes show, and what is left on disk.

#include "filemanip.h"

#include "boxanswerer.h"
#include "logcapture.h"
#include "realfilesystems.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include <QDir>
#include <QTest>

using namespace vo;

namespace {

// A trailing slash makes an empty folder. A path with a folder in it brings that folder along, so
// d needs no entry of its own.
const QStringList base { "a.txt", "b.txt", "d/inner.txt", "e/" };
// What the tree listing gives for an untouched base: sorted, with d/ on a line of its own although
// base names only the file inside it.
const QStringList baseTree { "a.txt", "b.txt", "d/", "d/inner.txt", "e/" };

} // namespace

// Runs each case on real files in a tree built afresh for it, so no row depends on what an earlier
// one left behind. The pairs of functions follow Qt Test's data scheme: the one ending in _data
// fills the table, the other runs once per row.
class TestFileManipRename : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls these two around each data row, not once per test function.
    void init();
    void cleanup();

    void silentRefusals_data();
    void silentRefusals();
    void renames_data();
    void renames();
    void refusals_data();
    void refusals();
    void letterCaseOnRealFileSystems_data();
    void letterCaseOnRealFileSystems();

private:
    // Working directory from before the row. Three of the tests move into their tree so that
    // relative paths resolve there.
    QString m_savedCurrent;
};

void TestFileManipRename::init()
{
    m_savedCurrent = QDir::currentPath();
}

void TestFileManipRename::cleanup()
{
    // Restored here and not at the end of the tests, because a failing QVERIFY or QCOMPARE returns
    // early from the test function, while cleanup still runs. Otherwise the next row would save a
    // finished row's tree as its starting directory.
    QDir::setCurrent(m_savedCurrent);
}

// Nothing to do: false, no box, no record, nothing changed.
void TestFileManipRename::silentRefusals_data()
{
    // In the paths of these tables @ stands for the root of the row's tree, known only once the
    // tree exists; rootedLine puts it in.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");

    // The destination exists here, so comparing the two paths has to come before the check for a
    // taken name, or a box would appear. Only equal spelling counts: @/d/../a.txt for the same
    // file is a successful rename in the renames table.
    QTest::newRow("identical paths") << base << "@/a.txt"
                                     << "@/a.txt";
    QTest::newRow("identical missing paths") << base << "@/gone"
                                             << "@/gone";
    QTest::newRow("identical empty paths") << base << ""
                                           << "";
    QTest::newRow("missing source") << base << "@/gone"
                                    << "@/c.txt";
    // A missing source wins over a taken destination: no box about b.txt, although that file
    // exists.
    QTest::newRow("missing source onto an existing file") << base << "@/gone"
                                                          << "@/b.txt";
    // Silent like a missing source. An empty destination with an existing source is different: it
    // gets a box and a record, see the refusals table.
    QTest::newRow("empty source") << base << ""
                                  << "@/c.txt";
    // The link l itself is there but its target is not, and that counts as a missing source.
    QTest::newRow("broken link as source") << QStringList { "l->nowhere" } << "@/l"
                                           << "@/m";
}

void TestFileManipRename::silentRefusals()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, src);
    QFETCH(QString, dest);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    QVERIFY(QDir::setCurrent(tree.root()));
    // Taken before the call and compared after it. It maps paths to bytes, so a changed content
    // shows up as well as a changed name.
    const QMap<QString, QByteArray> before = snapshot(tree);
    LogCapture log;
    BoxAnswerer answerer(&log);

    QVERIFY(!FileManip::rename(rootedLine(src, tree), rootedLine(dest, tree), nullptr));

    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 0);
    QCOMPARE(log.summaries(), QStringList());
    QCOMPARE(snapshot(tree), before);
}

// Renames that happen: true, no box, no record; movedTo holds what
// movedFrom held.
void TestFileManipRename::renames_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QStringList>("after");
    // A built file holds its own original path as content. After a.txt has moved to e/a.txt,
    // reading e/a.txt must give "a.txt", which tells the moved file from a new or a different one.
    QTest::addColumn<QString>("movedTo");
    QTest::addColumn<QString>("movedFrom");

    QTest::newRow("file, same folder")
        << base << "@/a.txt"
        << "@/c.txt" << QStringList { "b.txt", "c.txt", "d/", "d/inner.txt", "e/" } << "c.txt"
        << "a.txt";
    // The destination is the full new path, with the name in it, not the folder to move into.
    QTest::newRow("file into another folder")
        << base << "@/a.txt"
        << "@/e/a.txt" << QStringList { "b.txt", "d/", "d/inner.txt", "e/", "e/a.txt" } << "e/a.txt"
        << "a.txt";
    QTest::newRow("folder, same folder")
        << base << "@/d"
        << "@/f" << QStringList { "a.txt", "b.txt", "e/", "f/", "f/inner.txt" } << "f/inner.txt"
        << "d/inner.txt";
    QTest::newRow("folder into another folder")
        << base << "@/d"
        << "@/e/d" << QStringList { "a.txt", "b.txt", "e/", "e/d/", "e/d/inner.txt" }
        << "e/d/inner.txt"
        << "d/inner.txt";
    // These lines hold no @ and reach rename unchanged; they resolve against the tree's root, made
    // the working directory before the call.
    QTest::newRow("relative paths")
        << base << "a.txt"
        << "c.txt" << QStringList { "b.txt", "c.txt", "d/", "d/inner.txt", "e/" } << "c.txt"
        << "a.txt";
    // Had the link been followed, d would have been renamed. Instead d stays, m is listed without
    // a slash as a link, and m/inner.txt still reads the file in d through it.
    QTest::newRow("link renamed itself, not its target")
        << QStringList { "d/inner.txt", "l->d" } << "@/l"
        << "@/m" << QStringList { "d/", "d/inner.txt", "m" } << "m/inner.txt"
        << "d/inner.txt";
    // The spellings differ, so the silent refusal for identical paths does not apply, and the
    // existing destination is the source itself, so the name is not taken. The result is true with
    // the tree as it was.
    QTest::newRow("same file under another spelling is no conflict")
        << base << "@/a.txt"
        << "@/d/../a.txt" << baseTree << "a.txt"
        << "a.txt";
    QTest::newRow("blank, #, %, line break and non-ASCII")
        << QStringList { "a b#%1\n\u00fc.txt" } << "@/a b#%1\n\u00fc.txt"
        << "@/c d#%2\n\u00e9.txt" << QStringList { "c d#%2\n\u00e9.txt" } << "c d#%2\n\u00e9.txt"
        << "a b#%1\n\u00fc.txt";
}

void TestFileManipRename::renames()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(QStringList, after);
    QFETCH(QString, movedTo);
    QFETCH(QString, movedFrom);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    QVERIFY(QDir::setCurrent(tree.root()));
    LogCapture log;
    BoxAnswerer answerer(&log);

    QVERIFY(FileManip::rename(rootedLine(src, tree), rootedLine(dest, tree), nullptr));

    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 0);
    QCOMPARE(log.summaries(), QStringList());
    QCOMPARE(tree.tree(), after);
    QCOMPARE(tree.read(movedTo), movedFrom.toUtf8());
}

// Refused with the box "Rename failed": false, and nothing changed. A taken
// destination gets the box alone; a failing rename call its record first.
// Rows whose entries change a mode need a user the mode binds.
void TestFileManipRename::refusals_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("record"); // empty: none

    // The destination is another existing file.
    QTest::newRow("file onto a file, same folder") << base << "@/a.txt"
                                                   << "@/b.txt"
                                                   << "File b.txt already exists."
                                                   << "";
    // The box gives the bare name only if both paths have the same folder part, as with b.txt in
    // the row before. Here the folders are @ and @/e, so the whole destination path is shown.
    QTest::newRow("file onto a file, other folder") << base + QStringList { "e/b.txt" } << "@/a.txt"
                                                    << "@/e/b.txt"
                                                    << "File @/e/b.txt already exists."
                                                    << "";
    // The word in the box follows the kind of the source, not that of the entry in the way; the
    // next row has the reverse case.
    QTest::newRow("file onto a folder says File") << base << "@/a.txt"
                                                  << "@/d"
                                                  << "File d already exists."
                                                  << "";
    QTest::newRow("folder onto a file") << base << "@/d"
                                        << "@/a.txt"
                                        << "Directory a.txt already exists."
                                        << "";
    // The check must come before the rename call: POSIX rename silently replaces an empty folder
    // with another folder.
    QTest::newRow("folder onto an empty folder") << base << "@/d"
                                                 << "@/e"
                                                 << "Directory e already exists."
                                                 << "";
    QTest::newRow("link to a folder says Directory")
        << QStringList { "d/", "a.txt", "l->d" } << "@/l"
        << "@/a.txt"
        << "Directory a.txt already exists."
        << "";
    // Both paths lead to the same file once links are followed, yet the name is taken. Renaming
    // would put the link in place of its target and lose the content of t.txt.
    QTest::newRow("link onto its own target") << QStringList { "t.txt", "l->t.txt" } << "@/l"
                                              << "@/t.txt"
                                              << "File t.txt already exists."
                                              << "";
    QTest::newRow("file onto a link to itself") << QStringList { "t.txt", "l->t.txt" } << "@/t.txt"
                                                << "@/l"
                                                << "File l already exists."
                                                << "";
    // Folder parts are compared as text: @ and @/. are the same folder but differ in spelling, so
    // the path appears as it was passed.
    QTest::newRow("folder spelled differently shows paths as received")
        << base << "@/a.txt"
        << "@/./b.txt"
        << "File @/./b.txt already exists."
        << "";
    QTest::newRow("relative paths in different folders") << base << "d/inner.txt"
                                                         << "./b.txt"
                                                         << "File ./b.txt already exists."
                                                         << "";
    QTest::newRow("special names in the box")
        << QStringList { "x %1.txt", "y #%\n1 \u00e9.txt" } << "@/x %1.txt"
        << "@/y #%\n1 \u00e9.txt"
        << "File y #%\n1 \u00e9.txt already exists."
        << "";

    // The rename call fails.
    QTest::newRow("into a missing folder")
        << base << "@/a.txt"
        << "@/gone/a.txt"
        << "Cannot rename file @/a.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/gone/a.txt]";
    // Nothing is named d/d yet, so the check for a taken name passes and the failure comes from
    // the rename itself.
    QTest::newRow("folder into itself") << base << "@/d"
                                        << "@/d/d"
                                        << "Cannot rename directory @/d."
                                        << "FILEMANIP_RENAMEFAILED|srcPath=[@/d],destPath=[@/d/d]";
    QTest::newRow("empty destination") << base << "@/a.txt"
                                       << ""
                                       << "Cannot rename file @/a.txt."
                                       << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[]";
    // The record must take both paths literally. Filling a pattern by one arg call after another
    // would put the destination into the %1 that came in with the source's name.
    QTest::newRow("special names in box and record")
        << QStringList { "x %1.txt" } << "@/x %1.txt"
        << "@/no %2\n\u00e9/y.txt"
        << "Cannot rename file @/x %1.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/x %1.txt],destPath=[@/no %2\n\u00e9/y.txt]";
    // Mode 0555 leaves reading and entering but no writing, and renaming an entry needs write
    // permission on the folder that holds it, not on the entry.
    QTest::newRow("file in a read-only folder")
        << QStringList { "ro/x.txt", "ro!0555" } << "@/ro/x.txt"
        << "@/ro/y.txt"
        << "Cannot rename file x.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/ro/x.txt],destPath=[@/ro/y.txt]";
    QTest::newRow("folder in a read-only folder")
        << QStringList { "ro/sub/", "ro!0555" } << "@/ro/sub"
        << "@/ro/other"
        << "Cannot rename directory sub."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/ro/sub],destPath=[@/ro/other]";
    QTest::newRow("into a read-only folder")
        << QStringList { "a.txt", "ro/", "ro!0555" } << "@/a.txt"
        << "@/ro/a.txt"
        << "Cannot rename file @/a.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/ro/a.txt]";

    // A path that the file system's encoding cannot spell exactly is refused
    // as a failed rename: a zero character would cut it short, an unpaired
    // surrogate would become a replacement character and name a look-alike.
    const QString zero(QChar(0));
    const QString lone(QChar(0xd800));
    // Cut at the zero character the path would be @/dir/renamed, a free name in an existing
    // folder, and the file would land there.
    QTest::newRow("zero character in the destination")
        << QStringList { "a.txt", "dir/" } << "@/a.txt"
        << "@/dir/renamed" + zero + "/sub"
        << "Cannot rename file @/a.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/dir/renamed" + zero + "/sub]";
    QTest::newRow("unpaired surrogate in the destination")
        << QStringList { "a.txt" } << "@/a.txt"
        << "@/b" + lone + ".txt"
        << "Cannot rename file a.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/b" + lone + ".txt]";
    QTest::newRow("unpaired surrogate in the destination, look-alike taken")
        << QStringList { "a.txt", "b\uFFFD.txt" } << "@/a.txt"
        << "@/b" + lone + ".txt"
        << "Cannot rename file a.txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/b" + lone + ".txt]";
    // Unlike a plainly missing source this one is not silent. Cut short it would name the existing
    // a.txt, which must stay where it is.
    QTest::newRow("zero character in the source")
        << QStringList { "a.txt" } << "@/a.txt" + zero + "/x"
        << "@/c.txt"
        << "Cannot rename file @/a.txt" + zero + "/x."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt" + zero + "/x],destPath=[@/c.txt]";
    QTest::newRow("folder with an unspellable new name says Directory")
        << QStringList { "d/" } << "@/d"
        << "@/e" + lone << "Cannot rename directory d."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/d],destPath=[@/e" + lone + "]";
    QTest::newRow("unpaired surrogate in the source names a look-alike")
        << QStringList { "d/", "d/b\uFFFD.txt" } << "@/d/b" + lone + ".txt"
        << "@/c.txt"
        << "Cannot rename file @/d/b" + lone + ".txt."
        << "FILEMANIP_RENAMEFAILED|srcPath=[@/d/b" + lone + ".txt],destPath=[@/c.txt]";
}

void TestFileManipRename::refusals()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(QString, boxText);
    QFETCH(QString, record);
    // Root ignores the mode of a read-only folder.
    if (!entries.filter(QStringLiteral("!")).isEmpty())
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    QVERIFY(QDir::setCurrent(tree.root()));
    const QMap<QString, QByteArray> before = snapshot(tree);
    const QStringList records
        = record.isEmpty() ? QStringList() : QStringList { rootedLine(record, tree) };
    LogCapture log;
    BoxAnswerer answerer(&log);
    // The answer has to be lined up before the call, since the box opens and is answered while
    // rename is still running.
    answerer.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::rename(rootedLine(src, tree), rootedLine(dest, tree), nullptr));

    VERIFY_BOXES(answerer);
    QCOMPARE(log.summaries(), records);
    // Has to hold before first() is used below, which is not allowed on an empty list.
    QCOMPARE(answerer.count(), 1);
    const SeenBox &box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Rename failed"));
    QCOMPARE(box.text, rootedLine(boxText, tree));
    verifyFailureBox(box, nullptr);
    // Checks the order of record and box: a failing rename call has written its one record by the
    // time the box shows, a taken name none.
    QCOMPARE(box.recordsWhenShown, int(records.size()));
    tree.restorePermissions();
    QCOMPARE(snapshot(tree), before);
}

void TestFileManipRename::letterCaseOnRealFileSystems_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("boxText"); // empty: renamed without a box
    QTest::addColumn<QStringList>("after");

    // FAT's driver empties a folder it renames: no folder is renamed there.
    const QString lost = "Cannot rename directory Photos.\nThe file system of @ loses the content "
                         "of a directory that is renamed.";
    for (const QString &fileSystem : realFileSystemNames()) {
        // FAT and exFAT ignore letter case; NTFS through its driver keeps it.
        const bool ignoresCase = fileSystem == "fat" || fileSystem == "exfat";
        // Kept apart from ignoresCase because exFAT ignores case too but does rename folders.
        const bool fat = fileSystem == "fat";
        const QByteArray name = fileSystem.toLatin1();
        // Where case is ignored, README.TXT already exists as the source itself and must not count
        // as taken. The listing afterwards proves that the new spelling reached the disk.
        QTest::addRow("%s: file", name.constData())
            << fileSystem << QStringList { "README.txt" } << "README.txt"
            << "README.TXT" << QString() << QStringList { "README.TXT" };
        // FAT refuses the empty folder too, although it has no content to lose.
        QTest::addRow("%s: empty folder", name.constData())
            << fileSystem << QStringList { "Photos/" } << "Photos"
            << "PHOTOS" << (fat ? lost : QString()) << QStringList { fat ? "Photos/" : "PHOTOS/" };
        QTest::addRow("%s: folder", name.constData())
            << fileSystem << QStringList { "Photos/a.txt" } << "Photos"
            << "PHOTOS" << (fat ? lost : QString())
            << (fat ? QStringList { "Photos/", "Photos/a.txt" }
                    : QStringList { "PHOTOS/", "PHOTOS/a.txt" });
        // Another file's name in other letter case is taken where case is
        // ignored.
        QTest::addRow("%s: onto another file's name in other case", name.constData())
            << fileSystem << QStringList { "a.txt", "b.txt" } << "a.txt"
            << "B.TXT" << (ignoresCase ? "File B.TXT already exists." : QString())
            << (ignoresCase ? QStringList { "a.txt", "b.txt" } : QStringList { "B.TXT", "b.txt" });
    }
}

void TestFileManipRename::letterCaseOnRealFileSystems()
{
    QFETCH(QString, fileSystem);
    QFETCH(QStringList, entries);
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(QString, boxText);
    QFETCH(QStringList, after);
    // Also declares mountRoot, the folder on the wanted file system in which the tree is built.
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);

    TreeBuilder tree(mountRoot);
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    const QByteArray content = tree.read(entries.first());
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (!boxText.isEmpty())
        boxes.expect(QMessageBox::Ok);

    // The return value and the box go together: true exactly when the row expects no box.
    QCOMPARE(FileManip::rename(tree.path(src), tree.path(dest), nullptr), boxText.isEmpty());

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        boxText.isEmpty() ? QStringList()
                          : QStringList { "Rename failed|" + rootedLine(boxText, tree) });
    QCOMPARE(tree.tree(), after);
    // The content went along with its entry: a file's is the first entry
    // after, a folder's file the last.
    QString holder = after.first();
    // A slash in the first entry marks a folder row, whose listing has the folder first and its
    // file last. In file rows the first name is the one to read: B.TXT where a.txt was renamed,
    // a.txt where it was refused.
    if (entries.first().contains(QLatin1Char('/')))
        holder = after.last();
    QCOMPARE(tree.read(holder), content);
}

DRAGNDROP_TEST_MAIN(TestFileManipRename)
#include "tst_filemanip_rename.moc"
