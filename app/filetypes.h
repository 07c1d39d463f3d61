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

    // Call for regular files only (info.isFile()).
    QString describe(const QFileInfo &info);

    // Waits until every file asked about so far has been read; for tests.
    void waitForReading();

signals:
    // The content told the types of names in folder; emitted on the thread
    // of this object, for batches of files.
    void learned(const QString &folder, const QStringList &names);

private:
    struct Known {
        qint64 modifiedMs;
        qint64 size;
        QString text;
    };
    struct Read {
        QString path;
        Known known;
    };
    // Hands what is pending to the reader; call with m_lock held.
    void startReading();
    void read(const QStringList &paths);
    void store(const QList<Read> &reads);

    NameTypes *m_names;
    QThreadPool *m_reader;
    QMutex m_lock;
    QCache<QString, Known> m_known;
    // Paths handed to the reader and not read yet.
    QSet<QString> m_pending;
};

} // namespace panes

#endif
