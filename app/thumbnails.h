#ifndef PANES_THUMBNAILS_H
#define PANES_THUMBNAILS_H

#include <QCache>
#include <QImage>
#include <QMimeType>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

class QThreadPool;

namespace panes {

// Thumbnails of pictures in the freedesktop thumbnail cache
// ($XDG_CACHE_HOME/thumbnails, ~/.cache/thumbnails by default), which other
// file managers read and write too: a PNG of at most 128 pixels a side under
// normal/, named by the MD5 sum of the picture's file URI, that records the
// URI and the picture's time of change (Thumb::URI, Thumb::MTime).
//
// Everything that touches a file runs on a thread of its own pool, never on
// the GUI thread; a special file (a FIFO named like a picture) is never
// read, and a picture larger than maxPictureBytes or maxPicturePixels is
// not thumbnailed.
class Thumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int size = 128;
    static constexpr qint64 maxPictureBytes = 64 * 1024 * 1024;
    static constexpr qint64 maxPicturePixels = 50 * 1000 * 1000;

    explicit Thumbnails(QObject *parent = nullptr);
    ~Thumbnails() override;

    // The thumbnail of the picture at path whose time of change is
    // modifiedSecs; a null pixmap while it is being read or made (ready
    // follows) and for files that have none. Call on the GUI thread.
    QPixmap thumbnail(const QString &path, qint64 modifiedSecs);

    // Where the cache keeps the thumbnail of path.
    static QString cacheFile(const QString &path);
    // True when a file whose name tells type (by its extension) is a
    // picture that gets a thumbnail.
    static bool isPicture(const QMimeType &type);

signals:
    void ready(const QString &path);

private:
    struct Entry {
        qint64 modifiedSecs = -1;
        QPixmap pixmap;
    };
    void finished(const QString &path, qint64 modifiedSecs, const QImage &image);

    QThreadPool *m_pool;
    // What was read or made, by path, up to about 32 MiB of pixels.
    QCache<QString, Entry> m_done;
    QSet<QString> m_running;
};

// Reads the cached thumbnail of path or makes and caches a new one; runs on
// any thread. A null image when path is no regular picture file that could
// be read, or changed while it was read.
QImage loadOrMakeThumbnail(const QString &path, qint64 modifiedSecs);

} // namespace panes

#endif
