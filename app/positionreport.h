#ifndef PANES_POSITIONREPORT_H
#define PANES_POSITIONREPORT_H

#include <QObject>
#include <QTimer>

class QMenu;

namespace panes {

class IconPane;

// For scripted sessions (--report): prints on standard output where the
// panes' icons are on screen and what happens to drags and dialogs, so that
// a script drives the window with real pointer and key events without
// guessing coordinates. Lines:
//   count PANE N             the pane's folder shows N items
//   item PANE NAME X Y       centre of an icon in sight, screen coordinates
//   empty PANE X Y           a point of the pane's view that holds no icon
//   ready                    ends one full report, printed when the panes
//                            have been quiet for a moment after a change
//   drag-accepted PANE X Y   a drag of files is accepted over the pane
//   dialog WINDOWID TITLE    a dialog or menu window was shown
//   menu-item TEXT X Y       centre of an entry of a menu just shown (TEXT
//                            without its "&"), screen coordinates
//   finished PANE ACTION RESULT  a drop or paste into the pane has been
//                            carried out (copy, move or none; true, false)
class PositionReport : public QObject {
    Q_OBJECT
public:
    PositionReport(IconPane *left, IconPane *right, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(IconPane *pane);
    void printPositions();
    void printMenuItems(QMenu *menu);

    IconPane *m_left;
    IconPane *m_right;
    QTimer m_quiet;
};

} // namespace panes

#endif
