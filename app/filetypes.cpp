#include "filetypes.h"

#include "nametypes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMutexLocker>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panes {

namespace {
qint64 modifiedMsOf(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

constexpr int batchSize = 200;
// Enough for the folders a user keeps open; each entry is a name, a time,
// a size and a text that files of its type share.
constexpr int knownFiles = 200000;
} // namespace

QString FileTypes::Place::path() const
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
size_t qHash(const FileTypes::Place &place, size_t seed)
#else
uint qHash(const FileTypes::Place &place, uint seed)
#endif
{
    return qHash(place.name, seed) ^ qHash(place.folder);
}

FileTypes::FileTypes(NameTypes *names, QObject *parent)
    : QObject(parent)
    , m_names(names)
    , m_reader(new QThreadPool(this))
    , m_known(knownFiles)
{
    // One reader: the reading is short, and the disk is shared with the
    // copies that made the files.
    m_reader->setMaxThreadCount(1);
}

FileTypes::~FileTypes()
{
    m_reader->clear();
    m_reader->waitForDone();
}

QString FileTypes::describe(const QFileInfo &info, const QString &fileName)
{
    const NameTypes::Told byName = m_names->tell(fileName);
    if (!byName.contentWanted)
        return byName.byNameText;

    const QString folder = info.absolutePath();
    const qint64 modifiedMs = info.lastModified().toMSecsSinceEpoch();
    const qint64 size = info.size();
    const QMutexLocker lock(&m_lock);
    auto sharedFolder = m_folders.constFind(folder);
    if (sharedFolder == m_folders.constEnd())
        sharedFolder = m_folders.insert(folder);
    const Place place { *sharedFolder, fileName };
    if (const Known *known = m_known.object(place)) {
        if (known->modifiedMs == modifiedMs && known->size == size)
            return known->text;
    }
    if (!m_pending.contains(place)) {
        m_pending.insert(place);
        // The reader takes what is pending in one go: a folder listed
        // becomes one job, not one for each file.
        if (m_pending.size() == 1)
            startReading();
    }
    return byName.byNameText;
}

void FileTypes::read(const QList<Place> &places)
{
    const QMimeDatabase database;
    QList<Read> reads;
    for (const Place &place : places) {
        const QString path = place.path();
        // Opened without waiting, so that a FIFO put in the file's place is
        // met as what it is and never read.
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status;
        Read done { place, { -1, -1, QString() } };
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            QFile file;
            if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
                done.known = { modifiedMsOf(status), qint64(status.st_size),
                    m_names->text(database.mimeTypeForFileNameAndData(path, &file)) };
            }
        }
        if (fd >= 0)
            ::close(fd);
        reads << done;
        if (reads.size() == batchSize) {
            QMetaObject::invokeMethod(
                this, [this, reads]() { store(reads); }, Qt::QueuedConnection);
            reads.clear();
        }
    }
    QMetaObject::invokeMethod(
        this, [this, reads]() { store(reads); }, Qt::QueuedConnection);
    // What came in while this job read is read by the next one.
    const QMutexLocker lock(&m_lock);
    for (const Place &place : places)
        m_pending.remove(place);
    if (!m_pending.isEmpty())
        startReading();
}

void FileTypes::startReading()
{
    m_reader->start([this]() {
        QList<Place> places;
        {
            const QMutexLocker lock(&m_lock);
            places = m_pending.values();
        }
        read(places);
    });
}

void FileTypes::store(const QList<Read> &reads)
{
    QHash<QString, QStringList> byFolder;
    {
        const QMutexLocker lock(&m_lock);
        for (const Read &done : reads) {
            if (done.known.modifiedMs < 0)
                continue;
            m_known.insert(done.place, new Known(done.known));
            byFolder[done.place.folder] << done.place.name;
        }
    }
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
        emit learned(it.key(), it.value());
}

void FileTypes::waitForReading()
{
    m_reader->waitForDone();
}

} // namespace panes
