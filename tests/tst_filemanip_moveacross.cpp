// The move of a list into a folder on another file system: each item is
// copied, checked and flushed, and only then are the originals removed. A
// cancel, a refused question or a failure leaves every original in place and
// takes away only what the move added.

#include "filemanip.h"

#include "boxanswerer.h"
#include "deeptree.h"
#include "descriptorlimit.h"
#include "logcapture.h"
#include "mountnamespace.h"
#include "progressobserver.h"
#include "realfilesystems.h"
#include "secondfilesystem.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <memory>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace vo;

// The variable that makes a test process the move that its parent kills:
// the roots of the two trees, "home:other".
constexpr char killedMoveVariable[] = "DND_KILLED_MOVE_CHILD";

// Qt Test runs init before and cleanup after each data row, so a row starts with fresh trees and
// leaves nothing for the next. Most tests follow one pattern: take a snapshot of both sides, queue
// the answers to the expected message boxes, run FileManip::moveFileListAcross, then compare
// boxes, log records, item outcomes and both trees with what the row states. A table's column
// names and types must match the QFETCH lines of its test.
class TestMoveAcross : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void movesEveryItem_data();
    void movesEveryItem();
    void keepsEveryOriginal_data();
    void keepsEveryOriginal();
    void originalThatStaysKeepsItsWholeCopy();
    void killedMoveKeepsEveryOriginal_data();
    void killedMoveKeepsEveryOriginal();
    void movesATreeBeyondPathMaxOnFewDescriptors_data();
    void movesATreeBeyondPathMaxOnFewDescriptors();
    void movesOntoRealFileSystems_data();
    void movesOntoRealFileSystems();

private:
    // Reads through m_home, so it can be called only while that tree exists.
    QString source(const QString &name) const
    {
        return m_home->path(QStringLiteral("src/") + name);
    }
    // Worked out from m_other at each call, so after a test puts another TreeBuilder there, dest()
    // names the new tree's dst.
    QString dest() const { return m_other->path(QStringLiteral("dst")); }
    // "a.txt: Moved dst/a.txt" for each outcome, paths relative to their tree.
    QStringList described(const QList<FileManip::ItemOutcome> &outcomes) const;
    void makeSources(TreeBuilder &tree);

    // The tree that holds the originals under src. It stays null when init returns early, until a
    // test makes one itself.
    std::unique_ptr<TreeBuilder> m_home;
    // The receiving tree, with dst inside. Some tests replace the one from init, to work on
    // another medium.
    std::unique_ptr<TreeBuilder> m_other;
};

// The files hold 6, 3 MiB, 2 and 6 bytes; movesEveryItem counts on exactly these sizes for its
// check total. The list covers a hidden file, a nested folder and an empty folder, which adds no
// bytes and shows only in a tree listing.
void TestMoveAcross::makeSources(TreeBuilder &tree)
{
    tree.file(QStringLiteral("src/a.txt"), QByteArray("alpha\n"));
    tree.file(QStringLiteral("src/sub/big.bin"), 3 * 1024 * 1024);
    tree.file(QStringLiteral("src/sub/.hidden"), QByteArray("h\n"));
    tree.file(QStringLiteral("src/sub/deep/c.txt"), QByteArray("gamma\n"));
    tree.dir(QStringLiteral("src/sub/empty"));
}

void TestMoveAcross::init()
{
    // With one of these variables set, no trees are made here. The full medium's row and the deep
    // chain test build their own, and the killed move works on the trees whose roots its variable
    // carries. A test that uses m_home or m_other in such a process must fill them first.
    if (!qEnvironmentVariableIsEmpty(mountNamespaceVariable)
        || !qEnvironmentVariableIsEmpty(descriptorLimitVariable)
        || !qEnvironmentVariableIsEmpty(killedMoveVariable))
        return;
    m_home.reset(new TreeBuilder);
    QVERIFY(m_home->isValid());
    // Declares otherBase, the folder the second tree is made in. The two trees must lie on
    // different file systems, or the tests would not exercise a move across.
    REQUIRE_SECOND_FILE_SYSTEM(otherBase);
    m_other.reset(new TreeBuilder(otherBase));
    QVERIFY(m_other->isValid());
    makeSources(*m_home);
    // A file that no move names. Later checks take it out of the snapshot by its content, which
    // shows that the move left it alone.
    m_other->file(QStringLiteral("dst/there-before.txt"), QByteArray("mine\n"));
}

void TestMoveAcross::cleanup()
{
    // Resetting a null pointer does nothing, so this also holds after an early return from init.
    m_home.reset();
    m_other.reset();
}

QStringList TestMoveAcross::described(const QList<FileManip::ItemOutcome> &outcomes) const
{
    // Indexed by the value of outcome.result, so the order here must be that of the enumerators in
    // ItemOutcome. A new enumerator in the middle would shift the words, and one past the end
    // would read beyond the array.
    static const char *const names[] = { "Copied", "Moved", "Replaced", "Skipped", "Failed" };
    QStringList lines;
    for (const FileManip::ItemOutcome &outcome : outcomes) {
        QString target = outcome.target;
        // Cuts the tree's root off, so that the random part of the path does not reach the
        // expected lines. An outcome without a target stays empty and gives just "a.txt: Skipped",
        // with no trailing space.
        target.replace(m_other->root() + QLatin1Char('/'), QString());
        lines << QFileInfo(outcome.source).fileName() + QStringLiteral(": ")
                + QLatin1String(names[outcome.result])
                + (target.isEmpty() ? QString() : QLatin1Char(' ') + target);
    }
    return lines;
}

void TestMoveAcross::movesEveryItem_data()
{
    QTest::addColumn<QString>("before"); // what dst holds besides there-before.txt
    QTest::addColumn<bool>("autoRename");
    QTest::addColumn<QStringList>("boxes"); // titles, each answered Yes
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("arrived"); // dst's tree after, there-before.txt left out

    // Compared as a list, so the order counts: it must be the one TreeBuilder::tree returns.
    // Folders end in a slash.
    const QStringList tree { QStringLiteral("a.txt"), QStringLiteral("sub/"),
        QStringLiteral("sub/.hidden"), QStringLiteral("sub/big.bin"), QStringLiteral("sub/deep/"),
        QStringLiteral("sub/deep/c.txt"), QStringLiteral("sub/empty/") };
    const QStringList moved { QStringLiteral("a.txt: Moved dst/a.txt"),
        QStringLiteral("sub: Moved dst/sub") };
    QTest::newRow("a file and a folder tree")
        << QString() << false << QStringList() << moved << tree;
    // The moved file takes the number and the old one keeps its name: the first entry becomes
    // a_2.txt, then a.txt goes in front of it, which gives a.txt, a_2.txt, sub/ and so on.
    QStringList numbered = tree;
    numbered.replace(0, QStringLiteral("a_2.txt"));
    numbered.prepend(QStringLiteral("a.txt"));
    QTest::newRow("a taken name gets a number")
        << QStringLiteral("a.txt") << true << QStringList()
        << QStringList(
               { QStringLiteral("a.txt: Moved dst/a_2.txt"), QStringLiteral("sub: Moved dst/sub") })
        << numbered;
    QTest::newRow("a file replaced after the copy's question")
        << QStringLiteral("a.txt") << false << QStringList({ QStringLiteral("Copy warning!") })
        << QStringList({ QStringLiteral("a.txt: Replaced dst/a.txt"),
               QStringLiteral("sub: Moved dst/sub") })
        << tree;
    // A folder that is already there is merged without a question, hence no box in this row. Its
    // outcome still reads Replaced, although sub/mine.txt survives.
    QStringList merged = tree;
    merged.append(QStringLiteral("sub/mine.txt"));
    QTest::newRow("a folder of its name receives the entries")
        << QStringLiteral("sub/mine.txt") << false << QStringList()
        << QStringList({ QStringLiteral("a.txt: Moved dst/a.txt"),
               QStringLiteral("sub: Replaced dst/sub") })
        << merged;
}

void TestMoveAcross::movesEveryItem()
{
    QFETCH(QString, before);
    QFETCH(bool, autoRename);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, arrived);

    if (!before.isEmpty())
        m_other->file(QStringLiteral("dst/") + before, QByteArray("old\n"));
    // A mode that a new folder would not get under the common umask 022, which gives 0755. Finding
    // 0750 at the end therefore shows that the mode came over with the folder.
    m_home->chmod(QStringLiteral("src/sub/deep"), 0750);
    // Taken before the move, because afterwards the originals are gone and there is nothing left
    // to compare with.
    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    LogCapture log;
    BoxAnswerer answerer(&log);
    for (int i = 0; i < boxes.size(); ++i)
        answerer.expect(QMessageBox::Yes);
    // Both start at -1, a value no count of bytes can have, so a check that never reports fails
    // the comparisons below.
    qint64 lastChecked = -1;
    qint64 checkTotal = -1;
    QList<FileManip::ItemOutcome> result;
    QStringList files { source(QStringLiteral("a.txt")), source(QStringLiteral("sub")) };
    QVERIFY(FileManip::moveFileListAcross(files, dest(), nullptr, false, autoRename, true, &result,
        [&](qint64 checked, qint64 total) {
            lastChecked = checked;
            checkTotal = total;
            return true;
        }));
    VERIFY_BOXES(answerer);
    QStringList seen;
    for (const SeenBox &box : answerer.boxes())
        seen << box.title;
    // Titles are compared as a list, so a box too many, one missing or one out of order fails the
    // row.
    QCOMPARE(seen, boxes);
    QCOMPARE(log.count(), 0);
    QCOMPARE(described(result), outcomes);
    // Every byte was read back once.
    QCOMPARE(checkTotal, qint64(6 + 3 * 1024 * 1024 + 2 + 6));
    QCOMPARE(lastChecked, checkTotal);

    QCOMPARE(m_home->list(QStringLiteral("src")), QStringList());
    QStringList tree = m_other->tree(QStringLiteral("dst"));
    QVERIFY(tree.removeOne(QStringLiteral("there-before.txt")));
    QCOMPARE(tree, arrived);
    QMap<QString, QByteArray> landed = snapshot(*m_other, QStringLiteral("dst"));
    QCOMPARE(landed.take(QStringLiteral("there-before.txt")), QByteArray("mine\n"));
    // The old a.txt must be taken out first: the insert that follows puts the moved a_2.txt under
    // the key a.txt and would overwrite the old entry. After that the map has the same keys as the
    // original and can be compared whole.
    if (autoRename) {
        QCOMPARE(landed.take(QStringLiteral("a.txt")), QByteArray("old\n"));
        landed.insert(QStringLiteral("a.txt"), landed.take(QStringLiteral("a_2.txt")));
    }
    // This file was there before the move, with the content written at the start of the test.
    if (before == QLatin1String("sub/mine.txt"))
        QCOMPARE(landed.take(QStringLiteral("sub/mine.txt")), QByteArray("old\n"));
    QCOMPARE(landed, original);
    struct stat deep;
    QCOMPARE(
        ::stat(QFile::encodeName(m_other->path(QStringLiteral("dst/sub/deep"))).constData(), &deep),
        0);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type
    // that st_mode also holds.
    QCOMPARE(deep.st_mode & 07777, mode_t(0750));
}

void TestMoveAcross::keepsEveryOriginal_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("boxes"); // "title|text", <src> and <dst> for the folders
    // A cancel by the user counts as true although nothing was moved; a refused question or a
    // failure gives false. The outcomes, not this value, tell what happened to an item.
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("records"); // message ids

    // Skipped with a target: the item had been given a place in dst before the cancel came. Where
    // the move stops before any copy, as in the refused question, the outcome names no target.
    const QStringList cancelled { QStringLiteral("a.txt: Skipped dst/a.txt"),
        QStringLiteral("sub: Skipped dst/sub") };
    const QStringList subFailed { QStringLiteral("a.txt: Skipped dst/a.txt"),
        QStringLiteral("sub: Failed dst/sub") };
    QTest::newRow("the copy's question answered Cancel")
        << QStringLiteral("refuse")
        << QStringList({ QStringLiteral("Copy warning!|A file a.txt already exists in directory "
                                        "<dst>.\nDo you want to overwrite it?") })
        << false
        << QStringList({ QStringLiteral("a.txt: Skipped"), QStringLiteral("sub: Skipped") })
        << QStringList();
    QTest::newRow("cancel in the middle of the big file")
        << QStringLiteral("cancel") << QStringList() << true << cancelled << QStringList();
    QTest::newRow("cancel after another program wrote into a folder of the item's name")
        << QStringLiteral("theirs") << QStringList() << true
        << QStringList({ QStringLiteral("a.txt: Skipped dst/a.txt"),
               QStringLiteral("sub: Skipped dst/sub") })
        << QStringList();
    QTest::newRow("cancel after another program replaced a copied file in a merged folder")
        << QStringLiteral("replaced") << QStringList() << true << cancelled << QStringList();
    QTest::newRow("cancel while the copies are checked")
        << QStringLiteral("check") << QStringList() << true << cancelled << QStringList();
    QTest::newRow("a file changed by another program before its check")
        << QStringLiteral("changed")
        << QStringList({ QStringLiteral("Move failed|Cannot move file <src>/a.txt.\nIts copy in "
                                        "<dst> is not the same as the original.") })
        << false
        << QStringList({ QStringLiteral("a.txt: Failed dst/a.txt"),
               QStringLiteral("sub: Skipped dst/sub") })
        << QStringList({ QStringLiteral("FILEMANIP_MOVEFAILED") });
    // The pipe and the link fail at different stages. The pipe raises no copy error and shows up
    // when the copy is compared with the original, so it logs FILEMANIP_MOVEFAILED; the link stops
    // the copy itself and logs FILEMANIP_COPYFAILED.
    QTest::newRow("a pipe inside, which no copy takes")
        << QStringLiteral("pipe")
        << QStringList({ QStringLiteral("Move failed|Cannot move directory <src>/sub.\nIts copy "
                                        "in <dst> is not the same as the original.") })
        << false << subFailed << QStringList({ QStringLiteral("FILEMANIP_MOVEFAILED") });
    QTest::newRow("a link inside, which no copy takes")
        << QStringLiteral("link")
        << QStringList({ QStringLiteral("Copy failed|Object <src>/sub/link is a symbolic link. "
                                        "Cannot copy a symbolic link.") })
        << false << subFailed << QStringList({ QStringLiteral("FILEMANIP_COPYFAILED") });
    QTest::newRow("an unreadable file inside")
        << QStringLiteral("unreadable")
        << QStringList({ QStringLiteral("Copy failed|Cannot copy file <src>/sub/big.bin.\n"
                                        "Cannot read this file. Check permission.") })
        << false << subFailed << QStringList({ QStringLiteral("FILEMANIP_COPYFAILED") });
    // The three outcomes show how far the move got: a.txt had been copied and has a target,
    // there-before.txt failed, and sub after it was not begun and has none.
    QTest::newRow("the second item lies in the receiving folder already")
        << QStringLiteral("same")
        << QStringList({ QStringLiteral(
               "Move warning|Source and destination are identical. Item(s) not moved.") })
        << false
        << QStringList({ QStringLiteral("a.txt: Skipped dst/a.txt"),
               QStringLiteral("there-before.txt: Failed"), QStringLiteral("sub: Skipped") })
        << QStringList({ QStringLiteral("FILEMANIP_MOVEFAILED") });
    QTest::newRow("the receiving folder has gone, not checked first")
        << QStringLiteral("gone")
        << QStringList({ QStringLiteral("Move impossible|Target directory does not exist. Some "
                                        "files might have been deleted outside the "
                                        "application.\n Refresh the icon pane") })
        << false
        << QStringList({ QStringLiteral("a.txt: Skipped"), QStringLiteral("sub: Skipped") })
        << QStringList({ QStringLiteral("FILEMANIP_MOVEFAILED") });
    // big.bin is 3 MiB and the medium holds 1 MiB, so the space runs out inside that file whatever
    // was copied before it.
    QTest::newRow("a medium too small for the big file")
        << QStringLiteral("full")
        << QStringList({ QStringLiteral("Copy failed|Cannot write file <dst>/sub/big.bin.\n"
                                        "The file was not copied: No space left on device.") })
        << false << subFailed << QStringList({ QStringLiteral("FILEMANIP_COPYFAILED") });
}

void TestMoveAcross::keepsEveryOriginal()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    QFETCH(bool, result);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, records);

    if (fault == QLatin1String("full")) {
        // A tmpfs of 1 MiB of its own, in a mount namespace, as the second
        // file system.
        RUN_IN_MOUNT_NAMESPACE();
        // init made no trees in this process, so both are made here. The second one first serves
        // only to hold the mount point and is then replaced by a tree on the tmpfs.
        m_home.reset(new TreeBuilder);
        m_other.reset(new TreeBuilder);
        makeSources(*m_home);
        const QString medium = m_other->dir(QStringLiteral("medium"));
        QCOMPARE(::mount("none", QFile::encodeName(medium).constData(), "tmpfs", 0, "size=1m"), 0);
        m_other.reset(new TreeBuilder(medium));
        m_other->file(QStringLiteral("dst/there-before.txt"), QByteArray("mine\n"));
    }
    // Root reads a file whatever its mode, so the chmod to 0 below would cause no failure there.
    if (fault == QLatin1String("unreadable"))
        REQUIRE_UNPRIVILEGED();
    QStringList files { source(QStringLiteral("a.txt")), source(QStringLiteral("sub")) };
    ProgressObserver progress;
    bool checkCancelled = false;
    FileManip::CopyCheckProgress check;
    if (fault == QLatin1String("refuse")) {
        m_other->file(QStringLiteral("dst/a.txt"), QByteArray("old\n"));
    } else if (fault == QLatin1String("cancel")) {
        // As the user does: a click on the dialog's Cancel button.
        progress.onValue = [](QProgressDialog *dialog, int value) {
            auto *button = dialog->findChild<QPushButton *>();
            if (value > 1500 && button && !dialog->wasCanceled())
                button->click();
        };
    } else if (fault == QLatin1String("theirs")) {
        // Written in the middle of the big file; the cancel comes after.
        m_other->file(QStringLiteral("dst/sub/mine.txt"), QByteArray("mine\n"));
        progress.onValue = [this](QProgressDialog *dialog, int value) {
            auto *button = dialog->findChild<QPushButton *>();
            if (value > 1500 && button && !dialog->wasCanceled()) {
                // Written before the click, so the foreign file is already there when the move
                // cleans up after itself.
                m_other->file(QStringLiteral("dst/sub/theirs.txt"), QByteArray("theirs\n"));
                button->click();
            }
        };
    } else if (fault == QLatin1String("replaced")) {
        // Its copy of .hidden is whole in the folder that was there; another
        // program puts a file of its own in its place, then the user cancels.
        m_other->file(QStringLiteral("dst/sub/mine.txt"), QByteArray("mine\n"));
        check = [this](qint64, qint64) {
            m_other->file(QStringLiteral("dst/sub/.theirs"), QByteArray("theirs\n"));
            const QByteArray from
                = QFile::encodeName(m_other->path(QStringLiteral("dst/sub/.theirs")));
            const QByteArray to
                = QFile::encodeName(m_other->path(QStringLiteral("dst/sub/.hidden")));
            // rename returns 0 on success, so a successful swap yields false, which cancels the
            // move at this first report. If the rename fails, the check goes on, the move
            // completes and the comparisons below fail.
            return ::rename(from.constData(), to.constData()) != 0;
        };
    } else if (fault == QLatin1String("check")) {
        check = [&](qint64 checked, qint64) {
            // A report at 0 bytes lets the check go on; the first one above 0 cancels it. The flag
            // lets the test prove that the cancel came during the check and not before.
            checkCancelled = checked > 0;
            return !checkCancelled;
        };
    } else if (fault == QLatin1String("changed")) {
        // Its length stays: only the bytes tell.
        check = [this](qint64 checked, qint64) {
            // At 0 checked bytes the copies are made but not yet compared. "ALPHA\n" has 6 bytes
            // like "alpha\n", so a comparison of sizes would miss the change.
            if (checked == 0)
                m_home->file(QStringLiteral("src/a.txt"), QByteArray("ALPHA\n"));
            return true;
        };
    } else if (fault == QLatin1String("pipe")) {
        m_home->fifo(QStringLiteral("src/sub/pipe"));
    } else if (fault == QLatin1String("link")) {
        m_home->symlink(QStringLiteral("src/sub/link"), QStringLiteral("big.bin"));
    } else if (fault == QLatin1String("gone")) {
        QVERIFY(QDir(dest()).removeRecursively());
    } else if (fault == QLatin1String("same")) {
        // Goes between the two sources, so one item comes before the fault and one after it.
        files.insert(1, m_other->path(QStringLiteral("dst/there-before.txt")));
    }
    // Both snapshots come after the fault is prepared, so that pipes, links and old files count as
    // part of the state to keep. They come before the chmod, because an unreadable big.bin could
    // not be read for its snapshot.
    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    const QMap<QString, QByteArray> there = snapshot(*m_other, QStringLiteral("dst"));
    if (fault == QLatin1String("unreadable"))
        m_home->chmod(QStringLiteral("src/sub/big.bin"), 0);

    LogCapture log;
    BoxAnswerer answerer(&log);
    for (int i = 0; i < boxes.size(); ++i)
        answerer.expect(fault == QLatin1String("refuse") ? QMessageBox::Cancel : QMessageBox::Ok);
    QList<FileManip::ItemOutcome> outcome;
    // The sixth argument is false just for the row "gone", whose expected box reports the missing
    // target folder; the other rows pass true.
    QCOMPARE(FileManip::moveFileListAcross(files, dest(), nullptr, false, false,
                 fault != QLatin1String("gone"), &outcome, check),
        result);
    VERIFY_BOXES(answerer);
    QStringList expected;
    // Takes each line by value, since replace changes the string in place and the fetched list is
    // const here.
    for (QString line : std::as_const(boxes))
        expected << line.replace(QLatin1String("<src>"), m_home->path(QStringLiteral("src")))
                        .replace(QLatin1String("<dst>"), dest());
    QCOMPARE(boxLines(answerer), expected);
    QStringList ids;
    for (const LogRecord &record : log.records())
        ids << record.message;
    QCOMPARE(ids, records);
    QCOMPARE(described(outcome), outcomes);
    if (fault == QLatin1String("check"))
        QVERIFY(checkCancelled);
    // Every original as it was; what was in the receiving folder before, and
    // nothing else.
    m_home->restorePermissions();
    // In this row the test itself changed a.txt after the snapshot, so the comparison is with the
    // new bytes: the move must not have put the old ones back or removed the file.
    if (fault == QLatin1String("changed"))
        QCOMPARE(m_home->read(QStringLiteral("src/a.txt")), QByteArray("ALPHA\n"));
    else
        QCOMPARE(snapshot(*m_home, QStringLiteral("src")), original);
    QMap<QString, QByteArray> left = snapshot(*m_other, QStringLiteral("dst"));
    // Files of the other program are not in the earlier snapshot. Taking them out by content
    // proves that the cleanup spared them, and what remains must equal the state before the move.
    // The same goes for .hidden, which carries a name that the move had used itself.
    if (fault == QLatin1String("theirs"))
        QCOMPARE(left.take(QStringLiteral("sub/theirs.txt")), QByteArray("theirs\n"));
    if (fault == QLatin1String("replaced"))
        QCOMPARE(left.take(QStringLiteral("sub/.hidden")), QByteArray("theirs\n"));
    QCOMPARE(left, there);
}

// The originals lie in a folder that takes no removal: each removal reports
// itself, and every whole copy stays where it arrived.
void TestMoveAcross::originalThatStaysKeepsItsWholeCopy()
{
    // Root may remove entries from a folder without write permission, so no removal would fail
    // there.
    REQUIRE_UNPRIVILEGED();
    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    // Removing a name needs write permission on the folder that holds it. Mode 0555 takes that
    // away for a.txt and sub, while reading, and so the copy, still works.
    m_home->chmod(QStringLiteral("src"), 0555);
    LogCapture log;
    BoxAnswerer answerer(&log);
    // One answer for each item: the failed removal of a.txt does not keep the move from trying
    // sub.
    answerer.expect(QMessageBox::Ok);
    answerer.expect(QMessageBox::Ok);
    QList<FileManip::ItemOutcome> outcome;
    QStringList files { source(QStringLiteral("a.txt")), source(QStringLiteral("sub")) };
    // The result is true, since the copies all arrived; that the originals stayed shows in the
    // boxes, the log and the outcome Copied in place of Moved.
    QVERIFY(FileManip::moveFileListAcross(
        files, dest(), nullptr, false, false, true, &outcome, FileManip::CopyCheckProgress()));
    VERIFY_BOXES(answerer);
    QStringList titles;
    for (const SeenBox &box : answerer.boxes())
        titles << box.title;
    QCOMPARE(
        titles, QStringList({ QStringLiteral("Remove failed"), QStringLiteral("Remove failed") }));
    QStringList ids;
    for (const LogRecord &record : log.records())
        ids << record.message;
    QCOMPARE(ids,
        QStringList({ QStringLiteral("FILEMANIP_REMOVEFAILED"),
            QStringLiteral("FILEMANIP_REMOVEFAILED") }));
    QCOMPARE(described(outcome),
        QStringList(
            { QStringLiteral("a.txt: Copied dst/a.txt"), QStringLiteral("sub: Copied dst/sub") }));
    QMap<QString, QByteArray> landed = snapshot(*m_other, QStringLiteral("dst"));
    QCOMPARE(landed.take(QStringLiteral("there-before.txt")), QByteArray("mine\n"));
    QCOMPARE(landed, original);
    // Only a.txt is looked at here: the mode of src guards the names directly inside it, not what
    // lies in sub.
    QCOMPARE(m_home->read(QStringLiteral("src/a.txt")), QByteArray("alpha\n"));
}

void TestMoveAcross::killedMoveKeepsEveryOriginal_data()
{
    QTest::addColumn<bool>("inCheck");
    QTest::newRow("killed in the middle of the big file") << false;
    QTest::newRow("killed while the copies are checked") << true;
}

// A move killed with SIGKILL: every original is whole; in the receiving
// folder every file there under its name is a whole copy, and after the copy
// the whole tree is. The move runs in a new test process (a fork of this one
// would lack the copy's threads), which says "ready" at the point where it
// is killed.
void TestMoveAcross::killedMoveKeepsEveryOriginal()
{
    QFETCH(bool, inCheck);
    const QString roots = qEnvironmentVariable(killedMoveVariable);
    // From here to QFAIL runs only in the child process, which the parent starts with the same row
    // name, so inCheck has the same value on both sides.
    if (!roots.isEmpty()) {
        // The first colon parts the two roots, so the home root must not contain one; everything
        // after it belongs to the other root.
        const QString home = roots.section(QLatin1Char(':'), 0, 0);
        const QString other = roots.section(QLatin1Char(':'), 1);
        const auto stop = [] {
            std::fputs("ready\n", stdout);
            // Output to a pipe is buffered in blocks, so without the flush the parent would not
            // see the word while the child waits.
            std::fflush(stdout);
            // pause returns after a handled signal, so the loop keeps the process at this point
            // until SIGKILL ends it.
            for (;;)
                ::pause();
        };
        ProgressObserver progress;
        if (!inCheck) {
            progress.onValue = [&stop](QProgressDialog *, int value) {
                if (value > 1500)
                    stop();
            };
        }
        QStringList files { home + QStringLiteral("/src/a.txt"),
            home + QStringLiteral("/src/sub") };
        QList<FileManip::ItemOutcome> outcome;
        FileManip::moveFileListAcross(files, other + QStringLiteral("/dst"), nullptr, false, false,
            true, &outcome, [&](qint64 checked, qint64) {
                if (inCheck && checked > 0)
                    stop();
                return true;
            });
        // stop does not return, so this is reached only if the chosen point never came. QFAIL also
        // leaves the function, which keeps the child out of the parent's half below, where m_home
        // would be null.
        QFAIL("the move ended before it was killed");
    }

    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killedMoveVariable),
        m_home->root() + QLatin1Char(':') + m_other->root());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("killedMoveKeepsEveryOriginal:")
            + QString::fromLatin1(QTest::currentDataTag()) });
    QVERIFY(child.waitForStarted());
    QByteArray output;
    // The word may come after the test framework's own output and in several pieces, so the pieces
    // are collected and searched. Each wait has its own 30 seconds.
    while (!output.contains("ready\n") && child.waitForReadyRead(30000))
        output += child.readAllStandardOutput();
    const bool inTheMiddle = output.contains("ready\n");
    ::kill(pid_t(child.processId()), SIGKILL);
    // The child must be gone before the trees are examined, or it could still write to them.
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(inTheMiddle, output.constData());
    // Qt reports a process ended by a signal as CrashExit; a child that ended by itself would give
    // NormalExit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(snapshot(*m_home, QStringLiteral("src")), original);
    QMap<QString, QByteArray> landed = snapshot(*m_other, QStringLiteral("dst"));
    QCOMPARE(landed.take(QStringLiteral("there-before.txt")), QByteArray("mine\n"));
    if (inCheck) {
        QCOMPARE(landed, original);
        return;
    }
    // The kill came in the middle of this file, so its name must not appear yet: a partial copy
    // under the final name would look like a whole one.
    QVERIFY(!landed.contains(QStringLiteral("sub/big.bin")));
    // For a name that the original lacks, value returns an empty array, so a leftover with bytes
    // in it under another name fails here too.
    for (auto entry = landed.cbegin(); entry != landed.cend(); ++entry)
        QCOMPARE(entry.value(), original.value(entry.key()));
}

void TestMoveAcross::movesATreeBeyondPathMaxOnFewDescriptors_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("moved") << false;
    QTest::newRow("cancelled in the check, taken away again") << true;
}

// 40 levels of 200-character names, far beyond PATH_MAX, under a limit of
// 48 open files: the copy, its check and its removal all reach the bottom.
void TestMoveAcross::movesATreeBeyondPathMaxOnFewDescriptors()
{
    QFETCH(bool, cancel);
    RUN_UNDER_DESCRIPTOR_LIMIT(48);
    // 40 names of 200 characters make over 8000 bytes of path, while PATH_MAX is 4096 on Linux; 40
    // levels also leave little of the 48 descriptors if one were held open for each.
    constexpr int levels = 40;
    REQUIRE_SECOND_FILE_SYSTEM(otherBase);
    // Local trees, as init makes none in a process with the descriptor limit variable set.
    TreeBuilder home;
    TreeBuilder other(otherBase);
    ::close(buildDeepChain(home.root(), levels));
    const QString dest = other.dir(QStringLiteral("dst"));
    QStringList files { home.path(QStringLiteral("top")) };
    LogCapture log;
    BoxAnswerer answerer(&log);
    qint64 lastChecked = 0;
    QList<FileManip::ItemOutcome> outcome;
    const bool result = FileManip::moveFileListAcross(
        files, dest, nullptr, false, false, true, &outcome, [&](qint64 checked, qint64) {
            lastChecked = checked;
            // Each level holds a file of 100 bytes, so the count grows by 100 up to 4000. With
            // cancel set, the report of 2000 is the first for which this is false, so the check
            // stops halfway down the chain.
            return !cancel || checked < 20 * 100;
        });
    raiseDescriptorLimit();
    VERIFY_BOXES(answerer);
    QCOMPARE(log.count(), 0);
    QVERIFY(result);
    QCOMPARE(outcome.size(), 1);
    QCOMPARE(outcome.first().result,
        cancel ? FileManip::ItemOutcome::Skipped : FileManip::ItemOutcome::Moved);
    QCOMPARE(lastChecked, cancel ? 20 * 100 : levels * 100);
    // The side where the whole chain must be found: the source after a cancel, the receiving
    // folder after a move.
    const QString kept = cancel ? home.root() : dest;
    // The letter tells the level: level 1 holds a, level 26 z, level 27 a again and level 40 n. A
    // file that landed at the wrong depth is thus noticed, unless it is off by 26.
    for (int level = 1; level <= levels; ++level)
        QCOMPARE(readDeepChainFile(kept, level), QByteArray(100, char('a' + (level - 1) % 26)));
    QCOMPARE(home.list(), cancel ? QStringList({ QStringLiteral("top") }) : QStringList());
    QCOMPARE(other.list(QStringLiteral("dst")),
        cancel ? QStringList() : QStringList({ QStringLiteral("top") }));
    // The chain goes away by an open folder and a relative name, since a full path to its lower
    // levels would be too long for a system call. This comes before the two TreeBuilders are
    // destroyed.
    const int root = ::open(QFile::encodeName(kept).constData(), O_RDONLY | O_DIRECTORY);
    removeAt(root, "top");
    ::close(root);
}

void TestMoveAcross::movesOntoRealFileSystems_data()
{
    QTest::addColumn<QString>("fileSystem");
    for (const QString &name : realFileSystemNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Onto the media people move to: the tree arrives whole, the originals go;
// a cancel there takes away what it made, also where the driver renames no
// folder.
void TestMoveAcross::movesOntoRealFileSystems()
{
    QFETCH(QString, fileSystem);
    REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
    // Replaces the tree from init; dest() follows it, so this must come before dest() is used. The
    // sources in m_home stay as init made them.
    m_other.reset(new TreeBuilder(mountRoot));
    QVERIFY(m_other->isValid());
    // Makes dst/sub exist beforehand, so both runs below merge into a folder and must leave its
    // own file alone.
    m_other->file(QStringLiteral("dst/sub/mine.txt"), QByteArray("mine\n"));
    const QMap<QString, QByteArray> original = snapshot(*m_home, QStringLiteral("src"));
    const QMap<QString, QByteArray> there = snapshot(*m_other, QStringLiteral("dst"));
    QStringList files { source(QStringLiteral("a.txt")), source(QStringLiteral("sub")) };
    LogCapture log;
    BoxAnswerer answerer(&log);

    QList<FileManip::ItemOutcome> outcome;
    QVERIFY(FileManip::moveFileListAcross(files, dest(), nullptr, false, false, true, &outcome,
        [](qint64 checked, qint64) { return checked == 0; }));
    QCOMPARE(described(outcome),
        QStringList({ QStringLiteral("a.txt: Skipped dst/a.txt"),
            QStringLiteral("sub: Skipped dst/sub") }));
    QCOMPARE(snapshot(*m_other, QStringLiteral("dst")), there);
    QCOMPARE(snapshot(*m_home, QStringLiteral("src")), original);

    // Runs on the same sources and the same dst, which works only because the cancelled run left
    // both as they were. The empty callback cancels nothing. The outcome list is reused, and the
    // two expected lines hold only if the move starts it afresh.
    QVERIFY(FileManip::moveFileListAcross(
        files, dest(), nullptr, false, false, true, &outcome, FileManip::CopyCheckProgress()));
    VERIFY_BOXES(answerer);
    QCOMPARE(log.count(), 0);
    QCOMPARE(described(outcome),
        QStringList(
            { QStringLiteral("a.txt: Moved dst/a.txt"), QStringLiteral("sub: Replaced dst/sub") }));
    QCOMPARE(m_home->list(QStringLiteral("src")), QStringList());
    QMap<QString, QByteArray> landed = snapshot(*m_other, QStringLiteral("dst"));
    QCOMPARE(landed.take(QStringLiteral("sub/mine.txt")), QByteArray("mine\n"));
    QCOMPARE(landed, original);
}

// The class with Q_OBJECT is defined in a .cpp, so the output of moc has to be included after it,
// at the end.
DRAGNDROP_TEST_MAIN(TestMoveAcross)
#include "tst_filemanip_moveacross.moc"
