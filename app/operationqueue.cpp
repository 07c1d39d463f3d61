/*
 * Runs operations one at a time: the first starts inside run(), later ones wait in order, and each
 * end schedules the next until none waits and idle() is emitted.
 */
#include "operationqueue.h"

#include <QTimer>

namespace panes {

OperationQueue::OperationQueue(QObject *parent)
    : QObject(parent)
{
}

void OperationQueue::run(const QString &description, std::function<void()> work)
{
    const Job job { description, std::move(work) };
    if (m_running) {
        m_waiting.append(job);
        emit changed();
        return;
    }
    execute(job);
}

void OperationQueue::execute(const Job &job)
{
    m_running = true;
    emit changed();
    // A run() that arrives while work() is still executing finds m_running set and queues its job.
    job.work();
    m_running = false;
    emit changed();
    if (m_waiting.isEmpty()) {
        emit idle();
        return;
    }
    // From the event loop, not from inside whatever called run() for the
    // operation that just ended.
    QTimer::singleShot(0, this, &OperationQueue::startNext);
}

void OperationQueue::startNext()
{
    // Before the timer fires, another run() may have started a job or clearWaiting() emptied the
    // list.
    if (m_running || m_waiting.isEmpty())
        return;
    // Taken off the list first, so statusText() no longer counts it when changed() is emitted.
    execute(m_waiting.takeFirst());
}

QString OperationQueue::statusText() const
{
    if (m_waiting.isEmpty())
        return QString();
    if (m_waiting.size() == 1)
        return tr("Waits for the running operation: %1").arg(m_waiting.first().description);
    return tr("%1 operations wait for the running one; next: %2")
        .arg(m_waiting.size())
        .arg(m_waiting.first().description);
}

void OperationQueue::clearWaiting()
{
    if (m_waiting.isEmpty())
        return;
    m_waiting.clear();
    emit changed();
}

} // namespace panes
