#ifndef PANES_EVENTGAPS_H
#define PANES_EVENTGAPS_H

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

namespace panes {

// Measures how long the GUI thread leaves its events waiting: a timer asks
// to run every few milliseconds, and each time it runs late by more than
// reportAboveMs the lateness is written to a file as one line
// "<ms since start> <gap ms>". A pass that waits on a file, a long model
// update or a frozen window shows as one large gap.
//
// The application starts one when DRAGNDROP_PANES_EVENT_GAPS names the file.
class EventGapLog : public QObject {
public:
    static constexpr int intervalMs = 5;
    static constexpr int reportAboveMs = 20;

    // Appends to path; nothing is measured when it cannot be opened.
    explicit EventGapLog(const QString &path, QObject *parent = nullptr);
    ~EventGapLog() override;

    // The longest gap so far, in milliseconds.
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    void tick();

    QFile m_out;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace panes

#endif
