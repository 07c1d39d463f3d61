/*
 * Keeps one process-wide registry of named loggers and of sinks, and carries records from the
 * first to the second. A caller fetches a logger by name, tests its level itself and then calls
 * forceLog(), which builds the record and runs the sinks one after another on the calling thread.
 * One mutex guards both maps and the id counter, but not a logger's level. Until the sinks are
 * changed, records go to standard error as single lines.
 */
#include "logger.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace vo {

const LogLevel &LogLevel::getError()
{
    static const LogLevel level(1, "ERROR");
    return level;
}

const LogLevel &LogLevel::getWarning()
{
    static const LogLevel level(2, "WARNING");
    return level;
}

const LogLevel &LogLevel::getInfo()
{
    static const LogLevel level(3, "INFO");
    return level;
}

const LogLevel &LogLevel::getDebug()
{
    static const LogLevel level(4, "DEBUG");
    return level;
}

namespace {

// The text with every control character and every backslash escaped.
QString escapedForLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Units from 0x80 on pass unchanged, surrogate halves included, so a character made of two
        // units stays whole.
        if (unit >= 0x20 && unit != 0x7f && unit != '\\') {
            result += c;
            continue;
        }
        switch (unit) {
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        default:
            // Two digits suffice, as only units below 0x20 and 0x7f get here: 0x07 becomes \x07.
            result += QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
        }
    }
    return result;
}

void writeToStandardError(const LogRecord &record)
{
    // The line feed is added after the escaping, so it is the only raw one in the output.
    const QByteArray line = (Logger::formatLine(record) + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// Loggers and sinks live in function-local statics, so that they exist as soon
// as the first caller asks, whatever the order of static initialisation.
struct Registry {
    std::mutex mutex;
    // Entries are never erased, so the references that logger() hands out stay valid while the map
    // grows.
    std::map<QString, std::unique_ptr<Logger>> loggers;
    std::map<int, LogSink> sinks { { Logger::defaultSinkId, writeToStandardError } };
    // Ids only count up, so a late removeSink() cannot hit a sink added afterwards.
    int nextSinkId = Logger::defaultSinkId + 1;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

int initialLevel()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VO_LOG_LEVEL", &ok);
    // An integer is taken as it stands: by the callers' test, 0 admits none of the four levels and
    // 4 admits them all.
    return ok ? fromEnvironment : LogLevel::getWarning().value();
}

} // namespace

QString Logger::formatLine(const LogRecord &record)
{
    // One arg() call for all fields: a "%1" in the details must stay text.
    return escapedForLine(QStringLiteral("%1 %2 [%3] %4: %5 (%6:%7, %8)")
                              .arg(record.time.toString(Qt::ISODateWithMs), record.level,
                                  record.loggerName, record.message, record.details, record.file,
                                  QString::number(record.line), record.function));
}

Logger::Logger(const QString &name)
    : level(initialLevel())
    , m_name(name)
{
}

Logger &Logger::logger(const QString &name)
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // A new name gets a null slot here. Lookup and creation share one lock, so two threads asking
    // at once get the same logger.
    std::unique_ptr<Logger> &slot = reg.loggers[name];
    if (!slot)
        slot.reset(new Logger(name));
    return *slot;
}

bool Logger::forceLog(const LogLevel &logLevel, const LogOrigin &origin, const QString &message,
    const QString &details, const LocationInfo &location)
{
    LogRecord record;
    record.loggerName = m_name;
    record.level = logLevel.name();
    record.origin = int(origin);
    record.message = message;
    record.details = details;
    record.file = QString::fromUtf8(location.file);
    record.function = QString::fromUtf8(location.function);
    record.line = location.line;
    record.time = QDateTime::currentDateTime();

    // Sinks are called outside the lock: a sink may log or change the sinks.
    std::map<int, LogSink> sinks;
    {
        Registry &reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        // The mutex is not recursive, so a sink calling logger() or addSink() under it would
        // deadlock. A sink removed after this copy still receives this record.
        sinks = reg.sinks;
    }
    // The map is ordered by id, so sinks run in the order they were added, after the default one.
    for (const auto &entry : sinks)
        entry.second(record);
    return !sinks.empty();
}

int Logger::addSink(LogSink sink)
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    const int id = reg.nextSinkId++;
    reg.sinks.emplace(id, std::move(sink));
    return id;
}

void Logger::removeSink(int id)
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.sinks.erase(id);
}

} // namespace vo
