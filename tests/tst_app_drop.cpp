// Drops delivered to an icon pane of the application: every payload kind it
// takes, the keys that choose copy or move, the menu without keys, and the
// setting that numbers taken names. The files on disk tell what happened.

#include "appsettings.h"
#include "apptest.h"
#include "boxanswerer.h"
#include "file_icon_drag.h"
#include "iconpane.h"
#include "iconview.h"
#include "menuanswerer.h"
#include "testmain.h"
#include "treebuilder.h"
#include "uri_drag.h"

#include <QFileSystemModel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

namespace {

// Sends drag events straight to the viewport of a shown pane and compares a folder tree built for
// the row with what the row expects. Before each row, init() resets the settings, builds new src
// and dst folders and opens the pane on dst. A test of an accepted drop first sets up its box and
// menu answers, because the pane acts only after the drop event has returned. It then sends a
// payload from makePayload() through deliverDrop() to a point from spotPos(), and waits for the
// boxes or the finished signal before it looks at the disk.
enum class Payload { Ours, Icons, Standard };
enum class Spot { EmptySpace, FolderIcon };
// Copied and Linked leave the three items in src, Moved empties src, and Nothing changes neither
// side.
enum class Outcome { Copied, Moved, Linked, Nothing };

} // namespace

// The test tables need these types known to Qt's meta-type system, and the macro has to stand at
// global scope, so the unnamed namespace is closed here and opened again below.
Q_DECLARE_METATYPE(Payload)
Q_DECLARE_METATYPE(Spot)
Q_DECLARE_METATYPE(Outcome)

namespace {

// Wraps the same files in one of three payload kinds. The caller owns the result and must keep it
// alive while drag events point to it; the tests hold it in a unique_ptr.
QMimeData *makePayload(Payload kind, const QStringList &files)
{
    switch (kind) {
    case Payload::Ours: {
        auto *data = new vo::VoUriDrag;
        data->setFileNames(files);
        return data;
    }
    case Payload::Icons: {
        auto *data = new vo::WFileIconDrag(nullptr);
        for (const QString &file : files)
            data->append(vo::IconDragItem(), QRect(0, 0, 40, 40), QRect(0, 40, 100, 20), file);
        return data;
    }
    case Payload::Standard: {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        data->setUrls(urls);
        return data;
    }
    }
    return nullptr;
}

} // namespace

class TestAppDrop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dropCopiesOrMoves_data();
    void dropCopiesOrMoves();
    void refusesDataWithoutFiles();
    void linkHereLeavesTakenNamesAlone();
    void moveHonoursNumberingSetting_data();
    void moveHonoursNumberingSetting();

private:
    // Sends enter, move and drop at pos of the pane's view, as the platform's
    // drag and drop does; each must be accepted.
    void deliverDrop(QMimeData *data, const QPoint &pos, Qt::KeyboardModifiers modifiers);
    QPoint spotPos(Spot spot) const;
    QStringList sources() const;

    AppTestSettings m_settings;
    // Members are destroyed in reverse order, so the pane, declared after the tree, goes before
    // the folders it shows; cleanup() keeps the same order.
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::IconPane> m_pane;
};

void TestAppDrop::initTestCase()
{
    QVERIFY(m_settings.setUp());
}

// Rows change both settings and files, so each starts from a known state. If a check fails here,
// Qt Test does not run the row's test function.
void TestAppDrop::init()
{
    panes::AppSettings::setAutoRename(false);
    // The batch question shows what the library was asked to do; the rows
    // without it turn the setting off.
    panes::AppSettings::setAskBeforeCopyMove(true);
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
    m_tree->file(QStringLiteral("src/a.txt"), QByteArray("alpha\n"));
    m_tree->file(QStringLiteral("src/b.bin"), 70000);
    m_tree->file(QStringLiteral("src/sub/c.txt"), QByteArray("gamma\n"));
    m_tree->dir(QStringLiteral("dst/inner"));

    m_pane.reset(new panes::IconPane(QStringLiteral("right")));
    m_pane->resize(640, 480);
    QVERIFY(m_pane->setFolder(m_tree->path(QStringLiteral("dst"))));
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    // The folder icon must be laid out before a drop can aim at it.
    const QModelIndex inner = m_pane->model()->index(m_tree->path(QStringLiteral("dst/inner")));
    // QFileSystemModel lists folders in a background thread, so the icon gets its rectangle only
    // after events have run; QTRY_VERIFY processes them while it polls.
    QTRY_VERIFY(m_pane->view()->visualRect(inner).isValid());
}

void TestAppDrop::cleanup()
{
    m_pane.reset();
    m_tree.reset();
    // No box or menu may be left open by a test.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
}

// Two files and a folder with a file inside, so a drop has to handle contents below the top level
// too. The order counts: linkHereLeavesTakenNamesAlone() expects a.txt to be reported before sub.
QStringList TestAppDrop::sources() const
{
    return { m_tree->path(QStringLiteral("src/a.txt")), m_tree->path(QStringLiteral("src/b.bin")),
        m_tree->path(QStringLiteral("src/sub")) };
}

// Gives a point in viewport coordinates, which is where deliverDrop() sends its events. For empty
// space only one corner point is tried; if an icon covers it, the result is a null point, which
// dropCopiesOrMoves() rejects before it drops anything.
QPoint TestAppDrop::spotPos(Spot spot) const
{
    panes::IconView *view = m_pane->view();
    if (spot == Spot::FolderIcon) {
        const QModelIndex inner = m_pane->model()->index(m_tree->path(QStringLiteral("dst/inner")));
        return view->visualRect(inner).center();
    }
    const QPoint corner = view->viewport()->rect().bottomRight() - QPoint(10, 10);
    return view->indexAt(corner).isValid() ? QPoint() : corner;
}

// Item views receive drag events through their viewport, so the events go there. Copy and move are
// both offered, which leaves the choice to the keys or the menu. sendEvent() returns after
// delivery, so each answer can be read at once.
void TestAppDrop::deliverDrop(QMimeData *data, const QPoint &pos, Qt::KeyboardModifiers modifiers)
{
    QWidget *viewport = m_pane->view()->viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
}

// Pairs each payload kind with Ctrl, with Shift and with no key, and uses both spots for copies,
// moves and links. One key alone decides without a menu; no key, or both keys together, brings the
// menu up.
void TestAppDrop::dropCopiesOrMoves_data()
{
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<Spot>("spot");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("menuChoice"); // empty: no menu expected
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("ask"); // "Ask before copying and moving"

    // A row checks the type of each value against its column. Qt::ControlModifier by itself is a
    // Qt::KeyboardModifier, so these constants give it the flags type Qt::KeyboardModifiers.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QTest::newRow("ours, Ctrl on empty space copies into the pane's folder")
        << Payload::Ours << Spot::EmptySpace << ctrl << QString() << Outcome::Copied << true;
    QTest::newRow("icon drag, Ctrl on a folder icon copies into that folder")
        << Payload::Icons << Spot::FolderIcon << ctrl << QString() << Outcome::Copied << true;
    QTest::newRow("standard list, Ctrl copies")
        << Payload::Standard << Spot::EmptySpace << ctrl << QString() << Outcome::Copied << true;
    QTest::newRow("ours, Shift on a folder icon moves into that folder")
        << Payload::Ours << Spot::FolderIcon << shift << QString() << Outcome::Moved << true;
    QTest::newRow("icon drag, Shift moves")
        << Payload::Icons << Spot::EmptySpace << shift << QString() << Outcome::Moved << true;
    QTest::newRow("standard list, Shift on a folder icon moves")
        << Payload::Standard << Spot::FolderIcon << shift << QString() << Outcome::Moved << true;
    QTest::newRow("ours, no key, menu Copy Here")
        << Payload::Ours << Spot::EmptySpace << none << QStringLiteral("&Copy Here")
        << Outcome::Copied << true;
    QTest::newRow("icon drag, no key, menu Move Here on a folder icon")
        << Payload::Icons << Spot::FolderIcon << none << QStringLiteral("&Move Here")
        << Outcome::Moved << true;
    // The setting is on, yet no box is expected: only copies and moves are confirmed.
    QTest::newRow("icon drag, no key, menu Link Here on a folder icon links without a question")
        << Payload::Icons << Spot::FolderIcon << none << QStringLiteral("&Link Here")
        << Outcome::Linked << true;
    QTest::newRow("standard list, no key, menu Link Here links")
        << Payload::Standard << Spot::EmptySpace << none << QStringLiteral("&Link Here")
        << Outcome::Linked << false;
    QTest::newRow("standard list, no key, menu Cancel")
        << Payload::Standard << Spot::EmptySpace << none << QStringLiteral("C&ancel")
        << Outcome::Nothing << true;
    QTest::newRow("Ctrl and Shift together ask too")
        << Payload::Icons << Spot::EmptySpace << (ctrl | shift) << QStringLiteral("&Copy Here")
        << Outcome::Copied << true;
    QTest::newRow("setting off: Ctrl copies without a question")
        << Payload::Ours << Spot::EmptySpace << ctrl << QString() << Outcome::Copied << false;
    QTest::newRow("setting off: Shift moves into a folder without a question")
        << Payload::Icons << Spot::FolderIcon << shift << QString() << Outcome::Moved << false;
    QTest::newRow("setting off: menu Move Here moves without a second question")
        << Payload::Standard << Spot::EmptySpace << none << QStringLiteral("&Move Here")
        << Outcome::Moved << false;
    QTest::newRow("setting off: menu Copy Here copies without a second question")
        << Payload::Icons << Spot::FolderIcon << none << QStringLiteral("&Copy Here")
        << Outcome::Copied << false;
}

// Drops the three sources, answers the menu and box that the row predicts, then checks the target
// folder and src. Whether a question is due is worked out beforehand, so both a missing and a
// surplus box are noticed.
void TestAppDrop::dropCopiesOrMoves()
{
    QFETCH(Payload, payload);
    QFETCH(Spot, spot);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, menuChoice);
    QFETCH(Outcome, outcome);
    QFETCH(bool, ask);
    panes::AppSettings::setAskBeforeCopyMove(ask);

    const QString target
        = spot == Spot::FolderIcon ? QStringLiteral("dst/inner") : QStringLiteral("dst");
    const QPoint pos = spotPos(spot);
    QVERIFY(!pos.isNull());
    // Read now, because a move takes the file out of src before the comparison.
    const QByteArray bigContent = m_tree->read(QStringLiteral("src/b.bin"));

    BoxAnswerer boxes;
    // In the Cancel row ask is true but the outcome is Nothing, so no answer is queued and no box
    // may come.
    const bool question = ask && (outcome == Outcome::Copied || outcome == Outcome::Moved);
    if (question)
        boxes.expect(QMessageBox::Yes);
    std::unique_ptr<MenuAnswerer> menu;
    if (!menuChoice.isEmpty())
        menu.reset(new MenuAnswerer(menuChoice));

    QSignalSpy finished(m_pane.get(), &panes::IconPane::fileActionFinished);
    std::unique_ptr<QMimeData> data(makePayload(payload, sources()));
    deliverDrop(data.get(), pos, modifiers);
    // The pane answers the drop first and acts after it.
    QTRY_COMPARE(boxes.pending() + (menu ? int(menu->offered.isEmpty()) : 0), 0);
    // The sum awaited above reaches 0 once the queued answer is used and the menu's entries are
    // recorded. A row with both a menu and a question starts at 1 + 1 = 2.
    if (menu) {
        QCOMPARE(menu->offered,
            QStringList({ QStringLiteral("&Copy Here"), QStringLiteral("&Move Here"),
                QStringLiteral("&Link Here"), QStringLiteral("C&ancel") }));
    }
    if (!question) {
        // Nothing may be asked later either: wait until the pane is done.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(boxes.count(), 0);
    } else {
        QTRY_COMPARE(boxes.count(), 1);
        const SeenBox &box = boxes.boxes().first();
        QCOMPARE(box.title,
            outcome == Outcome::Copied ? QStringLiteral("Copy confirmation!")
                                       : QStringLiteral("Move confirmation!"));
        QCOMPARE(box.parent, static_cast<QWidget *>(m_pane.get()));
    }
    VERIFY_BOXES(boxes);

    // The folder dst already holds inner, so after a copy it must list a.txt, b.bin, inner and
    // sub, while dst/inner lists just the three dropped items. Sorting is needed because inner is
    // appended last but comes before sub.
    QStringList expected;
    if (outcome != Outcome::Nothing) {
        expected << QStringLiteral("a.txt") << QStringLiteral("b.bin") << QStringLiteral("sub");
        if (target == QStringLiteral("dst"))
            expected << QStringLiteral("inner");
    } else {
        expected << QStringLiteral("inner");
    }
    expected.sort();
    QCOMPARE(m_tree->list(target), expected);
    if (outcome == Outcome::Linked) {
        // Each a link to its item, by absolute path, the items where they were.
        for (const QString &source : sources()) {
            const QFileInfo link(
                m_tree->path(target) + QLatin1Char('/') + QFileInfo(source).fileName());
            QVERIFY2(link.isSymLink(), qPrintable(link.filePath()));
            QCOMPARE(QFile::symLinkTarget(link.filePath()), source);
        }
    }
    // Reading follows links, so these checks hold for the Linked rows too; there sub/c.txt is
    // reached through the link to the folder.
    if (outcome != Outcome::Nothing) {
        QCOMPARE(m_tree->read(target + QStringLiteral("/a.txt")), QByteArray("alpha\n"));
        QCOMPARE(m_tree->read(target + QStringLiteral("/b.bin")), bigContent);
        QCOMPARE(m_tree->read(target + QStringLiteral("/sub/c.txt")), QByteArray("gamma\n"));
    }
    // Only a move may empty src; after a copy, a link or Cancel all three items must still be
    // there.
    const QStringList leftInSource = outcome == Outcome::Moved
        ? QStringList()
        : QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.bin"), QStringLiteral("sub") });
    QCOMPARE(m_tree->list(QStringLiteral("src")), leftInSource);
}

// Two of the three names collide, so a single box has to report both while b.bin is still linked.
// The confirmation setting is on from init(), but links bring no question, so Ok is the only
// answer queued.
void TestAppDrop::linkHereLeavesTakenNamesAlone()
{
    // A file and a dangling link hold two of the names already.
    m_tree->file(QStringLiteral("dst/a.txt"), QByteArray("kept\n"));
    const QString dangling = m_tree->path(QStringLiteral("dst/sub"));
    // The target is never created, so an existence check that follows links would report the name
    // dst/sub as free.
    QVERIFY(QFile::link(m_tree->path(QStringLiteral("gone")), dangling));
    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Ok);
    MenuAnswerer menu(QStringLiteral("&Link Here"));
    QSignalSpy finished(m_pane.get(), &panes::IconPane::fileActionFinished);
    std::unique_ptr<QMimeData> data(makePayload(Payload::Standard, sources()));
    deliverDrop(data.get(), spotPos(Spot::EmptySpace), Qt::NoModifier);
    QTRY_COMPARE(finished.count(), 1);
    // False is expected although b.bin was linked: a partial result does not count as success.
    QCOMPARE(finished.first(), QVariantList({ QStringLiteral("link"), false }));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Link Here"));
    // The arg() call with two arguments fills both places in one pass, so a percent sign in the
    // first path cannot be taken for a placeholder.
    QCOMPARE(boxes.boxes().first().text,
        QStringLiteral("These links could not be made:\n%1: File exists\n%2: File exists")
            .arg(m_tree->path(QStringLiteral("dst/a.txt")), dangling));
    QCOMPARE(m_tree->read(QStringLiteral("dst/a.txt")), QByteArray("kept\n"));
    // A dangling link has no content to compare, so its stored target shows that it was left
    // alone.
    QCOMPARE(QFile::symLinkTarget(dangling), m_tree->path(QStringLiteral("gone")));
    QCOMPARE(QFile::symLinkTarget(m_tree->path(QStringLiteral("dst/b.bin"))),
        m_tree->path(QStringLiteral("src/b.bin")));
}

// The text names a real file but is offered as plain text, which must not count as a file list.
// The drop is sent although the enter was refused, so the drop handler has to refuse by itself.
void TestAppDrop::refusesDataWithoutFiles()
{
    QMimeData text;
    text.setText(m_tree->path(QStringLiteral("src/a.txt")));
    QWidget *viewport = m_pane->view()->viewport();
    const QPoint pos = spotPos(Spot::EmptySpace);
    QDragEnterEvent enter(
        pos, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(
        QPointF(pos), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(!drop.isAccepted());

    // A list of other schemes only carries no file either.
    QMimeData remote;
    remote.setUrls({ QUrl(QStringLiteral("https://example.org/a.txt")) });
    QDropEvent remoteDrop(
        QPointF(pos), Qt::CopyAction, &remote, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(viewport, &remoteDrop);
    QVERIFY(!remoteDrop.isAccepted());
    // The pane acts after the drop event returns, so pending events are run first; otherwise a
    // copy started by mistake might not be on disk yet.
    QCoreApplication::processEvents();
    QCOMPARE(m_tree->list(QStringLiteral("dst")), QStringList({ QStringLiteral("inner") }));
}

void TestAppDrop::moveHonoursNumberingSetting_data()
{
    QTest::addColumn<bool>("autoRename");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<QByteArray>("contentOfTakenName");

    QTest::newRow("on: the moved file gets a numbered name")
        << true << QStringList({ QStringLiteral("Move confirmation!") })
        << QStringList(
               { QStringLiteral("a.txt"), QStringLiteral("a_2.txt"), QStringLiteral("inner") })
        << QByteArray("taken\n");
    QTest::newRow("off: the user is asked, then the file is replaced")
        << false
        << QStringList({ QStringLiteral("Move confirmation!"), QStringLiteral("Move warning!") })
        << QStringList({ QStringLiteral("a.txt"), QStringLiteral("inner") })
        << QByteArray("alpha\n");
}

// Moves src/a.txt into a dst that already has an a.txt. With numbering on, one box comes, the old
// file keeps its text and the arrival becomes a_2.txt. With it off, a second box asks about the
// taken name, and Yes replaces the old text with the moved one. The source is gone in both rows.
void TestAppDrop::moveHonoursNumberingSetting()
{
    QFETCH(bool, autoRename);
    QFETCH(QStringList, expectedTitles);
    QFETCH(QStringList, expectedNames);
    QFETCH(QByteArray, contentOfTakenName);

    m_tree->file(QStringLiteral("dst/a.txt"), QByteArray("taken\n"));
    panes::AppSettings::setAutoRename(autoRename);
    QCOMPARE(panes::AppSettings::autoRename(), autoRename);

    BoxAnswerer boxes;
    for (int i = 0; i < expectedTitles.size(); ++i)
        boxes.expect(QMessageBox::Yes);
    std::unique_ptr<QMimeData> data(
        makePayload(Payload::Ours, { m_tree->path(QStringLiteral("src/a.txt")) }));
    deliverDrop(data.get(), spotPos(Spot::EmptySpace), Qt::ShiftModifier);
    QTRY_COMPARE(boxes.count(), expectedTitles.size());
    VERIFY_BOXES(boxes);
    QStringList titles;
    for (const SeenBox &box : boxes.boxes())
        titles << box.title;
    QCOMPARE(titles, expectedTitles);

    QCOMPARE(m_tree->list(QStringLiteral("dst")), expectedNames);
    QCOMPARE(m_tree->read(QStringLiteral("dst/a.txt")), contentOfTakenName);
    if (autoRename)
        QCOMPARE(m_tree->read(QStringLiteral("dst/a_2.txt")), QByteArray("alpha\n"));
    QVERIFY(!m_tree->exists(QStringLiteral("src/a.txt")));
}

DRAGNDROP_TEST_MAIN(TestAppDrop)
#include "tst_app_drop.moc"
