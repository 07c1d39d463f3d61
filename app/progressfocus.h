#ifndef PANES_PROGRESSFOCUS_H
#define PANES_PROGRESSFOCUS_H

#include <QObject>

namespace panes {

// Gives every progress dialog the keyboard focus when it appears, so that
// Escape cancels the operation as in any dialog. The library makes its own
// dialogs (tool windows, which window managers do not focus by themselves);
// this watches the whole application for them.
class ProgressFocus : public QObject {
    Q_OBJECT
public:
    explicit ProgressFocus(QObject *parent = nullptr);
    ~ProgressFocus() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace panes

#endif
