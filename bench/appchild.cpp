/*
 * Builds the timed operations that drive a real main window, either by dropping files on a pane or
 * by letting another program change a folder that a pane shows. Each builder shows the window,
 * runs the event loop until the panes list what the test needs, and returns a closure that does
 * only the measured work. The closure holds the window, so the panes it points to live as long as
 * it does. Waiting is done by polling conditions between event passes, since listing, copying and
 * process exit all progress through the event loop. A builder that cannot get ready returns an
 * empty operation.
 */
#include "appchild.h"

#include "filedrag.h"
#include "fileviewsupport.h"
#include "iconpane.h"
#include "iconprovider.h"
#include "iconview.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

constexpr int readyTimeoutMs = 60000;
constexpr int operationTimeoutMs = 600000;
constexpr int catchUpTimeoutMs = 30000;
// Keeps the event loop waking while it has nothing to do, so that a gap
// between passes means that the GUI thread was busy, not idle.
constexpr int keepAliveMs = 4;

// Runs the event loop until done() holds; false after timeoutMs.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QTimer keepAlive;
    keepAlive.setTimerType(Qt::PreciseTimer);
    keepAlive.start(keepAliveMs);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is tested before the clock, so a result that arrives in the last pass
        // still counts, even past the timeout.
        if (clock.elapsed() > timeoutMs)
            return false;
        // Blocks until an event arrives; without the timer's ticks an idle loop could sleep here
        // past the timeout.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The items the pane lists in the folder it shows.
int listed(const panes::IconPane *pane)
{
    return pane->model()->rowCount(pane->view()->rootIndex());
}

// Subfolders are not counted. The result is compared with row counts of a pane, so the folders
// given should hold files only.
int filesIn(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

std::shared_ptr<panes::MainWindow> showWindow(const QString &left, const QString &right)
{
    panes::chooseIconTheme();
    auto window = std::make_shared<panes::MainWindow>();
    window->leftPane()->setFolder(left);
    window->rightPane()->setFolder(right);
    window->resize(1280, 800);
    window->show();
    window->activateWindow();
    return window;
}

// Enter, move and drop at pos of the view, as the platform delivers a drop.
bool deliverDrop(panes::IconView *view, QMimeData *data, const QPoint &pos)
{
    // Item views receive drag events on their viewport, and pos is in its coordinates.
    QWidget *viewport = view->viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    const Qt::KeyboardModifiers copy = Qt::ControlModifier;
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, copy);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, copy);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, copy);
    QCoreApplication::sendEvent(viewport, &drop);
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

Operation appDrop(const QString &source, const QString &parent, bool shown)
{
    const QString inbox = parent + QStringLiteral("/inbox");
    const int count = filesIn(source);
    auto window = showWindow(source, shown ? inbox : parent);
    panes::IconPane *from = window->leftPane();
    panes::IconPane *into = window->rightPane();
    // Computed anew at each call, because the rectangle is invalid until the model knows inbox and
    // the view has laid it out.
    const auto inboxRect
        = [into, inbox] { return into->view()->visualRect(into->model()->index(inbox)); };
    if (!waitUntil([&] { return listed(from) == count && (shown || inboxRect().isValid()); },
            readyTimeoutMs)) {
        fprintf(
            stderr, "the panes did not list %s and %s\n", qPrintable(source), qPrintable(parent));
        return Operation();
    }
    from->view()->selectAll();
    // Must follow selectAll(), as the payload is made from the selection. The closure shares it,
    // so it outlives this function.
    std::shared_ptr<QMimeData> payload(panes::selectionDragPayload(from->view(), from->model()));
    if (from->selectedFiles().size() != count) {
        fprintf(stderr, "%lld of %d files selected\n",
            static_cast<long long>(from->selectedFiles().size()), count);
        return Operation();
    }
    const QPoint spot = shown ? into->view()->viewport()->rect().center() : inboxRect().center();
    // Returns 1 when the copy succeeded, 0 when it reported failure, 2 when the drop was refused
    // and 3 when no end was signalled in time.
    return [window, into, payload, spot, shown, count](Measured &measured) -> qint64 {
        bool finished = false;
        bool result = false;
        // Connected before the drop, so that an end signalled while the drop is still being
        // delivered is not missed.
        const QMetaObject::Connection done = QObject::connect(
            into, &panes::IconPane::fileActionFinished, [&](const QString &, bool outcome) {
                finished = true;
                result = outcome;
            });
        QElapsedTimer clock;
        clock.start();
        if (!deliverDrop(into->view(), payload.get(), spot)) {
            fprintf(stderr, "the drop was not accepted\n");
            return 2;
        }
        const bool ended = waitUntil([&] { return finished; }, operationTimeoutMs);
        // Taken before the wait for the listing, which is reported as a figure of its own.
        measured.seconds = double(clock.nsecsElapsed()) / 1e9;
        QObject::disconnect(done);
        if (!ended)
            return 3;
        if (shown) {
            QElapsedTimer catchUp;
            catchUp.start();
            // Expects exactly count rows, so inbox has to start empty: 500 files dropped on one
            // that holds 3 would list 503 and never match. A timeout only leaves the figure out.
            if (waitUntil([&] { return listed(into) == count; }, catchUpTimeoutMs))
                measured.extra.append({ "caught_up_ms", double(catchUp.nsecsElapsed()) / 1e6 });
        }
        return result ? 1 : 0;
    };
}

Operation appWatch(const QString &folder, bool remove, const QString &source)
{
    const int before = filesIn(folder);
    // For a creation this holds when folder starts empty, as the copied files are then its whole
    // content.
    const int after = remove ? 0 : filesIn(source);
    auto window = showWindow(QFileInfo(folder).absolutePath(), folder);
    panes::IconPane *pane = window->rightPane();
    if (!waitUntil([&] { return listed(pane) == before; }, readyTimeoutMs)) {
        fprintf(stderr, "the pane did not list %s\n", qPrintable(folder));
        return Operation();
    }
    // With -mindepth 1 find spares the folder itself, which the pane is showing; the "/." makes cp
    // copy the content of source rather than a subfolder named after it.
    const QStringList argv = remove
        ? QStringList { QStringLiteral("find"), folder, QStringLiteral("-mindepth"),
              QStringLiteral("1"), QStringLiteral("-delete") }
        : QStringList { QStringLiteral("cp"), QStringLiteral("-r"), QStringLiteral("--"),
              source + QStringLiteral("/."), folder };
    return [window, pane, argv, after](Measured &measured) -> qint64 {
        QProcess other;
        QElapsedTimer clock;
        clock.start();
        other.start(argv.first(), argv.mid(1));
        const bool ended
            = waitUntil([&] { return other.state() == QProcess::NotRunning; }, operationTimeoutMs);
        const bool caughtUp
            = ended && waitUntil([&] { return listed(pane) == after; }, catchUpTimeoutMs);
        // Unlike in appDrop, the time includes the pane's catching up.
        measured.seconds = double(clock.nsecsElapsed()) / 1e9;
        if (ended && !caughtUp)
            fprintf(stderr, "the pane lists %d entries of %s, %d are there, %d s after %s ended\n",
                listed(pane), qPrintable(pane->folder()), filesIn(pane->folder()),
                catchUpTimeoutMs / 1000, qPrintable(argv.first()));
        if (other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0)
            return 2;
        return caughtUp ? 1 : 0;
    };
}

} // namespace

// The argument count is tested before the last argument is read, so a short list falls through to
// the empty operation.
Operation makeAppOperation(const QString &mode, const QStringList &args)
{
    if (mode == QLatin1String("app-drop") && args.size() == 3
        && (args[2] == QLatin1String("shown") || args[2] == QLatin1String("icon")))
        return appDrop(args[0], args[1], args[2] == QLatin1String("shown"));
    if (mode == QLatin1String("app-watch") && args.size() >= 2) {
        if (args[1] == QLatin1String("remove") && args.size() == 2)
            return appWatch(args[0], true, QString());
        if (args[1] == QLatin1String("create") && args.size() == 3)
            return appWatch(args[0], false, args[2]);
    }
    return Operation();
}

} // namespace bench
