#ifndef PANES_LOGDOCK_H
#define PANES_LOGDOCK_H

#include <QDockWidget>

class QComboBox;
class QTreeWidget;

namespace vo {
struct LogRecord;
}

namespace panes {

// A dock that lists every log record as it is written, received through a
// sink of the host logging library: the time and what happened to which path
// in plain words, with the level, message id and source location in a
// details column and the tooltips. The user chooses the level of the
// library's logger here.
class LogDock : public QDockWidget {
    Q_OBJECT
public:
    explicit LogDock(QWidget *parent = nullptr);
    ~LogDock() override;

    QTreeWidget *list() const { return m_list; }
    QComboBox *levelBox() const { return m_level; }

private:
    void addRecord(const vo::LogRecord &record);
    void applyLevel(int index);

    QTreeWidget *m_list;
    QComboBox *m_level;
    int m_sinkId;
};

} // namespace panes

#endif
