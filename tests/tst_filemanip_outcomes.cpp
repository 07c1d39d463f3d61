// What the batch copy and the batch move hand back beside their flag: each
// item's source, where it landed and what became of it, checked against
// what is on disk.

#include "boxanswerer.h"
#include "filemanip.h"
#include "logcapture.h"
#include "progressobserver.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QFile>
#include <QProgressDialog>

using vo::FileManip;
using Outcome = FileManip::ItemOutcome;

namespace {

// One case: the fixture, the call and what it must answer.
struct BatchRow {
    // Entries made first: "a/b" a file holding its own name, "a/b/" a
    // folder, "a/b -> c" a link to c, "a/b|" a pipe.
    QStringList fixture;
    // Handed over in this order, which matters where one item ends the batch and those behind it
    // must come out as skipped.
    QStringList items; // relative to the root
    // For a copy this turns on the question before the batch; overwriting a file is asked about
    // even when it is false. For a move it also decides whether an existing target is asked about.
    bool confirm = false;
    // Read by move() only, as is checkFirst; the copy rows leave both false.
    bool autoRename = false;
    bool checkFirst = false;
    QList<QMessageBox::StandardButton> answers; // the boxes, in order
    bool result = true;
    // One line per item: "source > target result", relative paths.
    QStringList outcomes;
    // Last and with a default, so that rows can leave it out; only the row with a separator at the
    // end sets it.
    QString destDir = QStringLiteral("dest"); // the receiving folder as passed
};

// Makes the entries in list order and tells them apart by their text, looking for the arrow first
// and then at the last character. A file's content is its own relative path, which later shows
// where the bytes at a target came from.
void build(TreeBuilder &tree, const QStringList &fixture)
{
    for (const QString &entry : fixture) {
        // For "src/b/l -> x" the arrow is found at 7: the 7 characters before it name the link,
        // and what follows the 4 characters of the arrow is the link's target "x".
        const qsizetype arrow = entry.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0)
            tree.symlink(entry.left(arrow), entry.mid(arrow + 4));
        else if (entry.endsWith(QLatin1Char('|')))
            tree.fifo(entry.chopped(1));
        else if (entry.endsWith(QLatin1Char('/')))
            tree.dir(entry.chopped(1));
        else
            tree.file(entry, entry.toUtf8());
    }
}

QString resultName(Outcome::Result result)
{
    switch (result) {
    case Outcome::Copied:
        return QStringLiteral("copied");
    case Outcome::Moved:
        return QStringLiteral("moved");
    case Outcome::Replaced:
        return QStringLiteral("replaced");
    case Outcome::Skipped:
        return QStringLiteral("skipped");
    case Outcome::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumeration. The mark matches no expected line, so the
    // comparison fails and shows it.
    return QStringLiteral("?");
}

// Turns outcomes into text such as "src/a > dest/a copied". An empty target leaves two spaces, as
// in "src/a >  skipped", so the expected lines need both.
QStringList lines(const QList<Outcome> &outcomes, const TreeBuilder &tree)
{
    const QString root = tree.root() + QLatin1Char('/');
    QStringList result;
    for (const Outcome &outcome : outcomes) {
        // The root is cut only from the front, so a target outside the tree keeps its full path
        // and shows up in the comparison.
        QString target = outcome.target;
        if (target.startsWith(root))
            target = target.mid(root.size());
        // The call with three arguments fills all places in one pass, so a percent sign in a path
        // would not be taken for a placeholder.
        result << QStringLiteral("%1 > %2 %3")
                      .arg(
                          QString(outcome.source).remove(root), target, resultName(outcome.result));
    }
    return result;
}

// Keeps the order and does not ask whether an item exists, so that "src/gone" can be passed on as
// a missing one.
QStringList absolute(const QStringList &items, const TreeBuilder &tree)
{
    QStringList paths;
    for (const QString &item : items)
        paths << tree.path(item);
    return paths;
}

// What a target holds: the file's bytes, or the names in a folder.
QByteArray held(const TreeBuilder &tree, const QString &relative)
{
    if (QFileInfo(tree.path(relative)).isDir())
        return tree.list(relative).join(QLatin1Char(',')).toUtf8();
    return tree.read(relative);
}

// The typed parameter lets the rows be written as plain braces; operator<< is a template and could
// not deduce BatchRow from them.
void addRow(const char *name, const BatchRow &row)
{
    QTest::newRow(name) << row;
}

} // namespace

// Lets Qt Test store a BatchRow in a column. The macro has to stand at global scope, after the
// struct and outside the unnamed namespace.
Q_DECLARE_METATYPE(BatchRow)

class TestOutcomes : public QObject {
    Q_OBJECT

private slots:
    void copy_data();
    void copy();
    void copyCancelled();
    void move_data();
    void move();
    void moveWithoutOutcomesStaysAsItWas();
};

// The braces follow the order of the fields: fixture, items, confirm, autoRename, checkFirst,
// answers, result, outcomes. Only the missing item and the item already in the receiving folder
// stop a copy midway; a declined overwrite or a refused link costs just that item.
void TestOutcomes::copy_data()
{
    QTest::addColumn<BatchRow>("row");
    using B = QMessageBox::StandardButton;

    addRow("free names",
        { { "src/a", "src/b/", "src/b/x", "dest/" }, { "src/a", "src/b" }, false, false, false, {},
            true, { "src/a > dest/a copied", "src/b > dest/b copied" } });
    // Asked although confirm is false. After Yes, dest/a must hold "src/a" instead of "dest/a".
    addRow("file over file after Yes",
        { { "src/a", "dest/a" }, { "src/a" }, false, false, false, { B::Yes }, true,
            { "src/a > dest/a replaced" } });
    addRow("overwrite declined, the batch goes on",
        { { "src/a", "src/b", "dest/a" }, { "src/a", "src/b" }, false, false, false, { B::Cancel },
            true, { "src/a >  skipped", "src/b > dest/b copied" } });
    // Merged without a question, yet reported as replaced because the name was already there.
    addRow("folder onto a folder of its name",
        { { "src/b/", "src/b/x", "dest/b/", "dest/b/y" }, { "src/b" }, false, false, false, {},
            true, { "src/b > dest/b replaced" } });
    // The link inside is refused with a box, but the folder itself still counts as copied and the
    // batch as successful.
    addRow("folder whose entry is refused",
        { { "src/b/", "src/b/x", "src/b/l -> x", "dest/" }, { "src/b" }, false, false, false,
            { B::Ok }, true, { "src/b > dest/b copied" } });
    addRow("link refused, the batch goes on",
        { { "src/l -> a", "src/a", "dest/" }, { "src/l", "src/a" }, false, false, false, { B::Ok },
            true, { "src/l >  failed", "src/a > dest/a copied" } });
    addRow("pipe passed over",
        { { "src/p|", "src/a", "dest/" }, { "src/p", "src/a" }, false, false, false, {}, true,
            { "src/p >  skipped", "src/a > dest/a copied" } });
    // What was copied before the stop stays in place and keeps its outcome; the false result alone
    // does not mean that nothing landed.
    addRow("missing item stops the batch",
        { { "src/a", "src/c", "dest/" }, { "src/a", "src/gone", "src/c" }, false, false, false,
            { B::Ok }, false,
            { "src/a > dest/a copied", "src/gone >  failed", "src/c >  skipped" } });
    addRow("item in the receiving folder stops the batch",
        { { "dest/a", "src/c" }, { "dest/a", "src/c" }, false, false, false, { B::Ok }, false,
            { "dest/a >  failed", "src/c >  skipped" } });
    addRow("question declined",
        { { "src/a", "dest/" }, { "src/a" }, true, false, false, { B::Cancel }, false,
            { "src/a >  skipped" } });
    addRow("receiving folder missing",
        { { "src/a" }, { "src/a" }, false, false, false, { B::Ok }, false,
            { "src/a >  skipped" } });
    // Answers false without a box, and the outcome list has to come back empty.
    addRow("empty list", { { "dest/" }, {}, false, false, false, {}, false, {} });
}

void TestOutcomes::copy()
{
    QFETCH(BatchRow, row);
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    build(tree, row.fixture);
    QStringList files = absolute(row.items, tree);
    const QString dest = tree.path(row.destDir);
    LogCapture log;
    BoxAnswerer answerer(&log);
    for (const QMessageBox::StandardButton answer : std::as_const(row.answers))
        answerer.expect(answer);

    // Starts with an entry that belongs to no row. It must be gone afterwards, also in the cases
    // that end before the first item.
    QList<Outcome> outcomes { { QStringLiteral("stale"), QString(), Outcome::Failed } };
    QCOMPARE(FileManip::copyFileList(files, dest, nullptr, row.confirm, &outcomes), row.result);

    VERIFY_BOXES(answerer);
    QCOMPARE(lines(outcomes, tree), row.outcomes);
    // What landed holds its source's bytes (a folder its source's entries
    // beside what was there); a skipped or failed item left no new name.
    for (const Outcome &outcome : std::as_const(outcomes)) {
        const QString root = tree.root() + QLatin1Char('/');
        const QString source = QString(outcome.source).remove(root);
        // An empty target means that the item did not land. Its name may then be in the receiving
        // folder only if the fixture put it there, as with dest/a after a declined overwrite.
        if (outcome.target.isEmpty()) {
            const QString name = QFileInfo(outcome.source).fileName();
            const bool wasThere = row.fixture.contains(row.destDir + QLatin1Char('/') + name);
            QCOMPARE(tree.exists(row.destDir + QLatin1Char('/') + name),
                wasThere || source.startsWith(row.destDir + QLatin1Char('/')));
            continue;
        }
        const QString target = QString(outcome.target).remove(root);
        if (QFileInfo(outcome.target).isDir()) {
            // Links are excused because the copy refuses them: of src/b with x and l, only x has
            // to arrive. Names that were in the target before are allowed.
            for (const QString &name : tree.list(source))
                QVERIFY2(tree.list(target).contains(name)
                        || QFileInfo(tree.path(source + '/' + name)).isSymLink(),
                    qPrintable(target + QLatin1Char('/') + name));
        } else {
            // The content still spells the source's path, which tells a replaced file from one
            // left as it was.
            QCOMPARE(tree.read(target), source.toUtf8());
        }
    }
}

// A cancel during a file leaves nothing of it: it and every item after it
// are skipped; a folder whose walk the cancel stops is copied, as far as it
// came.
void TestOutcomes::copyCancelled()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    tree.file(QStringLiteral("src/a.bin"), 150000);
    tree.file(QStringLiteral("src/c/sub/big.bin"), 150000);
    tree.file(QStringLiteral("src/d/e.bin"), 150000);
    tree.file(QStringLiteral("src/f.bin"), 150000);
    tree.dir(QStringLiteral("dest"));
    const QStringList order { "src/a.bin", "src/f.bin", "src/c", "src/d" };
    ProgressObserver progress;
    // Empty means that no cancel is wanted. The handler holds it by reference, so setting it
    // before a call arms the handler for that call.
    QString cancelAt;
    progress.onValue = [&cancelAt](QProgressDialog *dialog, int) {
        if (!cancelAt.isEmpty() && dialog->labelText().startsWith(cancelAt)) {
            // Cleared before the cancel is posted, so further progress values for the same file do
            // not post another one.
            cancelAt.clear();
            // Queued, so that the cancel comes from the event loop after the handler has returned,
            // as a click would. With the dialog as context, the call is dropped if the dialog is
            // gone by then.
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->cancel(); }, Qt::QueuedConnection);
        }
    };
    BoxAnswerer answerer;
    QList<Outcome> outcomes;

    QStringList files = absolute(order, tree);
    // The line break ends the path in the label, so a longer path that merely begins the same way
    // does not match.
    cancelAt = QStringLiteral("Copying ") + tree.path(QStringLiteral("src/f.bin")) + '\n';
    // A cancelled batch still answers true; only the outcomes tell what was left out.
    QVERIFY(FileManip::copyFileList(
        files, tree.path(QStringLiteral("dest")), nullptr, false, &outcomes));
    QCOMPARE(lines(outcomes, tree),
        QStringList({ "src/a.bin > dest/a.bin copied", "src/f.bin >  skipped", "src/c >  skipped",
            "src/d >  skipped" }));
    QCOMPARE(tree.tree(QStringLiteral("dest")), QStringList { "a.bin" });

    // Clears the only file the first run left. Otherwise the second run would ask about
    // overwriting it, and no answer is queued.
    QVERIFY(FileManip::remove(tree.path(QStringLiteral("dest/a.bin")), nullptr));
    cancelAt = QStringLiteral("Copying ") + tree.path(QStringLiteral("src/c/sub/big.bin")) + '\n';
    QVERIFY(FileManip::copyFileList(
        files, tree.path(QStringLiteral("dest")), nullptr, false, &outcomes));
    QCOMPARE(lines(outcomes, tree),
        QStringList({ "src/a.bin > dest/a.bin copied", "src/f.bin > dest/f.bin copied",
            "src/c > dest/c copied", "src/d >  skipped" }));
    // Both folders of the stopped walk remain, but nothing of big.bin does, although src/c is
    // reported as copied.
    QCOMPARE(tree.tree(QStringLiteral("dest")), QStringList({ "a.bin", "c/", "c/sub/", "f.bin" }));
    VERIFY_BOXES(answerer);
}

// A move is stricter than a copy: a declined overwrite or a refused link ends the batch with
// false. A failed rename, however, lets it go on.
void TestOutcomes::move_data()
{
    QTest::addColumn<BatchRow>("row");
    using B = QMessageBox::StandardButton;

    addRow("free names",
        { { "src/a", "src/b/", "src/b/x", "dest/" }, { "src/a", "src/b" }, false, false, false, {},
            true, { "src/a > dest/a moved", "src/b > dest/b moved" } });
    addRow("numbered name",
        { { "src/a.txt", "dest/a.txt" }, { "src/a.txt" }, false, true, false, {}, true,
            { "src/a.txt > dest/a_2.txt moved" } });
    // Unlike the copy, a move with confirm false replaces an existing file without asking.
    addRow("file over file without question",
        { { "src/a", "dest/a" }, { "src/a" }, false, false, false, {}, true,
            { "src/a > dest/a replaced" } });
    // The old folder is replaced, not merged: move() expects only x in dest/a, so y must be gone.
    addRow("folder over folder after Yes",
        { { "src/a/", "src/a/x", "dest/a/", "dest/a/y" }, { "src/a" }, true, false, false,
            { B::Yes }, true, { "src/a > dest/a replaced" } });
    // The link has no file behind it, but its name is taken, so the outcome is replaced rather
    // than moved.
    addRow("link that leads nowhere replaced",
        { { "src/a", "dest/", "dest/a -> nowhere" }, { "src/a" }, false, false, false, {}, true,
            { "src/a > dest/a replaced" } });
    addRow("overwrite declined ends the batch",
        { { "src/a", "src/b", "dest/a" }, { "src/a", "src/b" }, true, false, false, { B::Cancel },
            false, { "src/a >  skipped", "src/b >  skipped" } });
    addRow("missing item stops the batch",
        { { "src/a", "src/c", "dest/" }, { "src/a", "src/gone", "src/c" }, false, false, false,
            { B::Ok }, false,
            { "src/a > dest/a moved", "src/gone >  failed", "src/c >  skipped" } });
    addRow("link refused",
        { { "src/l -> a", "src/a", "dest/" }, { "src/l", "src/a" }, false, false, false, { B::Ok },
            false, { "src/l >  failed", "src/a >  skipped" } });
    // 255 bytes is the usual limit for a file name on Linux file systems. The name is taken and a
    // numbered one would be longer still, so renaming fails for this item alone.
    addRow("failed rename lets the batch go on",
        { { "src/" + QString(255, QLatin1Char('r')), "dest/" + QString(255, QLatin1Char('r')),
              "src/b" },
            { "src/" + QString(255, QLatin1Char('r')), "src/b" }, false, true, false, { B::Ok },
            true,
            { "src/" + QString(255, QLatin1Char('r')) + " >  failed", "src/b > dest/b moved" } });
    addRow("pre-check declined",
        { { "src/a", "dest/" }, { "src/a" }, true, false, true, { B::Cancel }, false,
            { "src/a >  skipped" } });
    addRow("receiving folder missing",
        { { "src/a" }, { "src/a" }, false, false, true, { B::Ok }, false, { "src/a >  skipped" } });
    // The separator must not be doubled in the reported target, which is compared as dest/a.
    addRow("receiving folder written with a separator at its end",
        { { "src/a", "dest/" }, { "src/a" }, false, false, false, {}, true,
            { "src/a > dest/a moved" }, "dest/" });
    addRow("empty list", { { "dest/" }, {}, false, false, false, {}, false, {} });
}

void TestOutcomes::move()
{
    QFETCH(BatchRow, row);
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    build(tree, row.fixture);
    QStringList files = absolute(row.items, tree);
    LogCapture log;
    BoxAnswerer answerer(&log);
    for (const QMessageBox::StandardButton answer : std::as_const(row.answers))
        answerer.expect(answer);

    // Filled anew: what the list held before is dropped.
    QList<Outcome> outcomes { { QStringLiteral("stale"), QString(), Outcome::Failed } };
    QCOMPARE(FileManip::moveFileList(files, tree.path(row.destDir), nullptr, row.confirm,
                 row.autoRename, row.checkFirst, &outcomes),
        row.result);

    VERIFY_BOXES(answerer);
    QCOMPARE(lines(outcomes, tree), row.outcomes);
    // Each item that landed is where its outcome says and has left its
    // place; every other one is still there.
    for (const Outcome &outcome : std::as_const(outcomes)) {
        const QString source = QString(outcome.source).remove(tree.root() + QLatin1Char('/'));
        if (outcome.target.isEmpty()) {
            // The item named "gone" never existed, so it is the one that may be absent without
            // having landed.
            QVERIFY2(outcome.source.endsWith(QLatin1String("gone")) || tree.exists(source),
                qPrintable(source));
            continue;
        }
        QVERIFY2(!tree.exists(source), qPrintable(source));
        const QString target = QString(outcome.target).remove(tree.root() + QLatin1Char('/'));
        // The folders moved in these rows hold just x, so a leftover from a replaced folder would
        // show in the list of names.
        QCOMPARE(held(tree, target),
            QFileInfo(outcome.target).isDir() ? QByteArray("x") : source.toUtf8());
    }
}

// The overload without outcomes moves and answers as the one with them.
void TestOutcomes::moveWithoutOutcomesStaysAsItWas()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // src/a finds its name free and src/b does not, so the single question belongs to the second
    // item.
    build(tree, { "src/a", "src/b", "dest/b" });
    QStringList files = absolute({ "src/a", "src/b" }, tree);
    BoxAnswerer answerer;
    answerer.expect(QMessageBox::Cancel);
    QVERIFY(!FileManip::moveFileList(
        files, tree.path(QStringLiteral("dest")), nullptr, true, false, false, nullptr));
    VERIFY_BOXES(answerer);
    // Declining ends the batch but takes nothing back: a has already been moved and stays in dest.
    QCOMPARE(tree.tree(QStringLiteral("dest")), QStringList({ "a", "b" }));
    QCOMPARE(tree.read(QStringLiteral("dest/b")), QByteArray("dest/b"));
}

DRAGNDROP_TEST_MAIN(TestOutcomes)
#include "tst_filemanip_outcomes.moc"
