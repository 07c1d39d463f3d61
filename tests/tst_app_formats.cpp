// The bytes that leave the application under standard types, and how it reads
// them back: the clipboard's file list for Copy and Cut, the formats of a drag
// out of a pane, and the clipboards of other file managers.

#include "clipboardfiles.h"
#include "clipboardformats.h"
#include "droppedfiles.h"
#include "filedrag.h"
#include "testmain.h"

#include <QMimeData>
#include <QUrl>

// Checks the file lists that the application writes and reads, without any window or real
// clipboard. Two tests build the application's own clipboard and drag data from awkwardFiles() and
// compare the bytes with the escaped constants, then read the same objects back through
// droppedFiles(). The third fills a plain QMimeData by hand with the types other file managers use
// and expects the same reading functions to find the paths and the cut flag.
class TestAppFormats : public QObject {
    Q_OBJECT
private slots:
    void clipboardBytes_data();
    void clipboardBytes();
    void dragOffersStandardFormats();
    void readsOtherFileManagers_data();
    void readsOtherFileManagers();
};

namespace {
// Names that URI parsers get wrong unless they are escaped: a query mark, a
// fragment mark, a percent sign, a blank and a character outside ASCII.
QStringList awkwardFiles()
{
    return { QStringLiteral("/tmp/q?x=1"), QStringLiteral("/tmp/a #b%20c"),
        QStringLiteral("/tmp/Grüße.txt") };
}
// The expected bytes are written out by hand, so an escaping error cannot cancel itself out on the
// way back. The percent sign becomes %25, so the name part b%20c turns into b%2520c and decodes to
// b%20c again, not to a blank. Outside ASCII each UTF-8 byte is escaped: ü gives %C3%BC.
const QByteArray escapedQuery = "file:///tmp/q%3Fx=1";
const QByteArray escapedHash = "file:///tmp/a%20%23b%2520c";
const QByteArray escapedUmlaut = "file:///tmp/Gr%C3%BC%C3%9Fe.txt";
} // namespace

void TestAppFormats::clipboardBytes_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<QByteArray>("cutSelection");
    QTest::newRow("copy") << false << QByteArray("copy") << QByteArray("0");
    QTest::newRow("cut") << true << QByteArray("cut") << QByteArray("1");
}

void TestAppFormats::clipboardBytes()
{
    QFETCH(bool, cut);
    QFETCH(QByteArray, firstLine);
    QFETCH(QByteArray, cutSelection);

    panes::ClipboardFiles data(awkwardFiles(), cut);
    // The comparison covers the order of the formats as well as their presence.
    QCOMPARE(data.formats(),
        QStringList({ QStringLiteral("text/kwe-uri-list"), QStringLiteral("text/uri-list"),
            QStringLiteral("x-special/gnome-copied-files"),
            QStringLiteral("application/x-kde-cutselection"), QStringLiteral("text/plain") }));
    // Line ends differ by type: the URI list closes every line with CR LF, the last one included,
    // while the copied-files list puts a bare LF between lines and none at the end.
    QCOMPARE(data.data(QStringLiteral("text/uri-list")),
        escapedQuery + "\r\n" + escapedHash + "\r\n" + escapedUmlaut + "\r\n");
    QCOMPARE(data.data(QStringLiteral("x-special/gnome-copied-files")),
        firstLine + '\n' + escapedQuery + '\n' + escapedHash + '\n' + escapedUmlaut);
    QCOMPARE(data.data(QStringLiteral("application/x-kde-cutselection")), cutSelection);
    // Plain text carries the paths unescaped. The literal is split before e.txt because a hex
    // escape takes in every hex digit that follows, and the e would be read as part of \x9f.
    QCOMPARE(data.data(QStringLiteral("text/plain")),
        QByteArray("/tmp/q?x=1\n/tmp/a #b%20c\n/tmp/Gr\xc3\xbc\xc3\x9f"
                   "e.txt"));
    // Other Qt programs get every path back unchanged.
    QList<QUrl> expected;
    for (const QString &file : awkwardFiles())
        expected << QUrl::fromLocalFile(file);
    QCOMPARE(data.urls(), expected);
    QCOMPARE(panes::isCutSelection(&data), cut);
    QCOMPARE(panes::droppedFiles(&data), awkwardFiles());
}

// The drag gets the files twice, as a list in the constructor and one by one with their icons. Its
// formats hold no cut mark, unlike those of the clipboard.
void TestAppFormats::dragOffersStandardFormats()
{
    panes::FileDrag drag(awkwardFiles(), nullptr);
    for (const QString &file : awkwardFiles())
        drag.append(vo::IconDragItem(), QRect(0, 0, 40, 40), QRect(0, 40, 100, 20), file);
    QCOMPARE(drag.formats(),
        QStringList(
            { QStringLiteral("application/x-qiconlist"), QStringLiteral("text/kwe-uri-list"),
                QStringLiteral("text/uri-list"), QStringLiteral("text/plain") }));
    QCOMPARE(drag.data(QStringLiteral("text/uri-list")),
        escapedQuery + "\r\n" + escapedHash + "\r\n" + escapedUmlaut + "\r\n");
    QCOMPARE(drag.text(), awkwardFiles().join(QLatin1Char('\n')));
    QVERIFY(!drag.hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    // The library's own list is still the one panes read first.
    QVERIFY(drag.data(QStringLiteral("text/kwe-uri-list")).startsWith("file:///tmp/q"));
    // Three files must come back, so the names given twice are not counted twice.
    QCOMPARE(panes::droppedFiles(&drag).size(), 3);
}

void TestAppFormats::readsOtherFileManagers_data()
{
    QTest::addColumn<QStringList>("types");
    // Entry i belongs to entry i of types, so both lists need the same length.
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QStringList>("files");

    // Decodes to the two paths in both: %20 is a blank and %3F a question mark.
    const QByteArray list = "file:///home/u/a%20b.txt\r\nfile:///home/u/c%3F\r\n";
    const QStringList both { QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/c?") };
    QTest::newRow("copied-files list alone, cut")
        << QStringList({ QStringLiteral("x-special/gnome-copied-files") })
        << QList<QByteArray>({ "cut\nfile:///home/u/a%20b.txt\nfile:///home/u/c%3F\n" }) << true
        << both;
    // This list has no line end after its last entry, while the one in the row above has; both
    // forms must give the same two files.
    QTest::newRow("copied-files list beside a URI list, copy")
        << QStringList(
               { QStringLiteral("x-special/gnome-copied-files"), QStringLiteral("text/uri-list") })
        << QList<QByteArray>({ "copy\nfile:///home/u/a%20b.txt\nfile:///home/u/c%3F", list })
        << false << both;
    QTest::newRow("cut selection beside a URI list") << QStringList(
        { QStringLiteral("application/x-kde-cutselection"), QStringLiteral("text/uri-list") })
                                                     << QList<QByteArray>({ "1", list }) << true
                                                     << both;
    QTest::newRow("cut selection 0 is a copy") << QStringList(
        { QStringLiteral("application/x-kde-cutselection"), QStringLiteral("text/uri-list") })
                                               << QList<QByteArray>({ "0", list }) << false << both;
    // With no cut mark present the answer is a copy, and of the two URIs only the local one is
    // kept.
    QTest::newRow("URI list alone is a copy, other schemes left out")
        << QStringList({ QStringLiteral("text/uri-list") })
        << QList<QByteArray>({ "https://example.org/x\r\nfile:///home/u/a%20b.txt\r\n" }) << false
        << QStringList({ QStringLiteral("/home/u/a b.txt") });
}

void TestAppFormats::readsOtherFileManagers()
{
    QFETCH(QStringList, types);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(bool, cut);
    QFETCH(QStringList, files);

    QMimeData data;
    for (int i = 0; i < types.size(); ++i)
        data.setData(types.at(i), payloads.at(i));
    QVERIFY(panes::offersFiles(&data));
    QCOMPARE(panes::isCutSelection(&data), cut);
    QCOMPARE(panes::droppedFiles(&data), files);
}

DRAGNDROP_TEST_MAIN(TestAppFormats)
#include "tst_app_formats.moc"
