// The batch move: each item renamed into the receiving folder, the stops at
// the first refusal, overwriting, free numbered names, failed renames that
// let the batch go on, and what is on disk afterwards.

#include "boxanswerer.h"
#include "filemanip.h"
#include "logcapture.h"
#include "realfilesystems.h"
#include "secondfilesystem.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

using vo::FileManip;

namespace {

// The text a record must carry as its function. stopsAtFirstRefusal and failedRenameLetsBatchGoOn
// compare it character for character, so a changed parameter list in that signature has to be
// repeated here.
const char moveFunction[] = "static bool vo::FileManip::moveFileList(QStringList&, const QString&, "
                            "QWidget*, bool, bool, bool)";

// "title | text", with " | informative text" when the box has one.
QStringList seen(const BoxAnswerer &answerer)
{
    // Turning the boxes into one list lets a single comparison check their number, order and
    // wording. An extra, missing or swapped box therefore shows up as a list difference.
    QStringList result;
    for (const SeenBox &box : answerer.boxes()) {
        QString line = box.title + QStringLiteral(" | ") + box.text;
        // The separator is left out together with an empty informative text, so the overwrite
        // question is expected as "title | text" with nothing trailing.
        if (!box.informativeText.isEmpty())
            line += QStringLiteral(" | ") + box.informativeText;
        result.append(line);
    }
    return result;
}

// Fills the named placeholders of the expected texts in a copy, leaving the caller's list as it
// was. The item is put in first and the folder second, so an item path that itself held "{dest}"
// would be changed by the second step. Callers whose texts have no "{item}" pass an empty string
// for it.
QStringList filled(QStringList texts, const QString &item, const QString &dest)
{
    for (QString &text : texts)
        text.replace(QStringLiteral("{item}"), item).replace(QStringLiteral("{dest}"), dest);
    return texts;
}

// A file that cannot be opened yields a marker instead of an empty array, so a missing file
// differs from an empty one. stopsAtFirstRefusal also relies on this for items that are absent:
// the marker read before the call has to equal the marker read after it.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool entryExists(const QString &path)
{
    // lstat looks at the entry itself and does not follow a link, so a link counts as existing
    // even when its target is gone. A failure of the call for whatever reason counts as "not
    // there".
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The box for a rename that failed. The kind, "file" or "directory", goes in twice, at both places
// of %1. The two-argument form of arg() fills everything in one pass, so a path that contains "%1"
// or "%2", as in failedRenameLetsBatchGoOn, stays as written and is not taken for a marker.
QString rowNine(const QString &kind, const QString &path)
{
    return QStringLiteral("Move failed | Cannot move %1 %2. | Please check permissions of the %1 "
                          "and its parents.")
        .arg(kind, path);
}

// The log counterpart of rowNine, with its own shorter wording. The tests of failing renames
// compare both, so a change to the message usually touches the two functions together.
QString rowNineRecord(const QString &kind, const QString &path)
{
    return QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move %1 %2. Check permission.")
        .arg(kind, path);
}

// The comparison is exact, so the blank after the line break belongs to the expected text.
const QString missingText
    = QStringLiteral("Move impossible | Some files may have been deleted outside the "
                     "application.\n Refresh the icon pane.");
const QString missingRecord = QStringLiteral(
    "FILEMANIP_MOVEFAILED|Move failed. Some files may have been deleted outside the "
    "application. Refresh the icon pane.");
const QString identicalText
    = QStringLiteral("Move warning | Source and destination are identical. Item(s) not moved.");
const QString identicalRecord = QStringLiteral(
    "FILEMANIP_MOVEFAILED|Move failed. Source and destination are identical. Item(s) not moved.");
// A template, unlike the two texts above: it has to go through filled() before it is compared with
// a box. The record below names no path and is compared as it stands.
const QString containsText
    = QStringLiteral("Move failed | Source directory: \n{item} \ncontains target directory: "
                     "\n{dest}\n\nCannot move an object into itself!");
const QString containsRecord = QStringLiteral(
    "FILEMANIP_MOVEFAILED|Move failed. Source directory contains target directory");

// The names in a folder as the system lists them, those that the framework
// cannot decode included (its own listings leave them out).
QList<QByteArray> rawNames(const QString &folder)
{
    QList<QByteArray> names;
    // A folder that cannot be opened gives a null listing. The loop then ends at its first test,
    // closedir is skipped, and the result is an empty list, which a caller cannot tell from an
    // empty folder.
    DIR *const listing = ::opendir(QFile::encodeName(folder).constData());
    while (const dirent *entry = listing ? ::readdir(listing) : nullptr) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    if (listing)
        ::closedir(listing);
    // readdir returns entries in no fixed order. The names are sorted by their bytes, and a caller
    // has to sort its expected names as byte arrays too, as folderReplacesFolderOfItsName does.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes a file or, for a name ending in "/", a folder holding "inner.txt";
// either holds content. Returns the path without the trailing "/".
QString makeItem(TreeBuilder &tree, const QString &relative, const QByteArray &content)
{
    // For "src/docs/" the file written is "src/docs/inner.txt" and the path returned is that of
    // "src/docs", with the one trailing character chopped off. The same string without the slash
    // makes a plain file of that name.
    if (relative.endsWith(QLatin1Char('/'))) {
        tree.file(relative + QStringLiteral("inner.txt"), content);
        return tree.path(relative.chopped(1));
    }
    return tree.file(relative, content);
}

// The content of a file, or of "inner.txt" in a folder.
QByteArray itemContent(const QString &path)
{
    // A path that does not exist is not a folder, so it falls to contentOf and yields
    // "<unreadable>". A move that left nothing at the target thus fails as a content mismatch.
    return QFileInfo(path).isDir() ? contentOf(path + QStringLiteral("/inner.txt"))
                                   : contentOf(path);
}

} // namespace

// Each test lays out a temporary tree, queues the answers for the boxes it expects, calls
// moveFileList, and then checks boxes, records and the disk. The three flags of the call are, in
// order: ask for confirmation, give a free numbered name, and run the check before the first item.
// A slot ending in _data supplies the rows of the test with the same name, and Qt Test runs
// cleanup() after each row.
class TestMove : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void movesEveryItemAfterConfirmation();
    void stopsAtFirstRefusal_data();
    void stopsAtFirstRefusal();
    void containment_data();
    void containment();
    void emptyList_data();
    void emptyList();
    void preCheckRefusalMovesNothing_data();
    void preCheckRefusalMovesNothing();
    void eventsAreProcessedBeforeTheFirstItem();
    void foldersSwappedForLinksMidBatchAreNotFollowed();
    void failedRenameLetsBatchGoOn();
    void failedRenameForPermission_data();
    void failedRenameForPermission();
    void overwrite_data();
    void overwrite();
    void crossFileSystemOverwriteKeepsBoth_data();
    void crossFileSystemOverwriteKeepsBoth();
    void replacedObjectThatCannotBeDeletedIsReported_data();
    void replacedObjectThatCannotBeDeletedIsReported();
    void folderReplacesFolderOfItsName_data();
    void folderReplacesFolderOfItsName();
    void nameTooLongIsSaid_data();
    void nameTooLongIsSaid();
    void overwriteWhereNothingCanBeSetAside();
    void numberedNames_data();
    void numberedNames();
    void unusualNames_data();
    void unusualNames();
    void unrepresentablePathTouchesNothing_data();
    void unrepresentablePathTouchesNothing();
    void pathForms_data();
    void pathForms();

private:
    // The working folder the program was started in, which cleanup() goes back to.
    QString m_startFolder;
};

void TestMove::initTestCase()
{
    // Has to be read before the first test runs, because several rows change the working folder
    // and it belongs to the whole process.
    m_startFolder = QDir::currentPath();
}

void TestMove::cleanup()
{
    // Runs after a failed row as well. Without it, relative paths in a later row would be resolved
    // inside the tree of an earlier one.
    QDir::setCurrent(m_startFolder);
}

void TestMove::movesEveryItemAfterConfirmation()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString dest = tree.dir(QStringLiteral("dest"));
    // A folder stands between two files, so the batch has to get past both kinds of item, and the
    // question below has a first, a middle and a last name to list.
    QStringList files { makeItem(tree, QStringLiteral("src/a.txt"), "a"),
        makeItem(tree, QStringLiteral("src/docs/"), "docs"),
        makeItem(tree, QStringLiteral("src/z.txt"), "z") };
    // The list is handed over by non-const reference. The copy lets the end of the test prove that
    // the batch left it unchanged.
    const QStringList before = files;

    QWidget owner;
    LogCapture log;
    BoxAnswerer answerer(&log);
    // One answer covers the batch. The receiving folder is empty, so no overwrite question follows
    // although confirmation is on.
    answerer.expect(QMessageBox::Yes);
    QVERIFY(FileManip::moveFileList(files, dest, &owner, true, false, true));

    VERIFY_BOXES(answerer);
    // The question puts one name on each line: "a.txt," and "docs," and then "and z.txt," for the
    // last, followed by the folder. Names appear here without their paths.
    QCOMPARE(seen(answerer),
        QStringList { QStringLiteral("Move confirmation! | You are about to move:\n\na.txt,\n"
                                     "docs,\nand z.txt,\n\nin %1, are you sure?")
                          .arg(dest) });
    QCOMPARE(answerer.boxes().first().parent, &owner);
    QCOMPARE(log.count(), 0);
    // The source folder itself stays; it has merely been emptied.
    QCOMPARE(tree.tree(QStringLiteral("src")), QStringList());
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // commas inside the list would otherwise split it into several macro arguments.
    QCOMPARE(tree.tree(QStringLiteral("dest")),
        (QStringList { QStringLiteral("a.txt"), QStringLiteral("docs/"),
            QStringLiteral("docs/inner.txt"), QStringLiteral("z.txt") }));
    QCOMPARE(contentOf(dest + QStringLiteral("/a.txt")), QByteArray("a"));
    QCOMPARE(contentOf(dest + QStringLiteral("/docs/inner.txt")), QByteArray("docs"));
    QCOMPARE(files, before);
}

// Each row names a kind of item that ends the batch, and stopsAtFirstRefusal builds that item from
// the word in the first column. Adding a row with a new word therefore needs a branch there as
// well.
void TestMove::stopsAtFirstRefusal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer"); // to the overwrite question; -1: none asked
    QTest::addColumn<QStringList>("boxes"); // {item}: the stopping item, {dest}: the folder
    QTest::addColumn<QStringList>("records");

    const QStringList none;
    // Here and in the other refusal rows confirmation is off, so the boxes listed are reports that
    // are closed with Ok and come with one record.
    QTest::newRow("missing item") << QStringLiteral("missing") << false << -1
                                  << QStringList { missingText } << QStringList { missingRecord };
    QTest::newRow("link to a file")
        << QStringLiteral("file link") << false << -1
        << QStringList { QStringLiteral(
               "Move failed | Object {item} is a symbolic link. Cannot move "
               "a symbolic link.") }
        << QStringList { QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move a symbolic link.") };
    QTest::newRow("link to a folder")
        << QStringLiteral("folder link") << false << -1
        << QStringList { QStringLiteral(
               "Move failed | Object {item} is a symbolic link. Cannot move "
               "a symbolic link.") }
        << QStringList { QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move a symbolic link.") };
    QTest::newRow("folder holding the receiving folder")
        << QStringLiteral("holder") << false << -1 << QStringList { containsText }
        << QStringList { containsRecord };
    QTest::newRow("item already in the receiving folder")
        << QStringLiteral("already there") << false << -1 << QStringList { identicalText }
        << QStringList { identicalRecord };
    // Without autoRename and without a question, the item itself would be
    // taken for the object to overwrite.
    QTest::newRow("item reached again through a link to its folder")
        << QStringLiteral("through link") << false << -1 << QStringList { identicalText }
        << QStringList { identicalRecord };
    // Declining ends the batch with the question alone: no report follows it and nothing is
    // logged, because the user made the choice.
    QTest::newRow("overwrite declined")
        << QStringLiteral("taken") << true << int(QMessageBox::Cancel)
        << QStringList { QStringLiteral("Move warning! | An object taken.txt already exists in "
                                        "directory {dest}. Do you want to overwrite it?") }
        << none;
    // NoButton has the value 0, so it passes the "answer >= 0" tests below and still counts as a
    // question that was asked. That is why "no question" is written as -1 and not as 0.
    QTest::newRow("overwrite escaped")
        << QStringLiteral("taken") << true << int(QMessageBox::NoButton)
        << QStringList { QStringLiteral("Move warning! | An object taken.txt already exists in "
                                        "directory {dest}. Do you want to overwrite it?") }
        << none;
    // "." and ".." lead back to the receiving folder or above it: a silent
    // stop, before ".." (which holds the receiving folder) is reported.
    QTest::newRow("current folder") << QStringLiteral("dot") << false << -1 << none << none;
    // The working folder of this row is the receiving folder, so ".." is the root of the tree.
    QTest::newRow("parent folder") << QStringLiteral("dot-dot") << false << -1 << none << none;
}

void TestMove::stopsAtFirstRefusal()
{
    QFETCH(QString, kind);
    QFETCH(bool, confirm);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, records);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    QString dest = tree.dir(QStringLiteral("dest"));
    QString stopper;
    if (kind == QLatin1String("missing")) {
        // Just a path: nothing is created under it, so the item is missing from the start.
        stopper = tree.path(QStringLiteral("src/gone.txt"));
    } else if (kind == QLatin1String("file link")) {
        // The target really exists, so the refusal comes from the item being a link and not from a
        // dangling one that could pass for missing.
        tree.file(QStringLiteral("src/target.txt"), QByteArray("t"));
        stopper = tree.symlink(
            QStringLiteral("src/link.txt"), tree.path(QStringLiteral("src/target.txt")));
    } else if (kind == QLatin1String("folder link")) {
        tree.dir(QStringLiteral("src/targetdir"));
        stopper = tree.symlink(
            QStringLiteral("src/linkdir"), tree.path(QStringLiteral("src/targetdir")));
    } else if (kind == QLatin1String("holder")) {
        // The receiving folder is replaced by one two levels inside the item, so that moving the
        // item would put it into itself.
        stopper = tree.dir(QStringLiteral("outer"));
        dest = tree.dir(QStringLiteral("outer/inner/dest"));
    } else if (kind == QLatin1String("already there")) {
        stopper = tree.file(QStringLiteral("dest/here.txt"), QByteArray("here"));
    } else if (kind == QLatin1String("through link")) {
        // The file is made under the real folder first, and the variable is then pointed at a link
        // to that folder. The item's path and the receiving path thus differ as text while leading
        // to the same place; comparing the strings would miss it.
        stopper = tree.file(QStringLiteral("dest/here.txt"), QByteArray("here"));
        dest = tree.symlink(QStringLiteral("destlink"), dest);
    } else if (kind == QLatin1String("taken")) {
        stopper = tree.file(QStringLiteral("src/taken.txt"), QByteArray("new"));
        // The content differs from the new file's, so the end of the test can tell that the
        // declined overwrite left the old file in place.
        tree.file(QStringLiteral("dest/taken.txt"), QByteArray("old"));
    } else if (kind == QLatin1String("dot")) {
        // The item is the bare relative path ".", which means something only together with the
        // working folder set here.
        QVERIFY(QDir::setCurrent(tree.dir(QStringLiteral("src/cwd"))));
        stopper = QStringLiteral(".");
    } else if (kind == QLatin1String("dot-dot")) {
        QVERIFY(QDir::setCurrent(dest));
        stopper = QStringLiteral("..");
    }
    const QString first = tree.file(QStringLiteral("files/first.txt"), QByteArray("first"));
    const QString last = tree.file(QStringLiteral("files/last.txt"), QByteArray("last"));
    // State from before the call. For the missing item this is false and the content is the
    // "<unreadable>" marker, and both must be the same afterwards.
    const bool stopperExisted = entryExists(stopper);
    const QByteArray stopperContent = contentOf(stopper);
    // The stopping item sits in the middle: the one before it shows that finished moves are kept,
    // the one after it that the batch did not go on.
    QStringList files { first, stopper, last };
    const QStringList before = files;

    QWidget owner;
    LogCapture log;
    BoxAnswerer answerer(&log);
    if (answer >= 0)
        answerer.expect(QMessageBox::StandardButton(answer));
    // Queues Ok for the boxes that are reports. With "overwrite declined" the answer above already
    // covers the single box, so the loop starts at 1 and adds nothing. With "missing item" the
    // answer is -1, so it starts at 0 and adds one Ok. The rows for "." and ".." list no boxes and
    // queue nothing.
    for (int i = answer >= 0 ? 1 : 0; i < boxes.size(); ++i)
        answerer.expect(QMessageBox::Ok);
    // The result is false even though the first item was moved: a stop is a failure of the batch
    // as a whole, without any rollback.
    QVERIFY(!FileManip::moveFileList(files, dest, &owner, confirm, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer), filled(boxes, stopper, dest));
    QCOMPARE(log.summaries(), filled(records, stopper, dest));
    for (const SeenBox &box : answerer.boxes()) {
        QCOMPARE(box.parent, &owner);
        QCOMPARE(box.icon, QMessageBox::Warning);
        // The number of records already written when the box opened. It is 1 for a report, so the
        // record precedes its box, and 0 for a question, which is not logged.
        QCOMPARE(box.recordsWhenShown, int(records.size()));
    }
    if (answer >= 0) {
        // Cancel is the default button, so pressing Enter without reading does not overwrite
        // anything.
        QCOMPARE(answerer.boxes().first().buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(answerer.boxes().first().defaultButton, QMessageBox::Cancel);
    }
    // Rows without records have no first record to look at. For the others, the comparison of the
    // summaries above has already ended the function if the log was empty.
    if (!records.isEmpty()) {
        QCOMPARE(log.records().first().file, QStringLiteral("libdragndrop/filemanip_move.cpp"));
        QCOMPARE(log.records().first().function, QString::fromLatin1(moveFunction));
    }

    // The first item moved, the stopping one and the last untouched.
    QCOMPARE(contentOf(dest + QStringLiteral("/first.txt")), QByteArray("first"));
    QVERIFY(!entryExists(first));
    QCOMPARE(contentOf(last), QByteArray("last"));
    QVERIFY(!entryExists(dest + QStringLiteral("/last.txt")));
    QCOMPARE(entryExists(stopper), stopperExisted);
    // A folder as the stopping item is covered by the existence check; its content is compared
    // through whatever contentOf gave for it before the call.
    QCOMPARE(contentOf(stopper), stopperContent);
    if (kind == QLatin1String("taken"))
        QCOMPARE(contentOf(dest + QStringLiteral("/taken.txt")), QByteArray("old"));
    QCOMPARE(files, before);
}

void TestMove::containment_data()
{
    QTest::addColumn<QString>("item"); // relative to the tree, or "<top>": /tmp below the root
    QTest::addColumn<QString>("dest"); // relative to the tree, or "<top>"
    QTest::addColumn<bool>("refused");

    QTest::newRow("folder into itself") << QStringLiteral("docs") << QStringLiteral("docs") << true;
    QTest::newRow("folder into a folder deep inside")
        << QStringLiteral("docs") << QStringLiteral("docs/a/b") << true;
    QTest::newRow("folder into itself reached through a link")
        << QStringLiteral("docs") << QStringLiteral("link-to-docs/a") << true;
    // Guards against a containment test by bare text prefix: "/docs2" begins with "/docs" yet is
    // not inside it. This is the one row where the move has to succeed.
    QTest::newRow("folder into a sibling whose name begins with its own")
        << QStringLiteral("docs") << QStringLiteral("docs2") << false;
    // A folder directly below the root: its parent's canonical path already
    // ends in "/", which must not be doubled.
    QTest::newRow("folder below the root into itself")
        << QStringLiteral("<top>") << QStringLiteral("<top>") << true;
    QTest::newRow("folder below the root into a folder inside it")
        << QStringLiteral("<top>") << QStringLiteral("docs2") << true;
}

void TestMove::containment()
{
    QFETCH(QString, item);
    QFETCH(QString, dest);
    QFETCH(bool, refused);

    // The tree lies in /tmp, so that a folder directly below the root can be
    // moved into itself or into a folder of the tree. The refusal comes
    // before any rename call.
    const QString top = QFileInfo(QStringLiteral("/tmp")).canonicalFilePath();
    // The "<top>" rows depend on this. Where /tmp leads to a folder deeper than one level below
    // the root, the test fails here, before any move is tried.
    QCOMPARE(QFileInfo(top).dir().canonicalPath(), QStringLiteral("/"));
    TreeBuilder tree(top);
    QVERIFY(tree.isValid());
    tree.file(QStringLiteral("docs/a/b/inner.txt"), QByteArray("inner"));
    tree.dir(QStringLiteral("docs2"));
    // Lets a row name a place inside "docs" by a path that does not contain "docs/a" under the
    // item's own spelling, so the link has to be resolved to notice the containment.
    tree.symlink(QStringLiteral("link-to-docs"), tree.path(QStringLiteral("docs")));
    // In the "<top>" rows the item is the system's own temporary folder, not a copy in the tree.
    // Such rows must remain ones that are refused; a row that expected success would ask for that
    // folder to be moved.
    const QString itemPath = item == QLatin1String("<top>") ? top : tree.path(item);
    const QString destPath = dest == QLatin1String("<top>") ? top : tree.path(dest);
    QStringList files { itemPath };

    LogCapture log;
    BoxAnswerer answerer(&log);
    if (refused)
        answerer.expect(QMessageBox::Ok);
    QCOMPARE(FileManip::moveFileList(files, destPath, nullptr, false, false, false), !refused);

    VERIFY_BOXES(answerer);
    if (refused) {
        // The box quotes the receiving folder as it was passed, so in the row with the link it
        // shows the path through the link and not the resolved one.
        QCOMPARE(seen(answerer), filled(QStringList { containsText }, itemPath, destPath));
        QCOMPARE(log.summaries(), QStringList { containsRecord });
        QCOMPARE(tree.read(QStringLiteral("docs/a/b/inner.txt")), QByteArray("inner"));
    } else {
        QCOMPARE(answerer.count(), 0);
        // The folder arrived whole under its own name, next to nothing else that was in "docs2".
        QCOMPARE(tree.read(QStringLiteral("docs2/docs/a/b/inner.txt")), QByteArray("inner"));
    }
}

void TestMove::emptyList_data()
{
    QTest::addColumn<bool>("checkFirst");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answer"); // -1: no question
    QTest::newRow("no pre-check") << false << true << -1;
    QTest::newRow("pre-check without question") << true << false << -1;
    // Without items there is no name to show, so the question falls back to a count, "0 files".
    QTest::newRow("pre-check asks in the count form") << true << true << int(QMessageBox::Yes);
    QTest::newRow("pre-check declined") << true << true << int(QMessageBox::Cancel);
}

void TestMove::emptyList()
{
    QFETCH(bool, checkFirst);
    QFETCH(bool, confirm);
    QFETCH(int, answer);

    TreeBuilder tree;
    const QString dest = tree.dir(QStringLiteral("dest"));
    QStringList files;
    LogCapture log;
    BoxAnswerer answerer(&log);
    if (answer >= 0)
        answerer.expect(QMessageBox::StandardButton(answer));
    // An empty batch returns false in all four rows, after Yes as much as after Cancel. With no
    // record and no report either, false here does not mean that something went wrong.
    QVERIFY(!FileManip::moveFileList(files, dest, nullptr, confirm, false, checkFirst));

    VERIFY_BOXES(answerer);
    const QStringList question { QStringLiteral(
        "Move confirmation! | You are about to move 0 files in %1, are you sure?")
                                     .arg(dest) };
    QCOMPARE(seen(answerer), answer >= 0 ? question : QStringList());
    QCOMPARE(log.count(), 0);
    QVERIFY(files.isEmpty());
}

void TestMove::preCheckRefusalMovesNothing_data()
{
    QTest::addColumn<QString>("dest"); // relative to the tree
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes"); // {dest}: the folder
    QTest::addColumn<QStringList>("records");

    const QString question = QStringLiteral(
        "Move confirmation! | You are about to move a.txt in {dest}, are you sure?");
    // The folder is missing in this row too, but the refusal comes from the user. That no second
    // box appears shows that the question is asked before the folder is looked at.
    QTest::newRow("question declined") << QStringLiteral("gone") << int(QMessageBox::Cancel)
                                       << QStringList { question } << QStringList();
    QTest::newRow("missing folder")
        << QStringLiteral("gone") << int(QMessageBox::Yes)
        << QStringList { question,
               QStringLiteral("Move impossible | Target directory does not exist. Some "
                              "files might have been deleted outside the application.\n "
                              "Refresh the icon pane") }
        << QStringList { QStringLiteral(
               "FILEMANIP_MOVEFAILED|Move impossible. Target directory does not exist.") };
    QTest::newRow("a file") << QStringLiteral("plain.txt") << int(QMessageBox::Yes)
                            << QStringList { question,
                                   QStringLiteral(
                                       "Move file error ! | Target {dest} is not a directory.") }
                            << QStringList { QStringLiteral(
                                   "FILEMANIP_MOVEFAILED|Move file error. Target {dest} is not a "
                                   "directory.") };
}

void TestMove::preCheckRefusalMovesNothing()
{
    QFETCH(QString, dest);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, records);

    TreeBuilder tree;
    tree.file(QStringLiteral("plain.txt"), QByteArray("plain"));
    QStringList files { tree.file(QStringLiteral("src/a.txt"), QByteArray("a")) };
    const QStringList treeBefore = tree.tree();

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::StandardButton(answer));
    // The first expected box is the question, answered above, so Ok is queued from the second box
    // on. A declined question has one box and adds nothing.
    for (int i = 1; i < boxes.size(); ++i)
        answerer.expect(QMessageBox::Ok);
    QVERIFY(!FileManip::moveFileList(files, tree.path(dest), nullptr, true, false, true));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer), filled(boxes, QString(), tree.path(dest)));
    QCOMPARE(log.summaries(), filled(records, QString(), tree.path(dest)));
    // Covers the missing folder as well: the refusal must not have created it.
    QCOMPARE(tree.tree(), treeBefore);
}

void TestMove::eventsAreProcessedBeforeTheFirstItem()
{
    TreeBuilder tree;
    const QString dest = tree.dir(QStringLiteral("dest"));
    // Two items, so that the second one, still in "src" at the end, shows that the batch stopped
    // at the first and did not merely skip it.
    QStringList files { tree.file(QStringLiteral("src/a.txt"), QByteArray("a")),
        tree.file(QStringLiteral("src/b.txt"), QByteArray("b")) };

    // Delivered by the event processing that opens the first turn, before
    // the item is looked at.
    QTimer::singleShot(0, [&] { QFile::remove(files.first()); });
    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    // The file exists when the call begins and is gone when the item's turn comes, so the expected
    // box is the one for a missing item. The pre-check is off, which leaves the event processing
    // before the first item as the point where the timer can fire.
    QVERIFY(!FileManip::moveFileList(files, dest, nullptr, false, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer), QStringList { missingText });
    QCOMPARE(log.summaries(), QStringList { missingRecord });
    QCOMPARE(tree.list(QStringLiteral("src")), QStringList { QStringLiteral("b.txt") });
    QCOMPARE(tree.list(QStringLiteral("dest")), QStringList());
}

// The items' folder and the receiving folder are held open for the batch:
// where another program puts links in their places between two items, the
// batch neither takes what the links lead to nor puts anything there.
void TestMove::foldersSwappedForLinksMidBatchAreNotFollowed()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString dest = tree.dir(QStringLiteral("dest"));
    // Both items lie in one folder and the second is still to be moved when the swap happens. The
    // file of the same name in "elsewhere" is what a lookup by path would then find.
    QStringList files { tree.file(QStringLiteral("src/a"), QByteArray("a")),
        tree.file(QStringLiteral("src/b"), QByteArray("b")) };
    tree.file(QStringLiteral("elsewhere/b"), QByteArray("not the user's b"));
    tree.dir(QStringLiteral("decoy"));

    QTimer swap;
    QObject::connect(&swap, &QTimer::timeout, [&] {
        // Waits until the first item has arrived, which places the swap between the two items. The
        // presence of "src.old" marks the swap as done, so later timeouts leave the tree alone.
        if (!tree.exists(QStringLiteral("dest/a")) || tree.exists(QStringLiteral("src.old")))
            return;
        QVERIFY(
            QFile::rename(tree.path(QStringLiteral("src")), tree.path(QStringLiteral("src.old"))));
        // The folders are renamed, not deleted: a descriptor opened earlier still refers to the
        // same folder under its new name, which is where the second item is expected.
        QVERIFY(QFile::rename(dest, tree.path(QStringLiteral("dest.old"))));
        tree.symlink(QStringLiteral("src"), tree.path(QStringLiteral("elsewhere")));
        tree.symlink(QStringLiteral("dest"), tree.path(QStringLiteral("decoy")));
    });
    // An interval of 0 makes the timer fire whenever events are processed. It has to repeat: the
    // first processing comes before the first item, when "dest/a" does not exist yet, and a single
    // shot would be used up there.
    swap.start(0);
    BoxAnswerer answerer;
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));

    VERIFY_BOXES(answerer);
    // Both items ended up in the folder that was the receiving one at the start, although its path
    // had come to lead to "decoy".
    QCOMPARE(tree.list(QStringLiteral("dest.old")), QStringList({ "a", "b" }));
    QCOMPARE(tree.read(QStringLiteral("dest.old/b")), QByteArray("b"));
    QCOMPARE(tree.read(QStringLiteral("elsewhere/b")), QByteArray("not the user's b"));
    QCOMPARE(tree.list(QStringLiteral("decoy")), QStringList());
}

void TestMove::failedRenameLetsBatchGoOn()
{
    // A rename cannot cross from one file system to another, which makes it fail for any user,
    // root included. The macro supplies the name otherBase used below.
    REQUIRE_SECOND_FILE_SYSTEM(otherBase);
    TreeBuilder tree;
    TreeBuilder other(otherBase);
    QVERIFY(tree.isValid() && other.isValid());
    const QString dest = tree.dir(QStringLiteral("dest"));
    // The name has a "%2", a "#", a non-ASCII letter and a line break, to show that the path
    // reaches the box and the record unaltered.
    const QString fileThere = other.file(QStringLiteral("b %2 #é\nx.txt"), QByteArray("b"));
    const QString folderThere = makeItem(other, QStringLiteral("folder %1/"), "folder");
    // The two failing items are between two that can be moved, so the last one proves that the
    // batch went on.
    QStringList files { tree.file(QStringLiteral("src/a.txt"), QByteArray("a")), fileThere,
        folderThere, tree.file(QStringLiteral("src/c.txt"), QByteArray("c")) };
    const QStringList before = files;

    QWidget owner;
    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    answerer.expect(QMessageBox::Ok);
    // The result is true although two of four items failed: a failed rename is reported for its
    // item but does not count as a stop. A caller that needs to know about single items cannot
    // learn it from the result.
    QVERIFY(FileManip::moveFileList(files, dest, &owner, true, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer),
        (QStringList { rowNine(QStringLiteral("file"), fileThere),
            rowNine(QStringLiteral("directory"), folderThere) }));
    QCOMPARE(log.summaries(),
        (QStringList { rowNineRecord(QStringLiteral("file"), fileThere),
            rowNineRecord(QStringLiteral("directory"), folderThere) }));
    QCOMPARE(log.records().first().function, QString::fromLatin1(moveFunction));
    for (int i = 0; i < 2; ++i) {
        const SeenBox &box = answerer.boxes().at(i);
        // Each record is written before its own box: one record when the first box opens, two when
        // the second does. Collecting the records until the end of the batch would break this.
        QCOMPARE(box.recordsWhenShown, i + 1);
        verifyFailureBox(box, &owner);
    }
    QCOMPARE(tree.list(QStringLiteral("dest")),
        (QStringList { QStringLiteral("a.txt"), QStringLiteral("c.txt") }));
    QCOMPARE(contentOf(fileThere), QByteArray("b"));
    QCOMPARE(itemContent(folderThere), QByteArray("folder"));
    QCOMPARE(files, before);
}

void TestMove::failedRenameForPermission_data()
{
    QTest::addColumn<QString>("locked"); // the folder made read-only
    QTest::newRow("receiving folder read-only") << QStringLiteral("dest");
    QTest::newRow("item's folder read-only") << QStringLiteral("src");
}

void TestMove::failedRenameForPermission()
{
    // Root is not held back by the permission bits, so the renames would succeed and there would
    // be no failure to observe.
    REQUIRE_UNPRIVILEGED();
    QFETCH(QString, locked);

    TreeBuilder tree;
    const QString dest = tree.dir(QStringLiteral("dest"));
    const QString file = tree.file(QStringLiteral("src/a.txt"), QByteArray("a"));
    const QString folder = makeItem(tree, QStringLiteral("src/docs/"), "docs");
    // Comes after the items are made, since nothing can be created in the folder once it is
    // read-only. A rename needs write permission on the folder it takes from as well as on the one
    // it puts into, hence a row for each.
    tree.chmod(locked, 0555);
    const QStringList treeBefore = tree.tree();
    QStringList files { file, folder };

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    answerer.expect(QMessageBox::Ok);
    // Without the pre-check nothing stops the batch: each item fails alone.
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer),
        (QStringList {
            rowNine(QStringLiteral("file"), file), rowNine(QStringLiteral("directory"), folder) }));
    QCOMPARE(log.summaries(),
        (QStringList { rowNineRecord(QStringLiteral("file"), file),
            rowNineRecord(QStringLiteral("directory"), folder) }));
    QCOMPARE(tree.tree(), treeBefore);
}

void TestMove::overwrite_data()
{
    QTest::addColumn<QString>("item"); // a trailing "/" makes a folder
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("confirm");

    QTest::newRow("file over file without question")
        << QStringLiteral("x") << QStringLiteral("x") << false;
    QTest::newRow("file over file after Yes") << QStringLiteral("x") << QStringLiteral("x") << true;
    QTest::newRow("folder over a file's name")
        << QStringLiteral("x/") << QStringLiteral("x") << true;
    QTest::newRow("file over a folder's name")
        << QStringLiteral("x") << QStringLiteral("x/") << false;
    QTest::newRow("folder over a folder with content")
        << QStringLiteral("x/") << QStringLiteral("x/") << true;
    QTest::newRow("placeholders in names")
        << QStringLiteral("100%1 #é.txt") << QStringLiteral("100%1 #é.txt") << true;
}

void TestMove::overwrite()
{
    QFETCH(QString, item);
    QFETCH(QString, existing);
    QFETCH(bool, confirm);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // The folder's name holds a "%2", which together with the row for an item with "%1" in its
    // name checks that the question is filled in one pass.
    const QString dest = tree.dir(QStringLiteral("in %2 dest"));
    const QString itemPath = makeItem(tree, QStringLiteral("src/") + item, "new");
    const QString name = QFileInfo(itemPath).fileName();
    makeItem(tree, QStringLiteral("in %2 dest/") + existing, "old");
    // A second level inside the old folder, for example "x/more/deep.txt". It must be gone
    // afterwards: the old folder is replaced as a whole, and its content is not merged with the
    // new one.
    if (existing.endsWith(QLatin1Char('/')))
        tree.file(QStringLiteral("in %2 dest/") + existing + QStringLiteral("more/deep.txt"),
            QByteArray("old"));
    // An uninvolved neighbour, which has to survive the replacement.
    tree.file(QStringLiteral("in %2 dest/other.txt"), QByteArray("other"));
    QStringList files { itemPath };

    LogCapture log;
    BoxAnswerer answerer(&log);
    if (confirm)
        answerer.expect(QMessageBox::Yes);
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, confirm, false, false));

    VERIFY_BOXES(answerer);
    const QStringList question { QStringLiteral("Move warning! | An object %1 already exists in "
                                                "directory %2. Do you want to overwrite it?")
                                     .arg(name, dest) };
    QCOMPARE(seen(answerer), confirm ? question : QStringList());
    QCOMPARE(log.count(), 0);
    // The item in place of the old object, and nothing else left behind.
    QCOMPARE(itemContent(dest + QLatin1Char('/') + name), QByteArray("new"));
    // The complete listing expected afterwards. For the item "x/" the list grows to "x",
    // "other.txt", "x/inner.txt", the first entry gets its slash, and sorting gives "other.txt",
    // "x/", "x/inner.txt". Anything left from setting the old object aside would be an extra
    // entry.
    QStringList expected { name, QStringLiteral("other.txt") };
    if (item.endsWith(QLatin1Char('/')))
        expected.append(name + QStringLiteral("/inner.txt"));
    if (item.endsWith(QLatin1Char('/')))
        expected[0] += QLatin1Char('/');
    expected.sort();
    QCOMPARE(tree.tree(QStringLiteral("in %2 dest")), expected);
    QCOMPARE(tree.tree(QStringLiteral("src")), QStringList());
}

void TestMove::crossFileSystemOverwriteKeepsBoth_data()
{
    QTest::addColumn<QString>("item"); // a trailing "/" makes a folder
    QTest::addColumn<QString>("existing"); // empty: nothing in the way
    QTest::addColumn<bool>("confirm");

    QTest::newRow("nothing in the way") << QStringLiteral("x") << QString() << false;
    QTest::newRow("file over file without question")
        << QStringLiteral("x") << QStringLiteral("x") << false;
    QTest::newRow("file over file after Yes") << QStringLiteral("x") << QStringLiteral("x") << true;
    QTest::newRow("folder over folder after Yes")
        << QStringLiteral("x/") << QStringLiteral("x/") << true;
    QTest::newRow("folder over a file's name")
        << QStringLiteral("x/") << QStringLiteral("x") << false;
}

void TestMove::crossFileSystemOverwriteKeepsBoth()
{
    QFETCH(QString, item);
    QFETCH(QString, existing);
    QFETCH(bool, confirm);

    REQUIRE_SECOND_FILE_SYSTEM(otherBase);
    TreeBuilder tree;
    TreeBuilder other(otherBase);
    QVERIFY(tree.isValid() && other.isValid());
    const QString dest = tree.dir(QStringLiteral("dest"));
    const QString itemPath = makeItem(other, item, "new");
    if (!existing.isEmpty())
        makeItem(tree, QStringLiteral("dest/") + existing, "old");
    // Both listings are taken before the call, because the aim is that a failed move across file
    // systems changes neither side.
    const QStringList destBefore = tree.tree(QStringLiteral("dest"));
    const QStringList otherBefore = other.tree();
    QStringList files { itemPath };

    LogCapture log;
    BoxAnswerer answerer(&log);
    // The order of the answers matters: the overwrite question comes first, and Ok belongs to the
    // report of the rename that fails after it.
    if (confirm)
        answerer.expect(QMessageBox::Yes);
    answerer.expect(QMessageBox::Ok);
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, confirm, false, false));

    VERIFY_BOXES(answerer);
    const QString kind
        = item.endsWith(QLatin1Char('/')) ? QStringLiteral("directory") : QStringLiteral("file");
    QStringList expected { rowNine(kind, itemPath) };
    // A question leaves no record, so the list of boxes gets one entry more here while the
    // expected log stays at one.
    if (confirm)
        expected.prepend(QStringLiteral("Move warning! | An object x already exists in directory "
                                        "%1. Do you want to overwrite it?")
                             .arg(dest));
    QCOMPARE(seen(answerer), expected);
    QCOMPARE(log.summaries(), QStringList { rowNineRecord(kind, itemPath) });
    // Both stay: the item where it was, the object under its own name.
    QCOMPARE(other.tree(), otherBefore);
    QCOMPARE(itemContent(itemPath), QByteArray("new"));
    // Comparing the whole listing also shows that the old object did not stay behind under a
    // temporary name after the rename had failed.
    QCOMPARE(tree.tree(QStringLiteral("dest")), destBefore);
    if (!existing.isEmpty())
        QCOMPARE(itemContent(dest + QStringLiteral("/x")), QByteArray("old"));
}

void TestMove::replacedObjectThatCannotBeDeletedIsReported_data()
{
    QTest::addColumn<QString>("blocker"); // in the replaced folder
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("box"); // {aside}: the name it stays under
    QTest::addColumn<QString>("record");

    // The part after "!" is the mode given to the folder. A file in a read-only folder cannot be
    // deleted, so the removal of the replaced folder gets stuck at "locked/file".
    QTest::newRow("read-only folder inside")
        << QStringLiteral("dest/x/locked!0555") << true
        << QStringLiteral("Remove failed | Cannot remove file {aside}/locked/file.\nCheck "
                          "permission.")
        << QStringLiteral(
               "FILEMANIP_REMOVEFAILED|Cannot remove file {aside}/locked/file. Check permission.");
}

void TestMove::replacedObjectThatCannotBeDeletedIsReported()
{
    QFETCH(QString, blocker);
    QFETCH(bool, unprivileged);
    QFETCH(QString, box);
    QFETCH(QString, record);
    if (unprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    const QString dest = tree.dir(QStringLiteral("dest"));
    // The file has to exist before the next line makes its folder read-only.
    tree.file(QStringLiteral("dest/x/locked/file"), QByteArray("old"));
    buildTree(tree, { blocker });
    QStringList files { makeItem(tree, QStringLiteral("src/x/"), "new") };
    // A precondition for the check of the parent below: with an active window, the removal's box
    // would take that window as its parent.
    QVERIFY(!QApplication::activeWindow());

    QWidget owner;
    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    // The result is true: the item has taken its place, and an old folder that could not be
    // removed completely does not turn the move into a failure.
    QVERIFY(FileManip::moveFileList(files, dest, &owner, false, false, false));

    VERIFY_BOXES(answerer);
    // What is left of the old folder stays beside the item under a name the
    // user sees, and the report names it.
    const QString aside = dest + QStringLiteral("/x~");
    QCOMPARE(seen(answerer), QStringList { box.replace(QStringLiteral("{aside}"), aside) });
    QCOMPARE(log.summaries(), QStringList { record.replace(QStringLiteral("{aside}"), aside) });
    // The removal gets no widget; with no active window its box has no parent.
    QCOMPARE(answerer.boxes().first().parent, static_cast<QWidget *>(nullptr));
    QCOMPARE(itemContent(dest + QStringLiteral("/x")), QByteArray("new"));
    QCOMPARE(tree.list(QStringLiteral("dest")),
        (QStringList { QStringLiteral("x"), QStringLiteral("x~") }));
    // Finds the blocker under its new name: "dest/x/locked!0555" is cut at the "!" to
    // "dest/x/locked" and then becomes "dest/x~/locked".
    QString kept = blocker.section(QLatin1Char('!'), 0, 0);
    QVERIFY(tree.exists(kept.replace(QStringLiteral("dest/x/"), QStringLiteral("dest/x~/"))));
}

void TestMove::folderReplacesFolderOfItsName_data()
{
    QTest::addColumn<QString>("fileSystem"); // empty: the temporary folder's
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asideTaken"); // "NAME~" cut short is taken already

    // As long as a name may be, so adding "~" does not fit: the set-aside name has to be the first
    // 254 characters plus the mark. For the name below, one "a" and 127 letters of two bytes make
    // 1 + 254 = 255 bytes, and byte 254 is the first half of the last letter.
    const QString ascii(255, QLatin1Char('n'));
    // 255 bytes: cut at 254 for the mark, the name would end inside an "é".
    const QString accents = QLatin1Char('a') + QString(127, QChar(0xE9));
    QTest::newRow("255 ASCII characters") << QString() << ascii << false;
    QTest::newRow("255 bytes ending in two-byte characters") << QString() << accents << false;
    QTest::newRow("255 bytes, first set-aside name taken") << QString() << ascii << true;
    // The FUSE drivers of exFAT and NTFS refuse RENAME_NOREPLACE; on FAT's
    // no folder is renamed (tst_real_filesystems, moveTable).
    for (const QString &fileSystem : realFileSystemNames()) {
        if (fileSystem == QLatin1String("fat"))
            continue;
        QTest::addRow("%s", qPrintable(fileSystem)) << fileSystem << QStringLiteral("x") << false;
        QTest::addRow("%s, 255 ASCII characters", qPrintable(fileSystem))
            << fileSystem << ascii << false;
    }
}

// The old folder is set aside (under a name cut short for its mark where
// the name is as long as a name may be) and removed once the item is in its
// place.
void TestMove::folderReplacesFolderOfItsName()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, name);
    QFETCH(bool, asideTaken);
    QString base;
    if (!fileSystem.isEmpty()) {
        REQUIRE_REAL_FILE_SYSTEM(mountRoot, fileSystem);
        // The macro's name is confined to this block, so the path is copied out for the tree built
        // below.
        base = mountRoot;
    }

    TreeBuilder tree(base);
    QVERIFY(tree.isValid());
    const QString dest = tree.dir(QStringLiteral("dest"));
    tree.file(QStringLiteral("dest/") + name + QStringLiteral("/old.txt"), QByteArray("old"));
    QString taken;
    // Occupies the name that would be tried first. Cutting by characters equals cutting by bytes
    // here because the row uses an ASCII name.
    if (asideTaken)
        taken = tree.file(QStringLiteral("dest/") + name.left(254) + QLatin1Char('~'),
            QByteArray("someone's file"));
    QStringList files { makeItem(tree, QStringLiteral("src/") + name + QLatin1Char('/'), "new") };

    LogCapture log;
    BoxAnswerer answerer(&log);
    // No answer is queued: neither a question nor a report is expected, in any row.
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(log.count(), 0);
    QList<QByteArray> expected { QFile::encodeName(name) };
    if (asideTaken)
        expected.append(QFile::encodeName(QFileInfo(taken).fileName()));
    std::sort(expected.begin(), expected.end());
    // The comparison uses raw bytes because a name cut in the middle of a letter might not be
    // decodable, and a framework listing would then hide the leftover this check is looking for.
    QCOMPARE(rawNames(dest), expected);
    // "old.txt" is gone, so the new folder took the place of the old one and was not merged into
    // it.
    QCOMPARE(tree.list(QStringLiteral("dest/") + name), QStringList { "inner.txt" });
    QCOMPARE(contentOf(dest + QLatin1Char('/') + name + QStringLiteral("/inner.txt")),
        QByteArray("new"));
    // The set-aside name was somebody's file already. It must neither be overwritten nor be
    // removed along with the old folder.
    if (asideTaken)
        QCOMPARE(contentOf(taken), QByteArray("someone's file"));
    QCOMPARE(tree.list(QStringLiteral("src")), QStringList());
}

void TestMove::nameTooLongIsSaid_data()
{
    QTest::addColumn<bool>("deep"); // the receiving folder's path leaves no room

    QTest::newRow("numbered name beyond the file system's limit") << false;
    QTest::newRow("path beyond the system's limit") << true;
}

// Where the name cannot be made, the box says why; no permission would help.
void TestMove::nameTooLongIsSaid()
{
    QFETCH(bool, deep);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    QString relative = QStringLiteral("dest");
    const int targetLength = 4090; // + "/report.txt" would not fit below PATH_MAX
    // Adds components of up to 200 characters until the path has exactly the target length. With a
    // root of 20 characters and "dest", the length is 25; twenty rounds of "/" plus 200 make 4045,
    // then room is 4090 - 20 - 2 - 4024 = 44, and the last "/" plus 44 gives 4090. The 2 stands
    // for the separator after the root and the one about to be added.
    while (deep && tree.root().size() + 1 + relative.size() < targetLength) {
        const int room = targetLength - int(tree.root().size()) - 2 - int(relative.size());
        relative += QLatin1Char('/') + QString(qMin(200, room), QLatin1Char('d'));
    }
    const QString dest = tree.dir(relative);
    QVERIFY(!deep || dest.size() == targetLength);
    // A file whose numbered name "NAME_2" would be two bytes too long.
    const QString name = deep ? QStringLiteral("report.txt") : QString(255, QLatin1Char('r'));
    // Taking the name forces a numbered one: 255 characters plus "_2" are 257. In the deep row the
    // name stays free, and the plain path is already too long.
    if (!deep)
        tree.file(relative + QLatin1Char('/') + name, QByteArray("old"));
    QStringList files { tree.file(QStringLiteral("src/") + name, QByteArray("new")) };
    const auto before = snapshot(tree);

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    // Numbering is on for both rows. The result is true, as with a rename that failed: the item is
    // reported and the batch is not stopped.
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, true, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer),
        QStringList { QStringLiteral("Move failed | Cannot move file %1. | The name is too long "
                                     "for the target directory %2.")
                          .arg(files.first(), dest) });
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_MOVEFAILED|Cannot move file %1. Name too long.")
                          .arg(files.first()) });
    // The name that could not be made leaves no trace: the item is still at its place and the
    // taken file is untouched.
    QCOMPARE(snapshot(tree), before);
}

void TestMove::overwriteWhereNothingCanBeSetAside()
{
    // A receiving folder whose path leaves room for little more than "/x":
    // the old object is set aside relative to the open folder, and removed
    // once the item has taken its place.
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const int targetLength = 4085; // + "/x" fits below PATH_MAX, + "/.dnd-replaced-1" would not
    QString relative;
    // Like the loop in nameTooLongIsSaid, but starting from nothing, so the first component has no
    // separator and the later ones give up one character of room for it. With a root of 20
    // characters the length goes 221, then nineteen times 201 more to 4040, and a last "/" plus 44
    // reaches 4085.
    while (tree.root().size() + 1 + relative.size() < targetLength) {
        const int room = targetLength - int(tree.root().size()) - 1 - int(relative.size());
        relative += (relative.isEmpty() ? QString() : QStringLiteral("/"))
            + QString(qMin(200, relative.isEmpty() ? room : room - 1), QLatin1Char('d'));
    }
    const QString dest = tree.dir(relative);
    QCOMPARE(int(dest.size()), targetLength);
    // A folder, which the rename call would not replace by a file.
    tree.dir(relative + QStringLiteral("/x"));
    QStringList files { tree.file(QStringLiteral("src/x"), QByteArray("new")) };

    LogCapture log;
    BoxAnswerer answerer(&log);
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(log.count(), 0);
    QCOMPARE(contentOf(dest + QStringLiteral("/x")), QByteArray("new"));
    // The emptied place holds the item alone; the old folder was removed under its other name as
    // well.
    QCOMPARE(tree.list(relative), QStringList { QStringLiteral("x") });
    QCOMPARE(tree.list(QStringLiteral("src")), QStringList());
}

// The rows spell out the numbering rule: the number starts at 2, goes before the first dot of the
// name and rises until the name is free. Folders follow the same rule as files, and a name counts
// as taken whichever kind of object holds it.
void TestMove::numberedNames_data()
{
    QTest::addColumn<QStringList>("taken"); // in the receiving folder; "/" ends a folder
    QTest::addColumn<QString>("item"); // relative to the tree; "/" ends a folder
    QTest::addColumn<QString>("expected");

    QTest::newRow("name free") << QStringList() << QStringLiteral("src/report.txt")
                               << QStringLiteral("report.txt");
    QTest::newRow("report.txt") << QStringList { QStringLiteral("report.txt") }
                                << QStringLiteral("src/report.txt")
                                << QStringLiteral("report_2.txt");
    QTest::newRow("report.txt and report_2.txt")
        << QStringList { QStringLiteral("report.txt"), QStringLiteral("report_2.txt") }
        << QStringLiteral("src/report.txt") << QStringLiteral("report_3.txt");
    QTest::newRow("split at the first dot")
        << QStringList { QStringLiteral("archive.tar.gz") } << QStringLiteral("src/archive.tar.gz")
        << QStringLiteral("archive_2.tar.gz");
    QTest::newRow("no dot") << QStringList { QStringLiteral("notes") }
                            << QStringLiteral("src/notes") << QStringLiteral("notes_2");
    QTest::newRow("no dot, twice taken")
        << QStringList { QStringLiteral("notes"), QStringLiteral("notes_2") }
        << QStringLiteral("src/notes") << QStringLiteral("notes_3");
    QTest::newRow("taken by a folder") << QStringList { QStringLiteral("notes/") }
                                       << QStringLiteral("src/notes") << QStringLiteral("notes_2");
    // The first dot is the first character, so the part before it is empty and the number comes to
    // stand at the front.
    QTest::newRow("leading dot") << QStringList { QStringLiteral(".profile") }
                                 << QStringLiteral("src/.profile") << QStringLiteral("_2.profile");
    // Nothing follows the dot, so there is no ending to keep and the number goes after it, giving
    // "draft._2" and not "draft_2.".
    QTest::newRow("trailing dot") << QStringList { QStringLiteral("draft.") }
                                  << QStringLiteral("src/draft.") << QStringLiteral("draft._2");
    QTest::newRow("folder with a dot")
        << QStringList { QStringLiteral("photos.2009/") } << QStringLiteral("src/photos.2009/")
        << QStringLiteral("photos_2.2009");
    QTest::newRow("three taken") << QStringList { QStringLiteral("a.txt"),
        QStringLiteral("a_2.txt"), QStringLiteral("a_3.txt") }
                                 << QStringLiteral("src/a.txt") << QStringLiteral("a_4.txt");
    // The item already lies in the receiving folder and takes its own name. Without numbering this
    // would be refused as identical; with it, the item is renamed within the folder.
    QTest::newRow("into its own folder")
        << QStringList() << QStringLiteral("dest/a.txt") << QStringLiteral("a_2.txt");
    QTest::newRow("non-ASCII") << QStringList { QStringLiteral("été.txt") }
                               << QStringLiteral("src/été.txt") << QStringLiteral("été_2.txt");
}

void TestMove::numberedNames()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, item);
    QFETCH(QString, expected);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString dest = tree.dir(QStringLiteral("dest"));
    for (const QString &name : taken)
        makeItem(tree, QStringLiteral("dest/") + name, "taken");
    const QString itemPath = makeItem(tree, item, "moved");
    // A second item, to show that numbering the first one does not end the batch.
    const QString after = tree.file(QStringLiteral("src/after.txt"), QByteArray("after"));
    QStringList files { itemPath, after };
    const QStringList before = files;

    LogCapture log;
    BoxAnswerer answerer(&log);
    // Every name is free after numbering: no question, no report.
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, true, true, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(log.count(), 0);
    QCOMPARE(itemContent(dest + QLatin1Char('/') + expected), QByteArray("moved"));
    QVERIFY(!entryExists(itemPath));
    QCOMPARE(contentOf(dest + QStringLiteral("/after.txt")), QByteArray("after"));
    for (QString name : taken) {
        if (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        // The objects that held the names are unchanged, so numbering never wrote over one of
        // them.
        QCOMPARE(itemContent(dest + QLatin1Char('/') + name), QByteArray("taken"));
    }
    // The taken names plus the item and "after.txt". With three taken names that makes 5. In the
    // row "into its own folder" it makes 2, because the item's old name is gone.
    QCOMPARE(int(tree.list(QStringLiteral("dest")).size()), int(taken.size()) + 2);
    QCOMPARE(files, before);
}

void TestMove::unusualNames_data()
{
    QTest::addColumn<QString>("name"); // a trailing "/" makes a folder
    QTest::newRow("blanks") << QStringLiteral("  two  blanks .txt");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße – 日本語.txt");
    QTest::newRow("hash") << QStringLiteral("#1 draft");
    QTest::newRow("percent") << QStringLiteral("100% sure%");
    QTest::newRow("placeholders") << QStringLiteral("%1 and %2.txt");
    QTest::newRow("line break") << QStringLiteral("first line\nsecond line");
    QTest::newRow("folder with non-ASCII name") << QStringLiteral("dossier été/");
}

void TestMove::unusualNames()
{
    QFETCH(QString, name);
    TreeBuilder tree;
    const QString dest = tree.dir(QStringLiteral("dest"));
    // The content is the name itself, so a file that arrived under a damaged name can be traced in
    // the failure output.
    const QString itemPath = makeItem(tree, QStringLiteral("src/") + name, name.toUtf8());
    QStringList files { itemPath };

    LogCapture log;
    BoxAnswerer answerer(&log);
    // Confirmation is on, yet no answer is queued: without the pre-check, a question comes up only
    // when a name is taken.
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, true, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(log.count(), 0);
    QCOMPARE(tree.list(QStringLiteral("src")), QStringList());
    QCOMPARE(tree.list(QStringLiteral("dest")), QStringList { QFileInfo(itemPath).fileName() });
    QCOMPARE(itemContent(dest + QLatin1Char('/') + QFileInfo(itemPath).fileName()), name.toUtf8());
}

void TestMove::unrepresentablePathTouchesNothing_data()
{
    QTest::addColumn<bool>("inItemName"); // else in the receiving folder's path
    QTest::newRow("unpaired surrogate in the item's name") << true;
    QTest::newRow("zero character in the receiving folder's path") << false;
}

void TestMove::unrepresentablePathTouchesNothing()
{
    QFETCH(bool, inItemName);
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.dir(QStringLiteral("src"));
    const QString realDest = tree.dir(QStringLiteral("dest"));
    QString itemPath;
    QString dest;
    if (inItemName) {
        // The file system's encoding turns the unpaired surrogate into another
        // character; the entries under that spelling are what a lossy call
        // would reach.
        const QString name = QStringLiteral("a") + QChar(0xD800) + QStringLiteral(".txt");
        itemPath = tree.path(QStringLiteral("src/") + name);
        dest = realDest;
        for (const auto &entry : { qMakePair(itemPath, QByteArray("new")),
                 qMakePair(dest + QLatin1Char('/') + name, QByteArray("old")) }) {
            // The entries are made by system calls under the encoded spelling. O_EXCL makes the
            // call fail if the entry is there already, so the test starts from files it created
            // itself.
            const int fd = ::open(
                QFile::encodeName(entry.first).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, entry.second.constData(), size_t(entry.second.size())),
                ssize_t(entry.second.size()));
            ::close(fd);
        }
        // The framework's own check finds the item through the lossy spelling. The item thus does
        // not count as missing, and the report expected below is the one for a failed rename.
        QVERIFY(QFileInfo::exists(itemPath));
    } else {
        // Cut at the zero byte, the path would name a free entry "renamed".
        itemPath = tree.file(QStringLiteral("src/a.txt"), QByteArray("new"));
        // A call that takes a C string would see the path end at "renamed", a name that is free in
        // the tree, and a rename of the item to it would succeed.
        dest = tree.path(QStringLiteral("renamed")) + QChar(0) + QStringLiteral("/sub");
    }
    const QStringList treeBefore = tree.tree();
    QStringList files { itemPath };

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    QVERIFY(FileManip::moveFileList(files, dest, nullptr, false, false, false));

    VERIFY_BOXES(answerer);
    QCOMPARE(seen(answerer), QStringList { rowNine(QStringLiteral("file"), itemPath) });
    QCOMPARE(log.summaries(), QStringList { rowNineRecord(QStringLiteral("file"), itemPath) });
    QCOMPARE(tree.tree(), treeBefore);
    if (inItemName) {
        QCOMPARE(contentOf(itemPath), QByteArray("new"));
        // The name is taken from the listing, since the entry on disk carries the encoded spelling
        // and not the one the test started with.
        QCOMPARE(tree.read(QStringLiteral("dest/") + tree.list(QStringLiteral("dest")).first()),
            QByteArray("old"));
    }
}

void TestMove::pathForms_data()
{
    // Paths as written, "{root}" for the tree; the others are relative to
    // the tree, the working folder.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("target"); // the outcome's
    QTest::addColumn<QString>("landed"); // where it is now, in the tree; "" where it stays

    const QStringList none;
    const QString dest = QStringLiteral("{root}/dest");
    QTest::newRow("item relative to the working folder")
        << QStringLiteral("src/a") << dest << true << none << QStringLiteral("{root}/dest/a")
        << QStringLiteral("dest/a");
    QTest::newRow("item with a doubled separator")
        << QStringLiteral("{root}/src//a") << dest << true << none
        << QStringLiteral("{root}/dest/a") << QStringLiteral("dest/a");
    QTest::newRow("item with a . component")
        << QStringLiteral("{root}/src/./a") << dest << true << none
        << QStringLiteral("{root}/dest/a") << QStringLiteral("dest/a");
    QTest::newRow("item reached through ..")
        << QStringLiteral("{root}/other/../src/a") << dest << true << none
        << QStringLiteral("{root}/dest/a") << QStringLiteral("dest/a");
    QTest::newRow("folder with a separator at its end")
        << QStringLiteral("{root}/src/b/") << dest << true << none
        << QStringLiteral("{root}/dest/b") << QStringLiteral("dest/b");
    QTest::newRow("three dots are a name of their own")
        << QStringLiteral("{root}/src/...") << dest << true << none
        << QStringLiteral("{root}/dest/...") << QStringLiteral("dest/...");
    // The outcome's target stays relative, because it is formed from the receiving folder as the
    // caller wrote it.
    QTest::newRow("receiving folder relative to the working folder")
        << QStringLiteral("{root}/src/a") << QStringLiteral("dest") << true << none
        << QStringLiteral("dest/a") << QStringLiteral("dest/a");
    QTest::newRow("receiving folder with a . component")
        << QStringLiteral("{root}/src/a") << QStringLiteral("{root}/./dest") << true << none
        << QStringLiteral("{root}/./dest/a") << QStringLiteral("dest/a");
    // Doubled separators at the end are reduced to one, but the ".." is kept in the target:
    // resolving it as text could lead elsewhere if "src" were a link.
    QTest::newRow("receiving folder reached through ..")
        << QStringLiteral("{root}/src/a") << QStringLiteral("{root}/src/../dest//") << true << none
        << QStringLiteral("{root}/src/../dest/a") << QStringLiteral("dest/a");
    QTest::newRow("receiving folder written with . is the item's own")
        << QStringLiteral("{root}/src/a") << QStringLiteral("{root}/src/.") << false
        << QStringList { identicalText } << QString() << QString();
    QTest::newRow("link named by its clean path")
        << QStringLiteral("{root}/src/./l") << dest << false
        << QStringList { QStringLiteral("Move failed | Object {root}/src/l is a symbolic link. "
                                        "Cannot move a symbolic link.") }
        << QString() << QString();
    // The item is written with a doubled separator and relative to the working folder, while the
    // box shows it clean and absolute. The receiving folder is shown with its "." component, as
    // passed.
    QTest::newRow("folder holding the receiving folder named by its clean path")
        << QStringLiteral("src//b") << QStringLiteral("{root}/src/b/./in") << false
        << filled(QStringList { containsText }, QStringLiteral("{root}/src/b"),
               QStringLiteral("{root}/src/b/./in"))
        << QString() << QString();
}

// However an item or the receiving folder is written, the move reaches the
// same objects and names the item by its clean absolute path in its boxes;
// where it landed is named by the receiving folder as written, its
// separators tidied.
void TestMove::pathForms()
{
    QFETCH(QString, item);
    QFETCH(QString, dest);
    QFETCH(bool, result);
    QFETCH(QStringList, boxes);
    QFETCH(QString, target);
    QFETCH(QString, landed);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.file(QStringLiteral("src/a"), QByteArray("a"));
    tree.file(QStringLiteral("src/b/inner.txt"), QByteArray("b"));
    tree.dir(QStringLiteral("src/b/in"));
    tree.file(QStringLiteral("src/..."), QByteArray("dots"));
    tree.symlink(QStringLiteral("src/l"), tree.path(QStringLiteral("src/a")));
    tree.dir(QStringLiteral("dest"));
    tree.dir(QStringLiteral("other"));
    // Makes the relative rows resolve inside the tree. cleanup() takes the change back.
    QVERIFY(QDir::setCurrent(tree.root()));
    // Takes its text by value, so the fetched columns keep their "{root}" and can be filled again
    // where they are needed.
    const auto rooted
        = [&tree](QString text) { return text.replace(QStringLiteral("{root}"), tree.root()); };
    const QStringList treeBefore = tree.tree();
    // Has to be read now, while the item is still at its old path.
    const QByteArray content = itemContent(rooted(item));
    QStringList files { rooted(item) };
    QList<FileManip::ItemOutcome> outcomes;

    LogCapture log;
    BoxAnswerer answerer(&log);
    for (int i = 0; i < boxes.size(); ++i)
        answerer.expect(QMessageBox::Ok);
    QCOMPARE(FileManip::moveFileList(files, rooted(dest), nullptr, false, false, false, &outcomes),
        result);

    VERIFY_BOXES(answerer);
    QStringList expectedBoxes;
    for (const QString &box : std::as_const(boxes))
        expectedBoxes << rooted(box);
    QCOMPARE(seen(answerer), expectedBoxes);
    QCOMPARE(outcomes.size(), 1);
    // The source is handed back exactly as the caller wrote it, unlike the clean path in the
    // boxes, so a caller can match an outcome to its own list.
    QCOMPARE(outcomes.first().source, rooted(item));
    QCOMPARE(outcomes.first().target, rooted(target));
    QCOMPARE(outcomes.first().result,
        result ? FileManip::ItemOutcome::Moved : FileManip::ItemOutcome::Failed);
    if (landed.isEmpty()) {
        QCOMPARE(tree.tree(), treeBefore);
    } else {
        // The item has left its place, with its content and nothing else.
        const QString itemName = QDir(rooted(item)).dirName();
        QStringList moved = treeBefore;
        // Derives the expected tree from the old one by replacing the three letters "src" with
        // "dest" in the item's entries: "src/b/inner.txt" becomes "dest/b/inner.txt". The slash in
        // the prefix test keeps other names that merely begin with the item's name out of it.
        for (QString &entry : moved) {
            if (entry == QStringLiteral("src/") + itemName
                || entry.startsWith(QStringLiteral("src/") + itemName + QLatin1Char('/')))
                entry.replace(0, 3, QStringLiteral("dest"));
        }
        // The renamed entries now belong further up in the listing, so the order has to be
        // restored before the comparison.
        moved.sort();
        QCOMPARE(tree.tree(), moved);
        QCOMPARE(itemContent(tree.path(landed)), content);
    }
}

DRAGNDROP_TEST_MAIN(TestMove)
#include "tst_filemanip_move.moc"
