#ifndef PANES_SIZEWORKER_H
#define PANES_SIZEWORKER_H

#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace panes {

// What the status bar says of a selection's size.
struct SelectionSize {
    qint64 bytes = 0;
    // False when some folder (or entry) below the selection could not be read,
    // so that bytes is only what could be counted.
    bool complete = true;
};

// Measures a selection: the bytes are the library's FileManip::size of each
// item, with whether everything could be read, a folder that several items
// lead to (a folder and a link to it, a folder and a link into it) counted
// once. Stops early, with whatever it has, once cancelled is set. Safe to call
// on any thread: it shows nothing.
SelectionSize measureSelection(const QStringList &files, const std::atomic<bool> &cancelled);

// Measures selections on a thread of its own, so that a large tree never
// holds up the window. A new measure() supersedes the one still running: the
// old one is told to stop and its result is never reported.
class SizeWorker : public QObject {
    Q_OBJECT
public:
    using Measurer = std::function<SelectionSize(const QStringList &, const std::atomic<bool> &)>;

    explicit SizeWorker(QObject *parent = nullptr);
    // Tells a running measurement to stop and waits for it.
    ~SizeWorker() override;

    // Tests put a measurer of their own in place of measureSelection.
    void setMeasurer(Measurer measurer) { m_measurer = std::move(measurer); }

    void measure(const QStringList &files);
    // Supersedes what runs without starting anything (an empty selection).
    void cancel();
    bool isMeasuring() const { return m_pending; }

signals:
    // The latest request's result; never emitted for a superseded one.
    void measured(const QStringList &files, qint64 bytes, bool complete);

private:
    void deliver(quint64 generation, const QStringList &files, const SelectionSize &size);

    Measurer m_measurer;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    quint64 m_generation = 0;
    bool m_pending = false;
    QStringList m_pendingFiles; // what the measurement under way was asked for
};

} // namespace panes

#endif
