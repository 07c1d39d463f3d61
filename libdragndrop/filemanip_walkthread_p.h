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

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vo {
namespace filemanip_p {

class EventPacer;

// What the GUI thread and a walk thread share while the walk runs: the task
// the walk hands back, the end of the work, and the widget the work was
// started for. The walk's work receives it as its argument.
class GuiHandOver {
public:
    explicit GuiHandOver(QWidget *parent)
        : m_parent(parent)
    {
    }
    GuiHandOver(const GuiHandOver &) = delete;
    GuiHandOver &operator=(const GuiHandOver &) = delete;

    // From the walk thread: runs task on the GUI thread and returns when it
    // is done.
    void runOnGuiThread(const std::function<void()> &task);
    // The widget the work was started for, guarded on the GUI thread; read
    // it only there (in a task given to runOnGuiThread).
    QPointer<QWidget> *parent() { return &m_parent; }

private:
    friend bool walkOffGuiThread(
        EventPacer &, GuiHandOver &, const std::function<bool(GuiHandOver &)> &, bool *);
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()> *m_task = nullptr;
    bool m_taskDone = false;
    bool m_finished = false;
    bool m_result = false;
    QPointer<QWidget> m_parent;
};

// True when work would run on a walk thread: on the GUI thread, and while no
// test looks into the walk (its hooks act on the GUI thread at the walk's
// exact moments, so such a walk stays there).
bool canWalkOffGuiThread(const EventPacer &pacer);

// Runs work on a walk thread, handing it handOver, and puts its result in
// *result, while this thread lets events run through pacer and runs what the
// work hands back. False, with nothing done, when no thread could be started.
bool walkOffGuiThread(EventPacer &pacer, GuiHandOver &handOver,
    const std::function<bool(GuiHandOver &)> &work, bool *result);

// Runs task on the GUI thread: through handOver from a walk thread, in place
// where there is none (the work runs on the GUI thread itself).
void runOnGuiThread(GuiHandOver *handOver, const std::function<void()> &task);

} // namespace filemanip_p
} // namespace vo

#endif
