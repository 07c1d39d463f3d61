/*
 * Shows a step's bytes, average speed and time left in a window-modal dialog. The caller gives the
 * total at the start, calls advance with each further portion, not with a running sum, and stops
 * once it returns false.
 */
#include "transferprogress.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

#include <algorithm>

namespace panes {

namespace {
QString duration(qint64 seconds)
{
    if (seconds < 60)
        return QCoreApplication::translate("TransferProgress", "%1 s").arg(seconds);
    if (seconds < 3600)
        return QCoreApplication::translate("TransferProgress", "%1 min %2 s")
            .arg(seconds / 60)
            .arg(seconds % 60);
    // The seconds are dropped from an hour on: 3725 s leave 125 after the hour, which gives "1 h 2
    // min".
    return QCoreApplication::translate("TransferProgress", "%1 h %2 min")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60);
}
} // namespace

QString transferProgressText(qint64 done, qint64 total, qint64 elapsedMs)
{
    const QLocale locale;
    const QString amount
        = QCoreApplication::translate("TransferProgress", "%1 of %2")
              .arg(locale.formattedDataSize(done), locale.formattedDataSize(total));
    if (elapsedMs < 1000 || done <= 0)
        return amount;
    // The average since the start. Less than one byte a second gives 0, which the next step must
    // not divide by.
    const qint64 perSecond = done * 1000 / elapsedMs;
    // Rounded up: 1000 bytes left at 300 a second give 1299 / 300 = 4 s.
    const qint64 left
        = perSecond > 0 ? (std::max<qint64>(total - done, 0) + perSecond - 1) / perSecond : 0;
    return QCoreApplication::translate("TransferProgress", "%1, %2/s, %3 left")
        .arg(amount, locale.formattedDataSize(perSecond), duration(left));
}

// A total below 1 is kept as 1, so that advance never divides by zero.
TransferProgress::TransferProgress(
    const QString &title, const QString &label, qint64 total, QWidget *parent)
    : m_dialog(new QProgressDialog(parent))
    , m_label(label)
    , m_total(std::max<qint64>(total, 1))
{
    m_dialog->setWindowTitle(title);
    m_dialog->setAccessibleName(title);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setLabelText(m_label + QLatin1Char('\n') + transferProgressText(0, total, 0));
    // In thousandths, as the bar takes int values. advance stops at 999 because QProgressDialog
    // resets itself at its maximum.
    m_dialog->setRange(0, 1000);
    m_dialog->setValue(0);
    m_clock.start();
}

TransferProgress::~TransferProgress()
{
    delete m_dialog.data();
}

bool TransferProgress::advance(qint64 bytes)
{
    if (!m_dialog)
        return false;
    m_done += bytes;
    m_dialog->setLabelText(
        m_label + QLatin1Char('\n') + transferProgressText(m_done, m_total, m_clock.elapsed()));
    // setValue processes events while the dialog is modal: Cancel is seen.
    m_dialog->setValue(int(std::min<qint64>(m_done * 1000 / m_total, 999)));
    return !m_dialog->wasCanceled();
}

bool TransferProgress::cancelled() const
{
    return !m_dialog || m_dialog->wasCanceled();
}

} // namespace panes
