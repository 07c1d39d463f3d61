/*
 * Checks how a drag object turns icons into bytes and reads them back. An icon travels as nine
 * fields, eight numbers for two rectangles and then the item's data, each closed by a separator,
 * and a zero byte ends the list. The small helpers build such payloads by hand, so that the
 * expected bytes do not depend on the encoder under test. Table rows feed both directions:
 * encoding must match byte for byte, and decoding must give the icons back or refuse the payload.
 * The last tests cover the offered format and the link to the source widget.
 */
#include "testmain.h"

#include <icon_drag.h>

#include <QByteArrayList>
#include <QMimeData>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

using vo::IconDrag;
using vo::IconDragItem;

namespace {

const QString iconListType = QStringLiteral("application/x-qiconlist");

// The bytes of a literal, zero bytes inside it included.
template <int N> QByteArray bytes(const char (&text)[N])
{
    // N counts the zero the compiler adds to a literal, so N - 1 drops just that one: bytes("\0")
    // is one byte long, where QByteArray("\0") would stop at the zero and be empty.
    return QByteArray(text, N - 1);
}

// One icon's fields, each followed by the separator.
QByteArray fields(const QByteArrayList &values)
{
    QByteArray icon;
    for (const QByteArray &value : values)
        icon += value + "$@@$";
    return icon;
}

// No closing zero byte here, so that the rows below can leave it out, add it or put other bytes in
// its place.
const QByteArray oneIcon = fields({ "1", "2", "3", "4", "-5", "6", "70", "8", "abc" });

IconDragItem item(const QByteArray &data)
{
    IconDragItem result;
    result.setData(data);
    return result;
}

// The source is a plain QMimeData, so decoding has nothing but the bytes to go by. The caller owns
// it and must keep it alive while decoding.
std::unique_ptr<QMimeData> plainSource(const QByteArray &data)
{
    auto source = std::make_unique<QMimeData>();
    source->setData(iconListType, data);
    return source;
}

// The icons of a decoded list as rectangles (pixmap, text, pixmap, ...) and data.
void split(const QList<IconDrag::Icon> &icons, QList<QRect> &rects, QByteArrayList &data)
{
    for (const IconDrag::Icon &icon : icons) {
        rects << icon.pixmapRect << icon.textRect;
        data << icon.item.data();
    }
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// the test of the same name, which then runs once per row.
class TestIconDrag : public QObject {
    Q_OBJECT

private slots:
    void payload_data();
    void payload();
    void decodeMalformed_data();
    void decodeMalformed();
    void decodeTruncated();
    void offersOneFormat();
    void keepsDragSource();
};

void TestIconDrag::payload_data()
{
    // rects: pixmap and text rectangle of each icon in turn; data: each item's bytes.
    QTest::addColumn<QList<QRect>>("rects");
    QTest::addColumn<QByteArrayList>("data");
    QTest::addColumn<QByteArray>("payload");

    // Without icons the payload is empty, without even the closing zero byte.
    QTest::newRow("no icons") << QList<QRect>() << QByteArrayList() << QByteArray();
    QTest::newRow("one icon") << QList<QRect> { QRect(1, 2, 3, 4), QRect(-5, 6, 70, 8) }
                              << QByteArrayList { "abc" }
                              << bytes("1$@@$2$@@$3$@@$4$@@$-5$@@$6$@@$70$@@$8$@@$abc$@@$\0");
    // The second item's data starts with a zero byte and part of a separator; neither may end the
    // field early.
    QTest::newRow("two icons, empty and binary data")
        << QList<QRect> { QRect(0, 0, 32, 32), QRect(-8, 34, 48, 12), QRect(100, 0, 32, 32),
               QRect(92, 34, 0, 0) }
        << QByteArrayList { QByteArray(), bytes("\0$@\xff") }
        << bytes("0$@@$0$@@$32$@@$32$@@$-8$@@$34$@@$48$@@$12$@@$$@@$"
                 "100$@@$0$@@$32$@@$32$@@$92$@@$34$@@$0$@@$0$@@$\0$@\xff$@@$\0");
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int. The edges stay in range: 2147483645 + 2 - 1 = 2147483646.
    QTest::newRow("extreme rectangles")
        << QList<QRect> { QRect(-2147483647 - 1, 0, 1, 1), QRect(2147483645, -1, 2, 0) }
        << QByteArrayList { "x" }
        << bytes("-2147483648$@@$0$@@$1$@@$1$@@$2147483645$@@$-1$@@$2$@@$0$@@$x$@@$\0");
}

void TestIconDrag::payload()
{
    QFETCH(QList<QRect>, rects);
    QFETCH(QByteArrayList, data);
    QFETCH(QByteArray, payload);

    IconDrag drag;
    // Item i owns the rectangles at 2 * i and 2 * i + 1, so a row needs twice as many rectangles
    // as data entries.
    for (int i = 0; i < data.size(); ++i)
        drag.append(item(data.at(i)), rects.at(2 * i), rects.at(2 * i + 1));
    QCOMPARE(drag.encodedData("application/x-qiconlist"), payload);
    QCOMPARE(drag.data(iconListType), payload);

    // Read back, from the object itself and from a copy of its bytes as a
    // drop from another process brings them.
    const auto copy = plainSource(payload);
    for (const QMimeData *source :
        { static_cast<const QMimeData *>(&drag), static_cast<const QMimeData *>(copy.get()) }) {
        QList<IconDrag::Icon> icons;
        // An empty payload is refused, so decoding succeeds just for rows that have icons. A
        // refusal leaves the list empty, which still matches the empty row below.
        QCOMPARE(IconDrag::decode(source, icons), !data.isEmpty());
        QList<QRect> decodedRects;
        QByteArrayList decodedData;
        split(icons, decodedRects, decodedData);
        QCOMPARE(decodedRects, rects);
        QCOMPARE(decodedData, data);
    }
}

void TestIconDrag::decodeMalformed_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<int>("count");

    const QByteArray end = bytes("\0");
    QTest::newRow("empty data") << QByteArray() << false << 0;
    QTest::newRow("zero byte only") << end << true << 0;
    QTest::newRow("missing zero byte") << oneIcon << true << 1;
    QTest::newRow("bytes after the zero byte") << oneIcon + end + "junk" << true << 1;
    // The text rectangle's right edge is 0 - 2147483647 - 1 = -2147483648, the last value that
    // fits. "-0" and empty data are accepted too.
    QTest::newRow("smallest and largest int")
        << fields({ "-2147483648", "2147483647", "1", "0", "0", "-0", "-2147483647", "0", "" })
            + end
        << true << 1;
    QTest::newRow("letters in a number")
        << fields({ "1x", "2", "3", "4", "5", "6", "7", "8", "d" }) + end << false << 0;
    QTest::newRow("empty number") << fields({ "1", "", "3", "4", "5", "6", "7", "8", "d" }) + end
                                  << false << 0;
    QTest::newRow("minus sign alone")
        << fields({ "1", "2", "-", "4", "5", "6", "7", "8", "d" }) + end << false << 0;
    QTest::newRow("plus sign") << fields({ "+1", "2", "3", "4", "5", "6", "7", "8", "d" }) + end
                               << false << 0;
    QTest::newRow("blank before a number")
        << fields({ "1", "2", "3", " 4", "5", "6", "7", "8", "d" }) + end << false << 0;
    // The value would be 5, but the length alone rules it out; the largest int has ten digits.
    QTest::newRow("eleven digits")
        << fields({ "1", "2", "3", "4", "00000000005", "6", "7", "8", "d" }) + end << false << 0;
    QTest::newRow("above int") << fields({ "2147483648", "2", "3", "4", "5", "6", "7", "8", "d" })
            + end << false << 0;
    QTest::newRow("below int") << fields({ "-2147483649", "2", "3", "4", "5", "6", "7", "8", "d" })
            + end << false << 0;
    // QRect keeps the right edge as x + width - 1, here 2147483647 + 2 - 1 = 2147483648, one too
    // many for an int.
    QTest::newRow("right edge beyond int")
        << fields({ "2147483647", "2", "2", "4", "5", "6", "7", "8", "d" }) + end << false << 0;
    // Refused although the edge itself, 1 - 2147483648 - 1 = -2147483648, would still fit.
    QTest::newRow("width at the smallest int")
        << fields({ "1", "2", "-2147483648", "4", "5", "6", "7", "8", "d" }) + end << false << 0;
    QTest::newRow("right edge below int")
        << fields({ "1", "2", "3", "4", "-1", "6", "-2147483647", "8", "d" }) + end << false << 0;
    // The bottom edge is -2147483648 - 1 - 1, which falls below the smallest int.
    QTest::newRow("bottom edge beyond int")
        << fields({ "1", "2", "3", "4", "5", "-2147483648", "7", "-1", "d" }) + end << false << 0;
    QTest::newRow("data without separator")
        << fields({ "1", "2", "3", "4", "5", "6", "7", "8" }) + "d" + end << false << 0;
    QTest::newRow("separator cut short")
        << fields({ "1", "2", "3", "4", "5", "6", "7", "8" }) + "d$@@" << false << 0;
    // One bad icon refuses the whole list, the good one before it included.
    QTest::newRow("second icon malformed") << oneIcon + "x" + end << false << 0;
    QTest::newRow("separators only")
        << QByteArray("$@@$$@@$$@@$$@@$$@@$$@@$$@@$$@@$$@@$") << false << 0;
}

void TestIconDrag::decodeMalformed()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, decoded);
    QFETCH(int, count);

    const auto source = plainSource(payload);
    // The list starts with an icon in it, to show that success replaces the content (the size is
    // count, not count + 1) and that a refusal leaves it untouched.
    IconDrag::Icon kept { item("kept"), QRect(1, 1, 1, 1), QRect() };
    QList<IconDrag::Icon> icons { kept };
    QCOMPARE(IconDrag::decode(source.get(), icons), decoded);
    if (decoded) {
        QCOMPARE(icons.size(), count);
    } else {
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.at(0).item.data(), QByteArray("kept"));
    }
}

void TestIconDrag::decodeTruncated()
{
    IconDrag drag;
    drag.append(item("first"), QRect(1, 2, 3, 4), QRect(5, 6, 7, 8));
    drag.append(item(bytes("se\0cond")), QRect(-1, -2, 30, 40), QRect(50, 60, 70, 80));
    const QByteArray payload = drag.encodedData("application/x-qiconlist");
    // The 9 is the length of "first" plus its separator. Eight one-digit numbers with separators
    // take 40 bytes, so the first icon ends at 49.
    const int firstEnd = payload.indexOf("first$@@$") + 9;
    // The closing zero byte is optional, so both the full payload and the one without its last
    // byte give two icons.
    const int secondEnd = payload.size() - 1;

    // Every prefix either ends after a whole icon or is refused.
    for (int size = 0; size <= payload.size(); ++size) {
        const auto source = plainSource(payload.left(size));
        QList<IconDrag::Icon> icons;
        const bool decoded = IconDrag::decode(source.get(), icons);
        // Size 49 gives one icon; 48 and 50 are refused. A cut right after the zero byte inside
        // "se\0cond" is refused as well, since that zero belongs to the data.
        const int whole = size >= secondEnd ? 2 : size == firstEnd ? 1 : -1;
        QVERIFY2(decoded == (whole > 0), qPrintable(QString::number(size)));
        if (decoded) {
            QCOMPARE(icons.size(), whole);
            QCOMPARE(
                icons.last().item.data(), whole == 2 ? bytes("se\0cond") : QByteArray("first"));
        }
    }
}

void TestIconDrag::offersOneFormat()
{
    IconDrag drag;
    QCOMPARE(drag.format(0), "application/x-qiconlist");
    QVERIFY(!drag.format(1));
    QVERIFY(!drag.format(-1));
    QCOMPARE(drag.formats(), QStringList { iconListType });
    QVERIFY(drag.hasFormat(iconListType));
    QVERIFY(!drag.hasFormat(QStringLiteral("text/kwe-uri-list")));
    QVERIFY(IconDrag::canDecode(&drag));

    // With an icon present, the empty results below come from the unknown type and not from an
    // empty list.
    drag.append(item("a"), QRect(), QRect());
    QCOMPARE(drag.encodedData("text/plain"), QByteArray());
    QCOMPARE(drag.encodedData(nullptr), QByteArray());
    QCOMPARE(drag.data(QStringLiteral("text/plain")), QByteArray());
    // Without its own Q_OBJECT the class would report the name of its base here.
    QCOMPARE(drag.metaObject()->className(), "vo::IconDrag");
    QCOMPARE(drag.metaObject()->superClass()->className(), "QMimeData");
}

void TestIconDrag::keepsDragSource()
{
    auto *source = new QWidget;
    IconDrag drag(source);
    QCOMPARE(drag.dragSource(), source);
    // The widget is not the parent; otherwise deleting it would also delete the drag, which lives
    // on the stack.
    QCOMPARE(drag.parent(), nullptr);
    delete source;
    // The drag notices the widget's end and returns null instead of a dangling pointer.
    QCOMPARE(drag.dragSource(), nullptr);
}

DRAGNDROP_TEST_MAIN(TestIconDrag)

#include "tst_icon_drag.moc"
