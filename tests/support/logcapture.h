#ifndef DRAGNDROP_LOGCAPTURE_H
#define DRAGNDROP_LOGCAPTURE_H

#include "logger.h"

#include <QList>
#include <QString>

// Collects every log record while it lives, through a sink of the logging
// library. The default standard-error sink is removed so test output stays
// readable.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QList<vo::LogRecord> &records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    void clear() { m_records.clear(); }
    // "MESSAGE|details" of every record, for whole-list comparisons.
    QStringList summaries() const;

private:
    int m_sinkId;
    QList<vo::LogRecord> m_records;
};

#endif
