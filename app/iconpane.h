#ifndef PANES_ICONPANE_H
#define PANES_ICONPANE_H

#include "filemodel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QAbstractItemView;
class QMenu;
class QModelIndex;
class QPoint;
class QStackedWidget;

namespace panes {

class FileModel;

class CutMarks;
class DetailsView;
class FileCommand;
struct Fingerprint;
class FileHistory;
class FileLauncher;
class FolderFeed;
class FolderWatch;
struct ActionOutcome;
enum class FileAction;
class IconProvider;
class IconView;
class LocationBar;
class OperationQueue;
class Thumbnails;

// One pane of the window: a location bar with an Up action over an icon view
// or a details view of one folder; both views share the model and the
// selection. Drops and pastes into the pane go to the library's copy and
// move operations; Delete and Rename to its remove and rename; Move to Trash
// to the desktop's Trash. Each step that can be taken back is recorded in the
// history set with setHistory.
class IconPane : public QWidget {
    Q_OBJECT
public:
    // name tells the panes apart in reports ("left", "right").
    explicit IconPane(const QString &name, QWidget *parent = nullptr);
    ~IconPane() override;

    QString name() const { return m_name; }
    QString folder() const;
    IconView *view() const { return m_view; }
    DetailsView *detailsView() const { return m_details; }
    Thumbnails *thumbnails() const { return m_thumbnails; }
    // The view that is shown: the icons or the details.
    QAbstractItemView *shownView() const;
    FileModel *model() const { return m_model; }
    QStringList selectedFiles() const;
    // What opens the pane's files in their applications.
    FileLauncher *launcher() const { return m_launcher; }

    // Shows the folder path; false (and nothing changes) when it is no folder.
    bool setFolder(const QString &path);
    void setShowHidden(bool show);
    // Where copies, moves, renames and moves to the Trash are recorded for
    // Undo; none when null.
    void setHistory(FileHistory *history) { m_history = history; }
    // Every file operation of the pane (drops, pastes, renames, deletions,
    // moves to the Trash) runs through queue, one at a time; at once when
    // null.
    // While it runs an operation, the pane takes the changes of its folder
    // in batches (FolderFeed).
    void setOperationQueue(OperationQueue *queue);
    bool showsHidden() const;

    enum class ViewMode { Icons, Details };
    void setViewMode(ViewMode mode);
    ViewMode viewMode() const;

    // The order of the items, in both views; ascending, folders come first
    // when sorted by name or size. Names are in natural order (f2 before
    // f10). A click on a header of the details view changes it too, and
    // says so with sortChanged.
    enum class SortKey { Name, Size, Date, Type };
    void setSortKey(SortKey key);
    SortKey sortKey() const { return m_sortKey; }
    void setSortOrder(Qt::SortOrder order);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The menu of a right click at pos (viewport coordinates): the entries
    // for the selected icons when pos is on one, else those of the folder.
    // The caller owns it.
    QMenu *createContextMenu(const QPoint &pos);
    // The same for the item at index (on empty space when it is invalid).
    QMenu *createContextMenuFor(const QModelIndex &index);

    // The pane that the window's actions act on is marked with a frame in
    // the highlight colour.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // Whether Back and Forward have a folder to go to.
    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }

public slots:
    // Puts the keyboard focus in the pane's list, on its current item.
    void focusList();
    // The context menu of the current item (of the folder when there is
    // none), opened from the keyboard: Shift+F10 or the Menu key.
    void showKeyboardContextMenu();
    void goUp();
    // The folder shown before this one, and back again; folders that have
    // gone since are passed over.
    void goBack();
    void goForward();
    // Lists the folder shown anew, for changes the model did not hear of.
    void reload();
    // Puts the keyboard focus in the location bar with its text selected.
    void focusLocation();
    // Opens the selected folder in the pane, or the selected files with the
    // desktop's default applications.
    void openSelection();
    // A dialog with the size and details of the selection, or of the folder
    // shown when nothing is selected.
    void showProperties();
    void copySelection();
    void cutSelection();
    void paste();
    // Moves the selected items to the Trash after a question; an item that
    // cannot go there is offered for deletion for good in one more question.
    void trashSelection();
    // Deletes the selected items for good after a question.
    void deleteSelection();
    void renameCurrent();
    // Makes "New Folder" (numbered when the name is taken) in the folder
    // shown, records it for Undo and opens its name for editing.
    void newFolder();

signals:
    void folderChanged(const QString &path);
    // What Back and Forward can do has changed.
    void historyChanged();
    // Something the status bar should say about the pane, e.g. that the
    // folder it showed has gone and where it went instead.
    void notice(const QString &text);
    void selectionChanged();
    // The pane got the keyboard focus: the window's actions now act on it.
    void activated();
    // A drop or paste has been carried out (or declined: action None);
    // result is the library operation's.
    void fileActionFinished(const QString &action, bool result);
    // The user sorted the details view by clicking a header.
    void sortChanged(SortKey key, Qt::SortOrder order);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(const QModelIndex &index);
    void showContextMenu(const QPoint &pos);
    void applyLocation();
    // The shown folder was removed, renamed or unmounted by someone else.
    void leaveGoneFolder(const QString &gone);
    void applySort();
    // Shows path without recording the folder left in the history.
    bool showFolder(const QString &path);
    // Goes to the first folder of from that still is one, leaving the
    // folder shown on to.
    void travel(QStringList &from, QStringList &to);
    void handleDrop(const QStringList &files, const QString &folder,
        Qt::KeyboardModifiers modifiers, const QPoint &globalPos);
    // Carries out action for a drop, through the queue.
    void runDrop(FileAction action, const QStringList &files, const QString &folder);
    // Runs the copy or move work through the queue (or at once without one).
    void runQueued(FileAction action, const QStringList &files, const QString &folder,
        std::function<void()> work);
    // Runs work behind the running operation (or at once without a queue);
    // description says what it is, for the status bar.
    void runInTurn(const QString &description, std::function<void()> work);
    // Asks a Yes/Cancel question and calls onYes once it is answered Yes.
    // While an operation runs the box does not wait for its answer: its own
    // event loop inside the running copy would hold that copy still.
    void askThen(const QString &title, const QString &text,
        QMessageBox::StandardButton defaultButton, std::function<void()> onYes);
    void putOnClipboard(bool cut);
    // Asks the question of a deletion or a move to the Trash (askThen()), then
    // queues it.
    void askThenRemove(const QStringList &files, bool toTrash, const QString &title,
        const QString &text, QMessageBox::StandardButton defaultButton);
    // Moves files to the Trash and offers to delete what cannot go there.
    void trash(const QStringList &files);
    // Deletes files for good; says which could not be, when several were.
    void removeForGood(const QStringList &files);
    // What the status bar calls the deletion or move to the Trash of files.
    static QString removalDescription(const QStringList &files, bool toTrash);
    // Gives the shown folder a current item once it shows items: the one at
    // m_wantedCurrent when it is there, else the first, until the user moves.
    void keepCurrentItem();
    void record(FileCommand *command);
    // left: the fingerprints of the placed items (fingerprintsOfPlaced),
    // or empty to take them now.
    void recordOutcome(
        FileAction action, const ActionOutcome &outcome, const QList<Fingerprint> &left = {});

    QString m_name;
    std::unique_ptr<IconProvider> m_icons;
    FileModel *m_model;
    LocationBar *m_location;
    QAction *m_up;
    QAction *m_contextMenuKey;
    IconView *m_view;
    FolderWatch *m_watch;
    FolderFeed *m_feed;
    FileLauncher *m_launcher;
    DetailsView *m_details;
    QStackedWidget *m_views;
    CutMarks *m_cutMarks;
    Thumbnails *m_thumbnails;
    bool m_active = false;
    FileHistory *m_history = nullptr;
    OperationQueue *m_queue = nullptr;
    SortKey m_sortKey = SortKey::Name;
    // The path to make current as soon as the folder shows it (the folder
    // just left by Up, the new name of a renamed item).
    QString m_wantedCurrent;
    // The current item was chosen by keepCurrentItem, not by the user.
    bool m_currentIsAutomatic = true;
    bool m_settingCurrent = false;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // The folders left, the latest last; those left by Back.
    QStringList m_back;
    QStringList m_forward;
};

} // namespace panes

#endif
