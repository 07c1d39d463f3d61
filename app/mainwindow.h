#ifndef PANES_MAINWINDOW_H
#define PANES_MAINWINDOW_H

#include <QList>
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace panes {

class FileHistory;
class IconPane;
class LogDock;
class OperationQueue;
class SizeWorker;

// The window: two icon panes side by side, the Edit actions with their
// standard shortcuts acting on the pane that has the focus, the view's
// choices (hidden files, order) and the settings, the log dock and a status
// bar with the selection's size. Its size, the panes' folders and the view's
// choices are kept between runs.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    IconPane *leftPane() const { return m_left; }
    IconPane *rightPane() const { return m_right; }
    LogDock *logDock() const { return m_log; }
    IconPane *activePane() const { return m_active; }
    SizeWorker *sizeWorker() const { return m_sizes; }
    // The status bar's text about the active pane's selection.
    QString selectionText() const;
    FileHistory *history() const { return m_history; }
    OperationQueue *operations() const { return m_operations; }
    // The status bar's note about operations that wait their turn.
    QString queueText() const;

    // A lasting note in the status bar, e.g. where the playground is.
    void setLocationNote(const QString &text);
    // A passing note in the status bar, e.g. that a pane's folder has gone.
    void showNotice(const QString &text);

protected:
    // Asks first while a copy or move runs: on Yes it is cancelled, what
    // waits is dropped, and the window closes once the operation has ended.
    // Keeps the window's size and the panes' folders for the next run.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Notes why a pane's list got the focus.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createUndoActions(QMenu *edit);
    void createViewModeActions(QMenu *view);
    void createSortActions(QMenu *view);
    void activate(IconPane *pane);
    // Tab goes from the active pane's list to the other's, then to the
    // location bars, the Up buttons and the rest.
    void arrangeTabOrder();
    // Ctrl+Tab: the keyboard goes to the other pane's list.
    void switchPane();
    // After a box or dialog: the focus back in the window, in the list.
    void returnFocusAfterDialog();
    void updateSelectionSummary();
    // The Go menu's Back and Forward for the active pane.
    void updateHistoryActions();
    // The window's title names the active pane's folder.
    void updateTitle();

    IconPane *m_left;
    IconPane *m_right;
    IconPane *m_active;
    LogDock *m_log;
    SizeWorker *m_sizes;
    FileHistory *m_history;
    OperationQueue *m_operations;
    QLabel *m_queueNote;
    bool m_closeWhenIdle = false;
    QLabel *m_selection;
    QLabel *m_note;
    // Coalesces the recounts of the folder shown.
    QTimer *m_recount;
    Qt::FocusReason m_listFocusReason = Qt::OtherFocusReason;
    // Edit's actions that act on the selection.
    QList<QAction *> m_selectionActions;
    QAction *m_back = nullptr;
    QAction *m_forward = nullptr;
};

} // namespace panes

#endif
