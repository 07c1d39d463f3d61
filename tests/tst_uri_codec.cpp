/*
 * Pins down how VoUriDrag turns text and local paths into percent-escaped URIs and back again.
 * Each _data function fills a table of inputs and expected results, and its namesake runs once for
 * each row. The one-way tests compare exact output and so fix details such as lower-case hex
 * digits, while the round-trip tests feed the encoder's output straight to the decoder. The
 * one-way decoder tests hand over tight heap copies, so that reading too far can be noticed. Where
 * path rules differ by platform, the expected value is chosen through windowsPaths or an #ifdef.
 */
#include "testmain.h"

#include <uri_drag.h>

#include <QDir>

#include <cstring>
#include <memory>

using vo::VoUriDrag;

namespace {

// A heap copy of text with nothing after its terminator, so that a build with
// the address sanitizer catches any read past the end of the input.
std::unique_ptr<char[]> exactCopy(const QByteArray &text)
{
    // QByteArray keeps a zero byte behind its data, so size plus one copies the terminator too.
    // "a%" thus fills exactly three bytes, and a decoder that took two characters after the
    // percent sign would touch a fourth. A null array still gives a valid pointer to a lone zero
    // byte.
    std::unique_ptr<char[]> copy(new char[size_t(text.size()) + 1]);
    std::memcpy(copy.get(), text.constData(), size_t(text.size()) + 1);
    return copy;
}

QString latin1Char(int code)
{
    // Going through QChar makes code 0 a string of one character, where a C string literal would
    // come out empty.
    return QString(QChar(code));
}

// Where paths use backslashes as separators and drive letters; everywhere
// else backslashes, colons and bars are bytes of names.
#ifdef Q_OS_WIN
constexpr bool windowsPaths = true;
#else
constexpr bool windowsPaths = false;
#endif

} // namespace

// Qt Test pairs a test slot with its table by name, so a slot and its _data slot must be renamed
// together; without the table, QFETCH finds no data.
class TestUriCodec : public QObject {
    Q_OBJECT

private slots:
    void unicodeUriToUri_data();
    void unicodeUriToUri();
    void localFileToUri_data();
    void localFileToUri();
    void uriToUnicodeUri_data();
    void uriToUnicodeUri();
    void uriToLocalFile_data();
    void uriToLocalFile();
    void localFileRoundTrip_data();
    void localFileRoundTrip();
    void unicodeUriRoundTrip_data();
    void unicodeUriRoundTrip();
};

void TestUriCodec::unicodeUriToUri_data()
{
    // The column names and types must match the QFETCH calls in the test function, which look them
    // up by name at run time.
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("escaped");

    // In a URI a bare number sign begins the fragment. A file name may contain one, so behind
    // "file:" it becomes %23; the next row shows that another scheme keeps it.
    QTest::newRow("file uri escapes the number sign")
        << QStringLiteral("file:///a b#c") << QByteArray("file:///a%20b%23c");
    QTest::newRow("other scheme keeps the number sign")
        << QStringLiteral("other:/a b#c") << QByteArray("other:/a%20b#c");
    // The encoder takes only the lower-case prefix for a file URI, so the number sign stays here.
    // The decoder is more lenient: uriToLocalFile accepts FILE: and FiLe: as well.
    QTest::newRow("file prefix is case-sensitive")
        << QStringLiteral("FILE:///a#b") << QByteArray("FILE:///a#b");
    QTest::newRow("percent sign") << QStringLiteral("100%") << QByteArray("100%25");
    QTest::newRow("angle brackets") << QStringLiteral("x<y>") << QByteArray("x%3cy%3e");
    // The encoder does not look for escapes already present. Each percent sign becomes %25, so %20
    // turns into %2520, and decoding once gives back exactly the text that went in.
    QTest::newRow("escaping twice escapes the escapes")
        << QStringLiteral("file:///a%20b") << QByteArray("file:///a%2520b");
    // QCOMPARE takes a null and an empty QByteArray as equal, so this row accepts either.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("unescaped set stays")
        << QStringLiteral("AZaz09-_.!~*'()/;?:&=+$,@#") << QByteArray("AZaz09-_.!~*'()/;?:&=+$,@#");
    QTest::newRow("escaped printable characters") << QStringLiteral(
        " \"%<>[\\]^{|}`") << QByteArray("%20%22%25%3c%3e%5b%5c%5d%5e%7b%7c%7d%60");
    // The zero comes first on purpose: an encoder that stopped at a zero character, rather than
    // using the length of the string, would return nothing here.
    QTest::newRow("control bytes and DEL")
        << (latin1Char(0) + latin1Char(1) + latin1Char(0x1f) + latin1Char(0x7f))
        << QByteArray("%00%01%1f%7f");
    // The three characters take two, three and four bytes in UTF-8. The last is a surrogate pair
    // in a QString, so escaping each UTF-16 unit by itself would give other bytes.
    QTest::newRow("non-ASCII through UTF-8")
        << QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")
        << QByteArray("%c3%a9%e2%82%ac%f0%9f%98%80");
}

void TestUriCodec::unicodeUriToUri()
{
    QFETCH(QString, uri);
    QFETCH(QByteArray, escaped);
    QCOMPARE(VoUriDrag::unicodeUriToUri(uri), escaped);
}

void TestUriCodec::localFileToUri_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("uri");

    QTest::newRow("rooted path") << QStringLiteral("/home/user/notes.txt")
                                 << QByteArray("file:///home/user/notes.txt");
    // Two leading slashes mark a server name, so only "file:" goes in front and the server lands
    // in the host part of the URI.
    QTest::newRow("network path with slashes")
        << QStringLiteral("//server/share/x") << QByteArray("file://server/share/x");
    QTest::newRow("number sign always escaped")
        << QStringLiteral("/My File #1.txt") << QByteArray("file:///My%20File%20%231.txt");
    QTest::newRow("percent and brackets")
        << QStringLiteral("/100% sure[1].txt") << QByteArray("file:///100%25%20sure%5b1%5d.txt");
    // The literal is split before "es" because a \x escape takes in all hex digits that follow,
    // and the e would be read as one of them.
    QTest::newRow("non-ASCII") << QString::fromUtf8("/Donn\xc3\xa9"
                                                    "es/\xc3\xa9t\xc3\xa9.txt")
                               << QByteArray("file:///Donn%c3%a9es/%c3%a9t%c3%a9.txt");
    // Off Windows the escaped backslash keeps "..\.bashrc" a single name. On Windows it is a
    // separator, so the same text has ".." as a folder of its own.
    QTest::newRow("backslash in a name")
        << QStringLiteral("/Downloads/..\\.bashrc")
        << (windowsPaths ? QByteArray("file:///Downloads/../.bashrc")
                         : QByteArray("file:///Downloads/..%5c.bashrc"));
    QTest::newRow("colon and bar in names")
        << QStringLiteral("/C:/x|/y") << QByteArray("file:///C:/x%7c/y");
    QTest::newRow("more than two leading slashes kept")
        << QStringLiteral("///x") << QByteArray("file://///x");
    QTest::newRow("root folder") << QStringLiteral("/") << QByteArray("file:///");
    QTest::newRow("relative path") << QStringLiteral("docs/a.txt") << QByteArray();
    QTest::newRow("relative path with backslash") << QStringLiteral("docs\\a.txt") << QByteArray();
    QTest::newRow("empty path") << QString() << QByteArray();
    QTest::newRow("resource path") << QStringLiteral(
        ":/icons/a.png") << (windowsPaths ? QByteArray("file:///:/icons/a.png") : QByteArray());

    // Drive and backslash network paths are absolute only where the
    // platform's relative-path test says so.
    const bool windows = windowsPaths;
    // A drive path has no leading slash of its own, so on Windows the URI gains a third slash
    // before the drive letter; otherwise C: would stand where the host belongs.
    QTest::newRow("drive path") << QStringLiteral("C:\\Documents\\My File #1.txt")
                                << (windows
                                           ? QByteArray("file:///C:/Documents/My%20File%20%231.txt")
                                           : QByteArray());
    QTest::newRow("drive path with slashes")
        << QStringLiteral("C:/100% sure[1].txt")
        << (windows ? QByteArray("file:///C:/100%25%20sure%5b1%5d.txt") : QByteArray());
    QTest::newRow("network path with backslashes")
        << QStringLiteral("\\\\server\\share\\a b.txt")
        << (windows ? QByteArray("file://server/share/a%20b.txt") : QByteArray());
}

void TestUriCodec::localFileToUri()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, uri);
    const QByteArray result = VoUriDrag::localFileToUri(path);
    QCOMPARE(result, uri);
}

void TestUriCodec::uriToUnicodeUri_data()
{
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QString>("unicodeUri");

    QTest::newRow("escaped spaces and UTF-8")
        << QByteArray("file:///C:/My%20Files/%c3%a9t%c3%a9")
        << QString::fromUtf8("file:///C:/My Files/\xc3\xa9t\xc3\xa9");
    QTest::newRow("both cases of hex letters") << QByteArray("%41%4a%4A") << QStringLiteral("AJJ");
    QTest::newRow("trailing percent dropped") << QByteArray("a%") << QStringLiteral("a");
    // Two characters must follow a percent sign for it to count as an escape. Here only the sign
    // is dropped, and the 2 stays as plain text.
    QTest::newRow("percent with one character") << QByteArray("a%2") << QStringLiteral("a2");
    // The first percent sign has just one character behind it and is dropped; the second is then a
    // trailing one and goes as well.
    QTest::newRow("percent before a short percent") << QByteArray("a%%") << QStringLiteral("a");
    QTest::newRow("decoded zero ends the text") << QByteArray("x%00y") << QStringLiteral("x");
    // The S follows from counting letters on from a = 10 without a limit: z is 35, 35 * 16 + 35 is
    // 595 or 0x253, and its low byte 0x53 is S.
    QTest::newRow("characters are not validated") << QByteArray("%zz") << QStringLiteral("S");
    QTest::newRow("escaped percent") << QByteArray("100%25") << QStringLiteral("100%");
    QTest::newRow("raw UTF-8 bytes") << QByteArray("\xc3\xa9") << QString::fromUtf8("\xc3\xa9");
    QTest::newRow("number sign stays") << QByteArray("a#b") << QStringLiteral("a#b");
    QTest::newRow("empty") << QByteArray("") << QString();
}

void TestUriCodec::uriToUnicodeUri()
{
    QFETCH(QByteArray, uri);
    QFETCH(QString, unicodeUri);
    const auto input = exactCopy(uri);
    QCOMPARE(VoUriDrag::uriToUnicodeUri(input.get()), unicodeUri);
}

void TestUriCodec::uriToLocalFile_data()
{
    // A null uri stands for a null pointer; a null path for a null result.
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QString>("path");

    // Drive letters exist only where paths have them; elsewhere "/C:" and
    // "/D|" are root-level folders whose leading slash stays.
    QTest::newRow("drive letter") << QByteArray("file:///C:/My%20Files/a.txt")
                                  << QStringLiteral("%1C:/My Files/a.txt")
                                         .arg(windowsPaths ? QString() : QStringLiteral("/"));
    QTest::newRow("legacy drive form") << QByteArray(
        "file:/D|/x") << (windowsPaths ? QStringLiteral("D:/x") : QStringLiteral("/D|/x"));
    // With the bar read as a colon this is a drive path, so on Windows the slash before the letter
    // goes too.
    QTest::newRow("legacy drive form, three slashes") << QByteArray(
        "file:///C|/x") << (windowsPaths ? QStringLiteral("C:/x") : QStringLiteral("/C|/x"));
    QTest::newRow("legacy drive form without scheme")
        << QByteArray("x|/y") << (windowsPaths ? QStringLiteral("x:/y") : QStringLiteral("/x|/y"));
    // The decoder leaves backslashes as they are on both platforms; it is the encoder that turns
    // them into slashes on Windows.
    QTest::newRow("escaped backslash, both cases")
        << QByteArray("file:///a%5cb%5Cc") << QStringLiteral("/a\\b\\c");
    QTest::newRow("digit is no drive letter")
        << QByteArray("file:///1:/x") << QStringLiteral("/1:/x");
    QTest::newRow("one slash") << QByteArray("file:/home/x") << QStringLiteral("/home/x");
    QTest::newRow("three slashes") << QByteArray("file:///home/x") << QStringLiteral("/home/x");
    QTest::newRow("scheme in upper case")
        << QByteArray("FILE:///home/x") << QStringLiteral("/home/x");
    QTest::newRow("scheme in mixed case") << QByteArray("FiLe:/x") << QStringLiteral("/x");
    QTest::newRow("server") << QByteArray("file://server/share/a%20b")
                            << QStringLiteral("//server/share/a b");
    QTest::newRow("four slashes") << QByteArray("file:////server/share")
                                  << QStringLiteral("//server/share");
    QTest::newRow("other scheme") << QByteArray("other:/a/b") << QString();
    // Text before ":/" is read as a scheme, even a single letter, and any scheme but file is
    // refused. This holds on Windows too.
    QTest::newRow("colon slash without scheme") << QByteArray("C:/x") << QString();
    // Text without a scheme gets a slash in front whether or not it has one already, hence the
    // doubled slash here and the single one in the next row.
    QTest::newRow("scheme-less with one slash")
        << QByteArray("/tmp/x") << QStringLiteral("//tmp/x");
    QTest::newRow("scheme-less relative")
        << QByteArray("relative/path") << QStringLiteral("/relative/path");
    QTest::newRow("non-ASCII") << QByteArray("file:///h%c3%a9/%e2%82%ac")
                               << QString::fromUtf8("/h\xc3\xa9/\xe2\x82\xac");
    QTest::newRow("escaped number sign") << QByteArray("file:///a%23b") << QStringLiteral("/a#b");
    QTest::newRow("null pointer") << QByteArray() << QString();
    // The shortest input checks that looking ahead for a bar or a scheme stops at the terminator.
    QTest::newRow("single byte") << QByteArray("x") << QStringLiteral("/x");
    QTest::newRow("scheme and one byte") << QByteArray("file:/x") << QStringLiteral("/x");
    QTest::newRow("zero byte after a name") << QByteArray("file:///a%00b") << QStringLiteral("/a");

    // The root folder comes only from a file: URI that spells its path with
    // plain slashes; every other reference that comes out as separators alone
    // names nothing, so that a drop never hands the root folder to a copy.
    QTest::newRow("root folder") << QByteArray("file:///") << QStringLiteral("/");
    QTest::newRow("root folder, scheme in upper case")
        << QByteArray("FILE:///") << QStringLiteral("/");
    QTest::newRow("scheme alone") << QByteArray("file:/") << QStringLiteral("/");
    QTest::newRow("root folder, doubled slash") << QByteArray("file:////") << QStringLiteral("//");
    // QByteArray("") is empty but not null, so unlike the null pointer row this one passes a real
    // pointer to an empty string.
    QTest::newRow("empty reference") << QByteArray("") << QString();
    QTest::newRow("no host, no path") << QByteArray("file://") << QString();
    QTest::newRow("escaped zero byte as the path") << QByteArray("file:///%00") << QString();
    QTest::newRow("escaped zero byte before a name") << QByteArray("file:///%00etc") << QString();
    QTest::newRow("escaped zero byte as the host") << QByteArray("file://%00") << QString();
    QTest::newRow("escaped zero byte, one slash") << QByteArray("file:/%00") << QString();
    QTest::newRow("escaped zero byte without scheme") << QByteArray("/%00") << QString();
    QTest::newRow("escaped slash") << QByteArray("%2f") << QString();
    QTest::newRow("escaped slash behind the scheme") << QByteArray("file:///%2f") << QString();
    QTest::newRow("slash without scheme") << QByteArray("/") << QString();
    QTest::newRow("slashes without scheme") << QByteArray("//") << QString();
    QTest::newRow("name dropped by the second slash") << QByteArray("file:/x/") << QString();
}

void TestUriCodec::uriToLocalFile()
{
    QFETCH(QByteArray, uri);
    QFETCH(QString, path);
    const auto input = exactCopy(uri);
    // exactCopy never returns null, so the null pointer row has to be passed on separately.
    const QString result = VoUriDrag::uriToLocalFile(uri.isNull() ? nullptr : input.get());
    QCOMPARE(result, path);
    // QCOMPARE treats a null and an empty QString as equal. Comparing isNull as well tells a
    // refused URI from an empty path.
    QCOMPARE(result.isNull(), path.isNull());
}

void TestUriCodec::localFileRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Gives the path expected after a round trip: on Windows the encoder has turned backslashes
    // into slashes, and the decoder cannot know which they were.
    const auto asRead = [](QString path) {
        if (windowsPaths)
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return path;
    };
    // Code 0 is left out because a decoded zero ends the text and could not come back. From 0x80
    // on, each character takes two bytes in UTF-8, so these rows cover multi-byte escapes too.
    for (int code = 1; code <= 0xff; ++code) {
        const QString name = QStringLiteral("/dir/a") + latin1Char(code) + QStringLiteral("b");
        QTest::addRow("U+%04X", code) << name << asRead(name);
    }
    QString every = QStringLiteral("/");
    for (int code = 1; code <= 0xff; ++code)
        every += latin1Char(code);
    QTest::newRow("every character in one name") << every << asRead(every);
    QTest::newRow("non-ASCII names")
        << QString::fromUtf8(
               "/home/Donn\xc3\xa9"
               "es/\xe6\x97\xa5\xe6\x9c\xac/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb \xe2\x82\xac.txt")
        << QString::fromUtf8(
               "/home/Donn\xc3\xa9"
               "es/\xe6\x97\xa5\xe6\x9c\xac/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb \xe2\x82\xac.txt");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("/\xf0\x9f\x98\x80 #1.txt")
                                             << QString::fromUtf8("/\xf0\x9f\x98\x80 #1.txt");
    QTest::newRow("network path") << QStringLiteral("//server/share/a b#.txt")
                                  << QStringLiteral("//server/share/a b#.txt");
    QTest::newRow("backslashes") << QStringLiteral("/a\\b\\c")
                                 << asRead(QStringLiteral("/a\\b\\c"));
    QTest::newRow("root folder") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("doubled root") << QStringLiteral("//") << QStringLiteral("//");
    QTest::newRow("three leading slashes") << QStringLiteral("///x") << QStringLiteral("///x");
#ifndef Q_OS_WIN
    // These rows hold only off Windows, where the slash before "C:" or "x|" is part of the path;
    // on Windows the decoder would take the letter for a drive and drop that slash.
    QTest::newRow("drive-like folder") << QStringLiteral("/C:/x") << QStringLiteral("/C:/x");
    QTest::newRow("bar-like folder") << QStringLiteral("/x|/y") << QStringLiteral("/x|/y");
    QTest::newRow("backslash network-like name")
        << QStringLiteral("/\\\\server\\s") << QStringLiteral("/\\\\server\\s");
#endif
#ifdef Q_OS_WIN
    QTest::newRow("drive path") << QString::fromUtf8("C:\\Donn\xc3\xa9"
                                                     "es\\a.txt")
                                << QString::fromUtf8("C:/Donn\xc3\xa9"
                                                     "es/a.txt");
    QTest::newRow("network path with backslashes")
        << QStringLiteral("\\\\server\\share\\a b.txt") << QStringLiteral("//server/share/a b.txt");
#endif
}

void TestUriCodec::localFileRoundTrip()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QByteArray uri = VoUriDrag::localFileToUri(path);
    // Only printable ASCII without the space may appear in a URI. Bytes from 0x80 up fail whether
    // char is signed or not: as negative values they miss the lower bound, as positive ones the
    // upper.
    for (const char byte : uri)
        QVERIFY2(byte > 0x20 && byte < 0x7f, uri.constData());
    QCOMPARE(VoUriDrag::uriToLocalFile(uri.constData()), expected);
}

void TestUriCodec::unicodeUriRoundTrip_data()
{
    QTest::addColumn<QString>("uri");

    QString every;
    for (int code = 1; code <= 0xff; ++code)
        every += latin1Char(code);
    QTest::newRow("every character") << every;
    // The prefix makes the encoder escape the number sign, which the row above leaves bare, so the
    // decoder is shown to restore both forms.
    QTest::newRow("every character behind file://") << QStringLiteral("file://") + every;
    // Each percent sign travels as %25. Left bare, %20 would come back as a space, %zz as S, and
    // the last sign would be lost.
    QTest::newRow("escapes in the text") << QStringLiteral("file:///a%20b%zz%");
    QTest::newRow("non-ASCII") << QString::fromUtf8("other:/\xe2\x82\xac#\xf0\x9f\x98\x80");
}

void TestUriCodec::unicodeUriRoundTrip()
{
    QFETCH(QString, uri);
    const QByteArray escaped = VoUriDrag::unicodeUriToUri(uri);
    for (const char byte : escaped)
        QVERIFY2(byte > 0x20 && byte < 0x7f, escaped.constData());
    QCOMPARE(VoUriDrag::uriToUnicodeUri(escaped.constData()), uri);
}

// The class has Q_OBJECT and is defined in a source file, so moc's output has to be included below
// it; without that the program would not link.
DRAGNDROP_TEST_MAIN(TestUriCodec)

#include "tst_uri_codec.moc"
