#include "thumbnails.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeType>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panes {

namespace {
QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/thumbnails");
}

QByteArray uriOf(const QString &path)
{
    return QUrl::fromLocalFile(path).toEncoded();
}

// The cached thumbnail when it was made of this state of the picture.
QImage cachedThumbnail(const QString &cacheFile, const QByteArray &uri, qint64 modifiedSecs)
{
    QImageReader reader(cacheFile, "png");
    const QImage image = reader.read();
    if (image.isNull() || image.text(QStringLiteral("Thumb::URI")).toUtf8() != uri
        || image.text(QStringLiteral("Thumb::MTime")) != QString::number(modifiedSecs))
        return QImage();
    return image;
}

void store(const QString &cacheFile, QImage image)
{
    // The cache is private to the user: a folder only they enter, files only
    // they read.
    const QString folder = QFileInfo(cacheFile).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    ::chmod(QFile::encodeName(cacheRoot()).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // QSaveFile writes beside the target and renames: a reader never meets
    // half a thumbnail.
    QSaveFile out(cacheFile);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QImageWriter(&out, "png").write(image))
        out.cancelWriting();
    else
        out.commit();
}
} // namespace

QImage loadOrMakeThumbnail(const QString &path, qint64 modifiedSecs)
{
    const QString cache = Thumbnails::cacheFile(path);
    // Thumbnails are not thumbnailed again.
    if (path.startsWith(cacheRoot() + QLatin1Char('/')))
        return QImage();
    const QByteArray uri = uriOf(path);
    const QImage cached = cachedThumbnail(cache, uri, modifiedSecs);
    if (!cached.isNull())
        return cached;

    // Opened without waiting, so that a FIFO or a device named like a
    // picture is met as what it is and never read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QImage();
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size > Thumbnails::maxPictureBytes
        || qint64(info.st_mtim.tv_sec) != modifiedSecs) {
        ::close(fd);
        return QImage();
    }
    QFile picture;
    if (!picture.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QImage();
    }
    QImageReader reader(&picture);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A small file can claim a huge picture; most formats are decoded whole
    // before they are scaled.
    if (!full.isValid() || qint64(full.width()) * full.height() > Thumbnails::maxPicturePixels)
        return QImage();
    if (full.width() > Thumbnails::size || full.height() > Thumbnails::size)
        reader.setScaledSize(full.scaled(Thumbnails::size, Thumbnails::size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    image.setText(QStringLiteral("Thumb::MTime"), QString::number(modifiedSecs));
    image.setText(QStringLiteral("Thumb::Size"), QString::number(qint64(info.st_size)));
    image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(full.width()));
    image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(full.height()));
    image.setText(QStringLiteral("Software"), QStringLiteral("DragNDrop Panes"));
    store(cache, image);
    return image;
}

Thumbnails::Thumbnails(QObject *parent)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
    , m_done(32 * 1024 * 1024)
{
    // A folder of pictures keeps two threads busy, not every core.
    m_pool->setMaxThreadCount(2);
}

Thumbnails::~Thumbnails()
{
    m_pool->clear();
    m_pool->waitForDone();
}

QString Thumbnails::cacheFile(const QString &path)
{
    const QByteArray md5 = QCryptographicHash::hash(uriOf(path), QCryptographicHash::Md5).toHex();
    return cacheRoot() + QStringLiteral("/normal/") + QString::fromLatin1(md5)
        + QStringLiteral(".png");
}

bool Thumbnails::isPicture(const QMimeType &type)
{
    if (!type.name().startsWith(QLatin1String("image/")))
        return false;
    static const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    return readable.contains(type.name().toLatin1());
}

QPixmap Thumbnails::thumbnail(const QString &path, qint64 modifiedSecs)
{
    const Entry *done = m_done.object(path);
    if (done && done->modifiedSecs == modifiedSecs)
        return done->pixmap;
    if (m_running.contains(path))
        return QPixmap();
    m_running.insert(path);
    // The destructor waits for the pool: this lives while a job runs, and a
    // queued call to it is dropped once it is gone.
    Thumbnails *owner = this;
    m_pool->start([owner, path, modifiedSecs]() {
        const QImage image = loadOrMakeThumbnail(path, modifiedSecs);
        QMetaObject::invokeMethod(
            owner,
            [owner, path, modifiedSecs, image]() { owner->finished(path, modifiedSecs, image); },
            Qt::QueuedConnection);
    });
    return QPixmap();
}

void Thumbnails::finished(const QString &path, qint64 modifiedSecs, const QImage &image)
{
    m_running.remove(path);
    // Pixmaps are made on the GUI thread.
    auto *entry = new Entry { modifiedSecs, QPixmap::fromImage(image) };
    m_done.insert(path, entry, std::max<qsizetype>(1, qsizetype(image.sizeInBytes())));
    emit ready(path);
}

} // namespace panes
