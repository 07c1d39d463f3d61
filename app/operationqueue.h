#ifndef PANES_OPERATIONQUEUE_H
#define PANES_OPERATIONQUEUE_H

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace panes {

// Runs the window's file operations (copies, moves, renames, deletions,
// moves to the Trash) one at a time. The library's operations let events run
// while they work (a copy all of them, a removal paint and timer events), so
// a second operation would otherwise start inside the first and hold it
// still until it ends; here it waits its turn. Nothing starts while one
// runs, from whichever event pass run() or the queue's own timer is called.
class OperationQueue : public QObject {
    Q_OBJECT
public:
    explicit OperationQueue(QObject *parent = nullptr);

    // Runs work at once when nothing runs, else after everything queued
    // before it, from the event loop. description says what it is ("Copy of
    // 2 items into /x"), for the status bar.
    void run(const QString &description, std::function<void()> work);

    bool isBusy() const { return m_running; }
    int waiting() const { return int(m_waiting.size()); }
    // What the status bar says while operations wait; empty when none does.
    QString statusText() const;
    // Drops what waits; the running operation goes on.
    void clearWaiting();

signals:
    // Something started, ended or was queued.
    void changed();
    // The last operation has ended and nothing waits.
    void idle();

private:
    struct Job {
        QString description;
        std::function<void()> work;
    };
    void execute(const Job &job);
    void startNext();

    QList<Job> m_waiting;
    bool m_running = false;
};

} // namespace panes

#endif
