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

const QStringList base { "a.txt", "b.txt", "d/inner.txt", "e/" };
const QStringList baseTree { "a.txt", "b.txt", "d/", "d/inner.txt", "e/" };

} // namespace

class TestFileManipRename : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rename_data();
    void rename();
    void letterCaseOnRealFileSystems_data();
    void letterCaseOnRealFileSystems();

private:
    QString m_savedCurrent;
};

void TestFileManipRename::init()
{
    m_savedCurrent = QDir::currentPath();
}

void TestFileManipRename::cleanup()
{
    QDir::setCurrent(m_savedCurrent);
}

void TestFileManipRename::rename_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("needsUnprivileged");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("boxText"); // empty: no box
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("movedTo"); // this file now holds the content of movedFrom
    QTest::addColumn<QString>("movedFrom");

    const QStringList none;

    // Nothing to do: silent.
    QTest::newRow("identical paths") << base << "@/a.txt"
                                     << "@/a.txt" << false << false << "" << none << baseTree << ""
                                     << "";
    QTest::newRow("identical missing paths")
        << base << "@/gone"
        << "@/gone" << false << false << "" << none << baseTree << ""
        << "";
    QTest::newRow("identical empty paths") << base << ""
                                           << "" << false << false << "" << none << baseTree << ""
                                           << "";
    QTest::newRow("missing source") << base << "@/gone"
                                    << "@/c.txt" << false << false << "" << none << baseTree << ""
                                    << "";
    QTest::newRow("missing source onto an existing file")
        << base << "@/gone"
        << "@/b.txt" << false << false << "" << none << baseTree << ""
        << "";
    QTest::newRow("empty source") << base << ""
                                  << "@/c.txt" << false << false << "" << none << baseTree << ""
                                  << "";
    QTest::newRow("broken link as source")
        << QStringList { "l->nowhere" } << "@/l"
        << "@/m" << false << false << "" << none << QStringList { "l" } << ""
        << "";

    // Renames that happen.
    QTest::newRow("file, same folder")
        << base << "@/a.txt"
        << "@/c.txt" << false << true << "" << none
        << QStringList { "b.txt", "c.txt", "d/", "d/inner.txt", "e/" } << "c.txt"
        << "a.txt";
    QTest::newRow("file into another folder")
        << base << "@/a.txt"
        << "@/e/a.txt" << false << true << "" << none
        << QStringList { "b.txt", "d/", "d/inner.txt", "e/", "e/a.txt" } << "e/a.txt"
        << "a.txt";
    QTest::newRow("folder, same folder")
        << base << "@/d"
        << "@/f" << false << true << "" << none
        << QStringList { "a.txt", "b.txt", "e/", "f/", "f/inner.txt" } << "f/inner.txt"
        << "d/inner.txt";
    QTest::newRow("folder into another folder")
        << base << "@/d"
        << "@/e/d" << false << true << "" << none
        << QStringList { "a.txt", "b.txt", "e/", "e/d/", "e/d/inner.txt" } << "e/d/inner.txt"
        << "d/inner.txt";
    QTest::newRow("relative paths")
        << base << "a.txt"
        << "c.txt" << false << true << "" << none
        << QStringList { "b.txt", "c.txt", "d/", "d/inner.txt", "e/" } << "c.txt"
        << "a.txt";
    QTest::newRow("link renamed itself, not its target")
        << QStringList { "d/inner.txt", "l->d" } << "@/l"
        << "@/m" << false << true << "" << none << QStringList { "d/", "d/inner.txt", "m" }
        << "m/inner.txt"
        << "d/inner.txt";
    QTest::newRow("same file under another spelling is no conflict")
        << base << "@/a.txt"
        << "@/d/../a.txt" << false << true << "" << none << baseTree << "a.txt"
        << "a.txt";
    QTest::newRow("blank, #, %, line break and non-ASCII")
        << QStringList { "a b#%1\n\u00fc.txt" } << "@/a b#%1\n\u00fc.txt"
        << "@/c d#%2\n\u00e9.txt" << false << true << "" << none
        << QStringList { "c d#%2\n\u00e9.txt" } << "c d#%2\n\u00e9.txt"
        << "a b#%1\n\u00fc.txt";

    // The destination is another existing file: a box, no record.
    QTest::newRow("file onto a file, same folder")
        << base << "@/a.txt"
        << "@/b.txt" << false << false << "File b.txt already exists." << none << baseTree << ""
        << "";
    QTest::newRow("file onto a file, other folder")
        << base + QStringList { "e/b.txt" } << "@/a.txt"
        << "@/e/b.txt" << false << false << "File @/e/b.txt already exists." << none
        << baseTree + QStringList { "e/b.txt" } << ""
        << "";
    QTest::newRow("file onto a folder says File")
        << base << "@/a.txt"
        << "@/d" << false << false << "File d already exists." << none << baseTree << ""
        << "";
    QTest::newRow("folder onto a file")
        << base << "@/d"
        << "@/a.txt" << false << false << "Directory a.txt already exists." << none << baseTree
        << ""
        << "";
    QTest::newRow("folder onto an empty folder")
        << base << "@/d"
        << "@/e" << false << false << "Directory e already exists." << none << baseTree << ""
        << "";
    QTest::newRow("link to a folder says Directory")
        << QStringList { "d/", "a.txt", "l->d" } << "@/l"
        << "@/a.txt" << false << false << "Directory a.txt already exists." << none
        << QStringList { "a.txt", "d/", "l" } << ""
        << "";
    QTest::newRow("link onto its own target")
        << QStringList { "t.txt", "l->t.txt" } << "@/l"
        << "@/t.txt" << false << false << "File t.txt already exists." << none
        << QStringList { "l", "t.txt" } << "t.txt"
        << "t.txt";
    QTest::newRow("file onto a link to itself")
        << QStringList { "t.txt", "l->t.txt" } << "@/t.txt"
        << "@/l" << false << false << "File l already exists." << none
        << QStringList { "l", "t.txt" } << "t.txt"
        << "t.txt";
    QTest::newRow("folder spelled differently shows paths as received")
        << base << "@/a.txt"
        << "@/./b.txt" << false << false << "File @/./b.txt already exists." << none << baseTree
        << ""
        << "";
    QTest::newRow("relative paths in different folders")
        << base << "d/inner.txt"
        << "./b.txt" << false << false << "File ./b.txt already exists." << none << baseTree << ""
        << "";
    QTest::newRow("special names in the box")
        << QStringList { "x %1.txt", "y #%\n1 \u00e9.txt" } << "@/x %1.txt"
        << "@/y #%\n1 \u00e9.txt" << false << false << "File y #%\n1 \u00e9.txt already exists."
        << none << QStringList { "x %1.txt", "y #%\n1 \u00e9.txt" } << ""
        << "";

    // The rename call fails: the record, then the box.
    QTest::newRow("into a missing folder")
        << base << "@/a.txt"
        << "@/gone/a.txt" << false << false << "Cannot rename file @/a.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/gone/a.txt]" }
        << baseTree << ""
        << "";
    QTest::newRow("folder into itself")
        << base << "@/d"
        << "@/d/d" << false << false << "Cannot rename directory @/d."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/d],destPath=[@/d/d]" } << baseTree << ""
        << "";
    QTest::newRow("empty destination")
        << base << "@/a.txt"
        << "" << false << false << "Cannot rename file @/a.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[]" } << baseTree << ""
        << "";
    QTest::newRow("special names in box and record")
        << QStringList { "x %1.txt" } << "@/x %1.txt"
        << "@/no %2\n\u00e9/y.txt" << false << false << "Cannot rename file @/x %1.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/x %1.txt],destPath=[@/no "
                         "%2\n\u00e9/y.txt]" }
        << QStringList { "x %1.txt" } << ""
        << "";
    QTest::newRow("file in a read-only folder")
        << QStringList { "ro/x.txt", "ro!0555" } << "@/ro/x.txt"
        << "@/ro/y.txt" << true << false << "Cannot rename file x.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/ro/x.txt],destPath=[@/ro/y.txt]" }
        << QStringList { "ro/", "ro/x.txt" } << ""
        << "";
    QTest::newRow("folder in a read-only folder")
        << QStringList { "ro/sub/", "ro!0555" } << "@/ro/sub"
        << "@/ro/other" << true << false << "Cannot rename directory sub."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/ro/sub],destPath=[@/ro/other]" }
        << QStringList { "ro/", "ro/sub/" } << ""
        << "";
    QTest::newRow("into a read-only folder")
        << QStringList { "a.txt", "ro/", "ro!0555" } << "@/a.txt"
        << "@/ro/a.txt" << true << false << "Cannot rename file @/a.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/ro/a.txt]" }
        << QStringList { "a.txt", "ro/" } << ""
        << "";

    // A path that the file system's encoding cannot spell exactly is refused
    // as a failed rename: a zero character would cut it short, an unpaired
    // surrogate would become a replacement character and name a look-alike.
    const QString zero(QChar(0));
    const QString lone(QChar(0xd800));
    QTest::newRow("zero character in the destination")
        << QStringList { "a.txt", "dir/" } << "@/a.txt"
        << "@/dir/renamed" + zero + "/sub" << false << false << "Cannot rename file @/a.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/dir/renamed" + zero
               + "/sub]" }
        << QStringList { "a.txt", "dir/" } << ""
        << "";
    QTest::newRow("unpaired surrogate in the destination")
        << QStringList { "a.txt" } << "@/a.txt"
        << "@/b" + lone + ".txt" << false << false << "Cannot rename file a.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/b" + lone + ".txt]" }
        << QStringList { "a.txt" } << ""
        << "";
    QTest::newRow("unpaired surrogate in the destination, look-alike taken")
        << QStringList { "a.txt", "b\uFFFD.txt" } << "@/a.txt"
        << "@/b" + lone + ".txt" << false << false << "Cannot rename file a.txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt],destPath=[@/b" + lone + ".txt]" }
        << QStringList { "a.txt", "b\uFFFD.txt" } << "b\uFFFD.txt"
        << "b\uFFFD.txt";
    QTest::newRow("zero character in the source")
        << QStringList { "a.txt" } << "@/a.txt" + zero + "/x"
        << "@/c.txt" << false << false << "Cannot rename file @/a.txt" + zero + "/x."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/a.txt" + zero
               + "/x],destPath=[@/c.txt]" }
        << QStringList { "a.txt" } << "a.txt"
        << "a.txt";
    QTest::newRow("folder with an unspellable new name says Directory")
        << QStringList { "d/" } << "@/d"
        << "@/e" + lone << false << false << "Cannot rename directory d."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/d],destPath=[@/e" + lone + "]" }
        << QStringList { "d/" } << ""
        << "";
    QTest::newRow("unpaired surrogate in the source names a look-alike")
        << QStringList { "d/", "d/b\uFFFD.txt" } << "@/d/b" + lone + ".txt"
        << "@/c.txt" << false << false << "Cannot rename file @/d/b" + lone + ".txt."
        << QStringList { "FILEMANIP_RENAMEFAILED|srcPath=[@/d/b" + lone
               + ".txt],destPath=[@/c.txt]" }
        << QStringList { "d/", "d/b\uFFFD.txt" } << "d/b\uFFFD.txt"
        << "d/b\uFFFD.txt";
}

void TestFileManipRename::rename()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, src);
    QFETCH(QString, dest);
    QFETCH(bool, needsUnprivileged);
    QFETCH(bool, result);
    QFETCH(QString, boxText);
    QFETCH(QStringList, records);
    QFETCH(QStringList, after);
    QFETCH(QString, movedTo);
    QFETCH(QString, movedFrom);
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
    QCOMPARE(FileManip::rename(rootedLine(src, tree), rootedLine(dest, tree), nullptr),
        result);
    VERIFY_BOXES(answerer);

    QCOMPARE(log.summaries(), rooted(records, tree));
    if (!boxText.isEmpty()) {
        const SeenBox &box = answerer.boxes().first();
        QCOMPARE(box.title, QStringLiteral("Rename failed"));
        QCOMPARE(box.text, rootedLine(boxText, tree));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.parent, static_cast<QWidget *>(nullptr));
        QCOMPARE(box.recordsWhenShown, int(records.size()));
    }

    tree.restorePermissions();
    QCOMPARE(tree.tree(), after);
    if (!movedTo.isEmpty())
        QCOMPARE(tree.read(movedTo), movedFrom.toUtf8());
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
        const bool fat = fileSystem == "fat";
        const QByteArray name = fileSystem.toLatin1();
        QTest::addRow("%s: file", name.constData())
            << fileSystem << QStringList { "README.txt" } << "README.txt"
            << "README.TXT" << QString() << QStringList { "README.TXT" };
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
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);

    TreeBuilder tree(mountRoot);
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    const QByteArray content = tree.read(entries.first());
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (!boxText.isEmpty())
        boxes.expect(QMessageBox::Ok);

    QCOMPARE(FileManip::rename(tree.path(src), tree.path(dest), nullptr), boxText.isEmpty());

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        boxText.isEmpty() ? QStringList()
                          : QStringList { "Rename failed|" + rootedLine(boxText, tree) });
    QCOMPARE(tree.tree(), after);
    // The content went along with its entry: a file's is the first entry
    // after, a folder's file the last.
    QString holder = after.first();
    if (entries.first().contains(QLatin1Char('/')))
        holder = after.last();
    QCOMPARE(tree.read(holder), content);
}

DRAGNDROP_TEST_MAIN(TestFileManipRename)
#include "tst_filemanip_rename.moc"
