#ifndef VO_LOGGER_H
#define VO_LOGGER_H

#include "vo_logging_export.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace vo {

// A severity. Larger values are more verbose; a logger admits a record when
// its level value is at least the record level's value.
class VO_LOGGING_EXPORT LogLevel {
public:
    static const LogLevel &getError(); // 1
    static const LogLevel &getWarning(); // 2
    static const LogLevel &getInfo(); // 3
    static const LogLevel &getDebug(); // 4

    int value() const { return m_value; }
    QString name() const { return QString::fromLatin1(m_name); }

private:
    LogLevel(int value, const char *name)
        : m_value(value)
        , m_name(name)
    {
    }
    int m_value;
    const char *m_name;
};

// Where a record comes from. Libraries loaded by the application write with
// origin Library (3).
enum class LogOrigin : int { Application = 1, Framework = 2, Library = 3 };

// The place in the source that wrote a record. Both texts are zero-terminated
// strings of static storage (__FILE__, the current function's signature).
struct LocationInfo {
    const char *file;
    const char *function;
    int line;
};

// One record as a sink receives it.
struct LogRecord {
    QString loggerName;
    QString level;
    int origin = 0;
    QString message;
    QString details;
    QString file;
    QString function;
    int line = 0;
    QDateTime time;
};

using LogSink = std::function<void(const LogRecord &)>;

class VO_LOGGING_EXPORT Logger {
public:
    // The logger of that name, created on first use and kept for the life of
    // the process. Safe to call from another library's static initialisation.
    static Logger &logger(const QString &name);

    // Hands one record to every sink, without testing the level: admission is
    // the caller's test. Returns true when at least one sink received it.
    bool forceLog(const LogLevel &level, const LogOrigin &origin, const QString &message,
        const QString &details, const LocationInfo &location);

    // Sinks receive every record of every logger. The default sink (id 0)
    // writes one line per record on standard error, as formatLine gives it.
    static int addSink(LogSink sink);
    static void removeSink(int id);
    static constexpr int defaultSinkId = 0;

    // The one-line form of a record: "time level [logger] message: details
    // (file:line, function)". Control characters (below 0x20, and DEL) are
    // written as escapes ("\\n", "\\t", "\\r", "\\x1b") and a backslash as two,
    // so that a name holding a line feed never breaks the line and the line
    // reads back unambiguously. The record itself keeps its raw texts.
    static QString formatLine(const LogRecord &record);

    QString name() const { return m_name; }

    // Records at or below this value are admitted by callers. Default 2
    // (warnings), or the value of VO_LOG_LEVEL when it holds an integer.
    int level;

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

private:
    explicit Logger(const QString &name);
    QString m_name;
};

} // namespace vo

#endif
