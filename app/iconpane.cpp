#include "iconpane.h"

#include "appsettings.h"
#include "clipboardfiles.h"
#include "clipboardformats.h"
#include "cutmarks.h"
#include "detailsview.h"
#include "droppedfiles.h"
#include "fileaction.h"
#include "fileitemdelegate.h"
#include "filelauncher.h"
#include "filemanip.h"
#include "filemodel.h"
#include "filetypes.h"
#include "folderaccess.h"
#include "folderfeed.h"
#include "folderwatch.h"
#include "freename.h"
#include "iconprovider.h"
#include "iconview.h"
#include "locationbar.h"
#include "nameselectionmodel.h"
#include "nearestfolder.h"
#include "operationqueue.h"
#include "panecontextmenu.h"
#include "propertiesdialog.h"
#include "renamedelegate.h"
#include "thumbnails.h"
#include "trash.h"
#include "undocommands.h"

#include "filemodel.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace panes {

namespace {
// The words that tell the panes and their parts apart for screen readers.
struct PaneNames {
    QString pane;
    QString view;
    QString details;
    QString location;
};

PaneNames paneNames(const QString &name)
{
    if (name == QLatin1String("left"))
        return { IconPane::tr("Left pane"), IconPane::tr("Files of the left pane"),
            IconPane::tr("File details of the left pane"),
            IconPane::tr("Location of the left pane") };
    if (name == QLatin1String("right"))
        return { IconPane::tr("Right pane"), IconPane::tr("Files of the right pane"),
            IconPane::tr("File details of the right pane"),
            IconPane::tr("Location of the right pane") };
    return { IconPane::tr("Pane %1").arg(name), IconPane::tr("Files of pane %1").arg(name),
        IconPane::tr("File details of pane %1").arg(name),
        IconPane::tr("Location of pane %1").arg(name) };
}
} // namespace

IconPane::IconPane(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_icons(new IconProvider)
    , m_model(new FileModel(m_icons.get(), this))
    , m_location(new LocationBar)
    , m_up(new QAction(style()->standardIcon(QStyle::SP_FileDialogToParent), tr("Up"), this))
    , m_contextMenuKey(new QAction(this))
    , m_view(nullptr)
    , m_watch(new FolderWatch(this))
    , m_feed(new FolderFeed(m_model, m_icons.get()))
    , m_launcher(new FileLauncher(this))
    , m_details(nullptr)
    , m_views(new QStackedWidget)
    , m_cutMarks(new CutMarks(this))
    , m_thumbnails(new Thumbnails(this))
{
    setObjectName(name + QStringLiteral("Pane"));
    m_contextMenuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    m_contextMenuKey->setShortcutContext(Qt::WidgetShortcut);
    connect(m_contextMenuKey, &QAction::triggered, this, &IconPane::showKeyboardContextMenu);
    // Writable so that names can be edited; the rename itself is the
    // library's (RenameDelegate), and drops never reach the model.
    m_model->setReadOnly(false);
    connect(m_icons->fileTypes(), &FileTypes::learned, m_feed, &FolderFeed::takeTypes);
    // The feed hands the model the folder's entries and what changes, in
    // batches.
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    m_view = new IconView(m_model);
    m_details = new DetailsView(m_model);
    // One selection for both views: what is selected in the icons is
    // selected in the details, and the other way round.
    QItemSelectionModel *ownSelection = m_details->selectionModel();
    auto *selection = new NameSelectionModel(m_model, this);
    m_view->setSelectionModel(selection);
    m_details->setSelectionModel(selection);
    delete ownSelection;
    for (QAbstractItemView *view :
        { static_cast<QAbstractItemView *>(m_view), static_cast<QAbstractItemView *>(m_details) }) {
        // A delegate for each view: one shared would close the other's editor.
        RenameDelegate *renamer = view == m_view
            ? new IconItemDelegate(m_model, m_cutMarks, m_thumbnails, this)
            : new FileItemDelegate(m_model, m_cutMarks, m_thumbnails, this);
        view->setItemDelegate(renamer);
        connect(renamer, &RenameDelegate::renamed, this,
            [this](const QString &from, const QString &to) {
                record(FileCommand::renamed(from, to, this));
                // The old name's row goes and the new one's comes later: the
                // renamed item stays the current one, not its neighbour.
                m_wantedCurrent = to;
                keepCurrentItem();
            });
        connect(view, &QAbstractItemView::activated, this, &IconPane::open);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, &IconPane::showContextMenu);
        view->installEventFilter(this);
        // Shift+F10 is the other key for the context menu; the Menu key's
        // own event comes to eventFilter.
        view->addAction(m_contextMenuKey);
        m_views->addWidget(view);
    }
    connect(m_details->header(), &QHeaderView::sortIndicatorChanged, this,
        [this](int column, Qt::SortOrder order) {
            const SortKey keys[] = { SortKey::Name, SortKey::Size, SortKey::Type, SortKey::Date };
            const SortKey key = column >= 0 && column < 4 ? keys[column] : SortKey::Name;
            if (key == m_sortKey && order == m_sortOrder)
                return;
            // The details view sorts the model itself.
            m_sortKey = key;
            m_sortOrder = order;
            emit sortChanged(key, order);
        });
    {
        // The header's first order is descending: start as the pane does.
        const QSignalBlocker quiet(m_details->header());
        m_details->header()->setSortIndicator(0, m_sortOrder);
    }
    m_details->setSortingEnabled(true);
    auto repaint = [this]() {
        m_view->viewport()->update();
        m_details->viewport()->update();
    };
    connect(m_cutMarks, &CutMarks::changed, this, repaint);
    connect(m_thumbnails, &Thumbnails::ready, this, repaint);

    const PaneNames names = paneNames(name);
    setAccessibleName(names.pane);
    m_view->setAccessibleName(names.view);
    m_details->setAccessibleName(names.details);
    m_location->setAccessibleName(names.location);
    m_location->setObjectName(QStringLiteral("location"));
    m_location->setToolTip(tr("The folder this pane shows; type a path and press Return. Tab "
                              "completes the path."));
    m_up->setToolTip(tr("Show the folder that holds this one"));
    auto *upButton = new QToolButton;
    upButton->setObjectName(QStringLiteral("up"));
    upButton->setDefaultAction(m_up);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(upButton);
    bar->addWidget(m_location);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(m_views);

    connect(m_up, &QAction::triggered, this, &IconPane::goUp);
    connect(m_location, &QLineEdit::returnPressed, this, &IconPane::applyLocation);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &IconPane::selectionChanged);
    connect(m_view, &IconView::filesDropped, this, &IconPane::handleDrop);
    // Queued: the pane changes what the watch watches while it reacts.
    connect(
        m_watch, &FolderWatch::folderGone, this, &IconPane::leaveGoneFolder, Qt::QueuedConnection);
    // The model fills a folder in batches and sorts after them.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &into) {
        if (into == m_view->rootIndex())
            keepCurrentItem();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &IconPane::keepCurrentItem);
    // A current item or a selection that the user chose stays.
    auto userChose = [this]() {
        if (!m_settingCurrent)
            m_currentIsAutomatic = false;
    };
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, userChose);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, userChose);
    connect(m_details, &DetailsView::filesDropped, this, &IconPane::handleDrop);
    // Whatever part of the pane takes the focus (the list, the location
    // bar, the Up button, the name editor) makes it the active pane.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            emit activated();
    });
    // The mouse's back and forward buttons reach the views' viewports.
    m_view->viewport()->installEventFilter(this);
    m_details->viewport()->installEventFilter(this);
}

IconPane::~IconPane()
{
    // The model uses the icon provider until it is gone.
    delete m_model;
}

QString IconPane::folder() const
{
    return m_model->rootPath();
}

QStringList IconPane::selectedFiles() const
{
    return m_view->selectedFiles();
}

bool IconPane::setFolder(const QString &path)
{
    // Before the first folder the model's root is its own "." .
    const QString before = m_view->rootIndex().isValid() ? folder() : QString();
    if (!showFolder(path))
        return false;
    if (!before.isEmpty() && before != folder()) {
        m_back << before;
        m_forward.clear();
        emit historyChanged();
    }
    return true;
}

void IconPane::travel(QStringList &from, QStringList &to)
{
    const QString left = folder();
    while (!from.isEmpty()) {
        const QString next = from.takeLast();
        if (next != left && showFolder(next)) {
            to << left;
            break;
        }
    }
    emit historyChanged();
}

void IconPane::goBack()
{
    travel(m_back, m_forward);
}

void IconPane::goForward()
{
    travel(m_forward, m_back);
}

bool IconPane::showFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // What was selected in the old folder is not shown in the new one: kept,
    // it would be what Delete, a drag or the status bar acts on.
    m_view->selectionModel()->clear();
    m_wantedCurrent.clear();
    m_currentIsAutomatic = true;
    const QModelIndex root = m_model->setRootPath(absolute);
    m_view->setRootIndex(root);
    m_details->setRootIndex(root);
    m_feed->show(absolute);
    m_location->setText(QDir::toNativeSeparators(absolute));
    m_up->setEnabled(!QDir(absolute).isRoot());
    const QString notice = folderUnreadableText(absolute);
    m_view->setNotice(notice);
    m_details->setNotice(notice);
    m_watch->watch(absolute);
    keepCurrentItem();
    emit folderChanged(absolute);
    emit selectionChanged();
    return true;
}

void IconPane::keepCurrentItem()
{
    // A new current item would close the editor of a name.
    if (m_view->isEditing() || m_details->isEditing())
        return;
    const QModelIndex root = m_view->rootIndex();
    QModelIndex next;
    if (!m_wantedCurrent.isEmpty()) {
        next = m_model->index(m_wantedCurrent);
        if (next.isValid() && next.parent() == root)
            m_wantedCurrent.clear();
        else
            next = QModelIndex();
    }
    const bool automatic = !next.isValid();
    if (automatic) {
        const QModelIndex current = m_view->currentIndex();
        const bool currentShown = current.isValid() && current.parent() == root;
        if ((currentShown && !m_currentIsAutomatic) || m_model->rowCount(root) == 0)
            return;
        next = m_model->index(0, 0, root);
        if (next == current)
            return;
    }
    m_settingCurrent = true;
    m_view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    m_settingCurrent = false;
    m_currentIsAutomatic = automatic;
}

void IconPane::setShowHidden(bool show)
{
    QDir::Filters filters = m_model->filter();
    filters.setFlag(QDir::Hidden, show);
    m_model->setFilter(filters);
    m_location->setShowHidden(show);
}

void IconPane::reload()
{
    const QString shown = folder();
    if (!QFileInfo(shown).isDir()) {
        leaveGoneFolder(shown);
        return;
    }
    const QStringList selected = selectedFiles();
    // The feed lists the folder anew; what stayed keeps its rows.
    const QModelIndex root = m_model->setRootPath(shown);
    m_view->setRootIndex(root);
    m_details->setRootIndex(root);
    m_feed->show(shown);
    const QString notice = folderUnreadableText(shown);
    m_view->setNotice(notice);
    m_details->setNotice(notice);
    m_watch->watch(shown);
    for (const QString &file : selected)
        m_view->selectionModel()->select(m_model->index(file), QItemSelectionModel::Select);
}

void IconPane::focusLocation()
{
    m_location->setFocus(Qt::ShortcutFocusReason);
    m_location->selectAll();
}

bool IconPane::showsHidden() const
{
    return m_model->filter().testFlag(QDir::Hidden);
}

QAbstractItemView *IconPane::shownView() const
{
    return static_cast<QAbstractItemView *>(m_views->currentWidget());
}

void IconPane::setViewMode(ViewMode mode)
{
    const bool hadFocus = shownView()->hasFocus();
    QAbstractItemView *shown = mode == ViewMode::Details
        ? static_cast<QAbstractItemView *>(m_details)
        : static_cast<QAbstractItemView *>(m_view);
    m_views->setCurrentWidget(shown);
    if (hadFocus)
        shown->setFocus();
    if (shown->currentIndex().isValid())
        shown->scrollTo(shown->currentIndex());
}

IconPane::ViewMode IconPane::viewMode() const
{
    return m_views->currentWidget() == m_details ? ViewMode::Details : ViewMode::Icons;
}

void IconPane::setSortKey(SortKey key)
{
    m_sortKey = key;
    applySort();
}

void IconPane::setSortOrder(Qt::SortOrder order)
{
    m_sortOrder = order;
    applySort();
}

void IconPane::applySort()
{
    // The model's columns: name, size, type, date modified. The model sorts
    // names with a numeric collator, so that f2 comes before f10.
    int column = 0;
    switch (m_sortKey) {
    case SortKey::Name:
        column = 0;
        break;
    case SortKey::Size:
        column = 1;
        break;
    case SortKey::Type:
        column = 2;
        break;
    case SortKey::Date:
        column = 3;
        break;
    }
    const QSignalBlocker quiet(m_details->header());
    m_details->header()->setSortIndicator(column, m_sortOrder);
    m_model->sort(column, m_sortOrder);
}

void IconPane::open(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (m_model->isDir(index))
        setFolder(m_model->filePath(index));
    else
        m_launcher->open(m_model->filePath(index));
}

void IconPane::openSelection()
{
    // A folder replaces what the pane shows, so one folder at most: the
    // first; the files open each in its application.
    bool folderOpened = false;
    for (const QString &path : selectedFiles()) {
        const QModelIndex index = m_model->index(path);
        if (m_model->isDir(index)) {
            if (folderOpened)
                continue;
            folderOpened = true;
        }
        open(index);
    }
}

void IconPane::showProperties()
{
    QStringList files = selectedFiles();
    if (files.isEmpty())
        files << folder();
    auto *dialog = new PropertiesDialog(files, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

QMenu *IconPane::createContextMenu(const QPoint &pos)
{
    return createContextMenuFor(shownView()->indexAt(pos));
}

QMenu *IconPane::createContextMenuFor(const QModelIndex &at)
{
    const QModelIndex index = at.isValid() ? at.sibling(at.row(), 0) : at;
    QItemSelectionModel *selection = m_view->selectionModel();
    // As in other file managers: a right click on an icon outside the
    // selection selects that icon alone; on empty space, nothing.
    if (!index.isValid())
        selection->clearSelection();
    else if (!selection->isSelected(index))
        selection->select(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return buildPaneContextMenu(this, index.isValid());
}

void IconPane::showContextMenu(const QPoint &pos)
{
    QMenu *menu = createContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(shownView()->viewport()->mapToGlobal(pos));
}

void IconPane::showKeyboardContextMenu()
{
    QAbstractItemView *view = shownView();
    const QModelIndex current = view->currentIndex();
    const bool onItem = current.isValid() && current.parent() == view->rootIndex();
    QPoint pos(view->viewport()->width() / 2, view->viewport()->height() / 2);
    if (onItem) {
        view->scrollTo(current);
        pos = view->visualRect(current).center();
    }
    QMenu *menu = createContextMenuFor(onItem ? current : QModelIndex());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->viewport()->mapToGlobal(pos));
    // As a menu opened from the keyboard elsewhere: its first entry is
    // highlighted, and a screen reader hears it.
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

void IconPane::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    setAccessibleDescription(active ? tr("Active pane") : QString());
    update();
}

void IconPane::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_active)
        return;
    // Inside the layout's margin of 2 pixels, around the bar and the view.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void IconPane::goUp()
{
    const QString left = folder();
    QDir dir(left);
    if (!dir.cdUp() || !setFolder(dir.absolutePath()))
        return;
    // On the folder just left, in the list, wherever Up was pressed.
    m_wantedCurrent = left;
    keepCurrentItem();
    focusList();
}

void IconPane::applyLocation()
{
    const QString typed = QDir::fromNativeSeparators(m_location->text().trimmed());
    if (setFolder(typed)) {
        focusList();
        return;
    }
    // A file: its folder, with the file selected.
    const QFileInfo file(typed);
    if (file.exists() && setFolder(file.absolutePath())) {
        const QModelIndex index = m_model->index(file.absoluteFilePath());
        QAbstractItemView *view = shownView();
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(index);
        focusList();
        return;
    }
    QMessageBox::warning(
        this, tr("Location"), tr("There is no folder %1.").arg(QDir::toNativeSeparators(typed)));
    m_location->setText(QDir::toNativeSeparators(folder()));
}

void IconPane::leaveGoneFolder(const QString &gone)
{
    // The watch may have been moved on meanwhile, or the folder be back.
    if (gone != m_watch->path() || m_watch->stillThere())
        return;
    const QString parent = nearestExistingParent(gone);
    setFolder(parent);
    emit notice(tr("%1 is no longer there (removed, renamed or unmounted); showing %2.")
                    .arg(QDir::toNativeSeparators(gone), QDir::toNativeSeparators(parent)));
}

void IconPane::handleDrop(const QStringList &files, const QString &folder,
    Qt::KeyboardModifiers modifiers, const QPoint &globalPos)
{
    // The drag source waits for the drop's answer: questions, menus and the
    // progress dialog come after it has it.
    QTimer::singleShot(0, this, [this, files, folder, modifiers, globalPos]() {
        const FileAction action = actionForModifiers(modifiers);
        if (action != FileAction::None) {
            runDrop(action, files, folder);
            return;
        }
        if (m_queue && m_queue->isBusy()) {
            // Asked without waiting for the answer: a menu's own event loop
            // inside the running copy would hold that copy still.
            QMenu *menu = createDropMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            connect(menu, &QMenu::triggered, this, [this, files, folder](QAction *chosen) {
                runDrop(FileAction(chosen->data().toInt()), files, folder);
            });
            menu->popup(globalPos);
            return;
        }
        runDrop(askDropAction(this, globalPos), files, folder);
    });
}

void IconPane::runDrop(FileAction action, const QStringList &files, const QString &folder)
{
    if (action == FileAction::None) {
        emit fileActionFinished(actionName(action), false);
        return;
    }
    if (action == FileAction::Link) {
        // Links are made at once, without the queue: nothing is copied.
        const ActionOutcome outcome = runFileAction(action, files, folder, this, false, false);
        recordOutcome(action, outcome);
        emit fileActionFinished(actionName(action), outcome.result);
        return;
    }
    const QPointer<IconPane> self(this);
    runQueued(action, files, folder, [self, action, files, folder]() {
        if (!self)
            return;
        // The keys or the menu said what to do: no second question unless
        // the user wants one.
        const ActionOutcome outcome = runFileAction(action, files, folder, self,
            AppSettings::autoRename(), AppSettings::askBeforeCopyMove());
        // The copy processes events, and so does taking the fingerprints of
        // thousands of copies: the pane may have gone meanwhile.
        const QList<Fingerprint> left = fingerprintsOfPlaced(outcome.placed);
        if (!self)
            return;
        self->recordOutcome(action, outcome, left);
        emit self->fileActionFinished(actionName(action), outcome.result);
    });
}

void IconPane::runQueued(
    FileAction action, const QStringList &files, const QString &folder, std::function<void()> work)
{
    if (!m_queue) {
        work();
        return;
    }
    const QString into = QDir::toNativeSeparators(folder);
    QString description;
    if (files.size() == 1) {
        const QString name = QFileInfo(files.first()).fileName();
        description = action == FileAction::Copy ? tr("Copy of \"%1\" into %2").arg(name, into)
                                                 : tr("Move of \"%1\" into %2").arg(name, into);
    } else {
        description = action == FileAction::Copy
            ? tr("Copy of %1 items into %2").arg(files.size()).arg(into)
            : tr("Move of %1 items into %2").arg(files.size()).arg(into);
    }
    m_queue->run(description, std::move(work));
}

void IconPane::setOperationQueue(OperationQueue *queue)
{
    if (m_queue)
        disconnect(m_queue, &OperationQueue::changed, this, nullptr);
    m_queue = queue;
    for (QAbstractItemView *view :
        { static_cast<QAbstractItemView *>(m_view), static_cast<QAbstractItemView *>(m_details) }) {
        if (auto *renamer = qobject_cast<RenameDelegate *>(view->itemDelegate()))
            renamer->setOperationQueue(queue);
    }
    // Our own operations write many files at once; the view catches up
    // with them in batches, and the folder's watches rest meanwhile.
    if (queue)
        connect(queue, &OperationQueue::changed, this, [this]() {
            m_feed->setHeld(m_queue->isBusy());
            m_watch->setHeld(m_queue->isBusy());
        });
}

void IconPane::runInTurn(const QString &description, std::function<void()> work)
{
    if (m_queue)
        m_queue->run(description, std::move(work));
    else
        work();
}

void IconPane::askThen(const QString &title, const QString &text,
    QMessageBox::StandardButton defaultButton, std::function<void()> onYes)
{
    const QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::Cancel;
    if (!m_queue || !m_queue->isBusy()) {
        if (QMessageBox::question(this, title, text, buttons, defaultButton) == QMessageBox::Yes)
            onYes();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, title, text, buttons, this);
    box->setDefaultButton(defaultButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [box, onYes = std::move(onYes)]() {
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes)
            onYes();
    });
    box->open();
}

QString IconPane::removalDescription(const QStringList &files, bool toTrash)
{
    if (files.size() == 1) {
        const QString name = QFileInfo(files.first()).fileName();
        return toTrash ? tr("Move of \"%1\" to the Trash").arg(name)
                       : tr("Deletion of \"%1\"").arg(name);
    }
    return toTrash ? tr("Move of %1 items to the Trash").arg(files.size())
                   : tr("Deletion of %1 items").arg(files.size());
}

void IconPane::record(FileCommand *command)
{
    if (m_history)
        m_history->record(command);
    else
        delete command;
}

void IconPane::recordOutcome(
    FileAction action, const ActionOutcome &outcome, const QList<Fingerprint> &left)
{
    if (outcome.placed.isEmpty())
        return;
    switch (action) {
    case FileAction::Copy:
        record(FileCommand::copied(outcome.placed, this, left));
        break;
    case FileAction::Move:
        record(FileCommand::moved(outcome.placed, this, left));
        break;
    case FileAction::Link:
        record(FileCommand::linked(outcome.placed, this, left));
        break;
    case FileAction::None:
        break;
    }
}

void IconPane::putOnClipboard(bool cut)
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty())
        QApplication::clipboard()->setMimeData(new ClipboardFiles(files, cut));
}

void IconPane::copySelection()
{
    putOnClipboard(false);
}

void IconPane::cutSelection()
{
    putOnClipboard(true);
}

void IconPane::paste()
{
    QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *content = clipboard->mimeData();
    const QStringList files = droppedFiles(content);
    if (files.isEmpty())
        return;
    // A cut here or in another file manager moves.
    const bool cut = isCutSelection(content);
    const FileAction action = cut ? FileAction::Move : FileAction::Copy;
    const QPointer<IconPane> self(this);
    const QString target = folder();
    runQueued(action, files, target, [self, action, files, target, cut]() {
        if (!self)
            return;
        const ActionOutcome outcome = runFileAction(action, files, target, self,
            AppSettings::autoRename(), AppSettings::askBeforeCopyMove());
        const QList<Fingerprint> left = fingerprintsOfPlaced(outcome.placed);
        if (!self)
            return;
        self->recordOutcome(action, outcome, left);
        emit self->fileActionFinished(actionName(action), outcome.result);
        if (!cut)
            return;
        // Moved files are no longer where the clipboard says; what stayed
        // behind can still be pasted.
        QStringList stayed;
        for (const QString &file : files) {
            if (Fingerprint::of(file).exists)
                stayed << file;
        }
        QClipboard *board = QApplication::clipboard();
        if (stayed.isEmpty())
            board->clear();
        else if (stayed != files)
            board->setMimeData(new ClipboardFiles(stayed, true));
    });
}

void IconPane::trashSelection()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QString text = files.size() == 1
        ? tr("Do you really want to move %1 to the Trash?")
              .arg(QDir::toNativeSeparators(files.first()))
        : tr("Do you really want to move these %1 items to the Trash?").arg(files.size());
    askThenRemove(files, true, tr("Move to Trash"), text, QMessageBox::Yes);
}

void IconPane::askThenRemove(const QStringList &files, bool toTrash, const QString &title,
    const QString &text, QMessageBox::StandardButton defaultButton)
{
    const QPointer<IconPane> self(this);
    askThen(title, text, defaultButton, [self, files, toTrash]() {
        if (!self)
            return;
        self->runInTurn(removalDescription(files, toTrash), [self, files, toTrash]() {
            if (!self)
                return;
            if (toTrash)
                self->trash(files);
            else
                self->removeForGood(files);
        });
    });
}

void IconPane::trash(const QStringList &files)
{
    QList<QPair<QString, QString>> trashed;
    QStringList refused;
    QStringList reasons;
    for (const QString &file : files) {
        QString error;
        const QString inTrash = moveToTrash(file, &error);
        if (inTrash.isEmpty()) {
            refused << file;
            reasons << tr("%1 (%2)").arg(QDir::toNativeSeparators(file), error);
        } else {
            trashed.append({ file, inTrash });
        }
    }
    if (!trashed.isEmpty())
        record(FileCommand::trashed(trashed, this));
    if (refused.isEmpty())
        return;
    // Asked in this operation's turn: the deletion that follows is part of it.
    const QString offer = tr("These items cannot be moved to the Trash:\n%1\n\nDelete them for "
                             "good? This cannot be undone.")
                              .arg(reasons.join(QLatin1Char('\n')));
    if (QMessageBox::question(
            this, tr("Delete"), offer, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes)
        removeForGood(refused);
}

void IconPane::deleteSelection()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QString text = files.size() == 1
        ? tr("Do you really want to delete %1?").arg(QDir::toNativeSeparators(files.first()))
        : tr("Do you really want to delete these %1 items?").arg(files.size());
    askThenRemove(files, false, tr("Delete"), text, QMessageBox::Cancel);
}

void IconPane::removeForGood(const QStringList &files)
{
    // Each failure is reported by the library; the others are still removed.
    QStringList failed;
    for (const QString &file : files) {
        if (!vo::FileManip::remove(file, this))
            failed << QDir::toNativeSeparators(file);
    }
    // Steps of the history whose items these were cannot be undone now.
    if (m_history)
        m_history->dropGoneSteps();
    if (files.size() > 1 && !failed.isEmpty()) {
        QMessageBox::warning(this, tr("Delete"),
            tr("%1 of %2 items could not be deleted:\n%3")
                .arg(failed.size())
                .arg(files.size())
                .arg(failed.join(QLatin1Char('\n'))));
    }
}

void IconPane::newFolder()
{
    const QString name = freeNumberedName(folder(), tr("New Folder"));
    const QString path = QDir(folder()).filePath(name);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        QMessageBox::warning(this, tr("New Folder"),
            tr("The folder %1 could not be made: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    record(FileCommand::made(path, this));
    // The model looks the new entry up at once; the view lays it out later.
    const QModelIndex index = m_model->index(path);
    QAbstractItemView *view = shownView();
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
    view->setFocus(Qt::OtherFocusReason);
    view->edit(index);
}

void IconPane::renameCurrent()
{
    const QModelIndex index = m_view->currentIndex();
    if (index.isValid())
        shownView()->edit(index.sibling(index.row(), 0));
}

void IconPane::focusList()
{
    shownView()->setFocus(Qt::OtherFocusReason);
}

bool IconPane::eventFilter(QObject *watched, QEvent *event)
{
    // The Menu key: the platform's event places the menu at the pointer,
    // wherever that is; it belongs on the current item.
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        showKeyboardContextMenu();
        return true;
    }
    // Copy and Cut with nothing selected are disabled; the view would
    // otherwise put the current item's name on the clipboard as text.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut))
            return true;
    }
    // The mouse's back and forward buttons, as in other file managers.
    const bool onView = watched == m_view->viewport() || watched == m_details->viewport();
    if (onView && event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            if (button == Qt::BackButton)
                goBack();
            else
                goForward();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace panes
