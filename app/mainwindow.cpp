/*
 * Assembles the main window around two file panes and keeps its menus, status bar, title and tab
 * order in step with the active one, m_active. Signals of the panes lead to update functions that
 * read m_active afresh, and activate() is where it changes. File operations go through one queue
 * and one undo history that both panes share. The stored settings of the View menu reach the panes
 * through the same toggled handlers as a click, so those are connected before the stored state is
 * set. Closing while an operation runs takes two passes, joined by m_closeWhenIdle and the queue's
 * idle signal.
 */
#include "mainwindow.h"

#include "appsettings.h"
#include "detailsview.h"
#include "filemodel.h"
#include "iconpane.h"
#include "iconview.h"
#include "logdock.h"
#include "menuitemaccessible.h"
#include "operationqueue.h"
#include "progressfocus.h"
#include "selectionsummary.h"
#include "sizeworker.h"
#include "undocommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSplitter>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTimer>
#include <QUndoStack>

#include <iterator>

namespace panes {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_left(new IconPane(QStringLiteral("left")))
    , m_right(new IconPane(QStringLiteral("right")))
    , m_active(m_left)
    , m_log(new LogDock(this))
    , m_sizes(new SizeWorker(this))
    , m_history(new FileHistory(this))
    , m_operations(new OperationQueue(this))
    , m_queueNote(new QLabel)
    , m_selection(new QLabel)
    , m_note(new QLabel)
    , m_recount(new QTimer(this))
{
    setWindowTitle(tr("DragNDrop Panes"));
    auto *splitter = new QSplitter;
    splitter->addWidget(m_left);
    splitter->addWidget(m_right);
    setCentralWidget(splitter);
    addDockWidget(Qt::BottomDockWidgetArea, m_log);

    statusBar()->addWidget(m_selection, 1);
    statusBar()->addWidget(m_queueNote);
    m_queueNote->setObjectName(QStringLiteral("queueNote"));
    connect(m_operations, &OperationQueue::changed, this,
        [this]() { m_queueNote->setText(m_operations->statusText()); });
    // The second pass of closing: closeEvent has refused the first attempt and set
    // m_closeWhenIdle, and the end of the queue's work now calls close() again.
    connect(m_operations, &OperationQueue::idle, this, [this]() {
        if (m_closeWhenIdle)
            close();
    });
    // A permanent widget stays visible while showNotice puts up a message; the selection and queue
    // labels, added with addWidget, are hidden for that time.
    statusBar()->addPermanentWidget(m_note);

    for (IconPane *pane : { m_left, m_right }) {
        pane->setHistory(m_history);
        pane->setOperationQueue(m_operations);
        connect(pane, &IconPane::activated, this, [this, pane]() { activate(pane); });
        pane->view()->installEventFilter(this);
        pane->detailsView()->installEventFilter(this);
        connect(pane, &IconPane::notice, this, &MainWindow::showNotice);
        // Changes in the pane that is not active are ignored here and in the handlers below.
        // Nothing is lost by that, because activate() refreshes the summary, the history actions
        // and the title when the other pane takes over.
        connect(pane, &IconPane::selectionChanged, this, [this, pane]() {
            if (pane == m_active)
                updateSelectionSummary();
        });
        connect(pane, &IconPane::historyChanged, this, [this, pane]() {
            if (pane == m_active)
                updateHistoryActions();
        });
        connect(pane, &IconPane::folderChanged, this, [this, pane]() {
            if (pane == m_active)
                updateTitle();
        });
        // The counts of the folder shown follow the model as it lists, once
        // for each burst of rows: a large folder comes in many.
        FileModel *model = pane->model();
        auto recount = [this, pane]() {
            if (pane == m_active)
                m_recount->start();
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, recount);
        connect(model, &QAbstractItemModel::rowsRemoved, this, recount);
        connect(model, &FileModel::directoryLoaded, this, recount);
    }
    m_recount->setSingleShot(true);
    // start() on a running timer begins the wait anew, so the count is taken 100 ms after the last
    // batch of rows. While batches come in faster than that, the old text stays.
    m_recount->setInterval(100);
    // With files selected the label speaks of them and not of the folder, and an update would
    // start their measuring over for each burst of rows.
    connect(m_recount, &QTimer::timeout, this, [this]() {
        if (m_active->selectedFiles().isEmpty())
            updateSelectionSummary();
    });
    connect(m_sizes, &SizeWorker::measured, this,
        [this](const QStringList &files, qint64 bytes, bool complete) {
            m_selection->setText(selectionSummary(int(files.size()), bytes, complete));
        });
    // Called directly, since m_active is the left pane from the start and activate(m_left) would
    // return at once.
    m_left->setActive(true);
    // The work starts in the active pane's list, not in the first widget
    // that takes the focus (the log's level box).
    m_left->view()->setFocus(Qt::OtherFocusReason);
    new ProgressFocus(this);
    // Boxes and dialogs closing: see returnFocusAfterDialog.
    qApp->installEventFilter(this);
    exposeCheckableMenuEntries();
    createMenus();
    // Has to follow createMenus, which fills m_selectionActions; earlier, the loop over them would
    // find none and leave Copy, Cut and the others enabled with nothing selected.
    updateSelectionSummary();
    statusBar()->setAccessibleName(tr("Status bar"));
    updateTitle();
    // restoreGeometry returns false when there is nothing usable stored, as on a first run; the
    // window then gets a fixed starting size.
    if (!restoreGeometry(AppSettings::windowGeometry()))
        resize(980, 640);
}

void MainWindow::setLocationNote(const QString &text)
{
    m_note->setText(text);
}

void MainWindow::showNotice(const QString &text)
{
    // Long enough to be read; the next notice replaces it.
    statusBar()->showMessage(text, 30000);
}

// Makes pane the active one. The update functions read m_active, so they come after the change.
// The tab order is rebuilt to begin with the new pane, except when its list has just got the focus
// by Tab or Shift+Tab; a click or a shortcut does rebuild it.
void MainWindow::activate(IconPane *pane)
{
    if (pane == m_active)
        return;
    m_active->setActive(false);
    m_active = pane;
    m_active->setActive(true);
    updateSelectionSummary();
    updateHistoryActions();
    updateTitle();
    // Tab from one list to the other must not turn the order round, or the
    // next Tab would go back instead of on to the location bars.
    if (!pane->shownView()->hasFocus()
        || (m_listFocusReason != Qt::TabFocusReason && m_listFocusReason != Qt::BacktabFocusReason))
        arrangeTabOrder();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, this filter sees the events of plain objects and windows too.
    // The widget test makes the casts valid, and leaving out top-level windows keeps the reason
    // that of a widget within one. It runs before the widget handles the event, so the reason is
    // already noted if that handling leads to activate().
    if (event->type() == QEvent::FocusIn && watched != qApp && watched->isWidgetType()
        && !static_cast<QWidget *>(watched)->isWindow())
        m_listFocusReason = static_cast<QFocusEvent *>(event)->reason();
    // The event comes while the dialog is still closing. The zero timer puts the check off until
    // control is back in the event loop, when the active window and the focus can be judged.
    // Message boxes and progress dialogs are QDialogs and count as well.
    if (event->type() == QEvent::Hide && qobject_cast<QDialog *>(watched)
        && static_cast<QWidget *>(watched)->isWindow())
        QTimer::singleShot(0, this, &MainWindow::returnFocusAfterDialog);
    // The filter only watches: the base implementation returns false, so the events go on to their
    // receivers.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::returnFocusAfterDialog()
{
    // A box or dialog has closed. Without a window manager to hand the
    // activation back, nothing would have the keyboard focus; and whatever
    // the dialog was about, the keys go on in the active pane's list.
    if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // When another window of the program is active, the keyboard belongs there. A null result
    // means that none is, and this window then asks for the activation itself.
    QWidget *active = QApplication::activeWindow();
    if (active && active != this)
        return;
    if (!active)
        activateWindow();
    QWidget *focus = QApplication::focusWidget();
    // A focus that still sits on something useful in this window, such as a location bar, is left
    // alone. Only a missing one, one outside the window, or one on the bare pane or the splitter
    // around it goes to the list.
    if (!focus || !isAncestorOf(focus) || focus == m_active || focus == m_active->parentWidget())
        m_active->focusList();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // An order set while the window is being built is lost by the time it
    // is first shown (Qt 6.4); set again here, it holds.
    arrangeTabOrder();
}

// Sets the order of Tab: the active pane's list, the other list, both location bars, both up
// buttons. Bars and buttons go from left to right whichever pane is active; with the right one
// active, the order begins right list, left list, left bar. The lists come from shownView(), so
// the order must be set again whenever the view mode changes.
void MainWindow::arrangeTabOrder()
{
    IconPane *other = m_active == m_left ? m_right : m_left;
    QWidget *order[] = { m_active->shownView(), other->shownView(),
        m_left->findChild<QWidget *>(QStringLiteral("location")),
        m_right->findChild<QWidget *>(QStringLiteral("location")),
        m_left->findChild<QWidget *>(QStringLiteral("up")),
        m_right->findChild<QWidget *>(QStringLiteral("up")) };
    // Each call puts one widget behind the one before it, so the pairs have to be joined from
    // front to back for the chain to hold.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Moves only the focus. m_active is not touched here; it changes in activate(), which the pane's
// activated signal calls.
void MainWindow::switchPane()
{
    (m_active == m_left ? m_right : m_left)->focusList();
}

// Needs both actions to exist, so createMenus calls it only after it has made them.
void MainWindow::updateHistoryActions()
{
    m_back->setEnabled(m_active->canGoBack());
    m_forward->setEnabled(m_active->canGoForward());
}

void MainWindow::updateTitle()
{
    const QString shown = m_active->folder();
    if (shown.isEmpty()) {
        setWindowTitle(tr("DragNDrop Panes"));
        return;
    }
    // The file name of a root is empty, so its path is shown instead: "/srv/data" gives "data",
    // while "/" stays "/".
    const QString name
        = QDir(shown).isRoot() ? QDir::toNativeSeparators(shown) : QFileInfo(shown).fileName();
    setWindowTitle(tr("%1 – DragNDrop Panes").arg(name));
}

// With the queue busy the event is refused, whatever the user answers. On Yes the waiting
// operations are dropped, the running one is told to stop, and the window closes through a later
// close(), from the idle signal or from the timer below. Further attempts to close in the meantime
// return without asking again.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_operations->isBusy()) {
        event->ignore();
        if (m_closeWhenIdle)
            return;
        if (QMessageBox::question(this, tr("Quit"),
                tr("A copy or move is still running. Stop it and quit?"),
                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            != QMessageBox::Yes)
            return;
        // The library's own progress dialog is the operation's cancel: the
        // copy stops after its current chunk and removes the partial file.
        // Without one (a move by renaming) it ends by itself soon.
        m_closeWhenIdle = true;
        // The flag is set before this, so that an idle signal sent during the clearing or
        // cancelling already finds it. The waiting operations are dropped before the running one
        // is cancelled, lest the next of them take its place.
        m_operations->clearWaiting();
        // The window holds no pointer to the progress dialog, so it is looked for among the
        // widgets of the whole program.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(widget))
                progress->cancel();
        }
        // It may have ended while the question was open.
        if (!m_operations->isBusy())
            QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // Reached only with no operation running. The folders are stored as left, then right, the
    // order in which the panes get them back at the next start.
    AppSettings::setWindowGeometry(saveGeometry());
    AppSettings::setPaneFolders({ m_left->folder(), m_right->folder() });
    QMainWindow::closeEvent(event);
}

QString MainWindow::queueText() const
{
    return m_queueNote->text();
}

QString MainWindow::selectionText() const
{
    return m_selection->text();
}

void MainWindow::updateSelectionSummary()
{
    // Measured off the GUI thread; a newer selection supersedes the one
    // being measured.
    const QStringList files = m_active->selectedFiles();
    // Runs on each update, also when the active pane changes, so that the actions match the
    // selection of the pane they would work on.
    for (QAction *action : std::as_const(m_selectionActions))
        action->setEnabled(!files.isEmpty());
    if (files.isEmpty()) {
        // Stops the measuring of the earlier selection, whose late result would otherwise replace
        // the folder's counts in the label.
        m_sizes->cancel();
        FileModel *model = m_active->model();
        const QModelIndex root = m_active->view()->rootIndex();
        int folders = 0;
        // Counts the rows the model has listed so far, which is why the recount timer comes back
        // here while a folder loads. Rows that are not folders count as files: 12 rows with 3
        // folders are passed on as 3 and 9.
        int rows = model->rowCount(root);
        for (int row = 0; row < rows; ++row) {
            if (model->isDir(model->index(row, 0, root)))
                ++folders;
        }
        const QStorageInfo storage(m_active->folder());
        // -1 stands for unknown free space, to keep it apart from a full volume, which has 0.
        const qint64 free = storage.isValid() ? storage.bytesAvailable() : -1;
        m_selection->setText(folderSummary(folders, rows - folders, free));
        return;
    }
    // Shown until the measured signal brings the total, since measure() only starts the work.
    m_selection->setText(selectionMeasuringSummary(int(files.size())));
    m_sizes->measure(files);
}

void MainWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *newFolder = file->addAction(tr("New &Folder"));
    newFolder->setObjectName(QStringLiteral("newFolder"));
    newFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(newFolder, &QAction::triggered, this, [this]() { m_active->newFolder(); });
    QAction *properties = file->addAction(tr("P&roperties"));
    properties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    connect(properties, &QAction::triggered, this, [this]() { m_active->showProperties(); });
    file->addSeparator();
    QAction *quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    createUndoActions(edit);
    // Each action runs on the active pane. A plain function, not a pointer to
    // a member function: GCC's undefined-behaviour sanitizer reports a call
    // through the latter from a slot as a null pointer access.
    auto addEditAction
        = [this, edit](const QString &text, const QKeySequence &key, void (*run)(IconPane *)) {
              QAction *action = edit->addAction(text);
              action->setShortcut(key);
              // m_active is read when the action is triggered, not here, so one action serves
              // whichever pane is active by then. The functions passed as run must capture
              // nothing, or they would not convert to a plain function pointer.
              connect(action, &QAction::triggered, this, [this, run]() { run(m_active); });
              return action;
          };
    // Shown disabled while the active pane has nothing selected, so that a
    // screen reader says so too.
    m_selectionActions << addEditAction(
        tr("&Copy"), QKeySequence::Copy, [](IconPane *pane) { pane->copySelection(); })
                       << addEditAction(tr("Cu&t"), QKeySequence::Cut,
                              [](IconPane *pane) { pane->cutSelection(); });
    // Left out of m_selectionActions, because pasting takes its files from the clipboard and needs
    // no selection.
    addEditAction(tr("&Paste"), QKeySequence::Paste, [](IconPane *pane) { pane->paste(); });
    edit->addSeparator();
    m_selectionActions << addEditAction(
        tr("&Move to Trash"), QKeySequence::Delete, [](IconPane *pane) { pane->trashSelection(); })
                       << addEditAction(tr("&Delete Permanently"),
                              QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                              [](IconPane *pane) { pane->deleteSelection(); })
                       << addEditAction(tr("&Rename"), QKeySequence(Qt::Key_F2),
                              [](IconPane *pane) { pane->renameCurrent(); });
    // Matched to m_selectionActions by position, so both lists need the same order and length. An
    // action added above without a name here would make at() run past the end.
    const QStringList names = { QStringLiteral("copy"), QStringLiteral("cut"),
        QStringLiteral("trash"), QStringLiteral("deletePermanently"), QStringLiteral("rename") };
    for (int i = 0; i < m_selectionActions.size(); ++i)
        m_selectionActions.at(i)->setObjectName(names.at(i));

    QMenu *go = menuBar()->addMenu(tr("&Go"));
    m_back = go->addAction(tr("&Back"));
    m_back->setObjectName(QStringLiteral("back"));
    // Backspace as in other file managers; text fields keep it for
    // themselves.
    m_back->setShortcuts({ QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Backspace) });
    connect(m_back, &QAction::triggered, this, [this]() { m_active->goBack(); });
    m_forward = go->addAction(tr("&Forward"));
    m_forward->setObjectName(QStringLiteral("forward"));
    m_forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    connect(m_forward, &QAction::triggered, this, [this]() { m_active->goForward(); });
    QAction *up = go->addAction(tr("&Up"));
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(up, &QAction::triggered, this, [this]() { m_active->goUp(); });
    QAction *otherPane = go->addAction(tr("&Other Pane"));
    otherPane->setObjectName(QStringLiteral("otherPane"));
    // Backtab is what Shift+Tab arrives as.
    otherPane->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) });
    connect(otherPane, &QAction::triggered, this, &MainWindow::switchPane);
    go->addSeparator();
    QAction *location = go->addAction(tr("&Location…"));
    location->setObjectName(QStringLiteral("location"));
    location->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6) });
    connect(location, &QAction::triggered, this, [this]() { m_active->focusLocation(); });
    updateHistoryActions();

    QMenu *view = menuBar()->addMenu(tr("&View"));
    QAction *reload = view->addAction(tr("&Reload"));
    reload->setObjectName(QStringLiteral("reload"));
    reload->setShortcut(QKeySequence::Refresh);
    connect(reload, &QAction::triggered, this, [this]() { m_active->reload(); });
    view->addSeparator();
    QAction *hidden = view->addAction(tr("Show &Hidden Files"));
    hidden->setObjectName(QStringLiteral("showHidden"));
    hidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    hidden->setCheckable(true);
    connect(hidden, &QAction::toggled, this, [this](bool show) {
        m_left->setShowHidden(show);
        m_right->setShowHidden(show);
        AppSettings::setShowHidden(show);
    });
    // Comes after the connection on purpose: a stored true fires toggled and so reaches both
    // panes. A stored false fires nothing, as a new action is unchecked already.
    hidden->setChecked(AppSettings::showHidden());

    createViewModeActions(view);
    createSortActions(view);
    view->addAction(m_log->toggleViewAction());

    QMenu *settings = menuBar()->addMenu(tr("&Settings"));
    QAction *autoRename = settings->addAction(tr("Number taken names automatically"));
    autoRename->setCheckable(true);
    autoRename->setChecked(AppSettings::autoRename());
    autoRename->setToolTip(tr("A moved item whose name is taken in the receiving folder gets a "
                              "free numbered name instead of replacing the other."));
    // Here the stored state is set before connecting, the other way round from the View menu: no
    // pane has to be told, and reading the setting does not write it back.
    connect(autoRename, &QAction::toggled, this, &AppSettings::setAutoRename);
    QAction *ask = settings->addAction(tr("Ask before copying and moving"));
    ask->setObjectName(QStringLiteral("askBeforeCopyMove"));
    ask->setCheckable(true);
    ask->setChecked(AppSettings::askBeforeCopyMove());
    ask->setToolTip(tr("Drops and pastes ask once more before they copy or move, although the "
                       "keys or the drop menu chose already."));
    connect(ask, &QAction::toggled, this, &AppSettings::setAskBeforeCopyMove);
}

void MainWindow::createViewModeActions(QMenu *view)
{
    auto *modes = new QActionGroup(this);
    const struct {
        IconPane::ViewMode mode;
        QString text;
        const char *name;
        QKeySequence key;
    } entries[] = { { IconPane::ViewMode::Icons, tr("&Icons"), "viewIcons",
                        QKeySequence(Qt::CTRL | Qt::Key_1) },
        { IconPane::ViewMode::Details, tr("&Details"), "viewDetails",
            QKeySequence(Qt::CTRL | Qt::Key_2) } };
    const IconPane::ViewMode saved
        = AppSettings::showDetails() ? IconPane::ViewMode::Details : IconPane::ViewMode::Icons;
    for (const auto &entry : entries) {
        QAction *action = view->addAction(entry.text);
        action->setObjectName(QLatin1String(entry.name));
        action->setShortcut(entry.key);
        action->setCheckable(true);
        modes->addAction(action);
        // A copy for the handler, which is called long after the local table of entries has gone.
        const IconPane::ViewMode mode = entry.mode;
        // The group lets only one mode be checked, so a switch fires toggled twice, once for the
        // mode that goes off. Only the one that goes on is acted upon.
        connect(action, &QAction::toggled, this, [this, mode](bool on) {
            if (!on)
                return;
            m_left->setViewMode(mode);
            m_right->setViewMode(mode);
            // shownView() now returns another widget in each pane, and the old chain would still
            // lead to the hidden ones.
            arrangeTabOrder();
            AppSettings::setShowDetails(mode == IconPane::ViewMode::Details);
        });
        // The handler is connected by now, so checking the saved mode also applies it to both
        // panes.
        if (mode == saved)
            action->setChecked(true);
    }
    view->addSeparator();
}

void MainWindow::createSortActions(QMenu *view)
{
    QMenu *sort = view->addMenu(tr("&Sort By"));
    auto *sortKeys = new QActionGroup(this);
    const struct {
        IconPane::SortKey key;
        QString text;
        const char *name;
    } sortEntries[] = { { IconPane::SortKey::Name, tr("&Name"), "sortByName" },
        { IconPane::SortKey::Size, tr("&Size"), "sortBySize" },
        { IconPane::SortKey::Type, tr("&Type"), "sortByType" },
        { IconPane::SortKey::Date, tr("&Date Modified"), "sortByDate" } };
    const int savedKey = AppSettings::sortKey();
    for (const auto &entry : sortEntries) {
        QAction *action = sort->addAction(entry.text);
        action->setObjectName(QLatin1String(entry.name));
        action->setCheckable(true);
        // Kept with the action so that the sortChanged handler below can find the entry that
        // belongs to a key.
        action->setData(int(entry.key));
        sortKeys->addAction(action);
        const IconPane::SortKey key = entry.key;
        connect(action, &QAction::toggled, this, [this, key](bool on) {
            if (!on)
                return;
            m_left->setSortKey(key);
            m_right->setSortKey(key);
            AppSettings::setSortKey(int(key));
        });
        if (int(key) == savedKey)
            action->setChecked(true);
    }
    // A stored number that matches none of the four keys leaves the group unchecked. Checking the
    // first entry, Name, then runs its handler, which sets both panes and stores the key.
    if (!sortKeys->checkedAction())
        sortKeys->actions().first()->setChecked(true);
    sort->addSeparator();
    QAction *descending = sort->addAction(tr("D&escending"));
    descending->setObjectName(QStringLiteral("sortDescending"));
    descending->setCheckable(true);
    connect(descending, &QAction::toggled, this, [this](bool on) {
        const Qt::SortOrder order = on ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_left->setSortOrder(order);
        m_right->setSortOrder(order);
        AppSettings::setSortDescending(on);
    });
    descending->setChecked(AppSettings::sortDescending());

    // A click on a header of a details view sorts both panes, as the menu does.
    for (IconPane *pane : { m_left, m_right }) {
        // Goes through the menu's actions instead of setting the panes here, so their toggled
        // handlers bring the other pane along and store the choice. An action already in the
        // wanted state emits nothing, which keeps a signal sent back by a pane from going round
        // again.
        connect(pane, &IconPane::sortChanged, this,
            [sortKeys, descending](IconPane::SortKey key, Qt::SortOrder order) {
                for (QAction *action : sortKeys->actions()) {
                    if (action->data().toInt() == int(key))
                        action->setChecked(true);
                }
                descending->setChecked(order == Qt::DescendingOrder);
            });
    }
}

void MainWindow::createUndoActions(QMenu *edit)
{
    QUndoStack *stack = m_history->stack();
    QAction *undo = edit->addAction(tr("&Undo"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = edit->addAction(tr("Re&do"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // A step is taken back only between operations: one running would have
    // the undo work on the files it is working on, and the step it ends with
    // would come after the one the menu named.
    const OperationQueue *operations = m_operations;
    // Captures pointers by value, since it is called by signals after this function has returned.
    // The texts name the next step even while the actions are disabled, so a running operation
    // greys out the entry without hiding what it would take back.
    auto update = [stack, undo, redo, operations]() {
        const bool idle = !operations->isBusy();
        undo->setEnabled(idle && stack->canUndo());
        undo->setText(stack->canUndo() ? tr("&Undo %1").arg(stack->undoText()) : tr("&Undo"));
        redo->setEnabled(idle && stack->canRedo());
        redo->setText(stack->canRedo() ? tr("Re&do %1").arg(stack->redoText()) : tr("Re&do"));
    };
    connect(m_operations, &OperationQueue::changed, this, update);
    connect(stack, &QUndoStack::indexChanged, this, update);
    connect(stack, &QUndoStack::cleanChanged, this, update);
    connect(m_history, &FileHistory::stepsDropped, this, update);
    // Items may have gone behind the window's back since the last step.
    connect(edit, &QMenu::aboutToShow, m_history, &FileHistory::dropGoneSteps);
    // Sets the first state by hand, as none of the signals above has come yet.
    update();
    // The queue is asked again at this point, because the enabled state is only as recent as the
    // last update.
    connect(undo, &QAction::triggered, this, [this]() {
        if (!m_operations->isBusy())
            m_history->undo(this);
    });
    connect(redo, &QAction::triggered, this, [this]() {
        if (!m_operations->isBusy())
            m_history->redo(this);
    });
    edit->addSeparator();
}

} // namespace panes
