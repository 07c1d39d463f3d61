// File names that break careless code: blanks at the ends, a leading dash,
// "#", "%", "?", "*", quotes, a backslash, tab, CR and LF, non-ASCII text,
// 255 bytes, and names that are not valid UTF-8 and so cannot be named
// through the framework at all. Each is measured, copied, moved and removed
// like any other name, and no operation ever acts on a look-alike instead.

#include "boxanswerer.h"
#include "logcapture.h"
#include "testmain.h"
#include "treebuilder.h"

#include "filemanip.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using vo::FileManip;

namespace {

// Names a careless trim, split, unescape or glob would turn the hostile
// names into. They sit beside every hostile name and must stay untouched.
const QStringList lookAlikes { "lead", "trail", "both", "dash", "hash", "A", "percent", "query",
    "star", "x", "single", "double", "back", "slash", "tab", "here", "cr", "lf", "ete", "ASCII",
    "a" };

QByteArray contentOf(const QString &name)
{
    return "content of " + name.toUtf8();
}

// Files and folders straight through the system calls, for names that the
// framework cannot spell.
void rawFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size())
        qFatal("cannot write %s", path.toHex().constData());
    ::close(fd);
}

// Removes a tree whatever its names when it goes away, which QTemporaryDir
// cannot do for names that the framework cannot spell.
struct RawCleanup {
    QString root;
    ~RawCleanup()
    {
        ::nftw(
            QFile::encodeName(root).constData(),
            [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); },
            16, FTW_DEPTH | FTW_PHYS);
    }
};

QByteArray rawRead(const QByteArray &path)
{
    QByteArray content(256, '\0');
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return QByteArray();
    const ssize_t size = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    return size < 0 ? QByteArray() : content.left(int(size));
}

} // namespace

class HostileNamesTest : public QObject {
    Q_OBJECT

private slots:
    void everyOperation_data();
    void everyOperation();
    void longestNameCannotBeNumbered();
    void unnameableEntries();
    void unnameableEntriesAreReportedByTheCopy();
};

void HostileNamesTest::everyOperation_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("blank in front") << " lead";
    QTest::newRow("blank at the end") << "trail ";
    QTest::newRow("blanks at both ends") << "  both  ";
    QTest::newRow("leading dash") << "-dash";
    QTest::newRow("two dashes") << "--";
    QTest::newRow("number sign") << "#hash";
    QTest::newRow("percent escapes") << "%41percent%";
    QTest::newRow("placeholders") << "%1 %2";
    QTest::newRow("question mark") << "?query";
    QTest::newRow("asterisk") << "*star*";
    QTest::newRow("all of glob") << "[a]*?x";
    QTest::newRow("single quotes") << "'single'";
    QTest::newRow("double quotes") << "\"double\"";
    QTest::newRow("backslash") << "back\\slash";
    QTest::newRow("tab") << "tab\there";
    QTest::newRow("carriage return") << "cr\rhere";
    QTest::newRow("line feed") << "lf\nhere";
    QTest::newRow("non-ASCII") << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac "
                                                    "\xf0\x9f\x98\x80");
    QTest::newRow("255 ASCII bytes") << QString(255, QLatin1Char('a'));
    QTest::newRow("255 UTF-8 bytes")
        << QString(127, QChar(0xe9)) + QLatin1Char('x'); // 127 x 2 bytes + 1
    QTest::newRow("three dots") << "...";
    QTest::newRow("hidden") << ".hidden";
}

void HostileNamesTest::everyOperation()
{
    QFETCH(QString, name);
    QVERIFY(QFile::encodeName(name).size() <= 255);

    // The same steps for a file of that name and for a folder of that name
    // (holding a file of that name), each among the look-alikes.
    for (const QString &kind : { QStringLiteral("file"), QStringLiteral("folder") }) {
        TreeBuilder tree;
        for (const QString &other : lookAlikes) {
            tree.file(QStringLiteral("src/") + other, contentOf(other));
            tree.file(QStringLiteral("moved/") + other, contentOf(other));
        }
        const bool isFolder = kind == QLatin1String("folder");
        const QString inner = isFolder ? QLatin1Char('/') + name : QString();
        const QString item = tree.path(QStringLiteral("src/") + name);
        tree.file(QStringLiteral("src/") + name + inner, contentOf(name));
        const QString dest = tree.dir(QStringLiteral("dest"));
        const QString moved = tree.path(QStringLiteral("moved"));
        LogCapture log;
        BoxAnswerer boxes(&log);

        QCOMPARE(FileManip::size(item), qint64(contentOf(name).size()));

        // Copy, after the question that names the item.
        boxes.expect(QMessageBox::Yes);
        QStringList items { item };
        QVERIFY(FileManip::copyFileList(items, dest, nullptr, true));
        QCOMPARE(boxLines(boxes),
            QStringList { QStringLiteral("Copy confirmation!|You are about to copy %1 in %2, "
                                         "are you sure?")
                              .arg(name, dest) });
        QCOMPARE(tree.list(QStringLiteral("dest")), QStringList { name });
        QCOMPARE(tree.read(QStringLiteral("dest/") + name + inner), contentOf(name));

        // Move of the copy in among the look-alikes.
        QStringList copies { dest + QLatin1Char('/') + name };
        QVERIFY(FileManip::moveFileList(copies, moved, nullptr, false, false, false));
        QCOMPARE(tree.list(QStringLiteral("dest")), QStringList());
        QCOMPARE(tree.read(QStringLiteral("moved/") + name + inner), contentOf(name));

        // Removal of the original.
        QVERIFY(FileManip::remove(item, nullptr));

        VERIFY_BOXES(boxes);
        QCOMPARE(log.count(), 0);
        QStringList expected = lookAlikes;
        expected.sort();
        QCOMPARE(tree.list(QStringLiteral("src")), expected);
        expected.append(name);
        expected.sort();
        QCOMPARE(tree.list(QStringLiteral("moved")), expected);
        for (const QString &other : lookAlikes) {
            QVERIFY2(tree.read(QStringLiteral("src/") + other) == contentOf(other),
                qPrintable(kind + QLatin1Char(' ') + other));
            QVERIFY2(tree.read(QStringLiteral("moved/") + other) == contentOf(other),
                qPrintable(kind + QLatin1Char(' ') + other));
        }
    }
}

void HostileNamesTest::longestNameCannotBeNumbered()
{
    // A taken 255-byte name has no numbered form that fits: the rename is
    // reported as failed for its name and both objects stay as they were.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    TreeBuilder tree;
    const QString item = tree.file(QStringLiteral("src/") + name, QByteArray("item"));
    tree.file(QStringLiteral("dest/") + name, QByteArray("taken"));
    const QString dest = tree.path(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QStringList files { item };
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, true, true, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.summaries(),
        QStringList {
            QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move file %1. Name too long.").arg(item) });
    QCOMPARE(tree.read(QStringLiteral("src/") + name), QByteArray("item"));
    QCOMPARE(tree.read(QStringLiteral("dest/") + name), QByteArray("taken"));
    QCOMPARE(tree.list(QStringLiteral("dest")), QStringList { name });
}

void HostileNamesTest::unnameableEntries()
{
    // "raw-\xe9.txt" (Latin-1) is not UTF-8: the framework decodes it to
    // "raw-\uFFFD.txt", the very name of a valid file beside it.
    TreeBuilder tree;
    const RawCleanup cleanup { tree.root() };
    const QString mixed = tree.dir(QStringLiteral("mixed"));
    const QByteArray base = QFile::encodeName(mixed);
    const QByteArray rawName = base + "/raw-\xe9.txt";
    const QByteArray rawFolder = base + "/rawdir-\xff";
    rawFile(rawName, "raw");
    QCOMPARE(::mkdir(rawFolder.constData(), 0755), 0);
    rawFile(rawFolder + "/inside.txt", "inside");
    const QString lookAlike
        = tree.file(QStringLiteral("mixed/raw-\uFFFD.txt"), QByteArray("valid"));
    tree.file(QStringLiteral("mixed/plain.txt"), QByteArray("plain"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);

    // What the framework cannot name counts nothing.
    QCOMPARE(FileManip::size(mixed), qint64(10));

    // Acting on the look-alike's name reaches the look-alike only.
    QStringList files { lookAlike };
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));
    QCOMPARE(tree.read(QStringLiteral("dest/raw-\uFFFD.txt")), QByteArray("valid"));
    QCOMPARE(rawRead(rawName), QByteArray("raw"));
    QVERIFY(FileManip::remove(tree.path(QStringLiteral("dest/raw-\uFFFD.txt")), nullptr));
    QCOMPARE(rawRead(rawName), QByteArray("raw"));

    // Removing the folder removes what can be named and then reports the
    // folder that stays because of the rest.
    boxes.expect(QMessageBox::Ok);
    QVERIFY(!FileManip::remove(mixed, nullptr));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Remove failed|Cannot remove directory %1.\nCheck "
                                     "permission.")
                          .arg(mixed) });
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove directory %1. "
                                     "Check permission.")
                          .arg(mixed) });
    QCOMPARE(rawRead(rawName), QByteArray("raw"));
    QCOMPARE(rawRead(rawFolder + "/inside.txt"), QByteArray("inside"));
    QVERIFY(!tree.exists(QStringLiteral("mixed/plain.txt")));

    // Moving the folder takes everything in it along, unnameable or not.
    boxes.clear();
    log.clear();
    files = QStringList { mixed };
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));
    const QByteArray movedBase = QFile::encodeName(dest) + "/mixed";
    QCOMPARE(rawRead(movedBase + "/raw-\xe9.txt"), QByteArray("raw"));
    QCOMPARE(rawRead(movedBase + "/rawdir-\xff/inside.txt"), QByteArray("inside"));
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
}

void HostileNamesTest::unnameableEntriesAreReportedByTheCopy()
{
    TreeBuilder tree;
    const RawCleanup cleanup { tree.root() };
    const QString mixed = tree.dir(QStringLiteral("mixed"));
    const QByteArray base = QFile::encodeName(mixed);
    rawFile(base + "/raw-\xe9.txt", "raw");
    tree.file(QStringLiteral("mixed/raw-\uFFFD.txt"), QByteArray("valid"));
    tree.file(QStringLiteral("mixed/plain.txt"), QByteArray("plain"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    FileManip::copyDirIntoDir(mixed, dest, nullptr, nullptr);

    // The file that cannot be named is reported, under the name the
    // framework gives it.
    const QString shown = mixed + QStringLiteral("/raw-\uFFFD.txt");
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList { QStringLiteral("Copy failed|Cannot copy %1.\nIts name is not valid in "
                                     "the file system's encoding.")
                          .arg(shown) });
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_COPYFAILED|Copy failed. Cannot copy %1: its "
                                     "name is not valid in the file system's encoding.")
                          .arg(shown) });

    // The copy holds what could be named, each with its own content, never
    // the unnameable file's content under the look-alike's name.
    QCOMPARE(tree.list(QStringLiteral("dest/mixed")),
        (QStringList { QStringLiteral("plain.txt"), QStringLiteral("raw-\uFFFD.txt") }));
    QCOMPARE(tree.read(QStringLiteral("dest/mixed/raw-\uFFFD.txt")), QByteArray("valid"));
    QCOMPARE(tree.read(QStringLiteral("dest/mixed/plain.txt")), QByteArray("plain"));
    QCOMPARE(rawRead(base + "/raw-\xe9.txt"), QByteArray("raw"));
}

DRAGNDROP_TEST_MAIN(HostileNamesTest)
#include "tst_hostile_names.moc"
