#ifndef DRAGNDROP_LONGCALLHOLD_H
#define DRAGNDROP_LONGCALLHOLD_H

// Shows that the window's events run while the library makes one long
// system call of a copy (a clone, an old file written over).

#include "filemanip_longcall_p.h"

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Holds the library's long calls until the copy's thread has run an
// event pass while the call is under way, and runs inPass in that pass of the
// first call (a later one frees what the first made, say). A
// call made on the copy's own thread would wait here for a pass that cannot
// come, and is let go after ten seconds without one.
class LongCallHold {
public:
    explicit LongCallHold(std::function<void()> inPass = {})
        : m_inPass(std::move(inPass))
    {
        s_current = this;
        vo::filemanip_p::setLongCallObserver(&LongCallHold::holdCall);
        QObject::connect(&m_passes, &QTimer::timeout, [this] { onPass(); });
        m_passes.start(0);
    }
    ~LongCallHold()
    {
        vo::filemanip_p::setLongCallObserver(nullptr);
        s_current = nullptr;
    }

    int calls() const { return m_calls; }
    int callsSeeingAPass() const { return m_callsSeeingAPass; }

private:
    // On the thread that makes the call, just before it.
    static void holdCall()
    {
        LongCallHold *const hold = s_current;
        std::unique_lock<std::mutex> lock(hold->m_mutex);
        ++hold->m_calls;
        hold->m_passSeen = false;
        hold->m_callWaiting = true;
        if (hold->m_changed.wait_for(
                lock, std::chrono::seconds(10), [hold] { return hold->m_passSeen; }))
            ++hold->m_callsSeeingAPass;
        hold->m_callWaiting = false;
    }
    // On the copy's thread, in every event pass.
    void onPass()
    {
        bool firstCall;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_callWaiting || m_passSeen)
                return;
            firstCall = m_calls == 1;
        }
        if (m_inPass && firstCall)
            m_inPass();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_passSeen = true;
        m_changed.notify_all();
    }

    static inline LongCallHold *s_current = nullptr;
    std::function<void()> m_inPass;
    QTimer m_passes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_callWaiting = false;
    bool m_passSeen = false;
    int m_calls = 0;
    int m_callsSeeingAPass = 0;
};

#endif
