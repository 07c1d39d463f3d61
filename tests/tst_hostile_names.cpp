// File names that break careless code: blanks at the ends, a leading dash,
// "#", "%", "?", "*", quotes, a backslash, tab, CR and LF, non-ASCII text,
// 255 bytes, and names that are not valid UTF-8 and so cannot be named
// through the framework at all. Each is measured, copied, moved and removed
// like any other name, and no operation ever acts on a look-alike instead.

#include "boxanswerer.h"
#include "logcapture.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include "filemanip.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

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
    void unnameableNameIsShownEscaped_data();
    void unnameableNameIsShownEscaped();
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
    const QByteArray rawFolder = base + "/r\xe9sum\xe9";
    rawFile(rawName, "raw");
    QCOMPARE(::mkdir(rawFolder.constData(), 0750), 0);
    rawFile(rawFolder + "/caf\xe9.txt", "inside");
    QCOMPARE(::chmod((rawFolder + "/caf\xe9.txt").constData(), 0604), 0);
    const QString lookAlike
        = tree.file(QStringLiteral("mixed/raw-\uFFFD.txt"), QByteArray("valid"));
    tree.file(QStringLiteral("mixed/plain.txt"), QByteArray("plain"));
    const QString dest = tree.dir(QStringLiteral("dest"));
    LogCapture log;
    BoxAnswerer boxes(&log);

    // Every entry counts, whatever its name.
    QCOMPARE(FileManip::size(mixed), qint64(3 + 6 + 5 + 5));

    // Acting on the look-alike's name reaches the look-alike only.
    QStringList files { lookAlike };
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));
    QCOMPARE(tree.read(QStringLiteral("dest/raw-\uFFFD.txt")), QByteArray("valid"));
    QCOMPARE(rawRead(rawName), QByteArray("raw"));
    QVERIFY(FileManip::remove(tree.path(QStringLiteral("dest/raw-\uFFFD.txt")), nullptr));
    QCOMPARE(rawRead(rawName), QByteArray("raw"));

    // The copy makes the same bytes, names and modes at the target.
    FileManip::copyDirIntoDir(mixed, dest, nullptr, nullptr);
    const QByteArray copied = QFile::encodeName(dest) + "/mixed";
    QCOMPARE(rawRead(copied + "/raw-\xe9.txt"), QByteArray("raw"));
    QCOMPARE(rawRead(copied + "/r\xe9sum\xe9/caf\xe9.txt"), QByteArray("inside"));
    QCOMPARE(tree.read(QStringLiteral("dest/mixed/plain.txt")), QByteArray("plain"));
    struct stat status;
    QCOMPARE(::stat((copied + "/r\xe9sum\xe9").constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0750));
    QCOMPARE(::stat((copied + "/r\xe9sum\xe9/caf\xe9.txt").constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0604));
    QCOMPARE(FileManip::size(dest), FileManip::size(mixed));

    // Moving the folder takes everything in it along.
    files = QStringList { mixed };
    const QString moved = tree.dir(QStringLiteral("moved"));
    QVERIFY(FileManip::moveFileList(files, moved, nullptr, false, false, false));
    const QByteArray movedBase = QFile::encodeName(moved) + "/mixed";
    QCOMPARE(rawRead(movedBase + "/raw-\xe9.txt"), QByteArray("raw"));
    QCOMPARE(rawRead(movedBase + "/r\xe9sum\xe9/caf\xe9.txt"), QByteArray("inside"));

    // Removal takes every entry, and so the folders too.
    QVERIFY(FileManip::remove(moved + QStringLiteral("/mixed"), nullptr));
    QVERIFY(FileManip::removeDirContent(dest, nullptr));
    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.list(QStringLiteral("moved")), QStringList());
    QCOMPARE(tree.list(QStringLiteral("dest")), QStringList());
}

void HostileNamesTest::unnameableNameIsShownEscaped_data()
{
    QTest::addColumn<QByteArray>("name"); // of a folder that holds a file that stays
    QTest::addColumn<QString>("shown");

    QTest::newRow("Latin-1") << QByteArray("r\xe9sum\xe9") << QStringLiteral("r\\xe9sum\\xe9");
    QTest::newRow("valid and invalid UTF-8")
        << QByteArray("\xc3\xa9-\xe9") << QStringLiteral("\u00e9-\\xe9");
    QTest::newRow("cut UTF-8 sequence")
        << QByteArray("cut-\xe6\x97") << QStringLiteral("cut-\\xe6\\x97");
    QTest::newRow("line feed and backslash")
        << QByteArray("a\nb\\c\xff") << QStringLiteral("a\\nb\\\\c\\xff");
}

// A box and a record that name an entry the encoding cannot spell show it
// escaped, never as the look-alike the framework would decode it to.
void HostileNamesTest::unnameableNameIsShownEscaped()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    const RawCleanup cleanup { tree.root() };
    const QString top = tree.dir(QStringLiteral("top"));
    const QByteArray folder = QFile::encodeName(top) + '/' + name;
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    rawFile(folder + "/stays", "stays");
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { ::chmod(folder.constData(), 0755); });
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::remove(top, nullptr));

    const QString path = top + QLatin1Char('/') + shown + QStringLiteral("/stays");
    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes),
        QStringList {
            QStringLiteral("Remove failed|Cannot remove file %1.\nCheck permission.").arg(path) });
    QCOMPARE(log.summaries(),
        QStringList {
            QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove file %1. Check permission.")
                .arg(path) });
    QCOMPARE(rawRead(folder + "/stays"), QByteArray("stays"));
}

DRAGNDROP_TEST_MAIN(HostileNamesTest)
#include "tst_hostile_names.moc"
