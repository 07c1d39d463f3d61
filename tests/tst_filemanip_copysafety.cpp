// What a single-file copy keeps and never does: holes of sparse files stay
// holes with the progress of the whole length, a source that shrinks or grows
// during the copy is copied as it ends and keeps no blocks for bytes that are
// not there, a killed copy leaves no partial file under the final name, a
// name taken during the copy is not clobbered, an old file is written in
// place where a new one would lose something, and pipes never block the
// copy.

#include "boxanswerer.h"
#include "logcapture.h"
#include "longcallhold.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include "filemanip.h"

#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using vo::FileManip;

namespace {

struct stat statusOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A file of length bytes holding data only in the given 4 KiB blocks.
void writeSparse(const QString &path, qint64 length, const QList<qint64> &dataAt)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QVERIFY(::ftruncate(fd, off_t(length)) == 0);
    const QByteArray block = TreeBuilder::pattern(4096, 7);
    for (qint64 offset : dataAt)
        QCOMPARE(::pwrite(fd, block.constData(), size_t(block.size()), off_t(offset)),
            ssize_t(block.size()));
    ::close(fd);
}

// The values an own dialog passes through for a file of this length copied
// in chunks of 65,535 bytes: 1 at the start, then 1 + the bytes copied / 1000
// kept below the maximum, and the maximum at the end.
QList<int> chunkValues(qint64 length)
{
    const int maximum = int(length / 1000);
    QList<int> values { 1 };
    for (qint64 copied = 65535;; copied += 65535) {
        const int value = qMin(1 + int(qMin(copied, length) / 1000), maximum - 1);
        if (value != values.last())
            values.append(value);
        if (copied >= length)
            break;
    }
    values.append(maximum);
    return values;
}

// Counts the passes of event processing and runs a hook at one of them.
class EventHook : public QObject {
public:
    EventHook(int pass, std::function<void()> hook)
        : m_pass(pass)
        , m_hook(std::move(hook))
    {
        post();
    }

protected:
    void customEvent(QEvent *) override
    {
        if (++m_count == m_pass)
            m_hook();
        post();
    }

private:
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    int m_pass;
    int m_count = 0;
    std::function<void()> m_hook;
};

// Guards a case that used to hang: the test process ends with SIGALRM
// instead of waiting for the suite's timeout.
class HangGuard {
public:
    HangGuard() { ::alarm(60); }
    ~HangGuard() { ::alarm(0); }
};

} // namespace

class TestCopySafety : public QObject {
    Q_OBJECT
private slots:
    void sparseFileKeepsHoles_data();
    void sparseFileKeepsHoles();
    void sourceChangesLengthDuringTheCopy_data();
    void sourceChangesLengthDuringTheCopy();
    void killedCopyLeavesNoPartialFile_data();
    void killedCopyLeavesNoPartialFile();
    void staleTemporaryIsTakenBack_data();
    void staleTemporaryIsTakenBack();
    void nameTakenDuringTheCopy_data();
    void nameTakenDuringTheCopy();
    void agreedObjectIsWhatIsReplaced_data();
    void agreedObjectIsWhatIsReplaced();
    void anotherCopyWhileAskedAgain();
    void replacedInPlace_data();
    void replacedInPlace();
    void replacedFileIsFreedWhileEventsRun_data();
    void replacedFileIsFreedWhileEventsRun();
    void cancelledCopyIsFreedWhileEventsRun_data();
    void cancelledCopyIsFreedWhileEventsRun();
    void pipesNeverBlock_data();
    void pipesNeverBlock();
    void pipeWithAReader();
    void linkAtADestinationInATree_data();
    void linkAtADestinationInATree();
    void dialogGoesAwayDuringTheCopy_data();
    void dialogGoesAwayDuringTheCopy();
    void callerDialogGoesAwayDuringTheQuestion();
};

void TestCopySafety::sparseFileKeepsHoles_data()
{
    QTest::addColumn<QString>("base"); // folder of the destination tree; empty: beside the source
    QTest::addColumn<QList<qint64>>("dataAt");

    const qint64 mib = 1 << 20;
    QTest::newRow("data at both ends") << QString() << QList<qint64> { 0, 64 * mib - 4096 };
    QTest::newRow("ends in a hole") << QString() << QList<qint64> { 0, 20 * mib };
    QTest::newRow("begins with a hole") << QString() << QList<qint64> { 33 * mib };
    // copy_file_range refuses across file systems; the holes stay all the same.
    QTest::newRow("another file system") << "/dev/shm" << QList<qint64> { 0, 20 * mib };
}

void TestCopySafety::sparseFileKeepsHoles()
{
    QFETCH(QString, base);
    QFETCH(QList<qint64>, dataAt);

    const qint64 length = 64 << 20;
    TreeBuilder tree;
    TreeBuilder destinationTree(base);
    QVERIFY(destinationTree.isValid());
    writeSparse(tree.path("disk.img"), length, dataAt);
    const struct stat source = statusOf(tree.path("disk.img"));
    if (qint64(source.st_blocks) * 512 >= length)
        QSKIP("this file system keeps no holes");
    const QString copy = destinationTree.path("copy.img");
    ProgressObserver progress;
    BoxAnswerer boxes;

    QVERIFY(FileManip::copyFileToFile(tree.path("disk.img"), copy, nullptr, nullptr, true, true));

    VERIFY_BOXES(boxes);
    QCOMPARE(destinationTree.read("copy.img"), tree.read("disk.img"));
    const struct stat copied = statusOf(copy);
    QCOMPARE(qint64(copied.st_size), length);
    // A few blocks of metadata at most beyond the data.
    QVERIFY2(copied.st_blocks <= source.st_blocks + 64,
        qPrintable(QString("%1 blocks for %2").arg(copied.st_blocks).arg(source.st_blocks)));
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.traces().first()->values, chunkValues(length));
}

void TestCopySafety::sourceChangesLengthDuringTheCopy_data()
{
    QTest::addColumn<qint64>("newLength");

    const qint64 mib = 1 << 20;
    QTest::newRow("shrinks") << 3 * mib + 12345;
    QTest::newRow("grows") << 17 * mib + 12345;
}

void TestCopySafety::sourceChangesLengthDuringTheCopy()
{
    QFETCH(qint64, newLength);

    const qint64 length = 16 << 20;
    TreeBuilder tree;
    const QString src = tree.file("growing.log", length);
    // Another program cuts or extends the file after the first chunk.
    EventHook hook(1, [&] {
        if (newLength < length) {
            QCOMPARE(::truncate(QFile::encodeName(src).constData(), off_t(newLength)), 0);
            return;
        }
        QFile file(src);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(TreeBuilder::pattern(newLength - length, 3)), newLength - length);
    });
    BoxAnswerer boxes;

    QVERIFY(FileManip::copyFileToFile(src, tree.path("copy.log"), nullptr, nullptr, false, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(tree.read("copy.log"), tree.read("growing.log"));
    // No blocks kept for bytes that are not there: the copy holds what its
    // length needs and a few blocks of metadata at most.
    const struct stat copied = statusOf(tree.path("copy.log"));
    QCOMPARE(qint64(copied.st_size), newLength);
    QVERIFY2(qint64(copied.st_blocks) * 512 <= newLength + 64 * 512,
        qPrintable(
            QString("%1 bytes in blocks for %2").arg(copied.st_blocks * 512).arg(newLength)));
}

void TestCopySafety::killedCopyLeavesNoPartialFile_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("secondLink"); // the old file is written in place

    QTest::newRow("new file") << QByteArray() << false;
    QTest::newRow("existing file") << QByteArray("old content") << false;
    QTest::newRow("existing file with a second link") << QByteArray("old content") << true;
}

void TestCopySafety::killedCopyLeavesNoPartialFile()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, secondLink);

    TreeBuilder tree;
    const QString src = tree.file("big.bin", qint64(16) << 20);
    tree.dir("sub");
    if (!existing.isEmpty())
        tree.file("sub/big.bin", existing);
    if (secondLink)
        QCOMPARE(::link(QFile::encodeName(tree.path("sub/big.bin")).constData(),
                     QFile::encodeName(tree.path("old-link")).constData()),
            0);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // After the first chunk: tell the parent, then wait to be killed.
        EventHook hook(1, [&ready] {
            (void)::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        });
        FileManip::copyFileToFile(src, tree.path("sub/big.bin"), nullptr, nullptr, false, false);
        ::_exit(1);
    }
    ::close(ready[1]);
    struct pollfd signal = { ready[0], POLLIN, 0 };
    const bool inTheMiddle = ::poll(&signal, 1, 30000) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);

    QVERIFY(inTheMiddle);
    QVERIFY(WIFSIGNALED(status));
    // The copy so far had no name: nothing is left of it, and the final name
    // is either free or holds the old file, whole.
    QCOMPARE(tree.list("sub"), existing.isEmpty() ? QStringList() : QStringList { "big.bin" });
    QCOMPARE(tree.read("sub/big.bin"), existing);
    if (secondLink)
        QCOMPARE(tree.read("old-link"), existing);
}

void TestCopySafety::staleTemporaryIsTakenBack_data()
{
    QTest::addColumn<QString>("left"); // how ".copy.bin.part" was left
    QTest::addColumn<bool>("taken"); // the copy removes it

    QTest::newRow("by a copy that ended") << "ended" << true;
    QTest::newRow("by a copy still running") << "locked" << false;
    QTest::newRow("with a second link") << "linked" << false;
    // Neither is looked into: the copy takes the next name.
    QTest::newRow("as a link to a file") << "link" << false;
    QTest::newRow("unreadable") << "unreadable" << false;
}

void TestCopySafety::staleTemporaryIsTakenBack()
{
    QFETCH(QString, left);
    QFETCH(bool, taken);
    if (left == "unreadable")
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    tree.file("sub/copy.bin", QByteArray("old"));
    const QString part = tree.file("sub/.copy.bin.part", QByteArray("an earlier copy's start"));
    // Another copy that holds its temporary file open has it locked.
    const int held = ::open(QFile::encodeName(part).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(held >= 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (left == "locked")
        QCOMPARE(::fcntl(held, F_OFD_SETLK, &lock), 0);
    if (left == "link") {
        QCOMPARE(::rename(QFile::encodeName(part).constData(),
                     QFile::encodeName(tree.path("elsewhere")).constData()),
            0);
        QVERIFY(QFile::link(tree.path("elsewhere"), part));
    }
    if (left == "unreadable")
        tree.chmod("sub/.copy.bin.part", 0);
    if (left == "linked")
        QCOMPARE(::link(QFile::encodeName(part).constData(),
                     QFile::encodeName(tree.path("elsewhere")).constData()),
            0);
    BoxAnswerer boxes;

    QVERIFY(
        FileManip::copyFileToFile(src, tree.path("sub/copy.bin"), nullptr, nullptr, false, false));

    ::close(held);
    tree.restorePermissions();
    VERIFY_BOXES(boxes);
    QCOMPARE(tree.read("sub/copy.bin"), tree.read("source.bin"));
    const QStringList expected
        = taken ? QStringList { "copy.bin" } : QStringList { ".copy.bin.part", "copy.bin" };
    QCOMPARE(tree.list("sub"), expected);
    if (!taken)
        QCOMPARE(tree.read("sub/.copy.bin.part"), QByteArray("an earlier copy's start"));
}

void TestCopySafety::nameTakenDuringTheCopy_data()
{
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("Yes") << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("Cancel") << true << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("not asked") << false << int(QMessageBox::NoButton) << true << true;
}

void TestCopySafety::nameTakenDuringTheCopy()
{
    QFETCH(bool, confirmOverwrite);
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(bool, replaced);

    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    tree.dir("sub");
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (confirmOverwrite)
        boxes.expect(QMessageBox::StandardButton(answer));
    // Another program saves a file of the same name after the first chunk.
    EventHook hook(1, [&tree] { tree.file("sub/copy.bin", QByteArray("theirs")); });

    QCOMPARE(FileManip::copyFileToFile(
                 src, tree.path("sub/copy.bin"), nullptr, nullptr, false, confirmOverwrite),
        result);

    VERIFY_BOXES(boxes);
    if (confirmOverwrite)
        QCOMPARE(boxLines(boxes),
            rooted({ "Copy warning!|A file copy.bin already exists in directory @/sub.\nDo "
                     "you want to overwrite it?" },
                tree));
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.read("sub/copy.bin"), replaced ? tree.read("source.bin") : QByteArray("theirs"));
    QCOMPARE(tree.list("sub"), QStringList { "copy.bin" });
}

void TestCopySafety::agreedObjectIsWhatIsReplaced_data()
{
    QTest::addColumn<bool>("inTree"); // the file copied by a folder copy
    QTest::addColumn<QString>("when"); // "asked": while the question is open
    QTest::addColumn<QString>("swap"); // what happens to the destination then
    QTest::addColumn<bool>("secondLink"); // the old file has one (written in place)
    QTest::addColumn<bool>("askedAgain");

    // Answered Cancel when asked again: nothing may be written then.
    QTest::newRow("another file takes the name while asked") << false << "asked"
                                                             << "file" << false << true;
    QTest::newRow("a link to a file elsewhere takes the name while asked")
        << false << "asked"
        << "link" << false << true;
    QTest::newRow("in a folder copy, a link takes the name while asked") << true << "asked"
                                                                         << "link" << false << true;
    QTest::newRow("the file is removed while asked") << false << "asked"
                                                     << "remove" << false << false;
    QTest::newRow("another file takes the name during the copy") << false << "copying"
                                                                 << "file" << false << true;
    QTest::newRow("in a folder copy, a link takes the name during the copy")
        << true << "copying"
        << "link" << false << true;
    // The old file is held open: the bytes go into the file agreed to.
    QTest::newRow("another file takes the name of a file written in place during the copy")
        << false << "copying"
        << "file" << true << false;
}

void TestCopySafety::agreedObjectIsWhatIsReplaced()
{
    QFETCH(bool, inTree);
    QFETCH(QString, when);
    QFETCH(QString, swap);
    QFETCH(bool, secondLink);
    QFETCH(bool, askedAgain);

    TreeBuilder tree;
    // A folder copy of from/dest into the root meets dest/copy.bin.
    const QString srcFile = inTree ? "from/dest/copy.bin" : "src/copy.bin";
    const QString src = tree.file(srcFile, 150000);
    tree.file("dest/copy.bin", QByteArray("old"));
    tree.file("elsewhere.txt", QByteArray("not the user's to write"));
    if (secondLink)
        QCOMPARE(::link(QFile::encodeName(tree.path("dest/copy.bin")).constData(),
                     QFile::encodeName(tree.path("old-link")).constData()),
            0);
    const auto swapNow = [&] {
        // Renamed over the name, as a program saving a file does.
        if (swap == "file")
            tree.file("theirs", QByteArray("theirs"));
        else if (swap == "link")
            tree.symlink("theirs", tree.path("elsewhere.txt"));
        if (swap == "remove")
            QVERIFY(QFile::remove(tree.path("dest/copy.bin")));
        else
            QCOMPARE(::rename(QFile::encodeName(tree.path("theirs")).constData(),
                         QFile::encodeName(tree.path("dest/copy.bin")).constData()),
                0);
    };
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes, when == "asked" ? std::function<void()>(swapNow) : nullptr);
    if (askedAgain)
        boxes.expect(QMessageBox::Cancel);
    ProgressObserver progress;
    bool swapped = false;
    progress.onValue = [&](QProgressDialog *, int value) {
        if (when == "copying" && value > 1 && !std::exchange(swapped, true))
            swapNow();
    };

    if (inTree)
        FileManip::copyDirIntoDir(tree.path("from/dest"), tree.root(), nullptr, nullptr);
    else
        QCOMPARE(FileManip::copyFileToFile(
                     src, tree.path("dest/copy.bin"), nullptr, nullptr, true, true),
            !askedAgain);

    VERIFY_BOXES(boxes);
    const QString question = "Copy warning!|A file copy.bin already exists in directory "
                             "@/dest.\nDo you want to overwrite it?";
    QCOMPARE(boxLines(boxes),
        rooted(askedAgain ? QStringList { question, question } : QStringList { question }, tree));
    QCOMPARE(log.count(), 0);
    // What took the name is untouched, and so is the file a link leads to.
    QCOMPARE(tree.read("elsewhere.txt"), QByteArray("not the user's to write"));
    if (swap == "link")
        QCOMPARE(QFileInfo(tree.path("dest/copy.bin")).symLinkTarget(), tree.path("elsewhere.txt"));
    const QByteArray atTheName = swap == "file" ? QByteArray("theirs")
        : swap == "link"                        ? QByteArray("not the user's to write")
                                                : tree.read(srcFile);
    QCOMPARE(tree.read("dest/copy.bin"), atTheName);
    if (secondLink)
        QCOMPARE(tree.read("old-link"), tree.read(srcFile));
    QCOMPARE(tree.list("dest"), QStringList { "copy.bin" });
}

void TestCopySafety::anotherCopyWhileAskedAgain()
{
    TreeBuilder tree;
    const QString src = tree.file("src/copy.bin", 150000);
    const QString other = tree.file("other.bin", QByteArray("the other copy's"));
    tree.file("dest/copy.bin", QByteArray("old"));
    const QString dest = tree.path("dest/copy.bin");
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes);
    // Asked again about the file that took the name during the copy, the
    // finished copy waits beside it under its temporary name; another copy
    // of that name, meanwhile, must leave that file alone.
    boxes.expect(QMessageBox::Yes,
        [&] { QVERIFY(FileManip::copyFileToFile(other, dest, nullptr, nullptr, false, false)); });
    // Asked once more, about what that copy put there.
    boxes.expect(QMessageBox::Yes);
    ProgressObserver progress;
    bool swapped = false;
    progress.onValue = [&](QProgressDialog *, int value) {
        if (value > 1 && !std::exchange(swapped, true)) {
            tree.file("theirs", QByteArray("theirs"));
            QCOMPARE(::rename(QFile::encodeName(tree.path("theirs")).constData(),
                         QFile::encodeName(dest).constData()),
                0);
        }
    };

    QVERIFY(FileManip::copyFileToFile(src, dest, nullptr, nullptr, true, true));

    VERIFY_BOXES(boxes);
    const QString question = "Copy warning!|A file copy.bin already exists in directory "
                             "@/dest.\nDo you want to overwrite it?";
    QCOMPARE(boxLines(boxes), rooted({ question, question, question }, tree));
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.read("dest/copy.bin"), tree.read("src/copy.bin"));
    QCOMPARE(tree.list("dest"), QStringList { "copy.bin" });
}

void TestCopySafety::replacedInPlace_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("extra"); // "hard link" or "attribute"
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<qint64>("size");

    // Where a new file in its place would lose something, the old file is
    // emptied and written: its inode, mode, links and attributes stay.
    QTest::newRow("writable file in a folder that takes no new file")
        << QStringList { "locked/old.txt", "locked/old.txt!0640", "locked!0555" } << QString()
        << true << qint64(150000);
    QTest::newRow("file with a second hard link")
        << QStringList { "locked/old.txt", "locked/old.txt!0640" } << "hard link" << false
        << qint64(150000);
    QTest::newRow("file with an extended attribute")
        << QStringList { "locked/old.txt", "locked/old.txt!0640" } << "attribute" << false
        << qint64(150000);
    // Written over in one long call, while the window's events run.
    QTest::newRow("large file with a second hard link") << QStringList { "locked/old.txt",
        "locked/old.txt!0640" } << "hard link" << false << qint64(3) * 1024 * 1024;
}

void TestCopySafety::replacedInPlace()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, extra);
    QFETCH(bool, unprivileged);
    QFETCH(qint64, size);
    if (unprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    tree.file("plain.txt", size);
    buildTree(tree, entries);
    // The progress of the same copy into a new file.
    QList<int> newFileValues;
    {
        ProgressObserver progress;
        QVERIFY(FileManip::copyFileToFile(
            tree.path("plain.txt"), tree.path("new.txt"), nullptr, nullptr, true, false));
        newFileValues = progress.traces().first()->values;
        QVERIFY(QFile::remove(tree.path("new.txt")));
    }
    const QByteArray old = QFile::encodeName(tree.path("locked/old.txt"));
    const QByteArray other = QFile::encodeName(tree.path("other.txt"));
    if (extra == "hard link")
        QCOMPARE(::link(old.constData(), other.constData()), 0);
    if (extra == "attribute" && ::setxattr(old.constData(), "user.note", "kept", 4, 0) != 0)
        QSKIP("this file system keeps no user attributes");
    const struct stat before = statusOf(tree.path("locked/old.txt"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Yes);
    ProgressObserver progress;
    LongCallHold hold;

    QVERIFY(FileManip::copyFileToFile(
        tree.path("plain.txt"), tree.path("locked/old.txt"), nullptr, nullptr, true, true));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    // Only a large copy written over an old file is worth a thread.
    const int longCalls = extra == "hard link" && size > 1024 * 1024 ? 1 : 0;
    QCOMPARE(hold.calls(), longCalls);
    QCOMPARE(hold.callsSeeingAPass(), longCalls);
    QCOMPARE(progress.traces().first()->values, newFileValues);
    QCOMPARE(tree.read("locked/old.txt"), tree.read("plain.txt"));
    const struct stat after = statusOf(tree.path("locked/old.txt"));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(int(after.st_mode & 07777), 0640);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(tree.list("locked"), QStringList { "old.txt" });
    if (extra == "hard link")
        QCOMPARE(tree.read("other.txt"), tree.read("plain.txt"));
    if (extra == "attribute") {
        char value[8] = {};
        QCOMPARE(int(::getxattr(old.constData(), "user.note", value, sizeof value)), 4);
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }
}

void TestCopySafety::replacedFileIsFreedWhileEventsRun_data()
{
    QTest::addColumn<qint64>("oldSize");
    QTest::addColumn<int>("longCalls");

    QTest::newRow("small file replaced") << qint64(150000) << 0;
    QTest::newRow("large file replaced") << qint64(3) * 1024 * 1024 << 1;
}

// The copy takes the place of a plain old file, whose blocks are freed as it
// goes: for a large one while the window's events run, with the progress of
// a copy into a new file.
void TestCopySafety::replacedFileIsFreedWhileEventsRun()
{
    QFETCH(qint64, oldSize);
    QFETCH(int, longCalls);

    TreeBuilder tree;
    tree.file("plain.txt", TreeBuilder::pattern(150000, 5));
    tree.dir("dest");
    QList<int> newFileValues;
    {
        ProgressObserver progress;
        QVERIFY(FileManip::copyFileToFile(
            tree.path("plain.txt"), tree.path("dest/old.txt"), nullptr, nullptr, true, false));
        newFileValues = progress.traces().first()->values;
    }
    tree.file("dest/old.txt", oldSize);
    const struct stat before = statusOf(tree.path("dest/old.txt"));
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;
    LongCallHold hold;

    QVERIFY(FileManip::copyFileToFile(
        tree.path("plain.txt"), tree.path("dest/old.txt"), nullptr, nullptr, true, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(hold.calls(), longCalls);
    QCOMPARE(hold.callsSeeingAPass(), longCalls);
    QCOMPARE(progress.traces().first()->values, newFileValues);
    QCOMPARE(tree.read("dest/old.txt"), TreeBuilder::pattern(150000, 5));
    QVERIFY(statusOf(tree.path("dest/old.txt")).st_ino != before.st_ino);
    QCOMPARE(tree.list("dest"), QStringList { "old.txt" });
}

void TestCopySafety::cancelledCopyIsFreedWhileEventsRun_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("longCalls");

    QTest::newRow("small copy cancelled") << qint64(600000) << 0;
    QTest::newRow("large copy cancelled") << qint64(3) * 1024 * 1024 << 1;
}

// A copy cancelled after its first chunks is given up: for a large one its
// blocks are freed while the window's events run, and nothing has a name.
void TestCopySafety::cancelledCopyIsFreedWhileEventsRun()
{
    QFETCH(qint64, size);
    QFETCH(int, longCalls);

    TreeBuilder tree;
    tree.file("big.bin", size);
    tree.dir("dest");
    LogCapture log;
    BoxAnswerer boxes(&log);
    ProgressObserver progress;
    progress.onValue = [](QProgressDialog *dialog, int value) {
        if (value >= 66 * 8)
            dialog->cancel();
    };
    LongCallHold hold;

    QVERIFY(FileManip::copyFileToFile(
        tree.path("big.bin"), tree.path("dest/big.bin"), nullptr, nullptr, true, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(hold.calls(), longCalls);
    QCOMPARE(hold.callsSeeingAPass(), longCalls);
    QCOMPARE(tree.list("dest"), QStringList());
}

void TestCopySafety::pipesNeverBlock_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("swapWhileAsked"); // the entry that becomes a pipe
    QTest::addColumn<QStringList>("boxes"); // after the first question
    QTest::addColumn<QString>("record");

    const QString unwritable = "Copy failed|Cannot open file @/%1 for writing. Check permission.";
    const QString unwritableRecord
        = "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/%1 for writing.";
    QTest::newRow("pipe without a reader at the destination")
        << "pipe" << QString() << QStringList { unwritable.arg("pipe") }
        << unwritableRecord.arg("pipe");
    // The answer was about the file: the pipe is asked about anew.
    QTest::newRow("destination becomes a pipe while asked")
        << "old.txt"
        << "old.txt"
        << QStringList { "Copy warning!|A file old.txt already exists in directory @.\nDo "
                         "you want to overwrite it?",
               unwritable.arg("old.txt") }
        << unwritableRecord.arg("old.txt");
    QTest::newRow("source becomes a pipe while asked")
        << "old.txt"
        << "source.txt"
        << QStringList { "Copy failed|Cannot open file @/source.txt for reading. Check "
                         "permission." }
        << "FILEMANIP_COPYFAILED|Copy failed. Cannot open file @/source.txt for reading.";
}

void TestCopySafety::pipesNeverBlock()
{
    QFETCH(QString, destination);
    QFETCH(QString, swapWhileAsked);
    QFETCH(QStringList, boxes);
    QFETCH(QString, record);

    const HangGuard guard;
    TreeBuilder tree;
    buildTree(tree, { "source.txt", "old.txt", "pipe|" });
    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Yes, [&] {
        if (swapWhileAsked.isEmpty())
            return;
        QVERIFY(QFile::remove(tree.path(swapWhileAsked)));
        tree.fifo(swapWhileAsked);
    });
    for (int i = 1; i < boxes.size(); ++i)
        answerer.expect(QMessageBox::Yes);
    answerer.expect(QMessageBox::Ok);
    ProgressObserver progress;

    QVERIFY(!FileManip::copyFileToFile(
        tree.path("source.txt"), tree.path(destination), nullptr, nullptr, true, true));

    VERIFY_BOXES(answerer);
    QCOMPARE(boxLines(answerer).mid(1), rooted(boxes, tree));
    QCOMPARE(log.summaries(), rooted({ record }, tree));
    QCOMPARE(progress.count(), 0);
    QCOMPARE(tree.list(), (QStringList { "old.txt", "pipe", "source.txt" }));
    // Nothing was written: the regular files keep their content, the pipes
    // stay pipes.
    for (const QString &name : { QString("old.txt"), QString("source.txt") }) {
        if (name == swapWhileAsked)
            QVERIFY(S_ISFIFO(statusOf(tree.path(name)).st_mode));
        else
            QCOMPARE(tree.read(name), name.toUtf8());
    }
    QVERIFY(S_ISFIFO(statusOf(tree.path("pipe")).st_mode));
}

void TestCopySafety::pipeWithAReader()
{
    const HangGuard guard;
    TreeBuilder tree;
    const QString src = tree.file("source.bin", 1 << 20);
    const QString pipe = tree.fifo("pipe");
    // A reader that holds the pipe open: it takes what fits, then stops
    // reading until the copy has been cancelled.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    ProgressObserver progress;
    BoxAnswerer boxes;
    QTimer::singleShot(200, [&progress] {
        if (progress.count() > 0 && progress.traces().first()->alive())
            progress.traces().first()->dialog->cancel();
    });

    // Waiting for the reader keeps the events going, so the cancel arrives.
    QVERIFY(FileManip::copyFileToFile(src, pipe, nullptr, nullptr, true, false));

    VERIFY_BOXES(boxes);
    QCOMPARE(progress.count(), 1);
    QVERIFY(!progress.traces().first()->alive());
    QByteArray received(1 << 20, '\0');
    const ssize_t got = ::read(reader, received.data(), size_t(received.size()));
    ::close(reader);
    QVERIFY(got > 0 && got < (1 << 20));
    QCOMPARE(received.left(int(got)), tree.read("source.bin").left(int(got)));
    QVERIFY(S_ISFIFO(statusOf(pipe).st_mode));
}

void TestCopySafety::linkAtADestinationInATree_data()
{
    QTest::addColumn<QString>("target"); // of the link at the destination
    QTest::addColumn<bool>("asked");

    QTest::newRow("link to a file outside the tree") << "../../outside.txt" << true;
    QTest::newRow("link whose target is gone") << "../../missing.txt" << false;
}

void TestCopySafety::linkAtADestinationInATree()
{
    QFETCH(QString, target);
    QFETCH(bool, asked);

    TreeBuilder tree;
    buildTree(tree, { "src/f.txt", "outside.txt", "dst/src/f.txt->" + target });
    LogCapture log;
    BoxAnswerer boxes(&log);
    if (asked)
        boxes.expect(QMessageBox::Yes);

    FileManip::copyDirIntoDir(tree.path("src"), tree.path("dst"), nullptr, nullptr);

    VERIFY_BOXES(boxes);
    if (asked)
        QCOMPARE(boxLines(boxes),
            rooted({ "Copy warning!|A file f.txt already exists in directory @/dst/src.\nDo "
                     "you want to overwrite it?" },
                tree));
    QCOMPARE(log.count(), 0);
    // The link itself gives way to the copy; where it led is never written.
    QVERIFY(S_ISREG(statusOf(tree.path("dst/src/f.txt")).st_mode));
    QCOMPARE(tree.read("dst/src/f.txt"), QByteArray("src/f.txt"));
    QCOMPARE(tree.read("outside.txt"), QByteArray("outside.txt"));
    QVERIFY(!tree.exists("missing.txt"));
    QCOMPARE(tree.list("dst/src"), QStringList { "f.txt" });
}

void TestCopySafety::dialogGoesAwayDuringTheCopy_data()
{
    QTest::addColumn<bool>("intoDir");
    QTest::addColumn<bool>("callerDialog");

    QTest::newRow("own dialog, its window closed") << false << false;
    QTest::newRow("caller's dialog deleted") << false << true;
    QTest::newRow("into a folder, own dialog, its window closed") << true << false;
}

void TestCopySafety::dialogGoesAwayDuringTheCopy()
{
    QFETCH(bool, intoDir);
    QFETCH(bool, callerDialog);

    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    tree.dir("sub");
    auto *window = new QWidget;
    QPointer<QWidget> windowAlive(window);
    auto *caller = new QProgressDialog("Waiting", "Stop", 0, 1000, window);
    BoxAnswerer boxes;
    // The window (and every dialog it holds) goes away after the first chunk.
    EventHook hook(1, [window] { delete window; });

    if (intoDir)
        FileManip::copyFileIntoDir(src, tree.path("sub"), window, callerDialog ? caller : nullptr);
    else
        QVERIFY(FileManip::copyFileToFile(src, tree.path("sub/source.bin"), window,
            callerDialog ? caller : nullptr, true, false));

    // Ended as a cancel: the partial copy is gone.
    QVERIFY(windowAlive.isNull());
    VERIFY_BOXES(boxes);
    QCOMPARE(tree.list("sub"), QStringList());
}

// The caller's dialog belongs to another window, which goes away while the
// overwrite question is open: the copy ends as a cancel before it writes, the
// old file stays, and the deleted dialog is never touched.
void TestCopySafety::callerDialogGoesAwayDuringTheQuestion()
{
    TreeBuilder tree;
    const QString src = tree.file("source.bin", 150000);
    const QString dest = tree.file("sub/source.bin", QByteArray("old"));
    QWidget window;
    auto *otherWindow = new QWidget;
    auto *caller = new QProgressDialog("Waiting", "Stop", 0, 1000, otherWindow);
    QPointer<QProgressDialog> callerAlive(caller);
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Yes, [otherWindow] { delete otherWindow; });

    QVERIFY(FileManip::copyFileToFile(src, dest, &window, caller, true, true));

    VERIFY_BOXES(boxes);
    QVERIFY(callerAlive.isNull());
    QCOMPARE(tree.read("sub/source.bin"), QByteArray("old"));
    QCOMPARE(tree.list("sub"), QStringList { "source.bin" });
}

DRAGNDROP_TEST_MAIN(TestCopySafety)
#include "tst_filemanip_copysafety.moc"
