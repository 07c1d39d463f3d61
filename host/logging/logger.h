#ifndef VO_LOGGER_H
#define VO_LOGGER_H

#include "vo_logging_export.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace vo {

/// A severity. Larger values are more verbose; a logger admits a record when
/// its level value is at least the record level's value.
class VO_LOGGING_EXPORT LogLevel {
public:
    static const LogLevel &getError(); ///< "ERROR", value 1.
    static const LogLevel &getWarning(); ///< "WARNING", value 2.
    static const LogLevel &getInfo(); ///< "INFO", value 3.
    static const LogLevel &getDebug(); ///< "DEBUG", value 4.

    /// The level's value, compared with Logger::level.
    int value() const { return m_value; }
    /// The level's name in upper case, as LogRecord::level holds it.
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

/// Where a record comes from. Libraries loaded by the application write with
/// origin Library (3).
enum class LogOrigin : int { Application = 1, Framework = 2, Library = 3 };

/// The place in the source that wrote a record. Both texts are zero-terminated
/// strings of static storage (__FILE__, the current function's signature).
struct LocationInfo {
    const char *file; ///< The source file's path, from the project's folders on.
    const char *function; ///< The writing function's full signature.
    int line; ///< The line of the writing statement.
};

/// One record as a sink receives it.
struct LogRecord {
    QString loggerName; ///< The writing logger's name, as "dragndrop.filemanip".
    QString level; ///< The level's name (LogLevel::name()).
    int origin = 0; ///< The LogOrigin value.
    QString message; ///< The message id, as "FILEMANIP_COPYFAILED".
    QString details; ///< One untranslated line with the paths as received.
    QString file; ///< LocationInfo::file.
    QString function; ///< LocationInfo::function.
    int line = 0; ///< LocationInfo::line.
    QDateTime time; ///< When the record was written (local time).
};

/// A receiver of records (Logger::addSink()).
using LogSink = std::function<void(const LogRecord &)>;

/// A named logger of the host application. The library writes its records
/// through the logger "dragndrop.filemanip"; every record goes to every sink.
class VO_LOGGING_EXPORT Logger {
public:
    /// The logger of that name, created on first use and kept for the life of
    /// the process. Safe to call from another library's static initialisation.
    static Logger &logger(const QString &name);

    /// Hands one record to every sink, without testing the level: admission is
    /// the caller's test. Returns true when at least one sink received it.
    bool forceLog(const LogLevel &level, const LogOrigin &origin, const QString &message,
        const QString &details, const LocationInfo &location);

    /// Adds a sink, which receives every record of every logger from then on.
    /// Returns its id for removeSink().
    static int addSink(LogSink sink);
    /// Removes the sink of that id; an unknown id changes nothing.
    static void removeSink(int id);
    /// The id of the default sink, which writes one line per record on
    /// standard error. QtLogSink::install() replaces it.
    static constexpr int defaultSinkId = 0;

    /// The one-line form of a record, as the default sink writes it: "time
    /// level [logger] message: details (file:line, function)". Control
    /// characters (below 0x20, and DEL) are written as escapes ("\\n", "\\t",
    /// "\\r", "\\x1b") and a backslash as two, so that a name holding a line
    /// feed never breaks the line and the line reads back unambiguously. The
    /// record itself keeps its raw texts.
    static QString formatLine(const LogRecord &record);

    /// The name given to logger().
    QString name() const { return m_name; }

    /// Records at or below this value are admitted by callers. Default 2
    /// (warnings), or the value of VO_LOG_LEVEL when it holds an integer.
    int level;

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

private:
    explicit Logger(const QString &name);
    QString m_name;
};

} // namespace vo

#endif
