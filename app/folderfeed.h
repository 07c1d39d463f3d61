#ifndef PANES_FOLDERFEED_H
#define PANES_FOLDERFEED_H

#include "fileentry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

class QFileSystemWatcher;
class QThreadPool;

namespace panes {

class FileModel;
class IconProvider;

// Takes the changes of the folder a pane shows into its model in batches,
// so that no event pass waits long for them, however many files another
// program makes or removes at once.
//
// The model reads nothing by itself. When a folder is shown a listing on a
// thread of its own reads every entry (its state, icon, type and sort key)
// and hands them to the model at once. After that a change starts a
// listing that hands over only what differs from the listing before; the
// GUI thread takes it in small portions, one for each event pass, each
// stopped after a few milliseconds. While held (an operation of our own writes into the
// folder) the folder is not watched but listed once in catchUpMs, and once
// more when the hold ends.
class FolderFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int catchUpMs = 1000;

    // icons is asked on the listing thread for the icons and types of the
    // entries it hands over; it must outlive this.
    FolderFeed(FileModel *model, IconProvider *icons);
    ~FolderFeed() override;

    // The folder now shown (an absolute, clean path); what was waiting for
    // the one before is dropped.
    void show(const QString &folder);
    void setHeld(bool held);
    // Changes have been seen that the model does not show yet.
    bool isBusy() const;
    // The content of the files named in folder told their types; those of
    // the folder shown go to the model in portions like any change.
    void takeTypes(const QString &folder, const QStringList &names);

signals:
    // The model shows everything the latest listing found.
    void settled();

private:
    struct Listing {
        quint64 generation = 0;
        // Taken when the folder is shown: every entry, not what changed.
        bool baseline = false;
        bool complete = false;
        QSet<QString> names;
        // By name, as the changes wait to be taken: the first listing of
        // a burst becomes the waiting changes as it is.
        QHash<QString, FileEntry> changed;
    };
    struct Signature {
        ino_t inode;
        mode_t mode;
        qint64 size;
        qint64 modifiedNs;
        qint64 changedNs;
        // The listing that found the entry last; not compared.
        quint64 listedIn = 0;
        bool operator==(const Signature &other) const;
    };

    void changed();
    void startListing(bool baseline = false);
    // On the listing thread: the folder's names and those of its entries
    // that differ from the listing before of the same generation (every
    // entry for a baseline).
    Listing list(const QString &folder, quint64 generation, bool baseline);
    void take(Listing &listing);
    void applyPortion();

    FileModel *m_model;
    IconProvider *m_icons;
    QFileSystemWatcher *m_watcher;
    QThreadPool *m_lister;
    QTimer m_catchUp;
    QTimer m_portion;
    QString m_folder;
    quint64 m_generation = 0;
    bool m_held = false;
    // A change came while a listing ran or while held.
    bool m_dirty = false;
    bool m_listing = false;
    bool m_baselineWanted = false;

    // GUI thread: what waits for the model: names gone, entries new or
    // changed, names whose content told their type.
    QStringList m_gone;
    QHash<QString, FileEntry> m_updates;
    QSet<QString> m_retypes;
    // Names whose type came before the listing that reads them landed.
    QSet<QString> m_retypesLater;

    // Listing thread only: the entries of the listing before, brought up
    // to date in place by the next one.
    quint64 m_listedGeneration = 0;
    quint64 m_listings = 0;
    QHash<QString, Signature> m_listed;
};

} // namespace panes

#endif
