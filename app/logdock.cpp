#include "logdock.h"

#include "logger.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace panes {

namespace {
vo::Logger &libraryLogger()
{
    return vo::Logger::logger(QStringLiteral("dragndrop.filemanip"));
}
} // namespace

LogDock::LogDock(QWidget *parent)
    : QDockWidget(tr("Log"), parent)
    , m_list(new QTreeWidget)
    , m_level(new QComboBox)
{
    setObjectName(QStringLiteral("logDock"));

    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels(
        { tr("Time"), tr("Level"), tr("Message"), tr("Details"), tr("Source") });
    QHeaderView *header = m_list->header();
    header->setStretchLastSection(true);
    for (int column : { 0, 1, 2 })
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->resizeSection(3, 380);

    // Values of the logging library's levels; the library writes warnings.
    m_level->addItem(tr("Off"), 0);
    m_level->addItem(tr("Errors"), vo::LogLevel::getError().value());
    m_level->addItem(tr("Warnings"), vo::LogLevel::getWarning().value());
    m_level->addItem(tr("Information"), vo::LogLevel::getInfo().value());
    m_level->addItem(tr("Debug"), vo::LogLevel::getDebug().value());
    const int current = m_level->findData(libraryLogger().level);
    m_level->setCurrentIndex(current >= 0 ? current : m_level->count() - 1);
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
    vo::Logger::removeSink(m_sinkId);
}

void LogDock::addRecord(const vo::LogRecord &record)
{
    const QString source
        = QStringLiteral("%1:%2 (%3)").arg(record.file).arg(record.line).arg(record.function);
    auto *item = new QTreeWidgetItem(m_list,
        { record.time.toString(QStringLiteral("HH:mm:ss.zzz")), record.level, record.message,
            record.details, source });
    item->setToolTip(3, record.details);
    item->setToolTip(4, source);
    m_list->scrollToItem(item);
}

void LogDock::applyLevel(int index)
{
    libraryLogger().level = m_level->itemData(index).toInt();
}

} // namespace panes
