/*
 * Reports what two panes show and do as lines of text on standard output. Changes in a pane's
 * model or folder, and Resize or Move events anywhere in the application, only restart one timer;
 * when it runs out, printPositions() describes both panes in one go. Drags, finished actions and
 * newly shown dialogs and menus are printed as they happen, without waiting for the timer.
 */
#include "positionreport.h"

#include "filemodel.h"
#include "iconpane.h"
#include "iconview.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>

#include <cstdio>

namespace panes {

namespace {
void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Output into a pipe is normally buffered in blocks; without the flush a script waiting for a
    // line would not see it until much later.
    std::fflush(stdout);
}
} // namespace

PositionReport::PositionReport(IconPane *left, IconPane *right, QObject *parent)
    : QObject(parent)
    , m_left(left)
    , m_right(right)
{
    // The model fills a folder in batches and sorts after them; a report
    // is worth printing once that has settled.
    m_quiet.setSingleShot(true);
    // Each start() begins the wait anew: changes at 0 and 200 ms give one report, at about 500 ms.
    m_quiet.setInterval(300);
    connect(&m_quiet, &QTimer::timeout, this, &PositionReport::printPositions);
    watch(left);
    watch(right);
    qApp->installEventFilter(this);
}

// Takes the pane's model and view as they are now, so both must exist before the report is
// constructed. Nothing here starts the timer; the first report waits for a signal or event.
void PositionReport::watch(IconPane *pane)
{
    auto restart = [this]() { m_quiet.start(); };
    FileModel *model = pane->model();
    connect(model, &FileModel::directoryLoaded, this, restart);
    connect(model, &QAbstractItemModel::rowsInserted, this, restart);
    connect(model, &QAbstractItemModel::rowsRemoved, this, restart);
    connect(model, &QAbstractItemModel::layoutChanged, this, restart);
    connect(pane, &IconPane::folderChanged, this, restart);
    connect(pane, &IconPane::fileActionFinished, this, [pane](const QString &action, bool result) {
        printLine(QStringLiteral("finished %1 %2 %3")
                      .arg(pane->name(), action,
                          result ? QStringLiteral("true") : QStringLiteral("false")));
    });
    IconView *view = pane->view();
    view->viewport()->installEventFilter(this);
    connect(view, &IconView::dragAccepted, this, [pane, view](const QPoint &pos) {
        // The position is mapped from the viewport, not the view, whose frame would shift it.
        const QPoint global = view->viewport()->mapToGlobal(pos);
        printLine(QStringLiteral("drag-accepted %1 %2 %3")
                      .arg(pane->name())
                      .arg(global.x())
                      .arg(global.y()));
    });
}

// Only observes: the event goes on to the base class and is not consumed here. As the filter sits
// on the application, Move events of the window arrive too, which matter because the printed
// coordinates are those of the screen.
bool PositionReport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        m_quiet.start();
    // Objects that are not widgets, such as QWindow, receive Show events as well; the check makes
    // the cast below valid.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow()
            && (qobject_cast<QDialog *>(widget) || qobject_cast<QMenu *>(widget)))
            printLine(
                QStringLiteral("dialog %1 %2").arg(widget->winId()).arg(widget->windowTitle()));
        if (auto *menu = qobject_cast<QMenu *>(widget))
            printMenuItems(menu);
    }
    return QObject::eventFilter(watched, event);
}

void PositionReport::printMenuItems(QMenu *menu)
{
    // Disabled entries are listed like the others. "Cu&t" is printed as "Cut".
    for (QAction *action : menu->actions()) {
        const QRect rect = menu->actionGeometry(action);
        if (action->isSeparator() || !rect.isValid())
            continue;
        const QPoint centre = menu->mapToGlobal(rect.center());
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        printLine(QStringLiteral("menu-item %1 %2 %3").arg(text).arg(centre.x()).arg(centre.y()));
    }
}

void PositionReport::printPositions()
{
    for (IconPane *pane : { m_left, m_right }) {
        IconView *view = pane->view();
        FileModel *model = pane->model();
        // Rows are counted and fetched below the index that the view shows, not from the top of
        // the model.
        const QModelIndex root = view->rootIndex();
        const QRect area = view->viewport()->rect();
        const int rows = model->rowCount(root);
        printLine(QStringLiteral("count %1 %2").arg(pane->name()).arg(rows));
        // Only what a pointer can reach: a folder of thousands of files
        // would otherwise hold the window while it is printed.
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0, root);
            const QRect rect = view->visualRect(index);
            // The centre decides, since that is the point printed: an icon cut off beyond its
            // middle is left out, though the count above includes it.
            if (!area.contains(rect.center()))
                continue;
            const QPoint centre = view->viewport()->mapToGlobal(rect.center());
            printLine(QStringLiteral("item %1 %2 %3 %4")
                          .arg(pane->name(), model->fileName(index))
                          .arg(centre.x())
                          .arg(centre.y()));
        }
        // The lower right corner of the view is empty unless the icons
        // fill it; step back from it until a point holds no icon.
        QPoint spot = area.bottomRight() - QPoint(20, 20);
        // Moves straight up in steps of 10: in a viewport of 400 x 300 the points tried are (379,
        // 279), (379, 269) and so on. The limit at the top ends the loop when icons fill that
        // column.
        while (view->indexAt(spot).isValid() && spot.y() > area.top())
            spot.ry() -= 10;
        const QPoint global = view->viewport()->mapToGlobal(spot);
        printLine(
            QStringLiteral("empty %1 %2 %3").arg(pane->name()).arg(global.x()).arg(global.y()));
    }
    // Comes once, after both panes, so a script that waits for it has the lines of both.
    printLine(QStringLiteral("ready"));
}

} // namespace panes
