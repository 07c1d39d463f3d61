#ifndef DRAGNDROP_PROGRESSOBSERVER_H
#define DRAGNDROP_PROGRESSOBSERVER_H

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <functional>
#include <memory>

// Everything seen of one progress dialog: every value its bar passed through
// (with the label at that moment), its range, title, button text, parent and
// whether it still exists.
struct ProgressTrace {
    QPointer<QProgressDialog> dialog;
    QList<int> values;
    QStringList labels; // label text when each value was set
    int minimum = 0;
    int maximum = 0;
    QString title;
    QString cancelText;
    Qt::WindowFlags flags;
    QWidget *parent = nullptr; // compared by address only
    QSize minimumSize;
    bool alive() const { return !dialog.isNull(); }
};

// Observes the progress dialogs that operations create (found through an
// application event filter while they are built) or that a test hands in with
// watch(). A hook can act on each value, for example to cancel at one point.
class ProgressObserver : public QObject {
    Q_OBJECT
public:
    ProgressObserver();
    ~ProgressObserver() override;

    // Also traces a dialog made by the test itself (a caller's dialog).
    ProgressTrace &watch(QProgressDialog *dialog);

    // Dialogs in the order they were created or watched.
    const QList<std::shared_ptr<ProgressTrace>> &traces() const { return m_traces; }
    int count() const { return int(m_traces.size()); }
    // Dialogs that still exist.
    int aliveCount() const;

    std::function<void(QProgressDialog *dialog, int value)> onValue;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool attach(QProgressDialog *dialog);
    QList<std::shared_ptr<ProgressTrace>> m_traces;
};

#endif
