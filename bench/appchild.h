#ifndef DRAGNDROP_BENCH_APPCHILD_H
#define DRAGNDROP_BENCH_APPCHILD_H

#include "operation.h"

#include <QString>
#include <QStringList>

namespace bench {

// Operations of the icon-pane application, in its own main window, with
// its panes, views, watches and queue. The window is shown and its folders
// are listed and laid out before the measurement; that is the idle
// application. The modes:
//   app-drop SRC PARENT shown|icon: every file of SRC, selected in the left
//     pane, dropped with Ctrl (copy) into PARENT/inbox, shown by the right
//     pane ("shown"), or onto the icon of inbox in the right pane, which
//     shows PARENT ("icon"). The drop is delivered as the platform delivers
//     one (enter, move, drop on the view) with the payload that a drag of
//     the selection carries. Timed: from the drop to the end of its copy;
//     "caught_up_ms": from then until the right pane lists every file.
//   app-watch FOLDER remove|create [SOURCE]: the right pane shows FOLDER
//     while another program removes every file in it (find -delete) or
//     copies every file of SOURCE into it (cp -r). Timed: from the start of
//     that program until it has ended and the pane lists what is there.
// The longest gap between event passes covers the whole of it, the catching
// up included. Empty when the mode or its arguments are unknown or the
// window cannot be made ready (with a message on standard error).
Operation makeAppOperation(const QString &mode, const QStringList &args);

} // namespace bench

#endif
