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

#include <algorithm>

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
// Enough for the folders a user keeps open; each entry is a path and a text.
constexpr int knownFiles = 200000;
} // namespace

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

QString FileTypes::describe(const QFileInfo &info)
{
    const NameTypes::Told byName = m_names->tell(info.fileName());
    if (!byName.contentWanted)
        return byName.byNameText;

    const QString path = info.absoluteFilePath();
    const qint64 modifiedMs = info.lastModified().toMSecsSinceEpoch();
    const qint64 size = info.size();
    const QMutexLocker lock(&m_lock);
    if (const Known *known = m_known.object(path)) {
        if (known->modifiedMs == modifiedMs && known->size == size)
            return known->text;
    }
    if (!m_pending.contains(path)) {
        m_pending.insert(path);
        // The reader takes what is pending in one go: a folder listed
        // becomes one job, not one for each file.
        if (m_pending.size() == 1)
            startReading();
    }
    return byName.byNameText;
}

void FileTypes::read(const QStringList &paths)
{
    const QMimeDatabase database;
    QList<Read> reads;
    for (const QString &path : paths) {
        // Opened without waiting, so that a FIFO put in the file's place is
        // met as what it is and never read.
        const int fd = ::open(
            QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status;
        Read done { path, { -1, -1, QString() } };
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            QFile file;
            if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
                done.known = { modifiedMsOf(status), qint64(status.st_size),
                    typeText(database.mimeTypeForFileNameAndData(path, &file)) };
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
    for (const QString &path : paths)
        m_pending.remove(path);
    if (!m_pending.isEmpty())
        startReading();
}

void FileTypes::startReading()
{
    m_reader->start([this]() {
        QStringList paths;
        {
            const QMutexLocker lock(&m_lock);
            paths = m_pending.values();
        }
        read(paths);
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
            m_known.insert(done.path, new Known(done.known));
            const int slash = done.path.lastIndexOf(QLatin1Char('/'));
            byFolder[done.path.left(std::max(slash, 1))] << done.path.mid(slash + 1);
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
