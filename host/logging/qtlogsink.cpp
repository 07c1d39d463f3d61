/*
 * Forwards the host logger's records to Qt's logging. install() registers forward() as a sink; for
 * each record, forward() looks up the category of the logger's name, lets its rules decide, and
 * emits the text at the matching message type. Categories are created on demand in a registry with
 * its own mutex.
 */
#include "qtlogsink.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <map>
#include <memory>
#include <mutex>

namespace vo {

namespace {

// A category keeps a pointer to its name: both live together.
struct NamedCategory {
    explicit NamedCategory(const QString &loggerName)
        : name(loggerName.toUtf8())
        , category(name.constData())
    {
    }
    // Must stay declared before category: members are initialised in declaration order, and
    // category takes a pointer into these bytes.
    const QByteArray name;
    const QLoggingCategory category;
};

// Never destroyed: records may arrive while the process ends.
struct CategoryRegistry {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<NamedCategory>> categories;
};

CategoryRegistry &categoryRegistry()
{
    static CategoryRegistry *instance = new CategoryRegistry;
    return *instance;
}

QtMsgType messageType(const QString &level)
{
    if (level == LogLevel::getError().name())
        return QtCriticalMsg;
    if (level == LogLevel::getInfo().name())
        return QtInfoMsg;
    if (level == LogLevel::getDebug().name())
        return QtDebugMsg;
    return QtWarningMsg;
}

} // namespace

int QtLogSink::install()
{
    // Added before the default sink goes, so no record falls between the two; one written by
    // another thread in that moment reaches both.
    const int id = Logger::addSink(&QtLogSink::forward);
    Logger::removeSink(Logger::defaultSinkId);
    return id;
}

const QLoggingCategory &QtLogSink::category(const QString &loggerName)
{
    CategoryRegistry &registry = categoryRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::unique_ptr<NamedCategory> &slot = registry.categories[loggerName];
    if (!slot)
        slot.reset(new NamedCategory(loggerName));
    // Usable after the lock is released, as entries are never erased.
    return slot->category;
}

void QtLogSink::forward(const LogRecord &record)
{
    const QLoggingCategory &target = category(record.loggerName);
    const QtMsgType type = messageType(record.level);
    if (!target.isEnabled(type))
        return;

    // These byte arrays must outlive the logging call, because QMessageLogger keeps bare pointers
    // to the file and function texts.
    const QByteArray file = record.file.toUtf8();
    const QByteArray function = record.function.toUtf8();
    const QByteArray text = (record.message + QStringLiteral(": ") + record.details).toUtf8();
    const QMessageLogger logger(
        file.constData(), record.line, function.constData(), target.categoryName());
    switch (type) {
    case QtCriticalMsg:
        // Passed as an argument, not as the format, since a path in the text may hold percent
        // signs.
        logger.critical("%s", text.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", text.constData());
        break;
    case QtDebugMsg:
        logger.debug("%s", text.constData());
        break;
    default:
        logger.warning("%s", text.constData());
        break;
    }
}

} // namespace vo
