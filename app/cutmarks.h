#ifndef PANES_CUTMARKS_H
#define PANES_CUTMARKS_H

#include <QObject>
#include <QSet>
#include <QString>

namespace panes {

// The files that the clipboard holds as cut (by this program or another
// file manager), which the views show dimmed until they are pasted.
class CutMarks : public QObject {
    Q_OBJECT
public:
    explicit CutMarks(QObject *parent = nullptr);

    bool isCut(const QString &path) const { return m_cut.contains(path); }

signals:
    void changed();

private:
    void readClipboard();

    QSet<QString> m_cut;
};

} // namespace panes

#endif
