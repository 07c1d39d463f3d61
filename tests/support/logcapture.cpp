/*
 * Gathers log records in memory through a sink that stays registered for the object's lifetime.
 */
#include "logcapture.h"

LogCapture::LogCapture()
{
    vo::Logger::removeSink(vo::Logger::defaultSinkId);
    m_sinkId
        = vo::Logger::addSink([this](const vo::LogRecord &record) { m_records.append(record); });
}

LogCapture::~LogCapture()
{
    // The sink captures this, so it must not outlive the object.
    vo::Logger::removeSink(m_sinkId);
}

QStringList LogCapture::summaries() const
{
    QStringList result;
    for (const vo::LogRecord &record : m_records)
        result.append(record.message + QLatin1Char('|') + record.details);
    return result;
}
