// The URI codec against GLib's file URI conversions (g_filename_to_uri,
// g_filename_from_uri) on generated absolute paths: each side reads the
// other's URI of a path as that same path, and our own round trip gives the
// path back byte for byte.

// GLib first: Qt's keyword macros would rename members of its headers.
#include <glib.h>

#include "testmain.h"

#include <uri_drag.h>

#include <QRandomGenerator>

#include <memory>

using vo::VoUriDrag;

namespace {

struct GFreeDeleter {
    void operator()(void *memory) const { g_free(memory); }
};
using GString = std::unique_ptr<char, GFreeDeleter>;

// The path that GLib reads from uri, or a null array when it refuses the URI
// or finds a host name in it.
QByteArray glibPath(const QByteArray &uri)
{
    char *host = nullptr;
    GString path(g_filename_from_uri(uri.constData(), &host, nullptr));
    const bool local = host == nullptr;
    g_free(host);
    return path && local ? QByteArray(path.get()) : QByteArray();
}

QByteArray glibUri(const QByteArray &path)
{
    GString uri(g_filename_to_uri(path.constData(), nullptr, nullptr));
    return uri ? QByteArray(uri.get()) : QByteArray();
}

// A path of one to four names below the root, each name one to eight
// characters drawn from plain letters and from special.
QString generatedPath(QRandomGenerator &random, const QStringList &special)
{
    static const QString plain = QStringLiteral("abcXYZ019-_. ~");
    QString path;
    const int names = 1 + int(random.bounded(4));
    for (int n = 0; n < names; ++n) {
        path += QLatin1Char('/');
        const int length = 1 + int(random.bounded(8));
        for (int i = 0; i < length; ++i) {
            if (random.bounded(2))
                path += special.at(int(random.bounded(special.size())));
            else
                path += plain.at(int(random.bounded(plain.size())));
        }
    }
    return path;
}

} // namespace

class TestUriGlib : public QObject {
    Q_OBJECT

private slots:
    void agreesWithGlib_data();
    void agreesWithGlib();
};

void TestUriGlib::agreesWithGlib_data()
{
    QTest::addColumn<QStringList>("special");

    const QString nonAscii = QString::fromUtf8("\xc3\xa9\xe2\x82\xac\xe6\x97\xa5\xf0\x9f\x98\x80");
    QStringList nonAsciiCharacters;
    for (int i = 0; i < nonAscii.size(); ++i) {
        // Keep the surrogate pair of the emoji together.
        const int length = nonAscii.at(i).isHighSurrogate() ? 2 : 1;
        nonAsciiCharacters << nonAscii.mid(i, length);
        i += length - 1;
    }

    QTest::newRow("backslashes") << QStringList { QStringLiteral("\\") };
    // "/C:" and "/x|" at the start of a path are drive forms only where
    // paths have drive letters.
    QTest::newRow("colons") << QStringList { QStringLiteral(":") };
    QTest::newRow("bars") << QStringList { QStringLiteral("|") };
    QTest::newRow("number signs") << QStringList { QStringLiteral("#") };
    QTest::newRow("question marks") << QStringList { QStringLiteral("?") };
    QTest::newRow("percent signs and escapes") << QStringList { QStringLiteral("%"),
        QStringLiteral("%20"), QStringLiteral("%00"), QStringLiteral("%5c") };
    QTest::newRow("non-ASCII") << nonAsciiCharacters;
    QTest::newRow("reserved and unsafe ASCII")
        << QString::fromLatin1(";?:@&=+$,!*'()[]{}<>^`\"\t\x01\x1f\x7f")
               .split(QString(), Qt::SkipEmptyParts);
    QTest::newRow("everything mixed")
        << (QStringList { QStringLiteral("\\"), QStringLiteral(":"), QStringLiteral("|"),
                QStringLiteral("#"), QStringLiteral("?"), QStringLiteral("%"), QStringLiteral("/") }
               + nonAsciiCharacters);
}

void TestUriGlib::agreesWithGlib()
{
    QFETCH(QStringList, special);
#ifdef Q_OS_WIN
    QSKIP("GLib's file URIs of drive and backslash paths follow other rules");
#endif

    // A fixed seed per row, so that a failure names a path that fails again.
    QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
    constexpr int paths = 5000;
    for (int n = 0; n < paths; ++n) {
        QString path = generatedPath(random, special);
        // A generated "/" may double a separator; a path that begins with two
        // of them is a network path, which GLib does not have.
        while (path.startsWith(QLatin1String("//")))
            path.remove(0, 1);
        const QByteArray bytes = path.toUtf8();
        const QByteArray ours = VoUriDrag::localFileToUri(path);
        const QByteArray theirs = glibUri(bytes);
        const QByteArray shown = bytes + " -> " + ours + " / " + theirs;

        QVERIFY2(!theirs.isEmpty(), shown.constData());
        QVERIFY2(VoUriDrag::uriToLocalFile(ours.constData()) == path, shown.constData());
        QVERIFY2(glibPath(ours) == bytes, shown.constData());
        QVERIFY2(VoUriDrag::uriToLocalFile(theirs.constData()) == path, shown.constData());
    }
}

DRAGNDROP_TEST_MAIN(TestUriGlib)

#include "tst_uri_glib.moc"
