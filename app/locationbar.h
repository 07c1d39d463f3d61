#ifndef PANES_LOCATIONBAR_H
#define PANES_LOCATIONBAR_H

#include <QLineEdit>

class QCompleter;

namespace panes {

// Completes the path typed after its last "/" with what that folder holds:
// the whole name when one entry fits (a folder with a "/" after it), else
// as far as all those that fit agree. Returns text unchanged when nothing
// fits or the folder cannot be listed.
QString completePath(const QString &text, bool withHidden);

// The pane's location bar: the path of the folder shown, to be typed over.
// While typing, a QCompleter on a file system model offers the entries of
// the folder typed so far; Tab completes a typed path (completePath) instead
// of moving the focus on.
class LocationBar : public QLineEdit {
    Q_OBJECT
public:
    explicit LocationBar(QWidget *parent = nullptr);

    // Hidden entries are offered too when set.
    void setShowHidden(bool show);

protected:
    bool event(QEvent *event) override;

private:
    QCompleter *m_completer;
    bool m_showHidden = false;
};

} // namespace panes

#endif
