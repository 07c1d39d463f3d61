#ifndef VO_QTLOGSINK_H
#define VO_QTLOGSINK_H

#include "logger.h"
#include "vo_logging_export.h"

class QLoggingCategory;

namespace vo {

/// A sink of the host logger that hands every record to Qt's logging.
///
/// Each record goes to the QLoggingCategory named after its logger (records of
/// the library's logger to "dragndrop.filemanip"), at the matching Qt message
/// type: ERROR as a critical message, WARNING as a warning, INFO as an info
/// message and DEBUG as a debug message (any other level as a warning). The
/// message text is the record's message id, a colon, a blank and its details,
/// as in "FILEMANIP_COPYFAILED: Cannot copy /a to /b.", and the message's
/// context carries the record's source file, line and function. So
/// `QT_LOGGING_RULES="dragndrop.*=false"` silences the records, and a message
/// handler installed with qInstallMessageHandler() receives them.
///
/// The records themselves stay as the logger writes them: the sink only
/// forwards, and the logger's level still decides which records are written.
class VO_LOGGING_EXPORT QtLogSink {
public:
    /// Adds the sink to the host logger and removes the logger's default line
    /// sink (Logger::defaultSinkId), whose lines Qt's default message handler
    /// now writes instead. Returns the sink's id for Logger::removeSink().
    static int install();

    /// Hands one record to Qt's logging as described above. Does nothing when
    /// the category's rules disable the record's message type.
    static void forward(const LogRecord &record);

    /// The category of the logger loggerName, created on first use and kept
    /// for the life of the process.
    static const QLoggingCategory &category(const QString &loggerName);
};

} // namespace vo

#endif
