// Drops that another application could send: payloads that no well-behaved
// sender writes, read through a plain QMimeData as a drop from another
// process delivers them. Every entry is decoded as the list and URI rules
// say, and nothing outside those rules ever becomes a path.

#include "testmain.h"

#include <icon_drag.h>
#include <uri_drag.h>

#include <QByteArrayList>
#include <QMimeData>

#include <memory>

using vo::IconDrag;
using vo::IconDragItem;
using vo::VoUriDrag;

namespace {

const QString uriListType = QStringLiteral("text/kwe-uri-list");
const QString iconListType = QStringLiteral("application/x-qiconlist");

template <int N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

std::unique_ptr<QMimeData> drop(const QString &type, const QByteArray &data)
{
    auto source = std::make_unique<QMimeData>();
    source->setData(type, data);
    return source;
}

QStringList localFiles(const QByteArray &payload)
{
    const auto source = drop(uriListType, payload);
    QStringList files { QStringLiteral("not decoded") };
    if (!VoUriDrag::decodeLocalFiles(source.get(), files))
        return { QStringLiteral("not decoded") };
    return files;
}

// One icon of the icon list, the nine fields each followed by "$@@$".
QByteArray iconFields(int n, const QByteArray &data)
{
    QByteArray fields;
    for (int value : { n, n + 1, 10, 20, -n, 0, 30, 8 })
        fields += QByteArray::number(value) + "$@@$";
    return fields + data + "$@@$";
}

} // namespace

class HostileDropsTest : public QObject {
    Q_OBJECT

private slots:
    void oddEntries_data();
    void oddEntries();
    void megabyteLines();
    void hundredThousandEntries();
    void iconListAtScale();
    void truncatedIconLists_data();
    void truncatedIconLists();
};

void HostileDropsTest::oddEntries_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("files");

    // A reference without scheme is a path: a slash is put in front of it,
    // unless its second byte is a slash, which then stands in for its first.
    QTest::newRow("relative entries")
        << QByteArray("docs/a.txt\r\n./b\r\n../c\r\na\r\nx/y\r\n")
        << QStringList { QStringLiteral("/docs/a.txt"), QStringLiteral("/b"),
               QStringLiteral("/../c"), QStringLiteral("/a"), QStringLiteral("/y") };
    // Nothing is normalised: ".." stays where the sender put it.
    QTest::newRow("dot-dot") << QByteArray(
        "file:///tmp/../etc/passwd\r\nfile:///..\r\nfile:/..\r\nfile://../x\r\n"
        "file:///a/%2e%2e/b\r\n")
                             << QStringList { QStringLiteral("/tmp/../etc/passwd"),
                                    QStringLiteral("/.."), QStringLiteral("/.."),
                                    QStringLiteral("//../x"), QStringLiteral("/a/../b") };
    // Any ":/" outside a leading "file:/" is another scheme and gives no path;
    // without ":/" the text is a reference without scheme.
    QTest::newRow("other schemes")
        << QByteArray("http://host/a\r\nsmb://server/share\r\nC:/x\r\ntrash:/a\r\n"
                      "files:///x\r\n file:///x\r\nFiLe:///kept\r\nmailto:a@b\r\n"
                      "file:relative\r\n")
        << QStringList { QStringLiteral("/kept"), QStringLiteral("/mailto:a@b"),
               QStringLiteral("/file:relative") };
    QTest::newRow("empty lines everywhere")
        << QByteArray("\n\n\r\nfile:///a\r\n\r\n\r\n\n\r\r\rfile:///b\n\n")
        << QStringList { QStringLiteral("/a"), QStringLiteral("/b") };
    QTest::newRow("line ends only") << QByteArray("\r\n\n\r\r\n") << QStringList();
    QTest::newRow("no line end, no zero byte") << QByteArray(
        "file:///a\r\nfile:///b") << QStringList { QStringLiteral("/a"), QStringLiteral("/b") };
    QTest::newRow("zero byte inside an entry")
        << bytes("file:///a\0file:///b\r\n") << QStringList { QStringLiteral("/a") };
    QTest::newRow("zero byte first") << bytes("\0file:///a\r\n") << QStringList();
    QTest::newRow("zero byte between line ends")
        << bytes("file:///a\r\n\0\r\nfile:///b\r\n") << QStringList { QStringLiteral("/a") };
    QTest::newRow("escaped zero byte ends the path")
        << QByteArray("file:///tmp/a%00/b\r\n") << QStringList { QStringLiteral("/tmp/a") };
    // An entry that unescapes to nothing names no file, above all not the
    // root folder; "file:/" alone still does.
    QTest::newRow("escaped zero byte first")
        << QByteArray("%00\r\nfile:/%00\r\n%00/etc\r\nfile:///%00\r\nfile:/\r\n")
        << QStringList { QStringLiteral("/") };
    QTest::newRow("comments") << QByteArray("#file:///secret\r\n# x\r\nfile:///a#b\r\n #c\r\n")
                              << QStringList { QStringLiteral("/a#b"), QStringLiteral("/ #c") };
    QTest::newRow("blanks and tabs kept") << QByteArray(" file\r\nfile:/// a \r\nfile:///\tb\t\r\n")
                                          << QStringList { QStringLiteral("/ file"),
                                                 QStringLiteral("/ a "), QStringLiteral("/\tb\t") };
    QTest::newRow("raw bytes above ASCII")
        << QByteArray("file:///\xc3\xa9t\xc3\xa9\r\nfile:///x\xff\r\n")
        << QStringList { QString::fromUtf8("/\xc3\xa9t\xc3\xa9"),
               QString::fromUtf8("/x\xef\xbf\xbd") };
    QTest::newRow("escapes cut short")
        << QByteArray("file:///a%\r\nfile:///b%4\r\nfile:///%zz\r\n")
        << QStringList { QStringLiteral("/a"), QStringLiteral("/b4"),
               QStringLiteral("/S") }; // "%zz": 16 * 35 + 35 = 595, which is 83 mod 256
}

void HostileDropsTest::oddEntries()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, files);
    QCOMPARE(localFiles(payload), files);
}

void HostileDropsTest::megabyteLines()
{
    constexpr int mebibyte = 1024 * 1024;
    const QByteArray plain(mebibyte, 'a');
    QByteArray escaped;
    escaped.reserve(3 * mebibyte);
    for (int i = 0; i < mebibyte; ++i)
        escaped += "%41";

    const QByteArray payload = "#" + plain + "\r\nfile:///" + plain + "\r\n"
        + QByteArray(mebibyte, '\n') + escaped + "\r\nfile:///last";
    QCOMPARE(localFiles(payload),
        (QStringList { QLatin1Char('/') + QString::fromLatin1(plain),
            QLatin1Char('/') + QString(mebibyte, QLatin1Char('A')), QStringLiteral("/last") }));
}

void HostileDropsTest::hundredThousandEntries()
{
    constexpr int count = 100000;
    QByteArray payload;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        // Every third entry is of another scheme, every fifth a comment.
        const QByteArray n = QByteArray::number(i);
        if (i % 5 == 0) {
            payload += "# " + n + "\r\n";
        } else if (i % 3 == 0) {
            payload += "http://h/" + n + "\r\n";
        } else {
            payload += "file:///tmp/f%20" + n + "\r\n";
            expected.append(QStringLiteral("/tmp/f ") + QString::number(i));
        }
    }
    payload += '\0';

    QCOMPARE(localFiles(payload), expected);
    const auto source = drop(uriListType, payload);
    QByteArrayList uris;
    QVERIFY(VoUriDrag::decode(source.get(), uris));
    QCOMPARE(uris.size(), count - count / 5);
}

void HostileDropsTest::iconListAtScale()
{
    constexpr int count = 100000;
    // Data holds any byte, a zero byte and most of a separator included.
    const QByteArray large = QByteArray(1024 * 1024, 'd') + bytes("\0\xff$@@x");
    QByteArray payload;
    for (int i = 0; i < count; ++i)
        payload += iconFields(i, i == 7 ? large : QByteArray::number(i));
    payload += '\0';

    const auto source = drop(iconListType, payload);
    QList<IconDrag::Icon> icons;
    QVERIFY(IconDrag::decode(source.get(), icons));
    QCOMPARE(icons.size(), count);
    for (int i : { 0, 7, 99999 }) {
        QCOMPARE(icons.at(i).pixmapRect, QRect(i, i + 1, 10, 20));
        QCOMPARE(icons.at(i).textRect, QRect(-i, 0, 30, 8));
        QCOMPARE(icons.at(i).item.data(), i == 7 ? large : QByteArray::number(i));
    }
}

void HostileDropsTest::truncatedIconLists_data()
{
    QTest::addColumn<QByteArray>("payload");

    const QByteArray two = iconFields(1, "a") + iconFields(2, "b");
    QTest::newRow("cut in the last number") << two.left(two.lastIndexOf("30$@@$8") + 2);
    QTest::newRow("cut in the last separator") << two.left(two.size() - 2);
    QTest::newRow("cut in the data") << two.left(two.size() - 5);
    QTest::newRow("separators only") << QByteArray(4096, '$');
    QTest::newRow("a megabyte of digits") << QByteArray(1024 * 1024, '7') + "$@@$";
    QByteArray zeroInNumber = iconFields(12, "a");
    zeroInNumber[1] = '\0';
    QTest::newRow("zero byte inside a number") << zeroInNumber;
}

void HostileDropsTest::truncatedIconLists()
{
    QFETCH(QByteArray, payload);
    const auto source = drop(iconListType, payload);
    IconDragItem kept;
    kept.setData("kept");
    QList<IconDrag::Icon> icons { { kept, QRect(1, 2, 3, 4), QRect() } };
    QVERIFY(!IconDrag::decode(source.get(), icons));
    QCOMPARE(icons.size(), 1);
    QCOMPARE(icons.at(0).item.data(), QByteArray("kept"));
}

DRAGNDROP_TEST_MAIN(HostileDropsTest)
#include "tst_hostile_drops.moc"
