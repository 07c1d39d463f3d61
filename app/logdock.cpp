/*
 * Shows the logging library's records in a dock as they arrive. The constructor builds the list
 * and the level box, then registers a sink, whose id the destructor uses to take it out again. A
 * record goes through addRecord, which words it, appends a row and scrolls to it. The level box
 * works the other way: applyLevel writes the chosen value into the logger that libraryLogger()
 * names, and rows already listed stay.
 */
#include "logdock.h"

#include "logger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace panes {

namespace {
vo::Logger &libraryLogger()
{
    return vo::Logger::logger(QStringLiteral("dragndrop.filemanip"));
}

// What a record's message id means, in the words of the library's boxes.
QString plainHeading(const QString &messageId)
{
    if (messageId == QLatin1String("FILEMANIP_COPYFAILED"))
        return LogDock::tr("Copy failed");
    if (messageId == QLatin1String("FILEMANIP_MOVEFAILED"))
        return LogDock::tr("Move failed");
    if (messageId == QLatin1String("FILEMANIP_REMOVEFAILED"))
        return LogDock::tr("Remove failed");
    if (messageId == QLatin1String("FILEMANIP_RENAMEFAILED"))
        return LogDock::tr("Rename failed");
    // An id without a wording of its own is shown as it is, so an unfamiliar record still gets a
    // heading.
    return messageId;
}

enum Column { TimeColumn, MessageColumn, DetailsColumn };
} // namespace

LogDock::LogDock(QWidget *parent)
    : QDockWidget(tr("Log"), parent)
    , m_list(new QTreeWidget)
    , m_level(new QComboBox)
{
    setObjectName(QStringLiteral("logDock"));

    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAccessibleName(tr("Log of problems"));
    m_list->setHeaderLabels({ tr("Time"), tr("Message"), tr("Details") });
    QHeaderView *header = m_list->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
    header->resizeSection(MessageColumn, 560);

    // Values of the logging library's levels; the library writes warnings.
    m_level->addItem(tr("Off"), 0);
    m_level->addItem(tr("Errors"), vo::LogLevel::getError().value());
    m_level->addItem(tr("Warnings"), vo::LogLevel::getWarning().value());
    m_level->addItem(tr("Information"), vo::LogLevel::getInfo().value());
    m_level->addItem(tr("Debug"), vo::LogLevel::getDebug().value());
    const int current = m_level->findData(libraryLogger().level);
    // findData gives -1 when the logger's level is none of the five offered. The box then shows
    // its last entry, Debug, while the logger keeps its own value until the user picks another.
    m_level->setCurrentIndex(current >= 0 ? current : m_level->count() - 1);
    // Connected only once the box is filled and set. Adding the first item to an empty box already
    // makes it current, and applyLevel would then write 0, Off, into the logger.
    connect(
        m_level, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LogDock::applyLevel);

    auto *clear = new QPushButton(tr("Clear"));
    connect(clear, &QPushButton::clicked, m_list, &QTreeWidget::clear);

    auto *controls = new QHBoxLayout;
    auto *levelLabel = new QLabel(tr("Library log level:"));
    levelLabel->setBuddy(m_level);
    controls->addWidget(levelLabel);
    controls->addWidget(m_level);
    controls->addStretch();
    controls->addWidget(clear);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addWidget(m_list);
    setWidget(content);

    m_sinkId = vo::Logger::addSink([this](const vo::LogRecord &record) { addRecord(record); });
}

LogDock::~LogDock()
{
    // The sink holds a bare this pointer; left registered, it would be called for the next record
    // on a destroyed dock.
    vo::Logger::removeSink(m_sinkId);
}

void LogDock::addRecord(const vo::LogRecord &record)
{
    // The message says what happened, to which path, in plain words; what
    // the developers need (level, message id, source location) is in the
    // details column and in every cell's tooltip.
    const QString heading = plainHeading(record.message);
    // The details are the library's own sentence, with the raw paths.
    const QString message = record.details.isEmpty() ? heading : record.details;
    const QString source = QStringLiteral("%1:%2").arg(record.file).arg(record.line);
    const QString details = QStringLiteral("%1 %2, %3").arg(record.level, record.message, source);
    // A single arg() call places the five texts in one pass, so a "%2" within one of them stays as
    // it is; chained calls would take it for a place marker.
    const QString technical = tr("%1\nLevel: %2\nMessage id: %3\nSource: %4\nFunction: %5")
                                  .arg(record.time.toString(Qt::ISODateWithMs), record.level,
                                      record.message, source, record.function);
    // With the list as its parent the item is appended at the end and belongs to the list, which
    // deletes it on Clear.
    auto *item = new QTreeWidgetItem(
        m_list, { record.time.toString(QStringLiteral("HH:mm:ss")), message, details });
    const bool serious
        = record.level == QLatin1String("WARNING") || record.level == QLatin1String("ERROR");
    if (serious)
        item->setIcon(MessageColumn, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (int column : { TimeColumn, MessageColumn, DetailsColumn })
        item->setToolTip(
            column, heading + QStringLiteral("\n") + message + QStringLiteral("\n\n") + technical);
    m_list->scrollToItem(item);
}

void LogDock::applyLevel(int index)
{
    libraryLogger().level = m_level->itemData(index).toInt();
}

} // namespace panes
