#ifndef PANES_FILETYPES_H
#define PANES_FILETYPES_H

#include <QCache>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileInfo;
class QThreadPool;

namespace panes {

class NameTypes;

// The type of a regular file as the details view names it: the comment of
// its MIME type (its name where the type has none), told by its name and,
// where the name leaves the type open, by its first bytes.
//
// describe() may run on any thread and never reads a file: where the name
// does not settle the type it answers the name's best guess and has the
// content read on a thread of its own; learned() then names the files whose
// type is known now, and describe() answers that type for as long as the
// file keeps its time of change and size. So a folder of files without
// telling names is listed without opening them, and shows in the end the
// types a reading of every file would have given.
class FileTypes : public QObject {
    Q_OBJECT
public:
    // names tells what file names say; it must outlive this.
    explicit FileTypes(NameTypes *names, QObject *parent = nullptr);
    ~FileTypes() override;

    // Call for regular files only (info.isFile()). fileName is info's file
    // name; what is remembered of the file keeps that string and its
    // folder's, which all files of the folder share.
    QString describe(const QFileInfo &info, const QString &fileName);

    // Waits until every file asked about so far has been read; for tests.
    void waitForReading();

signals:
    // The content told the types of names in folder; emitted on the thread
    // of this object, for batches of files.
    void learned(const QString &folder, const QStringList &names);

public:
    // A file as its folder and its name, whose strings are shared.
    struct Place {
        QString folder;
        QString name;
        bool operator==(const Place &other) const
        {
            return name == other.name && folder == other.folder;
        }
        QString path() const;
    };

private:
    struct Known {
        qint64 modifiedMs;
        qint64 size;
        QString text;
    };
    struct Read {
        Place place;
        Known known;
    };
    // Hands what is pending to the reader; call with m_lock held.
    void startReading();
    void read(const QList<Place> &places);
    void store(const QList<Read> &reads);

    NameTypes *m_names;
    QThreadPool *m_reader;
    QMutex m_lock;
    // One string for each folder asked about, under m_lock.
    QSet<QString> m_folders;
    QCache<Place, Known> m_known;
    // Files handed to the reader and not read yet.
    QSet<Place> m_pending;
};

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
size_t qHash(const FileTypes::Place &place, size_t seed = 0);
#else
uint qHash(const FileTypes::Place &place, uint seed = 0);
#endif

} // namespace panes

#endif
