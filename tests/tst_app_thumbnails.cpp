// Type icons and thumbnails: a file's icon comes from its name alone, never
// from its bytes; pictures get thumbnails in the freedesktop cache that
// other file managers share, made and read off the GUI thread, and special,
// huge or undecodable files get none.

#include "iconpane.h"
#include "iconprovider.h"
#include "iconview.h"
#include "testmain.h"
#include "thumbnails.h"
#include "treebuilder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileSystemModel>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whole seconds, the unit in which Thumb::MTime is stored. lstat never opens the file, so this is
// usable on a FIFO too, and a failure gives -1.
qint64 modifiedSecs(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec);
}

// The mask drops the file type bits, so the result compares directly with modes such as 0600.
mode_t modeOf(const QString &path)
{
    struct stat info;
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// QIcon has no comparison operator, so icons are compared by their pixels at one fixed size.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}
} // namespace

// The cache folder lasts for the whole run, while init empties the thumbnails in it and builds a
// new tree before each test and each data row.
class TestAppThumbnails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void typeIconsComeFromNamesAlone();
    void thumbnailsAreSharedFreedesktopEntries();
    void cachedEntryOfAnotherStateIsMadeAgain();
    void noThumbnailForWhatIsNoPicture_data();
    void noThumbnailForWhatIsNoPicture();
    void paneShowsThumbnailOnceMade();

private:
    // Stands in for the user's cache folder through XDG_CACHE_HOME, so it has to exist as long as
    // any test runs.
    QTemporaryDir m_cache;
    std::unique_ptr<TreeBuilder> m_tree;
};

void TestAppThumbnails::initTestCase()
{
    QVERIFY(m_cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    // If the variable were not honoured, the run would stop here, before a test writes to the
    // user's own cache or init clears the wrong place.
    QCOMPARE(panes::Thumbnails::cacheFile(QStringLiteral("/x.png")).left(m_cache.path().size()),
        m_cache.path());
    // The scripts install an icon theme (scripts/packages.txt).
    panes::chooseIconTheme();
    // Without a theme the type icons might all be empty or alike, and comparing them would prove
    // nothing.
    QVERIFY2(
        QIcon::hasThemeIcon(QStringLiteral("audio-x-generic")), qPrintable(QIcon::themeName()));
}

void TestAppThumbnails::init()
{
    // A thumbnail found later must have been made by the test itself.
    QDir(m_cache.path() + QStringLiteral("/thumbnails")).removeRecursively();
    m_tree.reset(new TreeBuilder);
    QVERIFY(m_tree->isValid());
}

void TestAppThumbnails::typeIconsComeFromNamesAlone()
{
    // PNG bytes in a file called .txt: the icon is that of text.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture(8, 8).save(&buffer, "png");
    }
    const QString disguised = m_tree->file(QStringLiteral("picture.txt"), png);
    const QString text = m_tree->file(QStringLiteral("notes.txt"), QByteArray("words\n"));
    const QString song = m_tree->file(QStringLiteral("song.mp3"), QByteArray("x"));
    // A FIFO named like a picture: its icon never waits for a writer.
    const QString fifo = m_tree->path(QStringLiteral("pipe.png"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // One byte is no valid PNG, yet the name alone must give it the picture icon.
    const QString image = m_tree->file(QStringLiteral("photo.png"), 1);

    panes::IconProvider provider;
    const QImage textIcon = iconImage(provider.icon(QFileInfo(text)));
    QCOMPARE(iconImage(provider.icon(QFileInfo(disguised))), textIcon);
    QVERIFY(iconImage(provider.icon(QFileInfo(song))) != textIcon);
    QCOMPARE(iconImage(provider.icon(QFileInfo(fifo))), iconImage(provider.icon(QFileInfo(image))));
    // Picture and text icons must differ, or the check on picture.txt would pass even if its PNG
    // bytes had decided the icon.
    QVERIFY(iconImage(provider.icon(QFileInfo(image))) != textIcon);
}

// The longer side is scaled to 128 and the other follows: 200 * 128 / 300 = 85.3, so 85. The
// stored file is then checked for name, texts and modes, as other programs find and judge entries
// by these.
void TestAppThumbnails::thumbnailsAreSharedFreedesktopEntries()
{
    const QString path = m_tree->path(QStringLiteral("wide.png"));
    QVERIFY(picture(300, 200).save(path));
    const QImage thumbnail = panes::loadOrMakeThumbnail(path, modifiedSecs(path));
    QCOMPARE(thumbnail.size(), QSize(128, 85));

    // Named by the MD5 sum of the file URI, under normal/, private.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    const QString expected = m_cache.path() + QStringLiteral("/thumbnails/normal/")
        + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
    QCOMPARE(panes::Thumbnails::cacheFile(path), expected);
    QImageReader reader(expected, "png");
    const QImage stored = reader.read();
    QCOMPARE(stored.size(), QSize(128, 85));
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), QString::fromUtf8(uri));
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(modifiedSecs(path)));
    QCOMPARE(modeOf(expected), mode_t(0600));
    QCOMPARE(modeOf(m_cache.path() + QStringLiteral("/thumbnails/normal")), mode_t(0700));
    QCOMPARE(modeOf(m_cache.path() + QStringLiteral("/thumbnails")), mode_t(0700));

    // An entry that another program made for this state is used as it is.
    QImage theirs = picture(20, 10);
    theirs.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    theirs.setText(QStringLiteral("Thumb::MTime"), QString::number(modifiedSecs(path)));
    QVERIFY(theirs.save(expected, "png"));
    QCOMPARE(panes::loadOrMakeThumbnail(path, modifiedSecs(path)).size(), QSize(20, 10));
}

// Scaling 50 by 400 gives 50 * 128 / 400 = 16 by 128, which cannot be mistaken for the stale entry
// of 20 by 10.
void TestAppThumbnails::cachedEntryOfAnotherStateIsMadeAgain()
{
    const QString path = m_tree->path(QStringLiteral("tall.png"));
    QVERIFY(picture(50, 400).save(path));
    const QString cache = panes::Thumbnails::cacheFile(path);
    // init removed the cache folders, and QImage::save does not create them.
    QVERIFY(QDir().mkpath(QFileInfo(cache).absolutePath()));
    QImage stale = picture(20, 10);
    stale.setText(QStringLiteral("Thumb::URI"), QUrl::fromLocalFile(path).toString());
    // Only the time is wrong, by 100 seconds, so it alone must make the entry unusable.
    stale.setText(QStringLiteral("Thumb::MTime"), QString::number(modifiedSecs(path) - 100));
    QVERIFY(stale.save(cache, "png"));
    QCOMPARE(panes::loadOrMakeThumbnail(path, modifiedSecs(path)).size(), QSize(16, 128));
    // The new thumbnail also replaces the stale file on disk.
    QCOMPARE(QImage(cache).size(), QSize(16, 128));
}

void TestAppThumbnails::noThumbnailForWhatIsNoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO named like a picture is never read") << QStringLiteral("fifo");
    QTest::newRow("text named like a picture") << QStringLiteral("text");
    QTest::newRow("a picture past the size limit is not read") << QStringLiteral("huge");
    QTest::newRow("a picture changed since it was listed") << QStringLiteral("changed");
    QTest::newRow("a small file that claims a huge picture") << QStringLiteral("claims");
}

// Each kind puts a different item under the same name, item.png. The result must be a null image
// and no cache file either.
void TestAppThumbnails::noThumbnailForWhatIsNoPicture()
{
    QFETCH(QString, kind);
    const QString path = m_tree->path(QStringLiteral("item.png"));
    // Added to the real modification time to form the time the caller claims; 0 means that the two
    // agree.
    qint64 listed = 0;
    if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this FIFO, so code that opened it for plain reading would hang
        // the test.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("text")) {
        m_tree->file(QStringLiteral("item.png"), QByteArray("not a picture\n"));
    } else if (kind == QLatin1String("huge")) {
        // A valid picture before it is stretched, so its size on disk is the reason to refuse it.
        QVERIFY(picture(10, 10).save(path));
        // Sparse: the limit is checked before a byte is read.
        QVERIFY(
            ::truncate(QFile::encodeName(path).constData(), panes::Thumbnails::maxPictureBytes + 1)
            == 0);
    } else if (kind == QLatin1String("claims")) {
        // 20000 by 20000 pixels, 1.2 GB decoded, in a file of 40 bytes.
        m_tree->file(
            QStringLiteral("item.png"), QByteArray("P6\n20000 20000\n255\n") + QByteArray(20, 'x'));
    } else {
        QVERIFY(picture(10, 10).save(path));
        // The file is a good picture, but the caller asks with a time 100 seconds older than the
        // one on disk, as a listing made before the last change would.
        listed = -100;
    }
    QVERIFY(panes::loadOrMakeThumbnail(path, modifiedSecs(path) + listed).isNull());
    QVERIFY(!QFileInfo::exists(panes::Thumbnails::cacheFile(path)));
}

void TestAppThumbnails::paneShowsThumbnailOnceMade()
{
    const QString path = m_tree->path(QStringLiteral("shown/photo.png"));
    // The folder of its own holds a single picture, which is why exactly one ready signal is
    // expected.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(picture(300, 200).save(path));
    panes::IconPane pane(QStringLiteral("left"));
    // Connected before the folder is set, so that no early signal is missed.
    QSignalSpy ready(pane.thumbnails(), &panes::Thumbnails::ready);
    QVERIFY(pane.setFolder(QFileInfo(path).absolutePath()));
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ready.first().first().toString(), path);
    // Asks the pane's own store with the path and the time of the file: 300 by 200 has become 128
    // by 85.
    QCOMPARE(pane.thumbnails()->thumbnail(path, modifiedSecs(path)).size(), QSize(128, 85));
    QVERIFY(QFileInfo::exists(panes::Thumbnails::cacheFile(path)));
}

DRAGNDROP_TEST_MAIN(TestAppThumbnails)
#include "tst_app_thumbnails.moc"
