// The move pre-check: the confirmation question in its three forms, then the
// receiving folder's existence, kind and write permission.

#include "boxanswerer.h"
#include "filemanip.h"
#include "logcapture.h"
#include "stringmanip.h"
#include "testmain.h"
#include "treebuilder.h"
#include "unprivileged.h"

#include <QDir>
#include <QWidget>

using vo::FileManip;

namespace {

// Compared as one string with the function field of the log record, so the spacing and the unnamed
// parameters count as much as the types. A change to the signature of the method has to be carried
// over here.
const char checkFunction[] = "static bool vo::FileManip::checkMoveFileListPossible(QStringList&, "
                             "const QString&, QWidget*, "
                             "bool)";

// Longer than what the list entries show in full, so that the two display
// forms of a name differ.
const QString longName = QStringLiteral("a-file-name-long-enough-to-be-shortened-in-list-entries-"
                                        "of-the-question.txt");
// The name alone has 59 characters, so with a directory and a separator in front the path passes
// sixty. Its spaces also have to come through into the box texts unchanged.
const QString longFolder = QStringLiteral("receiving folder whose path is longer than sixty "
                                          "characters");

// Gets the list form from the same formatter the application has, with its flag set. The rows
// therefore check which form the question picks and where, not how the shortening itself works.
QString listed(const QString &name)
{
    return vo::StringManip::formatPath(name, true);
}

// Counts from 1 and pads to two digits, so 3 gives f01.txt, f02.txt, f03.txt. A count of 0 skips
// the loop and gives an empty list.
QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

} // namespace

// Each case queues its answers before the call, because the call returns only after its boxes have
// been closed. Qt Test pairs a slot with the _data slot of the same name and runs it once per row.
class TestMoveCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void confirmationText_data();
    void confirmationText();
    void declinedQuestionChecksNothing_data();
    void declinedQuestionChecksNothing();
    void receivingFolderChecks_data();
    void receivingFolderChecks();
    void folderVanishesWhileQuestionIsOpen();
    void boxesUseParentResolvedAtStart();
};

// Runs before the other slots, and a failure here keeps them from running. Without a visible
// difference between the two forms, the rows with long names would pass whichever form the
// question used.
void TestMoveCheck::initTestCase()
{
    // The list entries must show a shortened name for the flag to be visible.
    QVERIFY(listed(longName) != vo::StringManip::formatPath(longName, false));
    // Only the text is formatted; no such folder is made here. Since the two forms differ,
    // comparing the box with the plain path in confirmationText proves that the receiving folder
    // is shown unshortened.
    QVERIFY(listed(QDir::tempPath() + QLatin1Char('/') + longFolder)
        != vo::StringManip::formatPath(QDir::tempPath() + QLatin1Char('/') + longFolder, false));
}

// The rows sit on both sides of each change of form: one item is named in the sentence, 2 to 19
// are listed, 20 or more are counted, and an empty list falls to the counted form too.
void TestMoveCheck::confirmationText_data()
{
    QTest::addColumn<QStringList>("items"); // relative; a trailing "/" makes a folder
    QTest::addColumn<QString>("destSuffix"); // appended to the receiving folder's path
    QTest::addColumn<QString>("expected"); // %D: the receiving folder as shown

    QTest::newRow("one file") << QStringList { QStringLiteral("report.txt") } << QString()
                              << QStringLiteral("You are about to move report.txt in %D, are you "
                                                "sure?");
    QTest::newRow("one long name shown in full") << QStringList { longName } << QString()
                                                 << QStringLiteral("You are about to move ")
            + longName + QStringLiteral(" in %D, are you sure?");
    // The item and the receiving folder both carry a trailing separator in the call, and neither
    // may show it in the text.
    QTest::newRow("one folder given with a trailing separator")
        << QStringList { QStringLiteral("photos/") } << QStringLiteral("/")
        << QStringLiteral("You are about to move photos in %D, are you sure?");
    // With two items the first line and the "and" line meet directly. Even the last entry keeps
    // its comma before the blank line.
    QTest::newRow("two items, no middle line")
        << QStringList { QStringLiteral("a.txt"), QStringLiteral("docs/") } << QString()
        << QStringLiteral("You are about to move:\n\na.txt,\nand docs,\n\nin %D, are you sure?");
    // The second name holds a space, a # and a literal %1. It must appear untouched, which would
    // fail if the text were filled by successive arg() calls that took the %1 for a placeholder.
    QTest::newRow("four items, entries shortened") << QStringList { longName,
        QStringLiteral("b c#%1.txt"), QStringLiteral("m") + longName,
        QStringLiteral("z") + longName } << QString()
                                                   << QStringLiteral("You are about to move:\n\n")
            + listed(longName) + QStringLiteral(",\nb c#%1.txt,\n")
            + listed(QStringLiteral("m") + longName) + QStringLiteral(",\nand ")
            + listed(QStringLiteral("z") + longName) + QStringLiteral(",\n\nin %D, are you sure?");

    const QStringList nineteen = numberedNames(19);
    // The first and the last line differ from the rest, so the loop adds only f02 to f18, and f19
    // follows with its "and".
    QString listText = QStringLiteral("You are about to move:\n\nf01.txt,\n");
    for (int i = 2; i <= 18; ++i)
        listText += QStringLiteral("f%1.txt,\n").arg(i, 2, 10, QLatin1Char('0'));
    listText += QStringLiteral("and f19.txt,\n\nin %D, are you sure?");
    QTest::newRow("19 items still listed") << nineteen << QString() << listText;
    QTest::newRow("20 items counted") << numberedNames(
        20) << QString() << QStringLiteral("You are about to move 20 files in %D, are you sure?");
    // An empty list is still asked about, and confirmationText expects the check to return true
    // for it after Yes.
    QTest::newRow("no item counted")
        << QStringList() << QString()
        << QStringLiteral("You are about to move 0 files in %D, are you sure?");
}

void TestMoveCheck::confirmationText()
{
    QFETCH(QStringList, items);
    QFETCH(QString, destSuffix);
    QFETCH(QString, expected);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // The folder exists and can be written to, so after Yes no report follows and the question is
    // the only box.
    const QString dest = tree.dir(longFolder);
    QStringList files;
    for (const QString &item : items) {
        if (item.endsWith(QLatin1Char('/'))) {
            tree.dir(QStringLiteral("src/") + item);
            files.append(tree.path(QStringLiteral("src/") + item));
        } else {
            files.append(tree.file(QStringLiteral("src/") + item, QByteArray("x")));
        }
    }
    // The list goes in by non-const reference, so a copy is needed to show that the check leaves
    // entries, order and trailing separators as they were.
    const QStringList before = files;
    const QStringList treeBefore = tree.tree();

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Yes);
    QVERIFY(FileManip::checkMoveFileListPossible(files, dest + destSuffix, nullptr, true));

    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 1);
    const SeenBox &box = answerer.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Move confirmation!"));
    // The folder is put in with replace() rather than arg(), because the row with "b c#%1.txt" has
    // a %1 of its own that arg() would fill.
    QCOMPARE(box.text, QString(expected).replace(QStringLiteral("%D"), dest));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // Cancel is the default, so pressing Return without reading does not start a move.
    QCOMPARE(box.defaultButton, QMessageBox::Cancel);
    QCOMPARE(log.count(), 0);
    QCOMPARE(files, before);
    QCOMPARE(tree.tree(), treeBefore);
}

void TestMoveCheck::declinedQuestionChecksNothing_data()
{
    QTest::addColumn<int>("answer"); // NoButton presses Escape
    QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    QTest::newRow("Escape") << int(QMessageBox::NoButton);
}

// Both ways of declining must give false and stop the check before it looks at the folder.
void TestMoveCheck::declinedQuestionChecksNothing()
{
    QFETCH(int, answer);
    TreeBuilder tree;
    QStringList files { tree.file(QStringLiteral("a.txt"), QByteArray("a")) };

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::StandardButton(answer));
    // The folder is missing, yet no report follows the declined question.
    QVERIFY(!FileManip::checkMoveFileListPossible(
        files, tree.path(QStringLiteral("gone")), nullptr, true));
    VERIFY_BOXES(answerer);
    // A look at the missing folder would have raised a second box, so a count of one shows that
    // the check ended with the question.
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.boxes().first().title, QStringLiteral("Move confirmation!"));
    QCOMPARE(log.count(), 0);
}

// Box text and logged details are separate columns because their wording differs: for the
// read-only folder the box adds "Check permission." on a second line, while the record ends after
// the path.
void TestMoveCheck::receivingFolderChecks_data()
{
    QTest::addColumn<QString>("kind"); // missing, file, read-only, writable
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // %D: the folder's path
    QTest::addColumn<QString>("details");

    QTest::newRow("missing")
        << QStringLiteral("missing") << QStringLiteral("Move impossible")
        << QStringLiteral("Target directory does not exist. Some files might have been deleted "
                          "outside the application.\n Refresh the icon pane")
        << QStringLiteral("Move impossible. Target directory does not exist.");
    QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("Move file error !")
                            << QStringLiteral("Target %D is not a directory.")
                            << QStringLiteral("Move file error. Target %D is not a directory.");
    QTest::newRow("read-only") << QStringLiteral("read-only") << QStringLiteral("Move failed")
                               << QStringLiteral("Cannot write in directory %D.\nCheck permission.")
                               << QStringLiteral("Move failed. Cannot write in directory %D.");
    // An empty title marks the row that must pass: no answer is queued, and receivingFolderChecks
    // then expects true, no box and no record.
    QTest::newRow("writable") << QStringLiteral("writable") << QString() << QString() << QString();
}

void TestMoveCheck::receivingFolderChecks()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, details);

    // The superuser can write into a folder of mode 0555, so this row means something only for an
    // ordinary user.
    if (kind == QLatin1String("read-only"))
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // Only composes the path; for the "missing" row nothing is ever made there. The %1 in the name
    // must reach box and record literally.
    const QString dest = tree.path(longFolder + QStringLiteral(" #%1"));
    if (kind == QLatin1String("file"))
        tree.file(longFolder + QStringLiteral(" #%1"), QByteArray("not a folder"));
    if (kind == QLatin1String("read-only") || kind == QLatin1String("writable"))
        tree.dir(longFolder + QStringLiteral(" #%1"));
    if (kind == QLatin1String("read-only"))
        tree.chmod(longFolder + QStringLiteral(" #%1"), 0555);
    QStringList files { tree.file(QStringLiteral("a.txt"), QByteArray("a")) };
    // Taken once the fixture is complete, so that the later comparison shows any file the write
    // check might leave behind.
    const QStringList treeBefore = tree.tree();

    LogCapture log;
    BoxAnswerer answerer(&log);
    if (!title.isEmpty())
        answerer.expect(QMessageBox::Ok);
    // With the last argument false the question is left out, so a box that appears can only be the
    // report on the folder.
    const bool result = FileManip::checkMoveFileListPossible(files, dest, nullptr, false);

    VERIFY_BOXES(answerer);
    QCOMPARE(tree.tree(), treeBefore);
    if (title.isEmpty()) {
        QVERIFY(result);
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(log.count(), 0);
        return;
    }
    QVERIFY(!result);
    QCOMPARE(answerer.count(), 1);
    const SeenBox &box = answerer.boxes().first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text.replace(QStringLiteral("%D"), dest));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The single Ok answers Return whether or not it was marked as default.
    QCOMPARE(box.defaultButton, QMessageBox::Ok);
    // One record already exists when the box comes up, so the failure is logged before the user
    // has to react.
    QCOMPARE(box.recordsWhenShown, 1);
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_MOVEFAILED|")
            + details.replace(QStringLiteral("%D"), dest) });
    // The comparison above has made sure that there is exactly one record, so first() has an
    // element to return.
    const vo::LogRecord &record = log.records().first();
    QCOMPARE(record.loggerName, QStringLiteral("dragndrop.filemanip"));
    QCOMPARE(record.origin, 3);
    QCOMPARE(record.file, QStringLiteral("libdragndrop/filemanip_move.cpp"));
    QCOMPARE(record.function, QString::fromLatin1(checkFunction));
    // Only a positive number is asked for, so that edits to the source that shift its lines do not
    // break the test.
    QVERIFY(record.line > 0);
}

void TestMoveCheck::folderVanishesWhileQuestionIsOpen()
{
    TreeBuilder tree;
    const QString dest = tree.dir(QStringLiteral("dest"));
    QStringList files { tree.file(QStringLiteral("a.txt"), QByteArray("a")) };

    LogCapture log;
    BoxAnswerer answerer(&log);
    // The folder is deleted while the question is still open and Yes is given afterwards. The
    // check has to look at the disk after the answer; a result taken before the question would
    // wrongly let the move start.
    answerer.expect(QMessageBox::Yes, [&] { QDir(dest).removeRecursively(); });
    answerer.expect(QMessageBox::Ok);
    QVERIFY(!FileManip::checkMoveFileListPossible(files, dest, nullptr, true));

    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.boxes().at(0).title, QStringLiteral("Move confirmation!"));
    QCOMPARE(answerer.boxes().at(0).recordsWhenShown, 0);
    QCOMPARE(answerer.boxes().at(1).title, QStringLiteral("Move impossible"));
    QCOMPARE(answerer.boxes().at(1).recordsWhenShown, 1);
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral(
            "FILEMANIP_MOVEFAILED|Move impossible. Target directory does not exist.") });
}

void TestMoveCheck::boxesUseParentResolvedAtStart()
{
    TreeBuilder tree;
    // A file as the target makes a report follow the question, which gives two boxes whose parents
    // can be compared.
    const QString notAFolder = tree.file(QStringLiteral("dest"), QByteArray("x"));
    QStringList files { tree.file(QStringLiteral("a.txt"), QByteArray("a")) };

    QWidget window;
    window.show();
    window.activateWindow();
    // Activation is up to the window system and comes some time after the request, so the test
    // waits for it before a null widget can resolve to this window.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The active window stands in for the null widget, also for the box that
    // follows the question, after which no window is active any more.
    {
        // The block ends this answerer before the next one is made, so the second half counts its
        // boxes from zero. The refused call moved nothing, so files and target can be used again.
        BoxAnswerer answerer;
        answerer.expect(QMessageBox::Yes);
        answerer.expect(QMessageBox::Ok);
        QVERIFY(!FileManip::checkMoveFileListPossible(files, notAFolder, nullptr, true));
        VERIFY_BOXES(answerer);
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.boxes().at(0).parent, &window);
        QCOMPARE(answerer.boxes().at(1).parent, &window);
    }
    {
        // This widget is never shown and so cannot be the active window. Finding it as the parent
        // of both boxes proves that a widget passed in is used itself.
        QWidget given;
        BoxAnswerer answerer;
        answerer.expect(QMessageBox::Yes);
        answerer.expect(QMessageBox::Ok);
        QVERIFY(!FileManip::checkMoveFileListPossible(files, notAFolder, &given, true));
        VERIFY_BOXES(answerer);
        QCOMPARE(answerer.count(), 2);
        QCOMPARE(answerer.boxes().at(0).parent, &given);
        QCOMPARE(answerer.boxes().at(1).parent, &given);
    }
}

DRAGNDROP_TEST_MAIN(TestMoveCheck)
#include "tst_filemanip_movecheck.moc"
