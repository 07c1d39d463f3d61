// How the panes show names and states: labels of up to three lines that
// keep a long name's end, the whole name over the neighbours of the hovered
// icon, a tooltip with name, size, type and date that shows markup as text,
// cut items dimmed until pasted, and the folder under a drag highlighted.

#include "clipboardfiles.h"
#include "detailsview.h"
#include "fileitemdelegate.h"
#include "filetooltip.h"
#include "iconpane.h"
#include "iconview.h"
#include "namelabel.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace {
// Persistent: the model sorts its rows after it has read them.
QPersistentModelIndex indexOf(panes::IconPane *pane, const QString &path)
{
    // The result holds only as long as the pane's model lives, so it has to be fetched again after
    // showPane() has made a new pane.
    return pane->model()->index(path);
}

// The rectangle is in viewport coordinates, the same that visualRect() gives, so an item's cell
// can be passed on unchanged. Comparing two such pictures shows whether an item looks different,
// without fixing how it is drawn.
QImage grabbed(QAbstractItemView *view, const QRect &rect)
{
    return view->viewport()->grab(rect).toImage();
}
} // namespace

// Checks the texts by calling the label and tooltip functions directly, and the looks by comparing
// pictures of a cell before and after something happens. Tests that need a pane call showPane()
// first; labelLines() needs none. What changes on the screen is polled, as the repaint may come
// later than the call that causes it.
class TestAppNames : public QObject {
    Q_OBJECT
private slots:
    void init();
    void labelLines_data();
    void labelLines();
    void toolTipTellsNameSizeTypeAndDate();
    void hoveredIconShowsItsWholeName();
    void cutItemsAreDimmedUntilPasted();
    void folderUnderADragIsHighlighted_data();
    void folderUnderADragIsHighlighted();

private:
    // A pane on a folder with a long name, a file and a subfolder, shown.
    void showPane();

    // Declared before the pane, so that the pane is destroyed first and never shows a folder that
    // is already gone.
    std::unique_ptr<TreeBuilder> m_tree;
    std::unique_ptr<panes::IconPane> m_pane;
    // Full path of the long-named file, set by showPane().
    QString m_long;
};

// There is no cleanup(): the pane of the test before is dropped here, ahead of its tree. The
// clipboard is cleared first, so files cut by an earlier test cannot dim anything.
void TestAppNames::init()
{
    QApplication::clipboard()->clear();
    m_pane.reset();
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
}

void TestAppNames::showPane()
{
    // The last argument is the size in bytes. The name has 61 characters, far too many for a label
    // of three lines, so this icon has more to show when hovered.
    m_long = m_tree->file(
        QStringLiteral("shown/the minutes of the annual meeting of the board 2026 draft.pdf"), 3);
    m_tree->file(QStringLiteral("shown/notes.txt"), 1500);
    m_tree->dir(QStringLiteral("shown/inbox"));
    m_pane.reset(new panes::IconPane(QStringLiteral("left")));
    // Wide and high enough for three icons to leave the lower right corner empty; the hover test
    // parks the pointer there.
    m_pane->resize(600, 400);
    QVERIFY(m_pane->setFolder(m_tree->path(QStringLiteral("shown"))));
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    // The model reads the folder in the background, so the rows appear only some time after
    // setFolder().
    QTRY_COMPARE(m_pane->model()->rowCount(m_pane->view()->rootIndex()), 3);
    // Sorted: folders first.
    QTRY_COMPARE(
        m_pane->model()->fileName(m_pane->model()->index(0, 0, m_pane->view()->rootIndex())),
        QStringLiteral("inbox"));
}

// Two values are special: maxLines 0 asks for all lines of the name, and lines -1 says that the
// exact number depends on the font and only has to be above three.
void TestAppNames::labelLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("end");
    QTest::newRow("short name on one line")
        << QStringLiteral("notes.txt") << 3 << 1 << QStringLiteral("notes.txt");
    QTest::newRow("words over three lines, extension kept")
        << QStringLiteral("the minutes of the annual meeting of the board 2026 draft.pdf") << 3 << 3
        << QStringLiteral(".pdf");
    QTest::newRow("one long word broken anywhere")
        << QStringLiteral("averyveryverylongnamewithoutanyspacesatallinsideit.tar.gz") << 3 << 3
        << QStringLiteral(".gz");
    QTest::newRow("every line of a whole name")
        << QStringLiteral("the minutes of the annual meeting of the board 2026 draft.pdf") << 0
        << -1 << QStringLiteral("draft.pdf");
    // A line break in a name is shown as U+FFFD, so "a\nb" stays one line and the odd character
    // remains visible.
    QTest::newRow("a line feed cannot fake a second line")
        << QStringLiteral("a\nb") << 3 << 1 << QStringLiteral("a\uFFFDb");
    // The item delegates hand a line feed on as U+2028.
    QTest::newRow("nor can a line separator")
        << QStringLiteral("a\u2028b\u2029c") << 3 << 1 << QStringLiteral("a\uFFFDb\uFFFDc");
}

void TestAppNames::labelLines()
{
    QFETCH(QString, name);
    QFETCH(int, maxLines);
    QFETCH(int, lines);
    QFETCH(QString, end);
    const QFont font;
    const QFontMetrics metrics(font);
    // Measured in the font itself, as wide as 13 letters, so the expected line counts do not hang
    // on one font or screen resolution.
    const int width = metrics.horizontalAdvance(QStringLiteral("abcdefghijklm"));
    const QStringList shown = panes::nameLabelLines(name, font, width, maxLines);
    if (lines >= 0)
        QCOMPARE(shown.size(), lines);
    else
        QVERIFY2(shown.size() > 3, qPrintable(shown.join(QLatin1Char('|'))));
    for (const QString &line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    QVERIFY2(shown.last().endsWith(end), qPrintable(shown.join(QLatin1Char('|'))));
    // Cut names say so with an ellipsis; whole ones hold every character.
    const QString joined = shown.join(QString());
    // A space at a line break belongs to no line, so spaces are left out of the comparison. The
    // same loss is allowed for below: three lines have two breaks, so a whole name of 61
    // characters may join to 59, and only a shorter result counts as cut and needs the ellipsis.
    if (maxLines == 0)
        QCOMPARE(QString(joined).remove(QLatin1Char(' ')), QString(name).remove(QLatin1Char(' ')));
    else if (joined.size() < name.size() - (shown.size() - 1))
        QVERIFY(shown.last().contains(QChar(0x2026)));
}

// Compares the plain text made by fileToolTip() and then what the delegate turns it into for
// display.
void TestAppNames::toolTipTellsNameSizeTypeAndDate()
{
    showPane();
    // Created while the pane is already showing the folder, so the model has to notice it first;
    // hence the polling.
    const QString markup = m_tree->file(QStringLiteral("shown/<b>loud.html"), 10);
    QTRY_VERIFY(indexOf(m_pane.get(), markup).isValid());
    auto *delegate = qobject_cast<panes::FileItemDelegate *>(m_pane->view()->itemDelegate());
    QVERIFY(delegate);
    const QModelIndex notes
        = indexOf(m_pane.get(), m_tree->path(QStringLiteral("shown/notes.txt")));
    // Formatted by the same locale rules as the tooltip, so the test does not depend on the
    // language it is run in.
    const QString modified = QLocale().toString(
        QFileInfo(m_tree->path(QStringLiteral("shown/notes.txt"))).lastModified(),
        QLocale::ShortFormat);
    const QString notesPath = m_tree->path(QStringLiteral("shown/notes.txt"));
    // 1500 bytes are 1500 / 1024 = 1.46 KiB.
    QCOMPARE(panes::fileToolTip(
                 QStringLiteral("notes.txt"), false, 1500, QFileInfo(notesPath).lastModified()),
        QStringLiteral("notes.txt\nSize: 1.46 KiB\nType: plain text document\nModified: ")
            + modified);
    // The delegate hands on HTML with the text escaped. Qt guesses whether a tooltip is rich text,
    // so a plain name with tags in it might be shown as formatting.
    QCOMPARE(delegate->toolTip(notes),
        Qt::convertFromPlainText(panes::fileToolTip(QStringLiteral("notes.txt"), false, 1500,
                                     QFileInfo(notesPath).lastModified()),
            Qt::WhiteSpaceNoWrap));
    // For a folder the 4096 passed in must not appear: the type follows directly on the name. The
    // date is invalid here, so only the start is compared.
    QVERIFY(panes::fileToolTip(QStringLiteral("inbox"), true, 4096, QDateTime())
                .startsWith(QStringLiteral("inbox\nType: Folder\nModified: ")));
    // Markup in a name is text, not formatting; a line feed no second line.
    const QString tip = delegate->toolTip(indexOf(m_pane.get(), markup));
    QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;loud.html")), qPrintable(tip));
    // The name tries to bring its own size line. Its line feed becomes U+FFFD, and the real size
    // follows on the second line.
    QVERIFY(panes::fileToolTip(QStringLiteral("a\nSize: 0 bytes"), false, 1, QDateTime())
                .startsWith(QStringLiteral("a\uFFFDSize: 0 bytes\nSize: 1 bytes\n")));
}

// wholeNameIndex() tells which item shows its whole name: the one under the pointer if its label
// is cut, or else the selected current one.
void TestAppNames::hoveredIconShowsItsWholeName()
{
    showPane();
    panes::IconView *view = m_pane->view();
    const QPersistentModelIndex longName = indexOf(m_pane.get(), m_long);
    const QModelIndex shortName
        = indexOf(m_pane.get(), m_tree->path(QStringLiteral("shown/notes.txt")));
    QCOMPARE(view->wholeNameIndex(), QModelIndex());
    // This name fits its label, so hovering it has nothing more to show.
    QTest::mouseMove(view->viewport(), view->visualRect(shortName).center());
    QCOMPARE(view->wholeNameIndex(), QModelIndex());

    // The whole name reaches below the icon's cell, over what lies there.
    const QRect cell = view->visualRect(longName);
    // A strip 20 pixels high right below the cell. A change there proves that the name is painted
    // beyond its own cell.
    const QRect below(cell.left(), cell.bottom() + 1, cell.width(), 20);
    const QImage before = grabbed(view, below);
    QTest::mouseMove(view->viewport(), cell.center());
    QCOMPARE(view->wholeNameIndex(), QModelIndex(longName));
    QTRY_VERIFY(grabbed(view, below) != before);

    // Selected and current, it shows its whole name without the pointer.
    QTest::mouseMove(
        view->viewport(), QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2));
    // Over empty space the whole name goes away again, which makes sure that the next result comes
    // from the selection and not from the pointer.
    QCOMPARE(view->wholeNameIndex(), QModelIndex());
    view->selectionModel()->setCurrentIndex(longName, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(view->wholeNameIndex(), QModelIndex(longName));
}

// Runs the same round of copy, cut and clear in both views of one pane, since each draws its items
// itself.
void TestAppNames::cutItemsAreDimmedUntilPasted()
{
    showPane();
    const QString notes = m_tree->path(QStringLiteral("shown/notes.txt"));
    const QPersistentModelIndex index = indexOf(m_pane.get(), notes);
    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(m_pane->view()),
             static_cast<QAbstractItemView *>(m_pane->detailsView()) }) {
        m_pane->setViewMode(view == m_pane->view() ? panes::IconPane::ViewMode::Icons
                                                   : panes::IconPane::ViewMode::Details);
        QApplication::clipboard()->clear();
        // Lets pending layout and paint events run, so the picture taken as the reference shows
        // the settled view.
        QTest::qWait(20);
        // Asked for after the switch of the view mode, because the same item lies elsewhere in the
        // other view.
        const QRect icon = view->visualRect(index);
        const QImage plain = grabbed(view, icon);

        // Copied, not cut: nothing changes.
        QApplication::clipboard()->setMimeData(new panes::ClipboardFiles({ notes }, false));
        QTRY_COMPARE(grabbed(view, icon), plain);
        // The same file, now marked as cut: only this flag makes the difference to the step
        // before.
        QApplication::clipboard()->setMimeData(new panes::ClipboardFiles({ notes }, true));
        QTRY_VERIFY2(grabbed(view, icon) != plain, view->metaObject()->className());
        // The clipboard emptied (as after the paste of a cut): shown plainly.
        QApplication::clipboard()->clear();
        QTRY_COMPARE(grabbed(view, icon), plain);
    }
}

void TestAppNames::folderUnderADragIsHighlighted_data()
{
    QTest::addColumn<bool>("details");
    QTest::newRow("icons") << false;
    QTest::newRow("details") << true;
}

// Sends made-up drag events to the viewport in the order a real drag has: enter, move, leave. Both
// the reported target and the picture of the cell are checked, so a target that is set but not
// drawn fails too.
void TestAppNames::folderUnderADragIsHighlighted()
{
    QFETCH(bool, details);
    showPane();
    m_pane->setViewMode(
        details ? panes::IconPane::ViewMode::Details : panes::IconPane::ViewMode::Icons);
    QAbstractItemView *view = m_pane->shownView();
    const QPersistentModelIndex folder
        = indexOf(m_pane.get(), m_tree->path(QStringLiteral("shown/inbox")));
    const QPersistentModelIndex file
        = indexOf(m_pane.get(), m_tree->path(QStringLiteral("shown/notes.txt")));
    // The two views have no common base that offers dropTarget(), so the choice is made here.
    auto dropTarget = [this, details]() {
        return details ? m_pane->detailsView()->dropTarget() : m_pane->view()->dropTarget();
    };
    const QRect cell = view->visualRect(folder);
    const QImage plain = grabbed(view, cell);

    // The events only point to this object, so it has to outlive them all.
    QMimeData offer;
    offer.setUrls({ QUrl::fromLocalFile(m_long) });
    QDragEnterEvent enter(cell.center(), Qt::CopyAction, &offer, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent overFolder(
        cell.center(), Qt::CopyAction, &offer, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &overFolder);
    QVERIFY(overFolder.isAccepted());
    QCOMPARE(dropTarget(), QModelIndex(folder));
    QTRY_VERIFY(grabbed(view, cell) != plain);

    // Over a file the drop goes to the shown folder: nothing is marked.
    const QPoint onFile = view->visualRect(file).center();
    QDragMoveEvent overFile(onFile, Qt::CopyAction, &offer, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &overFile);
    QCOMPARE(dropTarget(), QModelIndex());
    QTRY_COMPARE(grabbed(view, cell), plain);

    // Marks the folder once more, so that the leave event has something to take away.
    QApplication::sendEvent(view->viewport(), &overFolder);
    QCOMPARE(dropTarget(), QModelIndex(folder));
    // A drag that leaves without a drop must clear the mark too, or the folder would stay
    // highlighted.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);
    QCOMPARE(dropTarget(), QModelIndex());
    QTRY_COMPARE(grabbed(view, cell), plain);
}

DRAGNDROP_TEST_MAIN(TestAppNames)
#include "tst_app_names.moc"
