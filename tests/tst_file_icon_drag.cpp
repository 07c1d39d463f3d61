/*
 * Checks a drag object that offers the same row of file icons in two formats, an icon list and a
 * URI list. Test rows pass through appendFiles() into a WFileIconDrag, whose bytes are compared
 * with literals and then read back by the static decode functions of the receiving side. The last
 * two tests take the whole path, once through drop events sent to a widget and once through the
 * clipboard. The order of the two formats is part of what is checked, so both lists of types must
 * keep it.
 */
#include "testmain.h"

#include <file_icon_drag.h>
#include <uri_drag.h>

#include <QByteArrayList>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QRect>
#include <QWidget>

#include <memory>

using vo::IconDrag;
using vo::IconDragItem;
using vo::VoUriDrag;
using vo::WFileIconDrag;

namespace {

const QString iconListType = QStringLiteral("application/x-qiconlist");
const QString uriListType = QStringLiteral("text/kwe-uri-list");

// The bytes of a literal, zero bytes inside it included.
template <int N> QByteArray bytes(const char (&text)[N])
{
    // N counts the terminating zero of the literal, so N - 1 is its real length. Giving the length
    // keeps zero bytes inside the text, where a pointer alone would end at the first: bytes("a\0")
    // has N = 3 and yields two bytes.
    return QByteArray(text, N - 1);
}

IconDragItem item(const QByteArray &data)
{
    IconDragItem result;
    result.setData(data);
    return result;
}

// One icon per file, placed in a row as an icon pane lays them out; each
// item's data is its file name.
void appendFiles(WFileIconDrag &drag, const QStringList &fileNames)
{
    // Icons stand 80 apart and each text is centred below its icon: icon 1 covers x from 80 to
    // 112, its text from 70 to 122, 10 more on either side.
    for (int i = 0; i < fileNames.size(); ++i) {
        drag.append(item(fileNames.at(i).toUtf8()), QRect(i * 80, 0, 32, 32),
            QRect(i * 80 - 10, 34, 52, 14), fileNames.at(i));
    }
}

// A view that takes drops of files and remembers what the drop offered.
class DropTarget : public QWidget {
public:
    QStringList offered;
    QStringList files;

    DropTarget() { setAcceptDrops(true); }

protected:
    // Accepts on the offered formats alone; the data is not decoded before the drop.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (WFileIconDrag::canDecode(event->mimeData()))
            event->acceptProposedAction();
    }
    // The formats are stored before decoding, so they can be compared even when the drop brings no
    // usable file.
    void dropEvent(QDropEvent *event) override
    {
        offered = event->mimeData()->formats();
        if (VoUriDrag::decodeLocalFiles(event->mimeData(), files))
            event->acceptProposedAction();
    }
};

} // namespace

class TestFileIconDrag : public QObject {
    Q_OBJECT

private slots:
    void offersTwoFormats();
    void uriList_data();
    void uriList();
    void iconList();
    void otherTypesGiveNoData();
    void canDecode_data();
    void canDecode();
    void keepsDragSource();
    void exchangeThroughDropEvent();
    void exchangeThroughClipboard();
};

void TestFileIconDrag::offersTwoFormats()
{
    WFileIconDrag drag(nullptr);
    QCOMPARE(drag.format(0), "application/x-qiconlist");
    QCOMPARE(drag.format(1), "text/kwe-uri-list");
    QVERIFY(!drag.format(2));
    // An index outside the two formats, negative ones included, gives null, so a caller can count
    // up until the list ends.
    QVERIFY(!drag.format(-1));
    QCOMPARE(drag.formats(), (QStringList { iconListType, uriListType }));
    QVERIFY(drag.hasFormat(iconListType));
    QVERIFY(drag.hasFormat(uriListType));
    // Qt's hasUrls() asks for text/uri-list. The URI list goes out under a type of its own, so
    // general receivers of URLs see none here.
    QVERIFY(!drag.hasFormat(QStringLiteral("text/uri-list")));
    QVERIFY(!drag.hasUrls());

    // These comparisons hold only while both classes declare Q_OBJECT; without it the names and
    // casts would be those of the base class. The cast to VoUriDrag gives null because the drag
    // shares that class's format, not its type.
    QCOMPARE(drag.metaObject()->className(), "vo::WFileIconDrag");
    QCOMPARE(drag.metaObject()->superClass()->className(), "vo::IconDrag");
    QMimeData *asMimeData = &drag;
    QCOMPARE(qobject_cast<WFileIconDrag *>(asMimeData), &drag);
    QCOMPARE(qobject_cast<IconDrag *>(asMimeData), static_cast<IconDrag *>(&drag));
    QCOMPARE(qobject_cast<VoUriDrag *>(asMimeData), nullptr);
    QCOMPARE(drag.qt_metacast("vo::WFileIconDrag"), static_cast<void *>(&drag));
    QCOMPARE(drag.qt_metacast(nullptr), nullptr);
}

void TestFileIconDrag::uriList_data()
{
    QTest::addColumn<QStringList>("fileNames");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QStringList>("files");

    // A decode that finds no file must leave the caller's list alone, so the failing rows expect
    // the list that uriList() put in beforehand.
    const QStringList unchanged { QStringLiteral("keep") };
    QTest::newRow("no icons") << QStringList() << QByteArray() << false << unchanged;
    QTest::newRow("one icon") << QStringList { QStringLiteral("/a.txt") }
                              << QByteArray("file:///a.txt") << true
                              << QStringList { QStringLiteral("/a.txt") };
    // A local path follows an empty host, hence three slashes; a path that starts with two slashes
    // brings its host along, hence two. CR LF separates the entries and does not follow the last.
    QTest::newRow("local and network path")
        << QStringList { QStringLiteral("/a.txt"), QStringLiteral("//server/s/b.txt") }
        << QByteArray("file:///a.txt\r\nfile://server/s/b.txt") << true
        << QStringList { QStringLiteral("/a.txt"), QStringLiteral("//server/s/b.txt") };
    // Escapes work on UTF-8 bytes, not characters: the accented letter is two bytes and becomes
    // %c3%a9, in lower case.
    QTest::newRow("escapes") << QStringList { QString::fromUtf8("/a b#\xc3\xa9") }
                             << QByteArray("file:///a%20b%23%c3%a9") << true
                             << QStringList { QString::fromUtf8("/a b#\xc3\xa9") };
    // An icon without a URI keeps its empty place; receivers skip it rather
    // than take it for the root folder.
    QTest::newRow("relative path first")
        << QStringList { QStringLiteral("docs/a"), QStringLiteral("/b"), QStringLiteral("/c") }
        << QByteArray("\r\nfile:///b\r\nfile:///c") << true
        << QStringList { QStringLiteral("/b"), QStringLiteral("/c") };
    QTest::newRow("relative path later")
        << QStringList { QStringLiteral("/a"), QStringLiteral("b"), QStringLiteral("/c") }
        << QByteArray("file:///a\r\n\r\nfile:///c") << true
        << QStringList { QStringLiteral("/a"), QStringLiteral("/c") };
    // One empty entry has no separator, so the data is as empty as that of a drag without icons
    // and decoding fails alike.
    QTest::newRow("only a relative path")
        << QStringList { QStringLiteral("a") } << QByteArray() << false << unchanged;
#ifdef Q_OS_WIN
    // Backslashes become slashes in the URI and stay slashes after decoding, so the paths that
    // come back differ in spelling from those put in.
    QTest::newRow("drive and network path")
        << QStringList { QStringLiteral("C:\\a.txt"), QStringLiteral("\\\\server\\s\\b.txt") }
        << QByteArray("file:///C:/a.txt\r\nfile://server/s/b.txt") << true
        << QStringList { QStringLiteral("C:/a.txt"), QStringLiteral("//server/s/b.txt") };
#endif
}

void TestFileIconDrag::uriList()
{
    QFETCH(QStringList, fileNames);
    QFETCH(QByteArray, data);
    QFETCH(bool, decoded);
    QFETCH(QStringList, files);

    WFileIconDrag drag(nullptr);
    appendFiles(drag, fileNames);
    QCOMPARE(drag.encodedData("text/kwe-uri-list"), data);
    QCOMPARE(drag.data(uriListType), data);

    // The entry put in beforehand tells the outcomes apart: success replaces the list instead of
    // adding to it, failure keeps it.
    QStringList result { QStringLiteral("keep") };
    QCOMPARE(VoUriDrag::decodeLocalFiles(&drag, result), decoded);
    QCOMPARE(result, files);
}

void TestFileIconDrag::iconList()
{
    WFileIconDrag drag(nullptr);
    drag.append(item("one"), QRect(0, 0, 32, 32), QRect(-10, 34, 52, 14), QStringLiteral("/a"));
    drag.append(item("two"), QRect(80, 0, 32, 32), QRect(70, 34, 52, 14), QStringLiteral("b"));
    // An icon is nine fields, each followed by the separator: x, y, width and height of the
    // picture, the same four of the text, then the item's data. One zero byte ends the list, which
    // is why bytes() is needed. The file names do not appear.
    const QByteArray expected = bytes("0$@@$0$@@$32$@@$32$@@$-10$@@$34$@@$52$@@$14$@@$one$@@$"
                                      "80$@@$0$@@$32$@@$32$@@$70$@@$34$@@$52$@@$14$@@$two$@@$\0");
    QCOMPARE(drag.encodedData("application/x-qiconlist"), expected);
    QCOMPARE(drag.data(iconListType), expected);

    QList<IconDrag::Icon> icons;
    QVERIFY(IconDrag::decode(&drag, icons));
    QCOMPARE(icons.size(), 2);
    QCOMPARE(icons.at(1).item.data(), QByteArray("two"));
    QCOMPARE(icons.at(1).pixmapRect, QRect(80, 0, 32, 32));
    QCOMPARE(icons.at(1).textRect, QRect(70, 34, 52, 14));
}

void TestFileIconDrag::otherTypesGiveNoData()
{
    WFileIconDrag drag(nullptr);
    appendFiles(drag, { QStringLiteral("/a") });
    // Types must match exactly: these differ by letter case, a trailing blank or one missing
    // letter, which a prefix or case-blind comparison would let through.
    for (const char *type :
        { "text/plain", "TEXT/KWE-URI-LIST", "text/kwe-uri-list ", "application/x-qiconlis", "" }) {
        QCOMPARE(drag.encodedData(type), QByteArray());
        QCOMPARE(drag.data(QLatin1String(type)), QByteArray());
    }
    QCOMPARE(drag.encodedData(nullptr), QByteArray());
}

void TestFileIconDrag::canDecode_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<bool>("decodable");

    QTest::newRow("URI list only") << QStringList { uriListType } << true;
    QTest::newRow("icon list only") << QStringList { iconListType } << true;
    QTest::newRow("both") << QStringList { iconListType, uriListType } << true;
    QTest::newRow("neither") << QStringList { QStringLiteral("text/uri-list") } << false;
    QTest::newRow("nothing") << QStringList() << false;
}

// A plain QMimeData with a dummy byte is enough for true, so the answer rests on the offered
// types, not on the object's class or its content.
void TestFileIconDrag::canDecode()
{
    QFETCH(QStringList, offered);
    QFETCH(bool, decodable);

    QMimeData source;
    for (const QString &type : offered)
        source.setData(type, "x");
    QCOMPARE(WFileIconDrag::canDecode(&source), decodable);
}

void TestFileIconDrag::keepsDragSource()
{
    // Created on the heap because the test deletes it while the drag lives on. The drag refers to
    // its source without being its child, so the deletion clears the reference and leaves the drag
    // intact.
    auto *source = new QWidget;
    WFileIconDrag drag(source);
    QCOMPARE(drag.dragSource(), source);
    QCOMPARE(drag.parent(), nullptr);
    delete source;
    QCOMPARE(drag.dragSource(), nullptr);
}

void TestFileIconDrag::exchangeThroughDropEvent()
{
    DropTarget target;
    WFileIconDrag drag(nullptr);
    appendFiles(drag,
        { QStringLiteral("relative"), QStringLiteral("/x/one"),
            QString::fromUtf8("/x/t\xc3\xa9") });

    const QPoint pos(5, 5);
    // Qt delivers a drop to a widget that has accepted the enter event, so the events are sent in
    // that order.
    QDragEnterEvent enter(pos, Qt::MoveAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(target.offered, (QStringList { iconListType, uriListType }));
    QCOMPARE(target.files,
        (QStringList { QStringLiteral("/x/one"), QString::fromUtf8("/x/t\xc3\xa9") }));
}

void TestFileIconDrag::exchangeThroughClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the object, so it must come from the heap and is not
    // deleted here.
    auto *drag = new WFileIconDrag(nullptr);
    appendFiles(*drag, { QStringLiteral("/a b"), QStringLiteral("/c") });
    clipboard->setMimeData(drag);

    const QMimeData *pasted = clipboard->mimeData();
    QVERIFY(pasted);
    QCOMPARE(pasted->formats(), (QStringList { iconListType, uriListType }));
    QCOMPARE(pasted->data(uriListType), QByteArray("file:///a%20b\r\nfile:///c"));
    QByteArrayList uris;
    QVERIFY(VoUriDrag::decode(pasted, uris));
    QCOMPARE(uris, (QByteArrayList { "file:///a%20b", "file:///c" }));
    QList<IconDrag::Icon> icons;
    QVERIFY(IconDrag::decode(pasted, icons));
    QCOMPARE(icons.size(), 2);
    QCOMPARE(icons.at(0).item.data(), QByteArray("/a b"));
    clipboard->clear();
}

DRAGNDROP_TEST_MAIN(TestFileIconDrag)

#include "tst_file_icon_drag.moc"
