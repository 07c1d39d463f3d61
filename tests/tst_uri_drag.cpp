/*
 * Checks the URI list that a VoUriDrag offers as mime data, in both directions: the setters are
 * compared with exact payload bytes, and the static decoders read hand-written bytes from a plain
 * QMimeData. Table cases are rows of a _data() function, which Qt Test runs before the slot of the
 * same name; that slot then runs once per row. The decoding slots start from a result that holds
 * "keep", so a row shows whether a failed call left the list alone and a successful one replaced
 * it. The later tests let an object decode its own payload, then take it through QDrag ownership,
 * the clipboard and drop events sent to a small widget.
 */
#include "testmain.h"

#include <uri_drag.h>

#include <QByteArrayList>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <memory>

using vo::VoUriDrag;

namespace {

// The one format the object offers. It differs from the standard text/uri-list, so
// QMimeData::hasUrls() does not report the list.
const QString uriListType = QStringLiteral("text/kwe-uri-list");

// The bytes of a literal, zero bytes inside it included.
template <int N> QByteArray bytes(const char (&text)[N])
{
    // N counts the zero byte that the compiler appends, hence N - 1: bytes("\0") has N == 2 and
    // yields one zero byte. Without the length, QByteArray would stop at the first zero byte and
    // yield nothing.
    return QByteArray(text, N - 1);
}

// A source as a drop from another process delivers it: a plain QMimeData.
std::unique_ptr<QMimeData> plainSource(bool offered, const QByteArray &data)
{
    auto source = std::make_unique<QMimeData>();
    // Leaving the format out is a different case from offering it with no bytes: canDecode() tells
    // the two apart, while decode() refuses both.
    if (offered)
        source->setData(uriListType, data);
    return source;
}

// Keeps what setUris receives, to show that the setters call it virtually.
class RecordingUriDrag : public VoUriDrag {
public:
    // One entry per call, in call order.
    QList<QByteArrayList> received;

    void setUris(QList<QByteArray> uris) override
    {
        received.append(uris);
        // The base call still builds the payload, so a test can check the recorded lists and the
        // resulting bytes on the same object.
        VoUriDrag::setUris(uris);
    }
};

// A view that takes drops of files, as a receiving icon pane does.
class DropTarget : public QWidget {
public:
    QStringList files;

    // QApplication hands drag events only to widgets that accept drops, even events sent by hand,
    // so without this the enter event would not reach dragEnterEvent().
    DropTarget() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // This tests for the format and not for content: an offered but empty payload passes here
        // and fails later in dropEvent().
        if (VoUriDrag::canDecode(event->mimeData()))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (VoUriDrag::canDecode(event->mimeData()))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        // Success means that the payload was readable. A list without a local file decodes to an
        // empty list and is accepted too; on failure files keeps its old content.
        if (VoUriDrag::decodeLocalFiles(event->mimeData(), files))
            event->acceptProposedAction();
    }
};

} // namespace

// Qt Test pairs a test with its rows by the _data suffix, so both names must change together. Each
// test builds its own objects; the clipboard is the one shared resource, and its test clears it at
// the end.
class TestUriDrag : public QObject {
    Q_OBJECT

private slots:
    void freshObjectOffersEmptyPayload();
    void setUris_data();
    void setUris();
    void setFileNames_data();
    void setFileNames();
    void setUnicodeUris_data();
    void setUnicodeUris();
    void settersReplacePayloadThroughVirtualSetUris();
    void decode_data();
    void decode();
    void decodeLocalFiles_data();
    void decodeLocalFiles();
    void decodeToUnicodeUris_data();
    void decodeToUnicodeUris();
    void decodesOwnObject();
    void metaObjectNamesClass();
    void dragSourceIsNotParent();
    void exchangeThroughClipboard();
    void exchangeThroughDropEvent();
};

// Before a setter is called the format is offered with no bytes, and decode() refuses that. After
// setUris() with an empty list the payload is a single zero byte, which decodes successfully to an
// empty list.
void TestUriDrag::freshObjectOffersEmptyPayload()
{
    QWidget source;
    VoUriDrag drag(&source);
    QCOMPARE(drag.formats(), QStringList { uriListType });
    QVERIFY(drag.hasFormat(uriListType));
    QVERIFY(!drag.hasFormat(QStringLiteral("text/uri-list")));
    QVERIFY(!drag.hasText());
    QVERIFY(!drag.hasUrls());
    QCOMPARE(drag.data(uriListType), QByteArray());
    QCOMPARE(drag.data(QStringLiteral("text/plain")), QByteArray());
    QVERIFY(VoUriDrag::canDecode(&drag));
    QByteArrayList uris { "keep" };
    QVERIFY(!VoUriDrag::decode(&drag, uris));
    QCOMPARE(uris, QByteArrayList { "keep" });
}

// The written form is each URI followed by CR LF, then one zero byte after the last. For example
// {"a", "c"} gives "a\r\nc\r\n\0", seven bytes.
void TestUriDrag::setUris_data()
{
    QTest::addColumn<QByteArrayList>("uris");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("two URIs") << QByteArrayList { "file:///C:/a", "file://server/s" }
                              << QByteArray::fromHex("66696c653a2f2f2f433a2f610d0a66696c653a2f2f"
                                                     "7365727665722f730d0a00");
    QTest::newRow("empty list") << QByteArrayList() << bytes("\0");
    // An empty entry still writes its line end, which keeps it distinct from the empty list above.
    QTest::newRow("empty entry") << QByteArrayList { "" } << bytes("\r\n\0");
    // The entry is cut at its zero byte and "b" is lost. Written out, that byte would end reading
    // early and hide "c" from the decoder.
    QTest::newRow("entry ends at its zero byte")
        << QByteArrayList { bytes("a\0b"), "c" } << bytes("a\r\nc\r\n\0");
}

void TestUriDrag::setUris()
{
    QFETCH(QByteArrayList, uris);
    QFETCH(QByteArray, payload);

    VoUriDrag drag;
    drag.setUris(uris);
    QCOMPARE(drag.data(uriListType), payload);

    // The constructor must build the same payload as the setter, and it accepts a null drag
    // source.
    const VoUriDrag constructed(uris, nullptr);
    QCOMPARE(constructed.data(uriListType), payload);
}

void TestUriDrag::setFileNames_data()
{
    QTest::addColumn<QStringList>("fileNames");
    QTest::addColumn<QByteArray>("payload");

    // A relative path is dropped without leaving an empty line behind.
    QTest::newRow("relative path left out") << QStringList { QStringLiteral("docs/a.txt"),
        QStringLiteral("/home/a b.txt") } << bytes("file:///home/a%20b.txt\r\n\0");
    // The first name of a network path becomes the host. The accented letter is two UTF-8 bytes,
    // each escaped in lower-case hex, and "#" becomes %23 because it would otherwise begin a
    // fragment.
    QTest::newRow("network path and escapes") << QStringList { QStringLiteral("//server/s"),
        QString::fromUtf8("/\xc3\xa9#") } << bytes("file://server/s\r\nfile:///%c3%a9%23\r\n\0");
    QTest::newRow("no paths") << QStringList() << bytes("\0");
    QTest::newRow("only relative paths")
        << QStringList { QStringLiteral("a"), QString() } << bytes("\0");
}

void TestUriDrag::setFileNames()
{
    QFETCH(QStringList, fileNames);
    QFETCH(QByteArray, payload);

    VoUriDrag drag;
    drag.setFileNames(fileNames);
    QCOMPARE(drag.data(uriListType), payload);

    VoUriDrag other;
    other.setFilenames(fileNames);
    QCOMPARE(other.data(uriListType), payload);
}

void TestUriDrag::setUnicodeUris_data()
{
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<QByteArray>("payload");

    // Unlike setFileNames(), this setter drops nothing: a null string becomes an empty entry.
    QTest::newRow("empty first entry kept") << QStringList { QString(),
        QStringLiteral("file:///a b") } << bytes("\r\nfile:///a%20b\r\n\0");
    // Outside file URIs "#" may be a real fragment mark, so it stays unescaped there.
    QTest::newRow("number sign outside file URIs") << QStringList { QStringLiteral("other:/x#y"),
        QStringLiteral("file:///x#y") } << bytes("other:/x#y\r\nfile:///x%23y\r\n\0");
}

void TestUriDrag::setUnicodeUris()
{
    QFETCH(QStringList, uris);
    QFETCH(QByteArray, payload);

    VoUriDrag drag;
    drag.setUnicodeUris(uris);
    QCOMPARE(drag.data(uriListType), payload);
}

void TestUriDrag::settersReplacePayloadThroughVirtualSetUris()
{
    RecordingUriDrag drag;
    drag.setFileNames({ QStringLiteral("/a"), QStringLiteral("b") });
    drag.setFilenames({ QStringLiteral("/c") });
    drag.setUnicodeUris({ QStringLiteral("other:/d") });
    const QList<QByteArrayList> expected { { "file:///a" }, { "file:///c" }, { "other:/d" } };
    QCOMPARE(drag.received, expected);
    QCOMPARE(drag.data(uriListType), bytes("other:/d\r\n\0"));
}

void TestUriDrag::decode_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArrayList>("uris");

    const QByteArrayList unchanged { "keep" };
    const QByteArrayList ab { "a", "b" };
    QTest::newRow("format missing") << false << QByteArray() << false << unchanged;
    QTest::newRow("empty data") << true << QByteArray() << false << unchanged;
    QTest::newRow("zero byte only") << true << bytes("\0") << true << QByteArrayList();
    QTest::newRow("written form") << true << bytes("a\r\nb\r\n\0") << true << ab;
    // A line that starts with "#" is skipped, and the last entry needs neither a line end nor a
    // zero byte.
    QTest::newRow("comment, no last line end, no zero byte")
        << true << QByteArray("a\r\n# note\r\nb") << true << ab;
    QTest::newRow("LF") << true << QByteArray("a\nb\n") << true << ab;
    QTest::newRow("LF CR") << true << QByteArray("a\n\rb\n\r") << true << ab;
    QTest::newRow("CR") << true << QByteArray("a\rb") << true << ab;
    // A run of line ends counts as one separator, so empty entries between others are lost in
    // decoding.
    QTest::newRow("blank lines") << true << QByteArray("a\r\n\r\n\n\r\nb\r\n") << true << ab;
    // A line end before the first entry does yield one empty entry, which is how an empty first
    // entry survives a round trip.
    QTest::newRow("leading line end")
        << true << QByteArray("\r\na\r\nb") << true << QByteArrayList { "", "a", "b" };
    QTest::newRow("zero byte ends reading")
        << true << bytes("a\0b") << true << QByteArrayList { "a" };
    QTest::newRow("zero byte after a line end")
        << true << bytes("a\r\n\0b\r\n") << true << QByteArrayList { "a" };
    QTest::newRow("leading zero byte") << true << bytes("\0a") << true << QByteArrayList();
    QTest::newRow("blanks kept") << true << QByteArray(" a \r\n\tb\r\n") << true
                                 << QByteArrayList { " a ", "\tb" };
    QTest::newRow("only a comment") << true << QByteArray("#x\r\n") << true << QByteArrayList();
    // "#" marks a comment only as the very first character of a line. Blanks are not trimmed, so "
    // #c" is an entry.
    QTest::newRow("number sign inside an entry")
        << true << QByteArray("a#b\r\n #c") << true << QByteArrayList { "a#b", " #c" };
}

void TestUriDrag::decode()
{
    QFETCH(bool, offered);
    QFETCH(QByteArray, data);
    QFETCH(bool, decoded);
    QFETCH(QByteArrayList, uris);

    const auto source = plainSource(offered, data);
    QCOMPARE(VoUriDrag::canDecode(source.get()), offered);
    QByteArrayList result { "keep" };
    QCOMPARE(VoUriDrag::decode(source.get(), result), decoded);
    QCOMPARE(result, uris);
}

void TestUriDrag::decodeLocalFiles_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QStringList>("files");

    const QStringList unchanged { QStringLiteral("keep") };
    QTest::newRow("format missing") << false << QByteArray() << false << unchanged;
    QTest::newRow("empty data") << true << QByteArray() << false << unchanged;
    // "/C:" is a drive only where paths have drive letters.
#ifdef Q_OS_WIN
    const QString driveX = QStringLiteral("C:/x");
    // The bar is an older spelling of the drive colon: "file:/D|/x" is read as D:/x where drives
    // exist and keeps its bar elsewhere.
    const QString driveD = QStringLiteral("D:/x");
#else
    const QString driveX = QStringLiteral("/C:/x");
    const QString driveD = QStringLiteral("/D|/x");
#endif
    QTest::newRow("other scheme left out")
        << true << bytes("other:/a/b\r\nfile:///C:/x\r\n\0") << true << QStringList { driveX };
    // Empty entries (from icons without a URI) never become the root folder.
    QTest::newRow("empty entries left out")
        << true << QByteArray("\r\nfile:///a\r\n\r\nfile:///b") << true
        << QStringList { QStringLiteral("/a"), QStringLiteral("/b") };
    QTest::newRow("escapes decoded") << true << QByteArray("file:///a%20b%23%c3%a9") << true
                                     << QStringList { QString::fromUtf8("/a b#\xc3\xa9") };
    // A host turns into the start of a network path, and "file:/" with a single slash is accepted
    // as well.
    QTest::newRow("network reference") << true << QByteArray("file://s/b\nfile:/D|/x") << true
                                       << QStringList { QStringLiteral("//s/b"), driveD };
    QTest::newRow("scheme alone") << true << QByteArray("file:/") << true
                                  << QStringList { QStringLiteral("/") };
    // Entries that come out as separators alone name nothing and are left
    // out; only the root folder written as "file:///" stays.
    QTest::newRow("entries that name nothing left out")
        << true << QByteArray("file://\r\nfile:///%00\r\nfile://%00\r\n/%00\r\n%2f\r\nfile:///\r\n")
        << true << QStringList { QStringLiteral("/") };
    // The result is true with an empty list, so callers must check the list itself to learn
    // whether there are files.
    QTest::newRow("nothing convertible")
        << true << QByteArray("http://x\r\n") << true << QStringList();
}

void TestUriDrag::decodeLocalFiles()
{
    QFETCH(bool, offered);
    QFETCH(QByteArray, data);
    QFETCH(bool, decoded);
    QFETCH(QStringList, files);

    const auto source = plainSource(offered, data);
    QStringList result { QStringLiteral("keep") };
    QCOMPARE(VoUriDrag::decodeLocalFiles(source.get(), result), decoded);
    QCOMPARE(result, files);
}

void TestUriDrag::decodeToUnicodeUris_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QStringList>("uris");

    QTest::newRow("format missing")
        << false << QByteArray() << false << QStringList { QStringLiteral("keep") };
    // Other schemes are kept and unescaped here. That loses information: "other:/x%23" becomes
    // "other:/x#", which setUnicodeUris() would write back with a bare "#".
    QTest::newRow("every entry kept")
        << true << bytes("file:///a%20b\r\n\r\nother:/x%23\r\n\0") << true
        << QStringList { QStringLiteral("file:///a b"), QStringLiteral("other:/x#") };
    QTest::newRow("empty first entry kept")
        << true << QByteArray("\r\nx") << true << QStringList { QString(), QStringLiteral("x") };
}

void TestUriDrag::decodeToUnicodeUris()
{
    QFETCH(bool, offered);
    QFETCH(QByteArray, data);
    QFETCH(bool, decoded);
    QFETCH(QStringList, uris);

    const auto source = plainSource(offered, data);
    QStringList result { QStringLiteral("keep") };
    QCOMPARE(VoUriDrag::decodeToUnicodeUris(source.get(), result), decoded);
    QCOMPARE(result, uris);
}

void TestUriDrag::decodesOwnObject()
{
    const QStringList files { QStringLiteral("/home/a b.txt"),
        QString::fromUtf8("//srv/\xc3\xa9") };
    VoUriDrag drag;
    drag.setFileNames(files);
    QStringList decoded;
    QVERIFY(VoUriDrag::decodeLocalFiles(&drag, decoded));
    QCOMPARE(decoded, files);
    QByteArrayList uris;
    QVERIFY(VoUriDrag::decode(&drag, uris));
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // further macro arguments.
    QCOMPARE(uris, (QByteArrayList { "file:///home/a%20b.txt", "file://srv/%c3%a9" }));
}

void TestUriDrag::metaObjectNamesClass()
{
    VoUriDrag drag;
    // The name includes the namespace, and qt_metacast() compares it with case.
    QCOMPARE(drag.metaObject()->className(), "vo::VoUriDrag");
    QCOMPARE(drag.metaObject()->superClass()->className(), "QMimeData");
    QMimeData *asMimeData = &drag;
    QCOMPARE(qobject_cast<VoUriDrag *>(asMimeData), &drag);
    QCOMPARE(drag.qt_metacast("vo::VoUriDrag"), static_cast<void *>(&drag));
    QCOMPARE(drag.qt_metacast("vo::vouridrag"), nullptr);
    QCOMPARE(drag.qt_metacast(nullptr), nullptr);
}

// The source widget is remembered but does not own the object: deleting it leaves the drag alive
// and resets dragSource() to null. Parenting the object to the widget would add a second owner
// beside QDrag.
void TestUriDrag::dragSourceIsNotParent()
{
    auto *source = new QWidget;
    auto *drag = new VoUriDrag(source);
    // QPointer turns null when its object is destroyed, so deletion can be checked without
    // touching freed memory.
    QPointer<VoUriDrag> alive(drag);
    QCOMPARE(drag->dragSource(), source);
    QCOMPARE(drag->parent(), nullptr);
    delete source;
    QVERIFY(alive);
    QCOMPARE(drag->dragSource(), nullptr);

    // A QDrag owns its data and deletes it with itself.
    QWidget view;
    auto *qdrag = new QDrag(&view);
    qdrag->setMimeData(drag);
    delete qdrag;
    QVERIFY(!alive);
}

void TestUriDrag::exchangeThroughClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership in setMimeData(), so the object must be on the heap and is not
    // deleted here.
    auto *drag = new VoUriDrag;
    drag->setFileNames({ QStringLiteral("/home/a b.txt"), QStringLiteral("/c#") });
    clipboard->setMimeData(drag);

    const QMimeData *pasted = clipboard->mimeData();
    QVERIFY(pasted);
    QCOMPARE(pasted->formats(), QStringList { uriListType });
    QCOMPARE(pasted->data(uriListType), bytes("file:///home/a%20b.txt\r\nfile:///c%23\r\n\0"));
    QVERIFY(VoUriDrag::canDecode(pasted));
    QStringList files;
    QVERIFY(VoUriDrag::decodeLocalFiles(pasted, files));
    QCOMPARE(files, (QStringList { QStringLiteral("/home/a b.txt"), QStringLiteral("/c#") }));
    // This has to come last, because pasted belongs to the clipboard and may not be used once the
    // content changes.
    clipboard->clear();
}

void TestUriDrag::exchangeThroughDropEvent()
{
    DropTarget target;
    // The events only borrow the mime data, so an object on the stack will do as long as it
    // outlives them.
    VoUriDrag drag;
    drag.setFileNames({ QStringLiteral("/x/one"), QString::fromUtf8("/x/t\xc3\xa9") });

    const QPoint pos(5, 5);
    // The order of events matters: QApplication remembers the widget that accepted the enter event
    // and passes the move and drop events to it.
    QDragEnterEvent enter(pos, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(target.files,
        (QStringList { QStringLiteral("/x/one"), QString::fromUtf8("/x/t\xc3\xa9") }));

    // Plain text is no file list: the view refuses it.
    QMimeData text;
    // The text looks like a file URI, but setText() offers it as text/plain, and acceptance goes
    // by format.
    text.setText(QStringLiteral("file:///x/one"));
    QDragEnterEvent refused(pos, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &refused);
    QVERIFY(!refused.isAccepted());
}

DRAGNDROP_TEST_MAIN(TestUriDrag)

#include "tst_uri_drag.moc"
