#ifndef PANES_TRANSFERPROGRESS_H
#define PANES_TRANSFERPROGRESS_H

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace panes {

// What a transfer's progress says: the bytes done of the total, the speed
// so far and the time left at that speed ("1.5 MiB of 6 MiB, 512 KiB/s,
// 9 s left"); speed and time left only once a second has passed and some
// bytes are done.
QString transferProgressText(qint64 done, qint64 total, qint64 elapsedMs);

// A progress dialog owned by the application for a step over total bytes,
// with Cancel; it appears once the step has taken half a second.
class TransferProgress {
public:
    TransferProgress(const QString &title, const QString &label, qint64 total, QWidget *parent);
    ~TransferProgress();

    // Adds bytes to what is done and updates the dialog; false once the
    // user cancelled.
    bool advance(qint64 bytes);
    bool cancelled() const;

private:
    QPointer<QProgressDialog> m_dialog;
    QString m_label;
    qint64 m_total;
    qint64 m_done = 0;
    QElapsedTimer m_clock;
};

} // namespace panes

#endif
