/*
 * Compares each timer tick with the time it was due, logs the large delays, and adds the longest
 * one when the object is destroyed.
 */
#include "eventgaps.h"

#include <algorithm>

namespace panes {

EventGapLog::EventGapLog(const QString &path, QObject *parent)
    : QObject(parent)
    , m_out(path)
{
    // Unbuffered, so each line is handed to the system as it is written.
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        qWarning("Event gaps: %s cannot be written to", qPrintable(path));
        return;
    }
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &EventGapLog::tick);
    m_clock.start();
    m_timer.start();
}

EventGapLog::~EventGapLog()
{
    if (m_out.isOpen())
        m_out.write(QByteArrayLiteral("longest ") + QByteArray::number(longestMs(), 'f', 1) + '\n');
}

void EventGapLog::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // A tick 30 ms after the last one is 30 - 5 = 25 ms late, above 20, and gets a line; smaller
    // delays still count for the longest.
    const qint64 gap = now - m_last - qint64(intervalMs) * 1000000;
    m_last = now;
    if (gap <= 0)
        return;
    m_longest = std::max(m_longest, gap);
    if (gap > qint64(reportAboveMs) * 1000000)
        m_out.write(QByteArray::number(double(now) / 1e6, 'f', 1) + ' '
            + QByteArray::number(double(gap) / 1e6, 'f', 1) + '\n');
}

} // namespace panes
