#ifndef VO_OWNPROGRESS_P_H
#define VO_OWNPROGRESS_P_H

// The progress dialog that a copy makes for itself when its caller gives it
// none. Not part of the public API.

#include <QBasicTimer>
#include <QProgressDialog>
#include <QSize>
#include <QString>

class QLabel;
class QProgressBar;

namespace vo {
namespace filemanip_p {

// A QProgressDialog that lays out and paints its label and bar at most once
// per screen frame. A tree copy changes the label and the value for every
// file, many thousand times a second; the plain dialog shapes every new text
// for its size hint and paints it, and measures the bar's text for every new
// value, which costs far more than copying a small file. Here the dialog's
// own label and bar take every text and value at once, so labelText(),
// value() and the bar's valueChanged() are always the latest, but they stay
// hidden and are never laid out or painted: what the user sees is a second
// label and bar in their places, brought up to date once per frame while the
// dialog is shown, when something has changed since the last frame; the
// dialog then grows to fit the label, as the plain one does. While hidden
// the dialog keeps its size and takes the size of its current label just
// before it appears, as large as the plain dialog would be by then. No
// Q_OBJECT: to callers it is a QProgressDialog like any other; its label and
// bar are its own for its whole life (nobody calls setLabel() or setBar()).
class OwnProgressDialog : public QProgressDialog {
public:
    OwnProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
        int maximum, QWidget *parent, Qt::WindowFlags flags);

    QSize sizeHint() const override;

    // The bytes one step of the bar stands for (bytesPerProgressStep of the
    // total), and the bytes copied since the last whole step.
    qint64 bytesPerStep = 1000;
    qint64 bytesBelowStep = 0;

    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Brings the shown label and bar up to date; the dialog grows to fit.
    void showLatest();
    // Puts the shown label and bar where the dialog placed its own.
    void placeShown();

    QLabel *m_label = nullptr; // the dialog's own label: the latest text, hidden
    QProgressBar *m_bar = nullptr; // the dialog's own bar: the latest value, hidden
    QLabel *m_shownLabel = nullptr; // what is shown in their places
    QProgressBar *m_shownBar = nullptr;
    QBasicTimer m_frameTimer; // runs while the dialog is shown
    QSize m_shownHint; // the size hint for the shown text
};

} // namespace filemanip_p
} // namespace vo

#endif
