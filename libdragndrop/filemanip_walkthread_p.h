#ifndef VO_FILEMANIP_WALKTHREAD_P_H
#define VO_FILEMANIP_WALKTHREAD_P_H

// A removal walk started on the GUI thread runs on a thread of the library's
// pool (filemanip_workers_p.h), started for it where none is free, while the
// GUI thread waits for it and lets the event loop paint and run timers (no
// user input) at the pace of the walk. On a file system mounted
// with discard and without a journal the kernel hands the freed blocks of
// every removed file and folder to the device before unlinkat returns: most
// calls take a tenth of a millisecond, but a busy device keeps single ones
// for tens of milliseconds, up to a second, and the window must not freeze
// that long.
//
// The walk meets its entries in the same order and makes the same calls as
// on the GUI thread; what it shows the user (the record and box of a
// failure) it hands back to the GUI thread and waits until the box is
// answered. Handing over costs nothing per entry: the whole walk is one
// hand-over.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vo {
namespace filemanip_p {

class EventPacer;

// True when work would run on a walk thread: on the GUI thread, outside a
// walk thread, and while no test looks into the walk (its hooks act on the
// GUI thread at the walk's exact moments, so such a walk stays there).
bool canWalkOffGuiThread(const EventPacer &pacer);

// Runs work on a walk thread and puts its result in *result, while this
// thread lets events run through pacer and runs what the work hands back.
// parent is the widget the work reports to (walkThreadParent()). False,
// with nothing done, when no thread could be started.
bool walkOffGuiThread(
    EventPacer &pacer, QWidget *parent, const std::function<bool()> &work, bool *result);

// True on a walk thread.
bool isWalkThread();

// From a walk thread: runs task on the GUI thread and returns when it is
// done. Anywhere else: runs it in place.
void runOnGuiThread(const std::function<void()> &task);

// The widget a walk thread's work was started for, guarded on the GUI
// thread; read it only there (in a task given to runOnGuiThread).
QPointer<QWidget> *walkThreadParent();

} // namespace filemanip_p
} // namespace vo

#endif
